/*
 * Gathers the Double plugs that the key commands act on, either by looking up a path or by walking
 * the selection, and reports refusals on standard error. Path lookups may create element plugs in
 * a node's data block. Each plug created is recorded in the caller's made vector, so the caller
 * can take them all back with withdraw, or keep only the linked ones with withdrawUnlinked.
 * Separate helpers check keyability and find the clock and the driving curve, and the commands
 * call them plug by plug.
 */
#include "commands/KeyTargets.h"

#include "commands/AttributePath.h"
#include "commands/CurveKeys.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugRgb3d.h"
#include "graph/TPlug.h"

#include <iostream>
#include <list>

namespace {

// For every plug of the node, each selected Pnt3d found within it by collectByType adds all of its
// Double components, in the order that collectByType lists them.
void collectSelectedPointComponents(DagNode* node, std::vector<Plug*>& targets) {
    for (Plug* plug : node->dataBlock()->plugs()) {
        std::list<Plug*> points;
        plug->collectByType(PlugPnt3d::id, points);
        for (Plug* point : points) {
            if (!point->isSelected()) continue;
            std::list<Plug*> components;
            point->collectByType(PlugDouble::id, components);
            targets.insert(targets.end(), components.begin(), components.end());
        }
    }
}

// Only a parent of type Transform counts, and any of tx, ty, tz that it lacks is skipped without
// an error.
void collectParentTranslation(DagNode* node, std::vector<Plug*>& targets) {
    DagNode* parent = node->parent();
    if (parent == nullptr || parent->typeName() != "Transform") return;
    for (const char* name : {"tx", "ty", "tz"}) {
        if (Plug* plug = parent->plug(name)) targets.push_back(plug);
    }
}

// The plug a path names, as DagNode::findPlugByPath finds it; an element plug the lookup made
// is kept in made, or taken back at once when the lookup finds nothing.
Plug* lookUp(const String& path, std::vector<Plug*>& made) {
    const AttributePath parts(path);
    DagNode* node = DagNode::findNodeByPath(parts.nodePart());
    if (node == nullptr) return nullptr;
    Plug* madeNow = nullptr;
    // The data block may create an element plug and report it through madeNow even when it finds
    // no plug. That plug is withdrawn at once, so a failed lookup leaves nothing behind.
    Plug* plug = node->dataBlock()->plug(std::string_view(parts.attributePart().c_str()), madeNow);
    if (plug == nullptr) {
        DataBlock::withdrawMade(madeNow);
        return nullptr;
    }
    if (madeNow != nullptr) made.push_back(madeNow);
    return plug;
}

// Whether the plug or an element plug below it has an input or an output.
bool linksAnything(const Plug* plug) {
    // Walks down through the elements of compound plugs and skips empty entries.
    if (plug->input() != nullptr || !plug->outputs().empty()) return true;
    if (!plug->isCompound()) return false;
    for (const auto& entry : static_cast<const TPlug*>(plug)->elements())
        if (entry.second != nullptr && linksAnything(entry.second)) return true;
    return false;
}

}  // namespace

// Only the PlugDouble type counts. A colour is not keyable itself; fromPath expands it into its
// components instead.
bool KeyTargets::isKeyable(const Plug* plug) { return plug->typeId() == PlugDouble::id; }

bool KeyTargets::checkKeyable(const Plug* plug) {
    if (isKeyable(plug)) return true;
    std::cerr << "Error: " << plug->describe() << " cannot be keyed." << std::endl;
    return false;
}

DagNode* KeyTargets::findClock() {
    DagNode* clock = DagNode::findNodeByPath(":Clock0");
    if (clock == nullptr) std::cerr << "Error: :Clock0 does not exist." << std::endl;
    return clock;
}

DagNode* KeyTargets::drivingCurve(Plug* plug, bool& refused) {
    refused = false;
    DagNode* input = plug->inputNode();
    // With no input, the result is null and refused stays false, because nothing drives the plug.
    if (input == nullptr || CurveKeys::keyList(input) != nullptr) return input;
    std::cerr << "Error: " << plug->describe() << " is not driven by a curve." << std::endl;
    refused = true;
    return nullptr;
}

bool KeyTargets::fromPath(const String& path, std::vector<Plug*>& targets, std::vector<Plug*>& made) {
    Plug* plug = lookUp(path, made);
    if (plug == nullptr) {
        std::cerr << "Error: " << path << " is not a plug." << std::endl;
        return false;
    }
    // A colour expands into its ".r", ".g" and ".b" lookups. A missing component is skipped
    // without an error, so this can return true with fewer than three targets, or none.
    if (plug->typeId() == PlugRgb3d::id) {
        for (const char* component : {".r", ".g", ".b"}) {
            if (Plug* p = lookUp(path + component, made)) targets.push_back(p);
        }
        return true;
    }
    if (!isKeyable(plug)) {
        // Withdrawn before the error, so a refused path leaves no made plug behind.
        withdraw(made);
        std::cerr << "Error: " << path << " is neither a Double nor a Rgb3d attribute." << std::endl;
        return false;
    }
    targets.push_back(plug);
    return true;
}

void KeyTargets::withdraw(std::vector<Plug*>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) DataBlock::withdrawMade(*it);
    // Clearing made means a second call does nothing.
    made.clear();
}

void KeyTargets::withdrawUnlinked(std::vector<Plug*>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (!linksAnything(*it)) DataBlock::withdrawMade(*it);
    made.clear();
}

std::vector<Plug*> KeyTargets::fromSelection() {
    std::list<DagNode*> selected;
    DagNode::selection(selected);
    std::vector<Plug*> targets;
    for (DagNode* node : selected) {
        const std::size_t before = targets.size();
        collectSelectedPointComponents(node, targets);
        // The fallback applies per node and only when that node added no point components. For
        // example, a node with one selected point adds that point's components and skips tx, ty
        // and tz.
        if (targets.size() == before) collectParentTranslation(node, targets);
    }
    return targets;
}
