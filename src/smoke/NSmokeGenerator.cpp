#include "smoke/NSmokeGenerator.h"

#include "graph/DataBlock.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugMat4d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugSignal.h"
#include "graph/PlugTwistLog.h"
#include "math/Rgb3d.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "smoke/ParticleListPlug.h"
#include "smoke/SmokeGlyphs.h"
#include "smoke/SmokeLimits.h"
#include "smoke/TypedPlug.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double TwoPi = 6.283185307179586;

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Unselected, selected first, selected later; the second keeps its blue component of 5.
Rgb3d glyphColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.5, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 5.0);
    return Rgb3d(1.0, 0.5, 0.0);
}

}  // namespace

const String& NSmokeGenerator::staticTypeName() {
    static const String name("SmokeGenerator");
    return name;
}

DagNode* NSmokeGenerator::create() { return new NSmokeGenerator(); }

std::uint32_t& NSmokeGenerator::ringPhaseState() {
    static std::uint32_t state = 0;
    return state;
}

void NSmokeGenerator::init() {
    // A node repaired by running its initialisation again looks its plugs up afresh.
    plugsLooked_ = false;
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "sel", false, true);
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addInt(0, -IntBound, IntBound, "fPrev", false, true);
    block->addSignal("update", false, true);
    block->addDouble(0.1, 0.0, DoubleBound, "radius", true, true);
    block->addDouble(7.0, 0.0, DoubleBound, "freq", true, true);
    block->addInt(2, 1, IntBound, "spaceRes", true, true);
    block->addDouble(0.5, 0.0, DoubleBound, "size", false, true);
    block->addDouble(0.001, 0.0, DoubleBound, "mass", true, true);
    block->addSignal("vortexSet", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "accum", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "asynchtime", false, true);
    block->addDouble(2.0, 0.0, DoubleBound, "speedSlow", true, true);
    block->addDouble(10.0, 0.0, DoubleBound, "speedFast", true, true);
    block->addDouble(0.8, 0.0, 1.0, "diffuse", true, true);
    block->addDouble(0.25, 0.0, 1.0, "refraction", true, true);
    block->addDouble(0.8, 0.0, 1.0, "shadow", true, true);
    block->addRgb3d(Rgb3d(0.9, 0.9, 0.9), "color", true, true);
    block->addRgb3d(Rgb3d(1.0, 1.0, 1.0), "colorDiffuse", true, true);
    block->addRgb3d(Rgb3d(0.0, 0.0, 0.25), "colorShadow", true, true);
    block->addRgb3d(Rgb3d(0.9, 0.9, 0.9), "colorFast", true, true);
    block->addInt(0, 0, 1, "mode", true, true);
    block->affects("renderIn", "renderOut");
    block->affects("f", "update");
    connectDefaults();
}

void NSmokeGenerator::connectDefaults() {
    DagNode* clock = findNodeByPath(":Clock0");
    // Without a parent there is nowhere to insert the transform; the clock still drives the node.
    if (!NTransform::insertTransformAbove(this, NTransform::ClockLinks::Frame) && clock && clock->plug("f"))
        connect(clock, "f", this, "f");
    DagNode* particles = findNodeByPath(":SmokeParticles0");
    if (particles && particles->plug("size")) connect(particles, "size", this, "size");
    DagNode* set = findNodeByPath(":VortexSet0");
    if (set && set->plug("signal")) connect(set, "signal", this, "vortexSet");
}

const NSmokeGenerator::Plugs* NSmokeGenerator::plugs() {
    if (plugsLooked_) return plugsUsable_ ? &plugs_ : nullptr;
    plugsLooked_ = true;
    Plugs& p = plugs_;
    p.sel = typedPlug(this, "sel", PlugInt::id);
    p.renderIn = typedPlug(this, "renderIn", PlugInt::id);
    p.renderOut = typedPlug(this, "renderOut", PlugSignal::id);
    p.matParent = typedPlug(this, "matParent", PlugMat4d::id);
    p.f = typedPlug(this, "f", PlugInt::id);
    p.fPrev = typedPlug(this, "fPrev", PlugInt::id);
    p.update = typedPlug(this, "update", PlugSignal::id);
    p.radius = typedPlug(this, "radius", PlugDouble::id);
    p.freq = typedPlug(this, "freq", PlugDouble::id);
    p.spaceRes = typedPlug(this, "spaceRes", PlugInt::id);
    p.size = typedPlug(this, "size", PlugDouble::id);
    p.mass = typedPlug(this, "mass", PlugDouble::id);
    p.accum = typedPlug(this, "accum", PlugDouble::id);
    p.asynchtime = typedPlug(this, "asynchtime", PlugDouble::id);
    p.mode = typedPlug(this, "mode", PlugInt::id);
    plugsUsable_ = p.sel && p.renderIn && p.renderOut && p.matParent && p.f && p.fPrev && p.update && p.radius &&
                   p.freq && p.spaceRes && p.size && p.mass && p.accum && p.asynchtime && p.mode;
    return plugsUsable_ ? &plugs_ : nullptr;
}

void NSmokeGenerator::compute(Plug* plug) {
    const Plugs* p = plugs();
    if (!p) return;
    if (plug == p->update)
        update();
    else if (plug == p->renderOut)
        draw();
}

