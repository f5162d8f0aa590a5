#include "scene/NBezier3d.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Bezier.h"
#include "scene/BezierArcLength.h"
#include "scene/GlyphDrawing.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

const Pnt3d InitialPoints[5] = {Pnt3d(0, 0, 0), Pnt3d(0, 0, 2.5), Pnt3d(0, 0, 5), Pnt3d(0, 0, 7.5),
                                Pnt3d(0, 0, 10)};

Rgb3d curveColour(int sel) {
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    return Rgb3d(1.0, 0.0, 0.0);
}

void drawPoint(const Pnt3d& p, const Rgb3d& colour) {
    glPushAttrib(GL_CURRENT_BIT);
    glColor3d(colour.r, colour.g, colour.b);
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
    glPopAttrib();
}

const Rgb3d Highlight(1.0, 1.0, 0.0);

}  // namespace

const String& NBezier3d::staticTypeName() {
    static const String name("Bezier3d");
    return name;
}

DagNode* NBezier3d::create() { return new NBezier3d(); }

void NBezier3d::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addInt(5, MinPoints, MaxPoints, "n", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "front", true, true);
    block->addPnt3d(Pnt3d(0, 0, 2.5), "following", true, true);
    block->addPnt3d(Pnt3d(0, 0, 7.5), "preceding", true, true);
    block->addPnt3d(Pnt3d(0, 0, 10), "back", true, true);
    block->addPnt3d(Pnt3d(0, 0, 12.5), "extrapolate", true, true);
    block->addPnt3dArray(5, Pnt3d(0, 0, 0), "ci", false, true);
    for (const char* scalar : {"u", "l", "ul"}) block->addDouble(0.0, 0.0, DoubleBound, scalar, false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "pu", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "pl", false, true);
    block->addVec3d(Vec3d(0, 0, 0), "tu", false, true);
    block->addVec3d(Vec3d(0, 0, 0), "tl", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "ltot", false, true);
    block->addSignal("signal", false, true);

    for (const char* source : {"n", "front", "following", "preceding", "back"}) block->affects(source, "ci");
    for (const char* handle : {"front", "following", "preceding", "back"}) block->affects("matParent", handle);
    block->affects("preceding", "extrapolate");
    block->affects("back", "extrapolate");
    block->affects("l", "ul");
    block->affects("ci", "ul");
    block->affects("ci", "pu");
    block->affects("u", "pu");
    block->affects("ci", "pl");
    block->affects("l", "pl");
    block->affects("ci", "tu");
    block->affects("u", "tu");
    block->affects("pl", "tl");
    block->affects("ci", "tl");
    block->affects("l", "tl");
    block->affects("ci", "ltot");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("ci", "back");
    block->readsWithoutDirtying("ci", "following");
    block->readsWithoutDirtying("ci", "front");
    block->readsWithoutDirtying("ul", "pl");
    block->readsWithoutDirtying("ci", "preceding");
    block->readsWithoutDirtying({"back", "ci", "following", "front", "matParent", "preceding", "sel"},
                                "renderOut");
    block->readsWithoutDirtying("ul", "tl");
    block->readsWithoutDirtying("pu", "tu");
    // The handles follow the frame and move the points; the point past the back follows them.
    // The user places them all the same, by value, by link or by key, one component at a time.
    block->placedPoints({"front", "following", "preceding", "back", "extrapolate"});

    for (int i = 0; i < 5; ++i) setPnt3dArrayAt("ci", i, InitialPoints[i]);
    connectDefaults();
}

void NBezier3d::connectDefaults() {
    if (parent() != nullptr && parent()->plug("renderIn") != nullptr) connect(parent(), "renderIn", this, "renderIn");
}

void NBezier3d::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "pu") {
        const std::vector<Pnt3d>& points = getPnt3dArray("ci");
        setPnt3d("pu", pointAt(points, getDouble("u")));
    } else if (name == "pl") {
        const std::vector<Pnt3d>& points = getPnt3dArray("ci");
        setPnt3d("pl", pointAt(points, getDouble("ul")));
    } else if (name == "ul") {
        const double l = getDouble("l");
        setDouble("ul", parameterAtLength(getPnt3dArray("ci"), l));
    } else if (name == "tu") {
        const std::vector<Pnt3d>& points = getPnt3dArray("ci");
        const double u = getDouble("u");
        const Pnt3d at = getPnt3d("pu");
        setVec3d("tu", tangentAt(points, u, at));
    } else if (name == "tl") {
        const std::vector<Pnt3d>& points = getPnt3dArray("ci");
        const double u = getDouble("ul");
        const Pnt3d at = getPnt3d("pl");
        setVec3d("tl", tangentAt(points, u, at));
    } else if (name == "renderOut") {
        draw();
    } else if (name == "ltot") {
        computeLength();
    } else if (name == "ci") {
        computeControlPoints();
    } else if (name == "front") {
        computeHandle("front", 0);
    } else if (name == "following") {
        computeHandle("following", 1);
    } else if (name == "preceding") {
        computeHandle("preceding", -2);
    } else if (name == "back") {
        computeHandle("back", -1);
    } else if (name == "extrapolate") {
        const Pnt3d back = getPnt3d("back");
        const Pnt3d preceding = getPnt3d("preceding");
        setPnt3d("extrapolate", back + (back - preceding));
    }
}

