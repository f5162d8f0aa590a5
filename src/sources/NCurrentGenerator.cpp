#include "sources/NCurrentGenerator.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/DeterministicMath.h"
#include "math/EmitterFrame.h"
#include "math/Pnt2d.h"
#include "math/Rgb3d.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "sources/EmitterGlyph.h"
#include "vortex/NVortexRing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double QuarterTurn = 1.5707963267948966;
constexpr double TypeDefaultMin = -3.4028234663852886e38;
constexpr double TypeDefaultMax = 3.4028234663852886e38;
constexpr double HandleSize = 0.1;

// Values copied into each ring at its emission, emitter plug first.
const char* const CopiedDoubles[][2] = {{"strength", "strength"}, {"buoyancy", "temperature"},
                                        {"thickness", "thickness"}, {"paddleAmount", "paddleAmount"},
                                        {"fakeStrength", "fakeStrength"}, {"ttb", "ttb"},
                                        {"ttd", "ttd"}, {"ttl", "ttl"}};
// Plugs linked into each ring, so that edits of the emitter reach the rings in flight.
const char* const LinkedPlugs[] = {"twist", "displayTexture", "split", "minStrangle"};

// Everything a ring takes from its emitter at birth, read before the ring is made so that a
// ring that would start out broken is not made at all.
struct Birth {
    int samples = 0, textureSamples = 0, harmonics = 0, fakeHarmonic = 0;
    double copied[std::size(CopiedDoubles)] = {};
    double radius = 0.0;
    Pnt3d centre;
    EmitterFrame frame;
    Vec3d paddle;

    // What keeps the ring from being made: the values that are not finite numbers, named as the
    // user set them ("" when every value is one).
    std::string faults() const {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        const char* separator = "";
        auto fault = [&](const char* what) -> std::ostream& { return out << std::exchange(separator, ", ") << what; };
        for (std::size_t i = 0; i < std::size(CopiedDoubles); ++i)
            if (!std::isfinite(copied[i])) fault(CopiedDoubles[i][0]) << " is " << copied[i];
        if (!std::isfinite(radius)) fault("radius") << " is " << radius;
        if (!centre.isFinite()) fault("src placed by matParent is not a finite point");
        if (!frame.ex.isFinite() || !frame.ey.isFinite() || !frame.ez.isFinite())
            fault("direction from src to dst is not finite");
        else if (!paddle.isFinite())
            fault("paddleAngle is not finite");
        return out.str();
    }
};

}  // namespace

const String& NCurrentGenerator::staticTypeName() {
    static const String name("CurrentGenerator");
    return name;
}

DagNode* NCurrentGenerator::create() { return new NCurrentGenerator(); }

void NCurrentGenerator::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addSignal("update", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addBool(true, "displayTexture", true, true);
    block->addInt(12, 1, IntBound, "mod", true, true);
    block->addInt(2, 1, IntBound, "nbMotionHarmonics", true, true);
    block->addInt(12, 3, IntBound, "nbMotionSamples", true, true);
    block->addInt(24, 3, IntBound, "nbTextureSamples", true, true);
    block->addDouble(1.0, 0.0, DoubleBound, "strength", true, true);
    block->addDouble(0.0, -DoubleBound, DoubleBound, "twist", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "buoyancy", true, true);
    block->addDouble(5.0, 0.0, DoubleBound, "thickness", true, true);
    block->addDouble(1.0, 0.0, DoubleBound, "radius", true, true);
    block->addDouble(0.2, 0.0, DoubleBound, "ttb", true, true);
    block->addDouble(4.0, 0.0, DoubleBound, "ttl", true, true);
    block->addDouble(5.0, 0.0, DoubleBound, "ttd", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "src", true, true);
    block->addPnt3d(Pnt3d(0, 0, 1), "dst", true, true);
    block->addInt(0, 0, IntBound, "fakeHarmonic", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "fakeStrength", true, true);
    block->addBool(false, "split", true, true);
    block->addDouble(1.0, 0.0, DoubleBound, "minStrangle", true, true);
    block->addDouble(0.0, 0.0, 360.0, "paddleAngle", true, true);
    block->addDouble(0.0, TypeDefaultMin, TypeDefaultMax, "paddleAmount", true, true);
    block->affects("f", "update");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"dst", "matParent", "sel", "src"}, "renderOut");
    block->readsWithoutDirtying({"buoyancy", "dst", "fakeHarmonic", "fakeStrength", "matParent", "mod",
                                 "nbMotionHarmonics", "nbMotionSamples", "nbTextureSamples", "paddleAmount",
                                 "paddleAngle", "radius", "src", "strength", "thickness", "ttb", "ttd", "ttl"},
                                "update");
    connectDefaults();
}

void NCurrentGenerator::connectDefaults() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::Frame); }

void NCurrentGenerator::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw();
    else if (name == "update")
        emitRing();
}

DagNode* NCurrentGenerator::currentControl() {
    DagNode* above = parent() != nullptr ? parent()->parent() : nullptr;
    return above != nullptr && above->typeName() == "CurrentControl" ? above : nullptr;
}

DagNode* NCurrentGenerator::ringOwner() {
    if (DagNode* control = currentControl()) return control;
    if (DagNode* set = findNodeByPath(":VortexSet0")) {
        PlugLimits::forget(this, "owner");
        return set;
    }
    PlugLimits::errorOnce(this, "owner", " has no ring path control above its transform and there is no "
                                         ":VortexSet0 to take its rings; no ring is emitted.");
    return nullptr;
}

