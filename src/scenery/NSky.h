#pragma once

#include "graph/DagNode.h"
#include "scene/Frustum.h"
#include "scenery/PlugSky.h"
#include "scenery/SkyGrid.h"

// The backdrop behind the scene: a grid over the whole viewport at the far end of the view
// volume, coloured by viewing direction (zenith, horizon, nadir) or carrying the image named by
// "matteBg". Two sets of grid, display list and texture: low resolution for interactive
// drawing (render mode 0), full resolution for the final render (mode 2). Everything is rebuilt
// when the camera input signals, so the grid follows whichever camera draws.
class NSky : public DagNode {
public:
    static constexpr int id = 54;
    static const String& staticTypeName();  // "Sky"
    static DagNode* create();

    ~NSky() override = default;

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    // The viewport's and the renderer's link into "camera", on the scene's sky only.
    Plug::Writer writerOf(const Plug* plug) const override;
    bool isOwnWiring(const Plug* plug, const Plug* source) const override;

    void connectCamera();
    Pnt3d cameraEye();
    // All-zero planes when no camera feeds the sky.
    Frustum cameraFrustum();
    Pnt3d cameraAimTarget();

private:
    // What one resolution draws with: the grid and the display list compiled from it, made in
    // the GL context that draws and rebuilt at every camera signal. They belong to the drawing,
    // not to the scene: the stored "skyLores", "skyHires", "listLores" and "listHires" keep what
    // the scene file gave them (nothing, for a sky made here), so that what a scene saves does
    // not depend on whether a picture was drawn, and a list name read from a file, which names
    // no list of this context, is never called or deleted.
    struct Drawing {
        PlugSky::Table grid;
        unsigned list = 0;
    };

    // Fills the grid and compiles the list anew, with the texture named by the plug texture.
    void buildList(Drawing& drawing, const char* texture);
    void fillGrid(PlugSky::Table& grid);
    SkyGrid::Placement texturePlacement();
    void loadTexture(Plug* texturePlug, bool lowResolution);
    void draw(Plug* plug);

    Drawing lores_;
    Drawing hires_;
    // The image that last failed to load, so a paint-by-paint reload reports it once.
    String reportedImage_;
};
