#pragma once

#include "graph/DagNode.h"
#include "graph/Plug.h"

// The node's plug of that name when it is of that plug type: nodes read from a damaged scene
// file may lack a plug or hold one of another type under its name.
inline Plug* typedPlug(DagNode* node, const char* name, int typeId) {
    Plug* plug = node ? node->plug(name) : nullptr;
    return plug && plug->typeId() == typeId ? plug : nullptr;
}
