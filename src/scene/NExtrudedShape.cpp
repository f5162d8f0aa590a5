#include "scene/NExtrudedShape.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/GlyphDrawing.h"

#include <GL/gl.h>

namespace {

const int EdgeCount = 4;
const int PointsPerEdge = 5;

// Each edge is straight with its points at quarter steps, so it is traversed at unit speed.
const Pnt3d EdgePoints[EdgeCount][PointsPerEdge] = {
    {Pnt3d(0, 0, 0), Pnt3d(0, 0, 0.25), Pnt3d(0, 0, 0.5), Pnt3d(0, 0, 0.75), Pnt3d(0, 0, 1)},
    {Pnt3d(0, 0, 1), Pnt3d(0, 0.25, 1), Pnt3d(0, 0.5, 1), Pnt3d(0, 0.75, 1), Pnt3d(0, 1, 1)},
    {Pnt3d(0, 1, 1), Pnt3d(0, 1, 0.75), Pnt3d(0, 1, 0.5), Pnt3d(0, 1, 0.25), Pnt3d(0, 1, 0)},
    {Pnt3d(0, 1, 0), Pnt3d(0, 0.75, 0), Pnt3d(0, 0.5, 0), Pnt3d(0, 0.25, 0), Pnt3d(0, 0, 0)},
};

void shapeColour(int sel) {
    const Rgb3d colour = GlyphDrawing::surfaceSelectionColour(sel);
    glColor3d(colour.r, colour.g, colour.b);
}

}  // namespace

const String& NExtrudedShape::staticTypeName() {
    static const String name("ExtrudedShape");
    return name;
}

DagNode* NExtrudedShape::create() { return new NExtrudedShape(); }

void NExtrudedShape::init() {
    NShape::init();
    // Read too, without making what is computed from them out of date.
    dataBlock()->readsWithoutDirtying("sel", "renderOut");
    if (parent() != nullptr && parent()->plug("renderIn") != nullptr) connect(parent(), "renderIn", this, "renderIn");

    DagNode* edges[EdgeCount] = {};
    const String line = String("new -type Bezier3d -path ") + path();
    for (DagNode*& edge : edges) {
        edge = Command::execute(line);
        if (edge == nullptr) return;  // no curve type: the group stays empty
        connect(this, "renderIn", edge, "renderIn");
    }
    for (int i = 0; i < PointsPerEdge; ++i)
        for (int e = 0; e < EdgeCount; ++e) edges[e]->setPnt3dArrayAt("ci", i, EdgePoints[e][i]);
    // The inner handles are left to follow the points at the curves' first evaluation.
    for (int e = 0; e < EdgeCount; ++e) {
        edges[e]->setPnt3d("front", EdgePoints[e][0]);
        edges[e]->setPnt3d("back", EdgePoints[e][PointsPerEdge - 1]);
    }
}

void NExtrudedShape::compute(Plug* plug) {
    if (plug->name() == "renderOut") draw();
}

void NExtrudedShape::draw() {
    const int sel = getInt("sel");
    pushPickName();
    shapeColour(sel);
    for (DagNode* child : children()) child->update("renderOut");
    popPickName();
    getInt("renderIn");
    setSignal("renderOut");
}
