#include "scene/NCoonsPatch.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugPnt3dArray.h"
#include "scene/GlyphDrawing.h"
#include "scene/NBezier3d.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const CurveInputs[4] = {"curve0", "curve1", "curve2", "curve3"};

// One boundary curve, evaluated from its control points as its own query by parameter ("u",
// "pu", "tu") evaluates it: the patch writes nothing of the curve, whose "u" is the user's to
// set or link.
struct CurveQuery {
    Plug* ci;

    explicit CurveQuery(DagNode* curve) : ci(curve->plug("ci")) {}
    bool complete() const { return ci != nullptr && ci->typeId() == PlugPnt3dArray::id; }
    const std::vector<Pnt3d>& points() const { return ci->getPnt3dArray(); }
};

bool isFinite(const Pnt3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool isFinite(const Vec3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void patchColour(int sel) {
    const Rgb3d colour = GlyphDrawing::surfaceSelectionColour(sel);
    glColor3d(colour.r, colour.g, colour.b);
}

}  // namespace

const String& NCoonsPatch::staticTypeName() {
    static const String name("CoonsPatch");
    return name;
}

DagNode* NCoonsPatch::create() { return new NCoonsPatch(); }

void NCoonsPatch::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    for (const char* input : CurveInputs) block->addSignal(input, false, true);
    block->addInt(16, 2, IntBound, "rows", true, true);
    block->addInt(16, 2, IntBound, "cols", true, true);
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"cols", "rows", "sel"}, "renderOut");
    connectDefaults();
}

void NCoonsPatch::connectDefaults() {
    if (parent() != nullptr && parent()->plug("renderIn") != nullptr) connect(parent(), "renderIn", this, "renderIn");
}

void NCoonsPatch::compute(Plug* plug) {
    if (plug->name() == "renderOut") draw();
}

bool NCoonsPatch::boundaryCurves(DagNode* curves[4]) {
    // Nodes read from a damaged file may lack any of the plugs used here: no patch then.
    for (int k = 0; k < 4; ++k) {
        Plug* input = plug(CurveInputs[k]);
        curves[k] = input != nullptr ? input->inputNode() : nullptr;
        if (curves[k] == nullptr || curves[k]->typeId() != NBezier3d::id) return false;
        if (!CurveQuery(curves[k]).complete()) return false;
    }
    return true;
}

bool NCoonsPatch::buildGrid(std::vector<Pnt3d>& points, std::vector<Vec3d>& normals, int& rows, int& cols) {
    DagNode* curves[4];
    if (!boundaryCurves(curves)) return false;
    const std::vector<Pnt3d>& c0 = CurveQuery(curves[0]).points();
    const std::vector<Pnt3d>& c1 = CurveQuery(curves[1]).points();
    const std::vector<Pnt3d>& c2 = CurveQuery(curves[2]).points();
    const std::vector<Pnt3d>& c3 = CurveQuery(curves[3]).points();
    // One row or column spans no parameter interval (and would divide by zero below).
    rows = std::min(getInt("rows"), int(MaxSide));
    cols = std::min(getInt("cols"), int(MaxSide));
    if (rows < 2 || cols < 2) return false;
    const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    points.resize(size);
    normals.resize(size);

    const Pnt3d k0 = NBezier3d::pointAt(c0, 0.0);
    const Pnt3d k1 = NBezier3d::pointAt(c1, 0.0);
    const Pnt3d k2 = NBezier3d::pointAt(c2, 0.0);
    const Pnt3d k3 = NBezier3d::pointAt(c3, 0.0);
    for (int i = 0; i < rows; ++i) {
        const double s = double(i) / (rows - 1);
        for (int j = 0; j < cols; ++j) {
            const double t = double(j) / (cols - 1);
            const Pnt3d p0 = NBezier3d::pointAt(c0, s);
            const Pnt3d p1 = NBezier3d::pointAt(c1, t);
            const Pnt3d p2 = NBezier3d::pointAt(c2, 1.0 - s);
            const Pnt3d p3 = NBezier3d::pointAt(c3, 1.0 - t);
            const Pnt3d point = (1 - t) * p0 + s * p1 + t * p2 + (1 - s) * p3 + (-(1 - s) * (1 - t)) * k0
                                + (-s * (1 - t)) * k1 + (-s * t) * k2 + (-(1 - s) * t) * k3;
            // The unit tangents stand in for the parameter derivatives of the curves.
            const Vec3d t0 = NBezier3d::tangentAt(c0, s, p0);
            const Vec3d t2 = NBezier3d::tangentAt(c2, 1.0 - s, p2);
            const Vec3d dS = (1 - t) * t0 - t * t2 + (p1 - p3) + t * (k3 - k2) + (1 - t) * (k0 - k1);
            const Vec3d t1 = NBezier3d::tangentAt(c1, t, p1);
            const Vec3d t3 = NBezier3d::tangentAt(c3, 1.0 - t, p3);
            const Vec3d dT = s * t1 - (1 - s) * t3 + (p2 - p0) + s * (k1 - k2) + (1 - s) * (k0 - k3);
            const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + j;
            points[at] = point;
            normals[at] = dS.cross(dT);
        }
    }
    return true;
}

void NCoonsPatch::draw() {
    const int sel = getInt("sel");
    pushPickName();
    patchColour(sel);

    std::vector<Pnt3d> points;
    std::vector<Vec3d> normals;
    int rows = 0;
    int cols = 0;
    if (buildGrid(points, normals, rows, cols)) {
        GLint renderMode = GL_RENDER;
        glGetIntegerv(GL_RENDER_MODE, &renderMode);
        // A selected patch stays out of picking so that what lies under it can be picked; a
        // grid that overflowed (extreme control points) is not handed to OpenGL.
        const bool finite = std::all_of(points.begin(), points.end(), [](const Pnt3d& p) { return isFinite(p); })
                            && std::all_of(normals.begin(), normals.end(), [](const Vec3d& v) { return isFinite(v); });
        if (!(sel != 0 && renderMode == GL_SELECT) && finite) {
            for (int i = 0; i + 1 < rows; ++i) {
                glBegin(GL_QUAD_STRIP);
                for (int j = 0; j < cols; ++j) {
                    for (int row : {i, i + 1}) {
                        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + j;
                        glNormal3d(normals[at].x, normals[at].y, normals[at].z);
                        glVertex3d(points[at].x, points[at].y, points[at].z);
                    }
                }
                glEnd();
            }
        }
    }
    popPickName();
    getInt("renderIn");
    setSignal("renderOut");
}
