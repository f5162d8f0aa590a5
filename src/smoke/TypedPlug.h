#pragma once

#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <cmath>

// The node's plug of that name when it is of that plug type: nodes read from a damaged scene
// file may lack a plug or hold one of another type under its name.
inline Plug* typedPlug(DagNode* node, const char* name, int typeId) {
    Plug* plug = node ? node->plug(name) : nullptr;
    return plug && plug->typeId() == typeId ? plug : nullptr;
}

// A number read from a plug, or fallback where the plug holds no finite one.
inline double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }
