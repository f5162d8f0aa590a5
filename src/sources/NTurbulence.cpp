#include "sources/NTurbulence.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/BBox3d.h"
#include "scene/AnimationStep.h"
#include "scene/GlyphDrawing.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "sources/PlugTurbulence.h"
#include "sources/TurbulenceBoxField.h"
#include "sources/TurbulenceField.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

namespace {

constexpr int MaxEddies = 256;
constexpr double DefaultStrength = 2.0;
// A frame's time step as a shot played at 24 frames a second takes it.
constexpr double FrameTimeStep = 1.0 / 24.0;

Rgb3d boxColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.5, 1.0);
    // Blue 5 is beyond the range and drawn at full intensity: the box shows magenta.
    if (sel == 1) return Rgb3d(1.0, 0.0, 5.0);
    return Rgb3d(1.0, 0.5, 0.0);
}

void drawTranslucentFaces(const Rgb3d& colour) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(1.0f, 1.0f);
    glColor4d(colour.r, colour.g, colour.b, 0.2);
    glDepthMask(GL_FALSE);
    BBox3d(Pnt3d(0.0, 0.0, 0.0), Pnt3d(1.0, 1.0, 1.0)).draw();
    glDepthMask(GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
}

}  // namespace

const String& NTurbulence::staticTypeName() {
    static const String name("Turbulence");
    return name;
}

DagNode* NTurbulence::create() { return new NTurbulence(); }

void NTurbulence::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addDouble(0.5, 0.0, 1.0, "radius", true, true);
    block->addDouble(DefaultStrength, 0.0, DoubleBound, "strength", true, true);
    block->addInt(32, 1, IntBound, "size", true, true);
    block->addInt(2, 1, IntBound, "repeat", true, true);
    block->addSignal("update", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    Plug* eddies = PlugTurbulence::create(block);
    if (!block->addPlug(eddies, "dtl", false, true)) delete eddies;
    block->addPnt3dRange(Pnt3d::zero(), -DoubleBound, DoubleBound, "p", false, true);
    block->addTwistLog(TwistLog::zero(), "rlog", false, true);
    block->affects("p", "rlog");
    block->affects("matParent", "imatParent");
    block->affects("f", "update");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"dtl", "matParent", "repeat", "sel"}, "renderOut");
    block->readsWithoutDirtying({"dtl", "imatParent", "matParent", "repeat"}, "rlog");
    block->readsWithoutDirtying({"dt", "dtl", "radius", "size", "strength"}, "update");
    // The step moves the eddies, and tells the readers of the field that they moved.
    block->computeWrites("update", {"dtl", "p"});
    // Written by the vortex set before it reads "rlog".
    block->writtenBy(Plug::Writer::Queries, {"p"});
    NTransform::insertTransformAbove(this, NTransform::ClockLinks::FrameAndStep);
}

void NTurbulence::compute(Plug* plug) {
    if (plug == fieldPlugs().rlog) return computeRlog();
    const String& name = plug->name();
    if (name == "rlog") {
        computeRlog();
    } else if (name == "renderOut") {
        draw();
    } else if (name == "update") {
        step();
    } else if (name == "imatParent") {
        // A box scaled to nothing keeps the last inverse it had; its field is zero meanwhile.
        Mat4d inverse;
        if (GlyphDrawing::invertUserMatrix(getMat4d("matParent"), inverse)) setMat4d("imatParent", inverse);
    }
}

TurbulenceField& NTurbulence::field() {
    Plug* dtl = fieldPlugs().dtl ? fieldPlugs().dtl : plug("dtl");
    return *static_cast<TurbulenceField*>(dtl->data());
}

void NTurbulence::step() {
    const int f = getInt("f");
    TurbulenceField& eddies = field();
    // The advance costs the square of the count.
    const bool afresh = f < 2 || AnimationStep::sceneStartsAfresh();
    if (afresh) eddies.reset(PlugLimits::clamp(this, "size", getInt("size"), 0, MaxEddies));
    const double strength = getDouble("strength");
    eddies.strength = strength;
    const double radius = getDouble("radius");
    eddies.radiusSquared = radius * radius;
    const double dt = getDouble("dt");
    const int held = eddies.advance(dt);
    reportUnusableSettings(strength, dt, held > 0 && std::isfinite(dt) && std::isfinite(radius));
    setSignal("dtl");
    // The field moved under an unchanged "p": a reader of "rlog" must not get the old answer.
    plug("p")->setDirty();
    setSignal("update");
}

