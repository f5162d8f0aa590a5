#include "sources/NRingCheckpoint.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugInt.h"
#include "math/Angles.h"
#include "math/AxisRotation.h"
#include "math/DeterministicMath.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "vortex/NVortexRing.h"
#include "vortex/NVortexSet.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <iostream>
#include <list>

namespace {

Vec3d unit(const Vec3d& v) { return v.normalized(); }

double clampUnit(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return x;
}

struct Turn {
    Vec3d axis;
    double angle = 0.0;
};

// The turn of a strength near the largest double: the angle's factor (at most a right angle)
// times the strength may exceed every double. Only the angle's place within a whole turn moves
// an axis, and (f k/2 mod 2 pi) 2 is f k within two whole turns.
double scaledAngle(double factor, double strength) {
    const double angle = factor * strength;
    if (std::isfinite(angle)) return angle;
    return std::remainder(factor * (strength / 2.0), TwoPi) * 2.0;
}

// Which way a ring inside the outer sphere is steered: r runs from the gate's centre to the
// ring's, v is the ring's travel, d the gate's direction.
Turn turnFor(const Vec3d& r, const Vec3d& v, const Vec3d& d, double strength) {
    Turn turn;
    if (d.dot(r) > 0.0) return turn;  // already past the gate's plane: leave its course alone
    const Vec3d travel = unit(v);
    const Vec3d toCentre = unit(-r);
    if (d.dot(v) > 0.0) {
        turn.angle = scaledAngle(DeterministicMath::acos(clampUnit(toCentre.dot(travel))) * d.dot(toCentre) * d.dot(v),
                                 strength);
        turn.axis = unit(travel.cross(toCentre));
    } else {
        const Vec3d aside = unit(v - toCentre * v.dot(toCentre));
        turn.angle = scaledAngle(DeterministicMath::acos(clampUnit(aside.dot(travel))) * (-d.dot(v)), strength);
        turn.axis = unit(travel.cross(aside));
    }
    return turn;
}

void colourBySelection(int sel, double alpha) {
    if (sel == 0)
        glColor4d(0.0, 0.5, 1.0, alpha);
    else if (sel == 1)
        glColor4d(1.0, 0.0, 5.0, alpha);
    else
        glColor4d(1.0, 0.5, 0.0, alpha);
}

GLUquadric* quadric() {
    static GLUquadric* shared = gluNewQuadric();
    return shared;
}

}  // namespace

const String& NRingCheckpoint::staticTypeName() {
    static const String name("RingCheckpoint");
    return name;
}

DagNode* NRingCheckpoint::create() { return new NRingCheckpoint(); }

void NRingCheckpoint::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addDouble(0.75, 0.0, DoubleBound, "inner", true, true);
    block->addDouble(2.0, 0.0, DoubleBound, "outer", true, true);
    block->addDouble(1.0, -DoubleBound, DoubleBound, "strength", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "center", false, true);
    block->addVec3d(Vec3d(0, 0, 0), "dir", false, true);
    block->addSignal("update", false, true);
    block->addSignal("passItOn", false, true);
    block->affects("f", "update");
    block->affects("matParent", "center");
    block->affects("matParent", "dir");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"inner", "matParent", "outer", "sel"}, "renderOut");
    block->readsWithoutDirtying({"dir", "inner", "matParent", "outer", "strength"}, "update");
    // Follows the frame, and is placed by the user too (a path's front may be linked to it).
    block->placedPoints({"center"});
    connectDefaults();
}

void NRingCheckpoint::connectDefaults() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::FrameAndStep); }

void NRingCheckpoint::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut") {
        draw();
    } else if (name == "update") {
        step();
    } else if (name == "center") {
        Pnt3d c(0, 0, 0);
        getMat4d("matParent").apply(c);
        setPnt3d("center", c);
    } else if (name == "dir") {
        setVec3d("dir", unit(getMat4d("matParent").column(2)));
    }
}