long long NSmokeGenerator::eventCount(double accum, double dt, double freq) {
    if (!(freq > 0.0)) return 0;
    const double events = std::trunc((accum + dt) * freq);
    if (!(events >= 1.0)) return 0;
    return static_cast<long long>(std::min(events, double(SmokeLimits::MaxEmittedPerUpdate)));
}

void NSmokeGenerator::resetOnRewind() {
    const Plugs& p = *plugs();
    const int f = p.f->getInt();
    if (f == 0 && f < p.fPrev->getInt()) {
        p.accum->setDouble(0.0);
        p.asynchtime->setDouble(0.0);
    }
    p.fPrev->setInt(f);
}

namespace {

struct ClockReading {
    double dt = 0.0;
    int f = 0;
};

// ":Clock0"'s step and frame; without a clock the frame is the node's own and time stands still.
ClockReading readClock(Plug* ownFrame) {
    DagNode* clock = DagNode::findNodeByPath(":Clock0");
    Plug* dt = typedPlug(clock, "dt", PlugDouble::id);
    Plug* f = typedPlug(clock, "f", PlugInt::id);
    ClockReading reading;
    reading.dt = dt ? finiteOr(dt->getDouble(), 0.0) : 0.0;
    reading.f = f ? f->getInt() : ownFrame->getInt();
    return reading;
}

}  // namespace

void NSmokeGenerator::update() {
    const Plugs& p = *plugs();
    resetOnRewind();
    const ClockReading clock = readClock(p.f);
    const double freq = p.freq->getDouble();
    const int spaceRes = p.spaceRes->getInt();
    const double accum = finiteOr(p.accum->getDouble(), 0.0);
    const double asynchtime = finiteOr(p.asynchtime->getDouble(), 0.0);
    const long long n = eventCount(accum, clock.dt, freq);
    const int mode = p.mode->getInt();
    if (mode == 0)
        emitGrid(n, spaceRes);
    else if (mode == 1)
        emitRing(n, spaceRes);
    double nextAccum = 0.0;
    double nextAsynchtime = clock.f * clock.dt;
    // A frequency that is not positive pauses the emitter: its clock follows the scene's, so
    // that emission resumes in step when the frequency comes back.
    if (freq > 0.0) {
        const double events = std::trunc((accum + clock.dt) * freq);
        nextAsynchtime = asynchtime + events / freq;
        nextAccum = accum + clock.dt - events / freq;
    }
    p.accum->setDouble(finiteOr(nextAccum, 0.0));
    p.asynchtime->setDouble(finiteOr(nextAsynchtime, 0.0));
    p.update->setSignal();
}

SmokeEmission NSmokeGenerator::emission(double dt, int f) {
    const Plugs& p = *plugs();
    SmokeEmission::Target target;
    DagNode* particles = findNodeByPath(":SmokeParticles0");
    if (ParticleListPlug* list = ParticleListPlug::cast(particles ? particles->plug("sp") : nullptr)) {
        list->update();
        target.list = list->list();
    }
    DagNode* set = findNodeByPath(":VortexSet0");
    target.point = typedPlug(set, "p", PlugPnt3d::id);
    target.twist = typedPlug(set, "rlog", PlugTwistLog::id);
    SmokeEmission::Settings settings;
    settings.frame = p.matParent->getMat4d();
    settings.radius = p.radius->getDouble();
    settings.size = p.size->getDouble();
    settings.mass = p.mass->getDouble();
    settings.freq = p.freq->getDouble();
    settings.asynchtime = finiteOr(p.asynchtime->getDouble(), 0.0);
    settings.clockTime = f * dt;
    settings.key = index();
    return SmokeEmission(target, settings);
}

void NSmokeGenerator::emitGrid(long long events, long long spaceRes) {
    if (events <= 0 || spaceRes <= 0) return;
    const ClockReading clock = readClock(plugs()->f);
    emission(clock.dt, clock.f).lattice(events, spaceRes);
}

void NSmokeGenerator::emitRing(long long events, long long spaceRes) {
    const ClockReading clock = readClock(plugs()->f);
    std::uint32_t& state = ringPhaseState();
    if (clock.f == 0) state = 0;
    state = state * 1103515245u + 12345u;
    const double phase = TwoPi * double((state >> 16) & 0x7fffu) / 32767.0;
    if (events <= 0 || spaceRes <= 0) return;
    emission(clock.dt, clock.f).circle(events, spaceRes, phase);
}

void NSmokeGenerator::draw() {
    const Plugs& p = *plugs();
    const int mode = p.renderIn->getInt();
    // The emitter is not part of rendered pictures.
    if (mode != 2) {
        const double radius = p.radius->getDouble();
        const Rgb3d colour = glyphColour(p.sel->getInt());
        pushPickName();
        glPushMatrix();
        glMultMatrixd(p.matParent->getMat4d().data());
        glPushAttrib(GL_CURRENT_BIT);
        glColor3d(colour.r, colour.g, colour.b);
        glPushMatrix();
        glScaled(radius, radius, radius);
        const int shape = p.mode->getInt();
        if (shape == 0)
            SmokeGlyphs::drawIcosahedron();
        else if (shape == 1)
            SmokeGlyphs::drawTorus(32, 16);
        glPopMatrix();
        glPopAttrib();
        glPopMatrix();
        popPickName();
    }
    p.renderOut->setSignal();
}
