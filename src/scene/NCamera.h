#pragma once

#include "graph/NShape.h"

// The scene's record of a point of view. The viewport and the renderer write the matrices,
// viewport rectangle, clip distances and frustum they use into it; the camera itself computes
// only its placement from its transform parent ("model" = inverse of "matParent", "eye") and
// draws a small movie-camera glyph for cameras other than the one being looked through.
class NCamera : public NShape {
public:
    static const int id = 53;
    static const String& staticTypeName();  // "Camera"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // Not "Camera0", not a final render and visible (the viewport hides the camera it uses).
    bool drawsGlyph();

private:
    // Writes the inverse of "matParent" into plug; a singular "matParent" keeps its last value.
    void storeInverseOfParent(const char* plug);
    void computeEye();
    void draw();
    void drawGlyph();
};
