#pragma once

#include "math/String.h"

#include <cstdint>

class DagNode;

// Reads the OpenGL selection buffer of a pick. Drawable nodes push their names in groups of
// three: a node group (0, node type id, instance number), a plug group (1, plug type id, plug
// index, then the element index for an array plug); the manipulator adds the number of the
// handle after its node group. Walking the groups from the root leads to the picked node or
// plug. Everything here works on plain arrays, so it needs no OpenGL context.
class PickNames {
public:
    // What a click's names lead to.
    struct Target {
        // The node reached; null when the names lead to none below the root.
        DagNode* node = nullptr;
        // The path to select: node path, plus "." and the plug name ("[n]" for an element)
        // when the names led on to a plug and plugs were asked for.
        String path;
        // The names reached the manipulator: a click there picks a handle, not a node.
        bool gizmo = false;
        bool hasHandle = false;
        int handle = 0;
        // A node group matched no child: the message has been written and nothing is picked.
        bool lost = false;

        // Whether a select command has something to name.
        bool selectable() const { return node != nullptr && !gizmo && !lost; }
    };

    // The record with the smallest z-min (compared unsigned; the later of equals wins) among
    // the first hits records of buffer, which holds size words. Records that would run past
    // the buffer's end are not read. Null when there is none.
    static const std::uint32_t* chooseHit(const std::uint32_t* buffer, int size, int hits);

    // The click's walk over count names from root; plugs are followed only when withPlug.
    static Target walkClick(DagNode* root, const std::uint32_t* names, int count, bool withPlug);
    // The drag's walk: node groups only, stopping at the manipulator or at a plug group; groups
    // of any other kind are passed over. Null when the names reach no node below the root.
    static DagNode* walkDrag(DagNode* root, const std::uint32_t* names, int count);

private:
    // The child named by a node group, or null after "Error: no such node id as <type> <index>".
    static DagNode* childOf(DagNode* node, std::uint32_t typeId, std::uint32_t index);
};
