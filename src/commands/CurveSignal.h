#pragma once

class DagNode;

// How the surface and constraint assemblies take in a curve: any node with a "signal" plug will
// do, whatever its type.
class CurveSignal {
public:
    // Connects curve's "signal" to the consumer's input plug. A missing curve is passed over
    // silently, as "connect" passes over a missing node; a missing plug is reported by the graph.
    static void connect(DagNode* curve, DagNode* consumer, const char* inputName);
};
