#include "scene/NCoonsPatch.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/GlyphDrawing.h"
#include "scene/NBezier3d.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const CurveInputs[4] = {"curve0", "curve1", "curve2", "curve3"};

// The query-by-parameter plugs of one boundary curve, looked up once per drawing.
struct CurveQuery {
    Plug* u;
    Plug* pu;
    Plug* tu;

    explicit CurveQuery(DagNode* curve) : u(curve->plug("u")), pu(curve->plug("pu")), tu(curve->plug("tu")) {}
    bool complete() const { return u != nullptr && pu != nullptr && tu != nullptr; }
    Pnt3d pointAt(double t) {
        u->setDouble(t);
        return pu->getPnt3d();
    }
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
    CurveQuery c0(curves[0]), c1(curves[1]), c2(curves[2]), c3(curves[3]);
    // One row or column spans no parameter interval (and would divide by zero below).
    rows = std::min(getInt("rows"), int(MaxSide));
    cols = std::min(getInt("cols"), int(MaxSide));
    if (rows < 2 || cols < 2) return false;
    const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    points.resize(size);
    normals.resize(size);

    const Pnt3d k0 = c0.pointAt(0.0);
    const Pnt3d k1 = c1.pointAt(0.0);
    const Pnt3d k2 = c2.pointAt(0.0);
    const Pnt3d k3 = c3.pointAt(0.0);
    for (int i = 0; i < rows; ++i) {
        const double s = double(i) / (rows - 1);
        for (int j = 0; j < cols; ++j) {
            const double t = double(j) / (cols - 1);
            c0.u->setDouble(s);
            c1.u->setDouble(t);
            c2.u->setDouble(1.0 - s);
            c3.u->setDouble(1.0 - t);
            const Pnt3d p0 = c0.pu->getPnt3d();
            const Pnt3d p1 = c1.pu->getPnt3d();
            const Pnt3d p2 = c2.pu->getPnt3d();
            const Pnt3d p3 = c3.pu->getPnt3d();
            const Pnt3d point = (1 - t) * p0 + s * p1 + t * p2 + (1 - s) * p3 + (-(1 - s) * (1 - t)) * k0
                                + (-s * (1 - t)) * k1 + (-s * t) * k2 + (-(1 - s) * t) * k3;
            // The unit tangents stand in for the parameter derivatives of the curves.
            const Vec3d t0 = c0.tu->getVec3d();
            const Vec3d t2 = c2.tu->getVec3d();
            const Vec3d dS = (1 - t) * t0 - t * t2 + (p1 - p3) + t * (k3 - k2) + (1 - t) * (k0 - k1);
            const Vec3d t1 = c1.tu->getVec3d();
            const Vec3d t3 = c3.tu->getVec3d();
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
