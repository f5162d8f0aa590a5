#include "sources/NControl.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/DeterministicMath.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "math/EmitterFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

const String& NControl::staticTypeName() {
    static const String name("Control");
    return name;
}

DagNode* NControl::create() { return new NControl(); }

void NControl::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addDouble(0.125, 0.0, DoubleBound, "radius", true, true);
    block->addDouble(1.0, 0.0, DoubleBound, "flatness", true, true);
    block->addDouble(3.0, 0.0, DoubleBound, "angleVelocity", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "src", false, true);
    block->addVec3d(Vec3d(0, 0, 1), "dstAxis", true, true);
    block->addPnt3d(Pnt3d(0, 0, 1), "dst", false, true);
    // Only the frame drives the aim: edits of the shape take effect at the next frame.
    block->affects("f", "dst");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"angleVelocity", "dstAxis", "dt", "flatness", "radius", "src"}, "dst");
    block->readsWithoutDirtying("dst", "renderOut");
}

void NControl::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw();
    else if (name == "dst")
        computeAim();
}

Pnt3d NControl::aimPoint(int f, double dt, const Pnt3d& src, const Vec3d& axis, double radius,
                         double flatness, double angleVelocity) {
    const EmitterFrame frame = EmitterFrame::about(axis);
    const double a = static_cast<double>(f) * dt * angleVelocity;
    const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(a);
    Vec3d w = frame.ez + frame.ex * (radius * turn.sin) + frame.ey * (radius * flatness * turn.cos);
    // Scaled down first, so that the length of a huge sway does not overflow.
    const double largest = std::max({std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)});
    if (largest > 1e150 && std::isfinite(largest)) w = w / largest;
    return src + w.normalize();
}

void NControl::computeAim() {
    const int f = getInt("f");
    const double dt = getDouble("dt");
    const Pnt3d src = getPnt3d("src");
    const Vec3d axis = getVec3d("dstAxis");
    const double radius = getDouble("radius");
    const double flatness = getDouble("flatness");
    const double angleVelocity = getDouble("angleVelocity");
    Pnt3d aim = aimPoint(f, dt, src, axis, radius, flatness, angleVelocity);
    if (!aim.isFinite()) {
        // A sway that is not a finite number (hand-set radius, flatness, speed or step): the
        // aim follows the axis; without even that, it stays where it was.
        PlugLimits::warnOnce(this, "dst", ": the sway of the aim is not a finite number; the aim follows the axis.");
        aim = aimPoint(0, 0.0, src, axis, 0.0, 0.0, 0.0);
        if (!aim.isFinite()) return;
    }
    setPnt3d("dst", aim);
}

// The control has no placement of its own: its point is drawn in the emitter's coordinates as
// they stand on the matrix stack.
void NControl::draw() {
    if (getInt("renderIn") != 2) {
        const Pnt3d dst = getPnt3d("dst");
        pushPickName();
        glBegin(GL_POINTS);
        glVertex3d(dst.x, dst.y, dst.z);
        glEnd();
        popPickName();
    }
    setSignal("renderOut");
}