// A strength that is not finite makes a field that every query leaves out. A step so long that it
// would carry eddies out of reach of every shot leaves those where they stand, and the field
// flings what it reaches. Each is said as it begins, not again while it lasts, whatever values
// the settings take meanwhile.
void NTurbulence::reportUnusableSettings(double strength, double dt, bool eddiesHeld) {
    const bool fieldless = PlugLimits::outOnceAnEpisode(this, "strength", strength, !std::isfinite(strength),
                                                        "the turbulence box induces no field.");
    if (fieldless || !eddiesHeld) {
        PlugLimits::forget(this, "held");
        return;
    }
    const std::string cause = heldByTheTimeStep(strength, dt)
                                  ? ": its time step, " + PlugLimits::settingName(plug("dt")) + ", is " +
                                        PlugLimits::number(dt) + ", so its field"
                                  : ".strength is " + PlugLimits::number(strength) + ": its field";
    PlugLimits::warnOnceAnEpisode(this, "held",
                                  cause +
                                      " would carry eddies so far from their tile in a step that the wrap, a tile a "
                                      "step, would bring them back in no shot; those stand where they are, and the "
                                      "field flings what it reaches.");
}

// How far a step carries the eddies grows with the strength and the time step alike: the one
// further beyond what a shot ordinarily takes (the default strength, a frame at 24 a second) is
// the cause.
bool NTurbulence::heldByTheTimeStep(double strength, double dt) {
    return std::fabs(dt) / FrameTimeStep > std::fabs(strength) / DefaultStrength;
}

const NTurbulence::FieldPlugs& NTurbulence::fieldPlugs() {
    if (fieldPlugsFound_) return fieldPlugs_;
    FieldPlugs& f = fieldPlugs_;
    f.p = plug("p");
    f.rlog = plug("rlog");
    f.imatParent = plug("imatParent");
    f.matParent = plug("matParent");
    f.repeat = plug("repeat");
    f.dtl = plug("dtl");
    // Asked before the node declared them all, or on a node from a damaged file: looked for
    // again next time.
    fieldPlugsFound_ = f.complete();
    return fieldPlugs_;
}

// Asked at every point of every particle's query. A plug that a damaged file lacks is asked
// for by name, which reports it.
void NTurbulence::computeRlog() {
    const FieldPlugs& f = fieldPlugs();
    Plug* rlog = f.rlog ? f.rlog : plug("rlog");
    rlog->setTwistLog(takeField().twistAt(f.p ? f.p->getPnt3d() : getPnt3d("p")));
}

const TurbulenceBoxField& NTurbulence::takeField() {
    const FieldPlugs& f = fieldPlugs();
    TurbulenceBoxField& box = frozen_;
    box.worldToBox = f.imatParent ? f.imatParent->getMat4d() : getMat4d("imatParent");
    box.repeat = f.repeat ? f.repeat->getInt() : getInt("repeat");
    box.tileToWorld =
        TurbulenceBoxField::tileFrame(f.matParent ? f.matParent->getMat4d() : getMat4d("matParent"), box.repeat);
    box.eddies = &field();
    return box;
}

const FrozenSourceField* NTurbulence::freezeField() {
    if (!fieldPlugs().complete()) return nullptr;
    return &takeField();
}

void NTurbulence::draw() {
    if (getInt("renderIn") != 2) {
        const Rgb3d colour = boxColour(getInt("sel"));
        const Mat4d m = getMat4d("matParent");
        const int repeat = getInt("repeat");
        pushPickName();
        glPushMatrix();
        glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glMultMatrixd(m.m);
        drawTranslucentFaces(colour);
        glColor3d(colour.r, colour.g, colour.b);
        TurbulenceField::drawUnitCubeEdges();
        const double scale = 1.0 / double(repeat);
        glScaled(scale, scale, scale);
        field().draw();
        glPopAttrib();
        glPopMatrix();
        popPickName();
    }
    setSignal("renderOut");
}
