#pragma once

#include "math/String.h"

class DagNode;

// A ring path as the wiring commands take it: the "Bezier3d" curve that a "CurrentControl"
// makes as its own child, which the user sees and picks; the control is the curve's parent.
class RingPath {
public:
    // The control of a ring path, or null when node is missing, not a Bezier3d or not the
    // child of a CurrentControl.
    static DagNode* controlOf(DagNode* node);
    // Whether node exists and has that type name.
    static bool isOfType(const DagNode* node, const char* typeName);
};
