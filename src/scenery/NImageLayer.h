#pragma once

#include "graph/DagNode.h"

// An image matte: one quad over the whole viewport at z = -"depth" of the unit orthographic
// volume, textured with the image named by "matteFg" (its alpha kept). Low-resolution texture
// for interactive drawing (render mode 0), full-size one for the final render (mode 2); picking
// (mode 1) draws nothing. Depth test, depth writes and blending are left as the pass set them.
class NImageLayer : public DagNode {
public:
    static constexpr int id = 86;
    static const String& staticTypeName();  // "ImageLayer"
    static DagNode* create();

    ~NImageLayer() override = default;

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    // The viewport's and the renderer's link into "camera", on the scene's front image layer only.
    Plug::Writer writerOf(const Plug* plug) const override;
    bool isOwnWiring(const Plug* plug, const Plug* source) const override;

    void connectCamera();

private:
    void loadTexture(Plug* texturePlug, bool lowResolution);
    void draw(Plug* plug);

    // The image that last failed to load, reported once rather than at every reload.
    String reportedImage_;
};
