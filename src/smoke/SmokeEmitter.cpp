#include "smoke/SmokeEmitter.h"

#include "graph/DataBlock.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugMat4d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugSignal.h"
#include "graph/PlugTwistLog.h"
#include "math/Rgb3d.h"
#include "scene/AnimationStep.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "smoke/ParticleListPlug.h"
#include "smoke/SmokeLimits.h"
#include "smoke/TypedPlug.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Unselected, selected first, selected later; the second keeps its blue component of 5.
Rgb3d glyphColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.5, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 5.0);
    return Rgb3d(1.0, 0.5, 0.0);
}

}  // namespace

void SmokeEmitter::init() {
    // A node repaired by running its initialisation again looks its plugs up afresh.
    plugsLooked_ = false;
    const Defaults d = defaults();
    const SmokeLook& look = d.look;
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "sel", false, true);
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    AnimationStep::addPreviousFrame(block);
    block->addSignal("update", false, true);
    block->addDouble(0.1, 0.0, DoubleBound, "radius", true, true);
    block->addDouble(7.0, 0.0, DoubleBound, "freq", true, true);
    block->addInt(2, 1, IntBound, "spaceRes", true, true);
    block->addDouble(0.5, 0.0, DoubleBound, "size", false, true);
    block->addDouble(SmokeEmission::DefaultMass, 0.0, DoubleBound, "mass", true, true);
    block->addSignal("vortexSet", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "accum", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "asynchtime", false, true);
    block->addDouble(look.speedSlow, 0.0, DoubleBound, "speedSlow", true, true);
    block->addDouble(look.speedFast, 0.0, DoubleBound, "speedFast", true, true);
    block->addDouble(look.diffuse, 0.0, 1.0, "diffuse", true, true);
    block->addDouble(look.refraction, 0.0, 1.0, "refraction", true, true);
    block->addDouble(look.shadow, 0.0, 1.0, "shadow", true, true);
    block->addRgb3d(look.color, "color", true, true);
    block->addRgb3d(look.colorDiffuse, "colorDiffuse", true, true);
    block->addRgb3d(look.colorShadow, "colorShadow", true, true);
    block->addRgb3d(look.colorFast, "colorFast", true, true);
    if (d.hasMode) block->addInt(0, 0, 1, "mode", true, true);
    block->affects("renderIn", "renderOut");
    block->affects("f", "update");
    // Read too, without making what is computed from them out of date; the pattern and the
    // glyph read the mode where the class has one.
    block->readsWithoutDirtying({"matParent", "radius", "sel"}, "renderOut");
    block->readsWithoutDirtying({"accum", "asynchtime", "fPrev", "freq", "mass", "matParent", "radius", "size",
                                 "spaceRes"},
                                "update");
    if (d.hasMode) {
        block->readsWithoutDirtying("mode", "renderOut");
        block->readsWithoutDirtying("mode", "update");
    }
    // The step carries the emission clock on.
    block->computeWrites("update", {"accum", "asynchtime", "fPrev"});
    connectDefaults();
    // Made at a later frame, the emitter starts in step with the scene, as one made at frame 0.
    if (const Plugs* p = plugs()) p->asynchtime->setDouble(sceneTime());
}

void SmokeEmitter::connectDefaults() {
    DagNode* clock = findNodeByPath(":Clock0");
    // Without a parent there is nowhere to insert the transform; the clock still drives the node.
    if (!NTransform::insertTransformAbove(this, NTransform::ClockLinks::Frame) && clock && clock->plug("f"))
        connect(clock, "f", this, "f");
    DagNode* particles = findNodeByPath(defaults().particlesPath);
    if (particles && particles->plug("size")) connect(particles, "size", this, "size");
    DagNode* set = findNodeByPath(":VortexSet0");
    if (set && set->plug("signal")) connect(set, "signal", this, "vortexSet");
}

const SmokeEmitter::Plugs* SmokeEmitter::plugs() {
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
    p.vortexSet = typedPlug(this, "vortexSet", PlugSignal::id);
    p.accum = typedPlug(this, "accum", PlugDouble::id);
    p.asynchtime = typedPlug(this, "asynchtime", PlugDouble::id);
    p.mode = typedPlug(this, "mode", PlugInt::id);
    plugsUsable_ = p.sel && p.renderIn && p.renderOut && p.matParent && p.f && p.fPrev && p.update && p.radius &&
                   p.freq && p.spaceRes && p.size && p.mass && p.accum && p.asynchtime &&
                   (p.mode || !defaults().hasMode);
    return plugsUsable_ ? &plugs_ : nullptr;
}

void SmokeEmitter::compute(Plug* plug) {
    const Plugs* p = plugs();
    if (!p) return;
    if (plug == p->update)
        update();
    else if (plug == p->renderOut)
        draw();
}

long long SmokeEmitter::eventCount(double accum, double dt, double freq) {
    if (!(freq > 0.0)) return 0;
    const double events = std::trunc((accum + dt) * freq);
    if (!(events >= 1.0)) return 0;
    // Every event has a point at least: a count beyond what a list holds stays beyond it.
    return static_cast<long long>(std::min(events, double(SmokeLimits::MaxParticles) + 1.0));
}

