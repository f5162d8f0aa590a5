#include "commands/CurveSignal.h"

#include "graph/DagNode.h"

void CurveSignal::connect(DagNode* curve, DagNode* consumer, const char* inputName) {
    if (curve == nullptr) return;
    DagNode::connect(curve, "signal", consumer, inputName);
}
