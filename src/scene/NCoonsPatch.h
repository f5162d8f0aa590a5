#pragma once

#include "graph/NShape.h"
#include "math/Pnt3d.h"

#include <vector>

// A bilinearly blended Coons surface over four Bezier curves that run head to tail around it
// ("curve0" .. "curve3", each fed from a curve's "signal"). It has no outputs but its drawing:
// every draw samples the curves on a rows x cols grid and draws quad strips with normals.
class NCoonsPatch : public NShape {
public:
    static const int id = 69;
    static const String& staticTypeName();  // "CoonsPatch"
    static DagNode* create();

    // A side longer than this is drawn with this many samples: the grid is rebuilt on every
    // draw, so its size must stay within what one frame can allocate and evaluate.
    static const int MaxSide = 1024;

    // The four boundary curves behind the inputs, or false when one is missing or is not a
    // Bezier curve (nothing can be sampled then).
    bool boundaryCurves(DagNode* curves[4]);
    // The grid of one drawing: positions and (unnormalised) normals, row i, column j at
    // i * cols + j. False, with nothing built, when the grid cannot be made (missing curves,
    // fewer than two rows or columns).
    bool buildGrid(std::vector<Pnt3d>& points, std::vector<Vec3d>& normals, int& rows, int& cols);

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void connectDefaults();
    void draw();
};
