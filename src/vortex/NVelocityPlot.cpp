#include "vortex/NVelocityPlot.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/GlyphDrawing.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Grid points per side: beyond this the grid is too dense to see and too slow to draw.
constexpr int MaxGrid = 128;

Rgb3d plotColour(int sel) {
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    return Rgb3d(1.0, 0.5, 0.0);
}

void vertex(const Pnt3d& p) { glVertex3d(p.x, p.y, p.z); }

Pnt3d placed(const Mat4d& m, double x, double y) {
    Pnt3d p(x, y, 0.0);
    m.apply(p);
    return p;
}

}  // namespace

const String& NVelocityPlot::staticTypeName() {
    static const String name("VelocityPlot");
    return name;
}

DagNode* NVelocityPlot::create() { return new NVelocityPlot(); }

void NVelocityPlot::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addSignal("update", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    block->addInt(16, 2, IntBound, "n", true, true);
    block->addBool(true, "cached", true, true);
    block->affects("matParent", "imatParent");
    block->affects("f", "update");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"cached", "dt", "matParent", "n", "sel"}, "renderOut");
    NTransform::insertTransformAbove(this, NTransform::ClockLinks::FrameAndStep);
}

void NVelocityPlot::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "imatParent") {
        // A plot scaled to nothing keeps the last inverse it had.
        Mat4d inverse;
        if (GlyphDrawing::invertUserMatrix(getMat4d("matParent"), inverse)) setMat4d("imatParent", inverse);
    } else if (name == "update") {
        getInt("f");
        setSignal("update");
    } else if (name == "renderOut") {
        draw();
    }
}

void NVelocityPlot::draw() {
    const int sel = getInt("sel");
    const Mat4d m = getMat4d("matParent");
    const double dt = getDouble("dt");
    getInt("renderIn");
    pushPickName();
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    const Rgb3d colour = plotColour(sel);
    glColor3d(colour.r, colour.g, colour.b);
    glBegin(GL_LINE_LOOP);
    vertex(placed(m, 0, 0));
    vertex(placed(m, 1, 0));
    vertex(placed(m, 1, 1));
    vertex(placed(m, 0, 1));
    glEnd();
    drawGrid(m, dt);
    glPopAttrib();
    popPickName();
    setSignal("renderOut");
}

// Without a vortex set to ask, or where it answers something that is not a number, a grid
// point gets a segment of zero length.
void NVelocityPlot::drawGrid(const Mat4d& m, double dt) {
    DagNode* vortexSet = findNodeByPath(":VortexSet0");
    const bool cached = getBool("cached");
    Plug* query = vortexSet != nullptr ? vortexSet->plug(cached ? "ptotal" : "p") : nullptr;
    Plug* field = vortexSet != nullptr ? vortexSet->plug(cached ? "rlogTotal" : "rlog") : nullptr;
    // Every grid point is a field query at every drawing.
    const int n = PlugLimits::clamp(this, "n", getInt("n"), 2, MaxGrid);
    glBegin(GL_LINES);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Pnt3d p = placed(m, double(i) / (n - 1), double(j) / (n - 1));
            TwistLog twist = TwistLog::zero();
            if (query != nullptr && field != nullptr) {
                query->setPnt3d(p);
                twist = field->getTwistLog();
                if (!twist.isFinite()) twist = TwistLog::zero();
            }
            vertex(p);
            vertex(p + twist.velocity(p) * dt);
        }
    glEnd();
}
