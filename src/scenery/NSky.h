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

    void connectCamera();
    Pnt3d cameraEye();
    // All-zero planes when no camera feeds the sky.
    Frustum cameraFrustum();
    Pnt3d cameraAimTarget();

private:
    // The names one resolution works with.
    struct ListSet {
        const char* table;
        const char* texture;
    };
    static const ListSet Lores;
    static const ListSet Hires;

    void buildLoresList(Plug* listPlug);
    void buildHiresList(Plug* listPlug);
    void buildList(Plug* listPlug, const ListSet& set);
    const PlugSky::Table& fillGrid(const ListSet& set);
    SkyGrid::Placement texturePlacement();
    void loadTexture(Plug* texturePlug, bool lowResolution);
    void draw(Plug* plug);

    // The image that last failed to load, so a paint-by-paint reload reports it once.
    String reportedImage_;
};
