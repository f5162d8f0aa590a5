/*
 * Checks whether a curve has a "signal" plug, and connects that plug to an assembly's input. A
 * null curve is treated as nothing to do.
 */
#include "commands/CurveSignal.h"

#include "graph/DagNode.h"

#include <iostream>

bool CurveSignal::acceptable(DagNode* curve) {
    if (curve == nullptr || curve->plug("signal") != nullptr) return true;
    std::cerr << "Error: signal is not a data attribute of node " << curve->typeName() << std::endl;
    return false;
}

void CurveSignal::connect(DagNode* curve, DagNode* consumer, const char* inputName) {
    if (curve == nullptr) return;
    DagNode::connect(curve, "signal", consumer, inputName);
}
