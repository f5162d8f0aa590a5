#pragma once

class DagNode;

// How the surface and constraint assemblies take in a curve: any node with a "signal" plug will
// do, whatever its type.
class CurveSignal {
public:
    // Whether curve can be taken in: a missing curve can (it is passed over silently, as
    // "connect" passes over a missing node); a node without a "signal" plug cannot, after the
    // "Error: " line that connecting it would write. The assemblies ask before they make
    // anything, so that a refused curve leaves the scene as it was.
    static bool acceptable(DagNode* curve);
    // Connects curve's "signal" to the consumer's input plug; a missing curve is passed over.
    static void connect(DagNode* curve, DagNode* consumer, const char* inputName);
};