void NCurrentGenerator::emitRing() {
    const int f = getInt("f");
    setSignal("update");
    // A period below one frame (from a file or "set") emits on every frame.
    const int period = std::max(1, getInt("mod"));
    if (f % period != 0) return;

    Birth birth;
    birth.radius = getDouble("radius");
    birth.samples = samplesForRings("nbMotionSamples", 3);
    birth.harmonics = harmonicsForRings(getInt("nbMotionHarmonics"), birth.samples);
    birth.textureSamples = samplesForRings("nbTextureSamples", 3);
    birth.fakeHarmonic = getInt("fakeHarmonic");
    for (std::size_t i = 0; i < std::size(CopiedDoubles); ++i) birth.copied[i] = getDouble(CopiedDoubles[i][0]);
    const Pnt3d src = getPnt3d("src");
    birth.frame = EmitterFrame::between(src, getPnt3d("dst"));
    const double a = getDouble("paddleAngle") * DegreesToRadians;
    const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(a);
    birth.paddle = birth.frame.ex * turn.cos + birth.frame.ey * turn.sin;
    birth.centre = src;
    getMat4d("matParent").apply(birth.centre);

    DagNode* owner = ringOwner();
    if (owner == nullptr) return;
    // One line for each setting that keeps rings from being made, not one every emission.
    const std::string faults = birth.faults();
    if (!faults.empty()) {
        PlugLimits::errorOnce(this, "emission", " emits no ring: its " + faults + ".");
        return;
    }
    PlugLimits::forget(this, "emission");
    DagNode* ring = Command::execute("new -type VortexRing -path " + owner->path());
    if (ring == nullptr) return;
    // The ring's own initialisation links its parent's render mode; make sure it is the owner's.
    Plug* renderIn = ring->plug("renderIn");
    if (renderIn != nullptr && renderIn->input() != owner->plug("renderIn"))
        connect(owner, "renderIn", ring, "renderIn");

    ring->setInt("nbMotionSamples", birth.samples);
    ring->setInt("nbTextureSamples", birth.textureSamples);
    ring->setInt("nbMotionHarmonics", birth.harmonics);
    for (std::size_t i = 0; i < std::size(CopiedDoubles); ++i) ring->setDouble(CopiedDoubles[i][1], birth.copied[i]);
    for (const char* linked : LinkedPlugs) connect(this, linked, ring, linked);
    ring->setVec3d("paddle", birth.paddle);
    ring->setPnt3d("center", birth.centre);
    ring->setInt("fakeHarmonic", birth.fakeHarmonic);
    // Harmonic 0 makes a circle of the radius in the ex-ey plane; the higher ones start at rest.
    std::vector<Pnt2d> cx(birth.harmonics, Pnt2d(0, 0)), cy(birth.harmonics, Pnt2d(0, 0)),
        cz(birth.harmonics, Pnt2d(0, 0));
    cx[0] = Pnt2d(0.0, birth.radius / 2.0);
    cy[0] = Pnt2d(QuarterTurn, birth.radius / 2.0);
    ring->setPnt2dArray("cx", cx);
    ring->setPnt2dArray("cy", cy);
    ring->setPnt2dArray("cz", cz);
    ring->setVec3d("ex", birth.frame.ex);
    ring->setVec3d("ey", birth.frame.ey);
    ring->setVec3d("ez", birth.frame.ez);
}

// Fewer than least builds no ring that moves: such a count is raised without a word, as the
// plug's range says.
int NCurrentGenerator::samplesForRings(const char* plug, int least) {
    return PlugLimits::clamp(this, plug, std::max(getInt(plug), least), least, NVortexRing::MaxSamples);
}

// The rings are given no more harmonics than their motion samples carry, said once here rather
// than by every ring.
int NCurrentGenerator::harmonicsForRings(int wanted, int samples) {
    const int used = std::min(std::max(wanted, 1), NVortexRing::harmonicsCarried(samples));
    if (used < wanted)
        PlugLimits::warnOnce(this, "nbMotionHarmonics",
                             NVortexRing::harmonicsShortfall(wanted, used, samples, "its rings use"));
    else
        PlugLimits::forget(this, "nbMotionHarmonics");
    return used;
}

Rgb3d NCurrentGenerator::nodeColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 5.0);
    return Rgb3d(1.0, 0.5, 0.0);
}

// The handles are drawn in the frame of dst - src as stored and placed by "matParent", like
// the rings' centres; the rings' own frame does not go through "matParent".
void NCurrentGenerator::draw() {
    if (getInt("renderIn") != 2) {
        const Rgb3d colour = nodeColour(getInt("sel"));
        const Pnt3d src = getPnt3d("src");
        const Pnt3d dst = getPnt3d("dst");
        const EmitterFrame frame = EmitterFrame::between(src, dst);
        pushPickName();
        glPushMatrix();
        glMultMatrixd(getMat4d("matParent").data());
        glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT);
        glColor3d(colour.r, colour.g, colour.b);
        EmitterGlyph::drawSourceHandle(plug("src"), frame, src, HandleSize, colour);
        EmitterGlyph::drawAimHandle(plug("dst"), frame, dst, HandleSize, colour);
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
        glVertex3d(src.x, src.y, src.z);
        glVertex3d(dst.x, dst.y, dst.z);
        glEnd();
        glPopAttrib();
        glPopMatrix();
        popPickName();
    }
    setSignal("renderOut");
}