Pnt3d NBezier3d::pointAt(const std::vector<Pnt3d>& points, double t) {
    if (points.empty()) return Pnt3d::zero();
    return bezierPoint(t, 1.0 - t, points.data(), static_cast<int>(points.size()) - 1);
}

Vec3d NBezier3d::tangentAt(const std::vector<Pnt3d>& points, double t, const Pnt3d& atT) {
    return (pointAt(points, t + TangentStep) - atT).normalized();
}

double NBezier3d::parameterAtLength(const std::vector<Pnt3d>& points, double l) {
    return BezierArcLength(points).parameterAt(l);
}

int NBezier3d::usableCount() {
    const int n = getInt("n");
    const int usable = std::clamp(n, int(MinPoints), int(MaxPoints));
    if (usable != n)
        std::cerr << "Error: " << path().c_str() << ".n must lie between " << MinPoints << " and " << MaxPoints
                  << "; " << usable << " control points are used." << std::endl;
    return usable;
}

void NBezier3d::computeControlPoints() {
    const int n = usableCount();
    const std::vector<Pnt3d> old = getPnt3dArray("ci");  // the stored points: "ci" is being computed
    const Pnt3d front = getPnt3d("front");
    const Pnt3d back = getPnt3d("back");
    const Pnt3d following = getPnt3d("following");
    const Pnt3d preceding = getPnt3d("preceding");
    const Mat4d m = getMat4d("matParent");
    Mat4d inverse;
    // Without an inverse the handles cannot be brought into the curve's frame: the points stay.
    const bool invertible = GlyphDrawing::invertUserMatrix(m, inverse);

    if (static_cast<int>(old.size()) != n) {
        // The new inner shape is sampled on the old curve, so a change of n keeps the shape.
        std::vector<Pnt3d> resampled(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) resampled[static_cast<std::size_t>(k)] = pointAt(old, double(k) / (n - 1));
        setPnt3dArray("ci", resampled);
    }
    if (invertible) {
        const struct {
            int element;
            const Pnt3d& world;
        } handles[] = {{0, front}, {1, following}, {n - 2, preceding}, {n - 1, back}};
        for (const auto& h : handles) {
            Pnt3d local = h.world;
            inverse.apply(local);
            setPnt3dArrayAt("ci", h.element, local);
        }
    }
    plug("ci")->setSignal();
}

// fromEnd >= 0 counts from the first control point, < 0 from past the last one.
void NBezier3d::computeHandle(const char* handle, int fromEnd) {
    const std::vector<Pnt3d>& points = getPnt3dArray("ci");
    const int count = static_cast<int>(points.size());
    const int element = fromEnd >= 0 ? fromEnd : count + fromEnd;
    if (element < 0 || element >= count) return;  // a curve without that point keeps the handle
    Pnt3d world = points[static_cast<std::size_t>(element)];
    const Mat4d m = getMat4d("matParent");
    m.apply(world);
    setPnt3d(handle, world);
}

// The curve is walked directly, not through the query by parameter: measuring it leaves "u"
// and "pu" as the last query left them.
void NBezier3d::computeLength() {
    const std::vector<Pnt3d>& points = getPnt3dArray("ci");
    double length = 0.0;
    Pnt3d previous;
    for (int k = 0; k <= LengthChords; ++k) {
        const Pnt3d p = pointAt(points, double(k) / LengthChords);
        if (k > 0) length += (p - previous).length();
        previous = p;
    }
    setDouble("ltot", length);
}

void NBezier3d::draw() {
    static const int StripVertices = 17;
    const int mode = getInt("renderIn");
    setSignal("renderOut");
    // The plugs a drawing walks may be missing from a curve read from a damaged file: without
    // its points the curve draws nothing, without a query plug or a handle it leaves that out.
    Plug* ci = plug("ci");
    if (ci == nullptr) return;
    const int sel = getInt("sel");
    const Rgb3d colour = curveColour(sel);

    pushPickName();
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    const Mat4d m = getMat4d("matParent");
    glMultMatrixd(m.data());

    ci->pushPickName();
    glColor3d(colour.r, colour.g, colour.b);
    // A selected curve offers only its points to picking, so they can be grabbed on the line.
    // The line is drawn from the points directly, leaving the query by parameter as it was.
    const std::vector<Pnt3d>& points = ci->getPnt3dArray();
    if (!(mode == 1 && sel != 0)) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < StripVertices; ++i) {
            const Pnt3d p = pointAt(points, double(i) / (StripVertices - 1));
            glVertex3d(p.x, p.y, p.z);
        }
        glEnd();
    }
    // The first two and last two points are drawn as the handles below.
    const int count = static_cast<int>(points.size());
    for (int k = 2; k <= count - 3; ++k) {
        glPushName(static_cast<GLuint>(k));
        drawPoint(points[static_cast<std::size_t>(k)], ci->isElementSelected(k) ? Highlight : colour);
        glPopName();
    }
    ci->popPickName();
    glPopMatrix();

    for (const char* handle : {"front", "back", "following", "preceding"}) drawHandle(handle, colour);
    glPopAttrib();
    popPickName();
}

void NBezier3d::drawHandle(const char* handle, const Rgb3d& colour) {
    Plug* p = plug(handle);
    if (p == nullptr) return;
    p->pushPickName();
    const Pnt3d world = p->getPnt3d();
    drawPoint(world, p->isSelected() ? Highlight : colour);
    p->popPickName();
}
