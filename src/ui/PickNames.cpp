/*
 * Turns the words of a pick's selection buffer into scene targets. chooseHit finds the nearest hit
 * record, then walkClick or walkDrag follow that record's name groups down from the root,
 * resolving each node group through childOf. A click can end at a node, at a plug path or at a
 * manipulator handle; a drag ends only at a node.
 */
#include "ui/PickNames.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <iostream>

namespace {

const std::uint32_t nodeGroup = 0;
const std::uint32_t plugGroup = 1;
const int groupSize = 3;
// Each hit record starts with three words (the name count, z-min and z-max), and its names follow.
const int recordHeader = 3;

bool isGizmo(const DagNode* node) { return node->typeName() == "Gizmo"; }

}  // namespace

const std::uint32_t* PickNames::chooseHit(const std::uint32_t* buffer, int size, int hits)
{
    const std::uint32_t* best = nullptr;
    int pos = 0;
    for (int h = 0; h < hits && pos + recordHeader <= size; ++h) {
        const std::uint32_t names = buffer[pos];
        // A name count that would run past the buffer stops the scan. For example, with size 10
        // and pos 4 there is room for at most 10 - 4 - 3 = 3 names.
        if (names > static_cast<std::uint32_t>(size - pos - recordHeader)) break;
        const std::uint32_t* record = buffer + pos;
        if (best == nullptr || record[1] <= best[1]) best = record;
        pos += recordHeader + static_cast<int>(names);
    }
    return best;
}

DagNode* PickNames::childOf(DagNode* node, std::uint32_t typeId, std::uint32_t index)
{
    DagNode* child = node->findChild(static_cast<int>(typeId), static_cast<int>(index));
    if (child == nullptr)
        std::cerr << "Error: no such node id as " << typeId << " " << index << std::endl;
    return child;
}

PickNames::Target PickNames::walkClick(DagNode* root, const std::uint32_t* names, int count,
                                       bool withPlug)
{
    Target target;
    if (root == nullptr) return target;
    DagNode* node = root;
    String path;
    for (int i = 0; i < count; i += groupSize) {
        // The manipulator test comes before the bounds test, so the handle word after the gizmo's
        // node group is read even when fewer than three names remain.
        if (isGizmo(node)) {
            target.gizmo = true;
            target.hasHandle = true;
            target.handle = static_cast<int>(names[i]);
            break;
        }
        // A trailing partial group is ignored.
        if (i + groupSize > count) break;
        if (names[i] == nodeGroup) {
            DagNode* child = childOf(node, names[i + 1], names[i + 2]);
            if (child == nullptr) {
                target.lost = true;
                break;
            }
            path = path + ":" + child->name();
            node = child;
        } else if (names[i] == plugGroup && withPlug) {
            // The plug's type id is not needed: its index names it within the node.
            Plug* plug = DagNode::findPlugByIndex(node, static_cast<int>(names[i + 2]));
            if (plug != nullptr) {
                path = path + "." + plug->name();
                // The element index is the word right after the plug group. It is read only when
                // that word lies inside count.
                if (plug->isArray() && i + groupSize < count)
                    path = path + "[" + std::to_string(names[i + groupSize]).c_str() + "]";
            }
            break;
        } else {
            break;
        }
    }
    // A walk can end on the gizmo node itself with no handle word, as when the names stop right
    // after its node group; it still counts as the manipulator.
    target.gizmo = target.gizmo || isGizmo(node);
    // A walk that never leaves the root keeps node null and path empty.
    if (node != root) {
        target.node = node;
        target.path = path;
    }
    return target;
}

DagNode* PickNames::walkDrag(DagNode* root, const std::uint32_t* names, int count)
{
    if (root == nullptr) return nullptr;
    DagNode* node = root;
    for (int i = 0; i + groupSize <= count; i += groupSize) {
        if (isGizmo(node) || names[i] == plugGroup) break;
        // Unlike walkClick, which stops at an unknown group kind, this walk skips it and goes on.
        if (names[i] != nodeGroup) continue;
        node = childOf(node, names[i + 1], names[i + 2]);
        if (node == nullptr) return nullptr;
    }
    return node == root ? nullptr : node;
}