int NRingCheckpoint::previousFrame(int frame) {
    for (DagNode* node = parent(); node != nullptr; node = node->parent())
        if (node->typeId() == NVortexSet::id) {
            Plug* fPrev = node->plug("fPrev");
            return fPrev != nullptr && fPrev->typeId() == PlugInt::id ? fPrev->getInt() : frame;
        }
    return frame;
}

void NRingCheckpoint::step() {
    const int f = getInt("f");
    const int previous = previousFrame(f);
    const Mat4d m = getMat4d("matParent");
    Pnt3d centre(0, 0, 0);
    m.apply(centre);
    const Vec3d gateDir = getVec3d("dir");
    // Only the first column's length scales the gate: a sphere stays a sphere.
    const double scale = m.column(0).length();
    const double inner = getDouble("inner") * scale;
    const double outer = getDouble("outer") * scale;
    const double strength = getDouble("strength");
    // A strength that is not a number would turn every ring it reaches to axes that are not
    // numbers either, and stop it: said once, and the gate only captures.
    const bool turns = PlugLimits::finite(this, "strength", strength, "the checkpoint captures rings but turns none.");

    std::list<DagNode*> rings;
    if (DagNode* top = DagNode::root()) top->findDescendantsByType("VortexRing", rings);
    for (DagNode* ring : rings) {
        if (ring->getInt("m") == index() || NVortexRing::standsAsPlacedAt(ring, f, previous)) continue;
        const double d2 = (ring->getPnt3d("center") - centre).length2();
        if (d2 < inner * inner)
            capture(ring);
        else if (turns && d2 < outer * outer)
            turn(ring, centre, gateDir, strength);
    }
    setSignal("update");
}

void NRingCheckpoint::capture(DagNode* ring) {
    // Marked first, so a ring that cannot be handed on is not caught again every frame.
    ring->setInt("m", index());
    DagNode* receiver = plug("passItOn")->inputNode();
    if (receiver == nullptr) {
        std::cout << "no node to pass this onto.." << std::endl;
        return;
    }
    // Adoption is refused when the receiver lies inside the ring's own subtree; then the
    // ring keeps its render link as well as its place.
    DagNode* former = ring->parent();
    if (!receiver->adopt(ring)) return;
    // A ring that drew as its former parent does draws as its new one; a ring whose render mode
    // the user linked elsewhere keeps that link.
    Plug* renderIn = ring->plug("renderIn");
    Plug* source = renderIn->input();
    if (source != nullptr && (former == nullptr || source->node() != former)) return;
    if (source != nullptr) Plug::disconnect(source, renderIn);
    DagNode::connect(receiver, "renderIn", ring, "renderIn");
}

void NRingCheckpoint::turn(DagNode* ring, const Pnt3d& centre, const Vec3d& gateDir, double strength) {
    const Vec3d r = ring->getPnt3d("center") - centre;
    const Turn t = turnFor(r, ring->getVec3d("dir"), gateDir, strength);
    for (const char* axis : {"ex", "ey", "ez"}) ring->setVec3d(axis, unit(AxisRotation::rotate(ring->getVec3d(axis), t.axis, t.angle)));
}

void NRingCheckpoint::draw() {
    const int mode = getInt("renderIn");
    if (mode != 2) {
        const int sel = getInt("sel");
        const double inner = getDouble("inner");
        const double outer = getDouble("outer");
        pushPickName();
        glPushMatrix();
        glMultMatrixd(getMat4d("matParent").data());
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
        colourBySelection(sel, 1.0);
        gluSphere(quadric(), inner, 16, 12);
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
        glVertex3d(0.0, 0.0, 0.0);
        glVertex3d(0.0, 0.0, outer);
        glEnd();
        if (mode != 1) {
            glDepthMask(GL_FALSE);
            colourBySelection(sel, 0.2);
            gluSphere(quadric(), outer, 16, 12);
        }
        glPopAttrib();
        glPopMatrix();
        popPickName();
    }
    setSignal("renderOut");
}