// The emission clock stands in step with the scene's when accum + asynchtime is the scene's time
// f dt as a step begins: the offsets of the step's particles then lie within one event period
// (and one frame) of their emission. A fresh start at any frame puts it there with nothing
// accumulated; any other step puts it there keeping the phase of the events within their
// period, unless the step before it left it there: a step that went on to the next frame, at the
// time step of this one, with a positive frequency. Those keep it in step by themselves, and
// their numbers are left as they are, so that a shot played frame by frame repeats them bit for
// bit; after a jump, a change of dt, a pause, or on the first step of an emitter made or read
// since, the clock is not known to be in step, and is put there.
void SmokeEmitter::resetOnRewind() {
    const Plugs& p = *plugs();
    const int f = p.f->getInt();
    const int previous = p.fPrev->getInt();
    const double dt = readClock().dt;
    if (AnimationStep::startsAfresh(f, previous)) {
        p.accum->setDouble(0.0);
        p.asynchtime->setDouble(sceneTime());
        restartPattern();
    } else if (!(AnimationStep::goesOnToTheNextFrame(f, previous) && dt == stepOfInStepClock_)) {
        p.asynchtime->setDouble(finiteOr(sceneTime() - finiteOr(p.accum->getDouble(), 0.0), 0.0));
    }
    p.fPrev->setInt(f);
    stepOfInStepClock_ = p.freq->getDouble() > 0.0 ? dt : std::numeric_limits<double>::quiet_NaN();
}

double SmokeEmitter::sceneTime() {
    const ClockReading clock = readClock();
    return finiteOr(clock.f * clock.dt, 0.0);
}

SmokeEmitter::ClockReading SmokeEmitter::readClock() {
    DagNode* clock = DagNode::findNodeByPath(":Clock0");
    Plug* dt = typedPlug(clock, "dt", PlugDouble::id);
    Plug* f = typedPlug(clock, "f", PlugInt::id);
    ClockReading reading;
    reading.dt = dt ? finiteOr(dt->getDouble(), 0.0) : 0.0;
    reading.f = f ? f->getInt() : plugs()->f->getInt();
    return reading;
}

void SmokeEmitter::update() {
    const Plugs& p = *plugs();
    resetOnRewind();
    const ClockReading clock = readClock();
    const double freq = p.freq->getDouble();
    // A frequency that is not a number, or lies below every number, pauses the emitter as one of 0
    // or below does; unlike those it is no setting one means, and is said as it comes. (One above
    // every number asks for more events than a particle list holds, which the emission says.)
    PlugLimits::outOnceAnEpisode(this, "freq", freq, !(freq > -std::numeric_limits<double>::infinity()),
                                 "the emitter emits nothing.");
    const int spaceRes = p.spaceRes->getInt();
    const double accum = finiteOr(p.accum->getDouble(), 0.0);
    const double asynchtime = finiteOr(p.asynchtime->getDouble(), 0.0);
    emit(eventCount(accum, clock.dt, freq), spaceRes);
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

SmokeParticleList* SmokeEmitter::listOf(DagNode* particles) {
    ParticleListPlug* list = ParticleListPlug::cast(particles ? particles->plug("sp") : nullptr);
    if (!list) return nullptr;
    list->update();
    return list->list();
}

void SmokeEmitter::askField(DagNode* set, SmokeEmission::Target& target) {
    target.point = typedPlug(set, "p", PlugPnt3d::id);
    target.twist = typedPlug(set, "rlog", PlugTwistLog::id);
}

SmokeEmission SmokeEmitter::emission(const ClockReading& clock) {
    const Plugs& p = *plugs();
    SmokeEmission::Settings settings;
    settings.frame = p.matParent->getMat4d();
    settings.radius = p.radius->getDouble();
    settings.size = p.size->getDouble();
    settings.mass = p.mass->getDouble();
    settings.freq = p.freq->getDouble();
    settings.asynchtime = finiteOr(p.asynchtime->getDouble(), 0.0);
    settings.clockTime = clock.f * clock.dt;
    settings.key = particleKey();
    return SmokeEmission(target(), settings);
}

void SmokeEmitter::emitGrid(long long events, long long spaceRes) {
    if (events <= 0 || spaceRes <= 0) return;
    SmokeEmission step = emission(readClock());
    step.lattice(events, spaceRes);
    reportShortfall(step);
}

void SmokeEmitter::reportShortfall(const SmokeEmission& step) {
    const char* key = "emission";
    const std::string most = std::to_string(SmokeLimits::MaxParticles);
    switch (step.shortfall()) {
        case SmokeEmission::Shortfall::None:
            // A step that emitted all it had to ends the case: the next shortfall is told again.
            if (step.visited() > 0) PlugLimits::forget(this, key);
            break;
        case SmokeEmission::Shortfall::TooMany:
            PlugLimits::warnOnce(this, key, " emits no particle in this step: its events ask for more than a particle "
                                            "list holds (" + most + ").");
            break;
        case SmokeEmission::Shortfall::ListFull:
            PlugLimits::warnOnce(this, key, " does not emit all its particles: its particle list has no room for "
                                            "more of its events (it holds " + most + " at most).");
            break;
        case SmokeEmission::Shortfall::NotFinite:
            PlugLimits::warnOnce(this, key, " does not emit the particles whose numbers would not be finite.");
            break;
    }
}

void SmokeEmitter::draw() {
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
        drawGlyph();
        glPopMatrix();
        glPopAttrib();
        glPopMatrix();
        popPickName();
    }
    p.renderOut->setSignal();
}
