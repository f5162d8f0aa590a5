#pragma once

#include "graph/NShape.h"

// Places its children in space: translation, scale about a pivot and rotation about a pivot
// (after an orientation) make the local matrix "mat", and "matChild" = "matParent" * "mat" is
// handed to the children through their "matParent". Nothing is pushed on the OpenGL matrix
// stack: each drawable node draws with its own world matrix.
class NTransform : public NShape {
public:
    static const int id = 52;
    static const String& staticTypeName();  // "Transform"
    static DagNode* create();

    // Which of the clock's plugs a node placed under a new transform takes as its own.
    enum class ClockLinks { None, Frame, FrameAndStep };

    // The placement step of most node classes' initialisation: a new transform is made, put
    // where the node was (last among its parent's children) and the node moved under it, with
    // the render mode and the world matrix flowing through it; then ":Clock0".f (and .dt) feed
    // the node's "f" (and "dt") when the clock exists. Returns the transform, or null (nothing
    // changed) when the node has no parent or no transform could be made.
    static DagNode* insertTransformAbove(DagNode* node, ClockLinks links);

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    // The manipulator's link into "signal", which a scene saved with a selection holds.
    bool isOwnWiring(const Plug* plug, const Plug* source) const override;

private:
    void computeScale();
    void computeRotate();
    void draw();
    Vec3d doubles(const char* x, const char* y, const char* z);
    Vec3d storedDoubles(const char* x, const char* y, const char* z);
};
