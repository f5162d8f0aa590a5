#include "vortex/NVortexRing.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "math/Angles.h"
#include "math/BBox3d.h"
#include "math/DeterministicMath.h"
#include "math/EmitterFrame.h"
#include "math/Mat3d.h"
#include "math/Pnt2d.h"
#include "math/SmoothKernel.h"
#include "scene/AnimationStep.h"
#include "scene/GlyphDrawing.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "vortex/RingFlow.h"
#include "vortex/SegmentKernel.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace {

constexpr double TypeDefaultMin = -3.4028234663852886e38;
constexpr double TypeDefaultMax = 3.4028234663852886e38;
// The step of the finite differences that measure how the flow turns a cross-section.
constexpr double JacobianStep = 1e-8;
constexpr double StrengthCeiling = 20.0;
// Covariance elements below this fraction of the largest lie far below what the sums resolve
// (their own rounding is some 1e-16 of it). A step of 1e-300 tilts a flat ring by about that
// much; left in, such an element underflows inside the eigen-decomposition and spoils the frame.
constexpr double CovarianceNoise = 1e-100;
// How far a fitted frame may stray from orthonormal and still be taken as measured.
constexpr double FrameTolerance = 1e-6;
// A ring no longer than this fraction of the size of its coordinates is too short to halve: its
// halves would come from points the doubles barely tell apart, no shorter than the ring itself.
constexpr double HalvingResolution = 1e-9;
constexpr int MaxSplitRings = 256;
// The motion samples a wave of the highest harmonic needs for a fit that holds (harmonicsCarried).
constexpr int SamplesPerWave = 4;
// The fit solves for 2H + 1 unknowns a coordinate at every step, at a cost that grows with the
// cube of H: past this many harmonics a step would cost more than the field queries of the
// largest sample count, for detail the texture polyline's samples could not show anyway.
constexpr int MaxHarmonics = 64;
// The widest gap between a ring's samples, as a share of half a wave of its highest fitted
// harmonic, that its fit takes (harmonicsTheSpacingCarries).
constexpr double SpacingMargin = 0.75;

// The offsets the pinch search tries around its current pair, in order of preference.
const int StrangleOffsets[7][2] = {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}, {1, 0}, {0, 1}, {1, 1}};

int wrap(int i, int n) { return ((i % n) + n) % n; }

double largestCoordinate(const std::vector<Pnt3d>& points) {
    double largest = 0.0;
    for (const Pnt3d& p : points) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    return largest;
}

// What would let rings split again at every frame without end: a thickness that is no length
// (the pinch threshold is then infinite or undefined, and every ring is longer than it), a pinch
// whose two ends lie at one point (the ring would keep the whole turn and hand on a ring of no
// length) and a ring too short to halve.
bool halvable(double thickness, double pinch2, double length, const std::vector<Pnt3d>& samples) {
    if (!(thickness > 0.0 && std::isfinite(thickness))) return false;
    if (!(pinch2 > 0.0)) return false;
    return length > HalvingResolution * largestCoordinate(samples);
}

bool hasPlug(DagNode* node, const char* name) { return node != nullptr && node->plug(name) != nullptr; }

// The rounding noise of a covariance set to zero (see CovarianceNoise).
void dropCovarianceNoise(Mat3d& Q) {
    double largest = 0.0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) largest = std::max(largest, std::fabs(Q(row, col)));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (std::fabs(Q(row, col)) < CovarianceNoise * largest) Q(row, col) = 0.0;
}

bool isOrthonormal(const Vec3d (&axes)[3]) {
    for (const Vec3d& axis : axes)
        if (!axis.isFinite() || !(std::fabs(axis.length() - 1.0) <= FrameTolerance)) return false;
    return std::fabs(axes[0].dot(axes[1])) <= FrameTolerance && std::fabs(axes[0].dot(axes[2])) <= FrameTolerance
        && std::fabs(axes[1].dot(axes[2])) <= FrameTolerance;
}

bool harmonicsAreFinite(const std::vector<Pnt2d> (&harmonics)[3]) {
    for (const std::vector<Pnt2d>& axis : harmonics)
        for (const Pnt2d& h : axis)
            if (!std::isfinite(h.x) || !std::isfinite(h.y)) return false;
    return true;
}

// ":VortexSet0", the root's first child of that name, found without building a path.
DagNode* theVortexSet() {
    DagNode* root = DagNode::root();
    if (root == nullptr) return nullptr;
    for (DagNode* child : root->children())
        if (child->name() == "VortexSet0") return child;
    return nullptr;
}

// Default links to nodes the scene may lack (a vortex set the user deleted): skipped quietly.
void linkIfPresent(DagNode* src, const char* srcPlug, DagNode* dst, const char* dstPlug) {
    if (hasPlug(src, srcPlug) && hasPlug(dst, dstPlug)) DagNode::connect(src, srcPlug, dst, dstPlug);
}

// Harmonic k of one axis, 2 a cos(k theta - phase), from the cosine and sine of k theta; nothing
// when the array (from a file, or resized by hand) is short.
double harmonicOffset(const std::vector<Pnt2d>& c, const std::vector<DeterministicMath::SineCosine>& phases, int k,
                      const DeterministicMath::SineCosine& turn) {
    if (k > int(c.size())) return 0.0;
    const DeterministicMath::SineCosine& phase = phases[k - 1];
    return 2.0 * c[k - 1].y * (turn.cos * phase.cos + turn.sin * phase.sin);
}

// A harmonic a cos(k theta) + b sin(k theta) as the shape stores it.
Pnt2d phaseAndAmplitude(double a, double b) { return Pnt2d(DeterministicMath::atan2(b, a), std::sqrt(a * a + b * b)); }

// The phases' cosines and sines of the harmonics a shape point reads.
void phasesOf(const std::vector<Pnt2d>& c, int harmonics, std::vector<DeterministicMath::SineCosine>& phases) {
    phases.resize(std::min(c.size(), std::size_t(std::max(harmonics, 0))));
    for (std::size_t k = 0; k < phases.size(); ++k) phases[k] = DeterministicMath::sinCos(c[k].x);
}

}  // namespace

const String& NVortexRing::staticTypeName() {
    static const String name("VortexRing");
    return name;
}

DagNode* NVortexRing::create() { return new NVortexRing(); }

void NVortexRing::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    const Pnt3d origin(0, 0, 0);
    const Vec3d zero(0, 0, 0);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, TypeDefaultMin, TypeDefaultMax, "dt", false, true);
    block->addSignal("update", false, true);
    block->addPnt3d(origin, "p", false, true);
    block->addTwistLog(TwistLog::zero(), "rlog", false, true);
    block->addBool(true, "displayTexture", false, true);
    block->addBool(true, "split", false, true);
    block->addDouble(1.0, 0.0, DoubleBound, "minStrangle", false, true);
    block->addInt(2, 1, IntBound, "nbMotionHarmonics", true, true);
    block->addInt(12, 3, IntBound, "nbMotionSamples", true, true);
    block->addInt(24, 3, IntBound, "nbTextureSamples", true, true);
    block->addPnt3dArray(12, origin, "motionSamples", false, true);
    block->addPnt3dArray(12, origin, "textureSamples", false, true);
    block->addPnt3d(origin, "center", false, true);
    block->addPnt3d(origin, "centerPrev", false, true);
    block->addVec3d(zero, "ex", false, true);
    block->addVec3d(zero, "ey", false, true);
    block->addVec3d(zero, "ez", false, true);
    block->addPnt2dArray(2, Pnt2d(0, 0), "cx", false, true);
    block->addPnt2dArray(2, Pnt2d(0, 0), "cy", false, true);
    block->addPnt2dArray(2, Pnt2d(0, 0), "cz", false, true);
    PlugBBox3d* bbox = new PlugBBox3d(block);
    bbox->allocData();
    if (!block->addPlug(bbox, "bbox", false, true)) delete bbox;
    block->addDouble(0.0, TypeDefaultMin, TypeDefaultMax, "spin", false, true);
    block->addVec3d(zero, "dir", false, true);
    block->addVec3d(zero, "g", false, true);
    block->addDouble(1.0, 0.0, DoubleBound, "strength", true, true);
    block->addDouble(0.0, -DoubleBound, DoubleBound, "twist", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "temperature", true, true);
    block->addDouble(5.0, 0.0, DoubleBound, "thickness", true, true);
    block->addDouble(0.2, 0.0, DoubleBound, "ttb", true, true);
    block->addDouble(7.0, 0.0, DoubleBound, "ttl", true, true);
    block->addDouble(8.0, 0.0, DoubleBound, "ttd", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "t", true, true);
    block->addDouble(0.0, 0.0, 1.0, "presence", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "l", false, true);
    block->addInt(-1, -1, IntBound, "m", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "oldLength", false, true);
    block->addInt(0, 0, IntBound, "fakeHarmonic", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "fakeStrength", true, true);
    block->addIntArray(2, 0, "strangling", false, true);
    block->addVec3d(zero, "paddle", false, true);
    block->addDouble(0.0, TypeDefaultMin, TypeDefaultMax, "paddleAmount", true, true);

    block->affects("f", "update");
    for (const char* shape : {"nbMotionSamples", "center", "ex", "ey", "ez", "cx", "cy", "cz"})
        block->affects(shape, "motionSamples");
    block->affects("motionSamples", "strangling");
    for (const char* shape : {"nbTextureSamples", "center", "ex", "ey", "ez", "cx", "cy", "cz"})
        block->affects(shape, "textureSamples");
    block->affects("motionSamples", "bbox");
    block->affects("p", "rlog");
    // Written by the vortex set and a ring control before they read "rlog".
    block->writtenBy(Plug::Writer::Queries, {"p"});
    block->affects("t", "presence");
    // Read too, without making what is computed from them out of date: a changed "ttl" waits for
    // the next "t", a changed harmonic count or ripple for the next change of the shape.
    block->readsWithoutDirtying("thickness", "bbox");
    block->readsWithoutDirtying("nbMotionHarmonics", "motionSamples");
    block->readsWithoutDirtying({"ttb", "ttd", "ttl"}, "presence");
    block->readsWithoutDirtying({"center", "displayTexture", "motionSamples", "paddle", "paddleAmount",
                                 "presence", "sel", "split", "strangling", "textureSamples"},
                                "renderOut");
    block->readsWithoutDirtying({"bbox", "dir", "paddle", "paddleAmount", "presence", "strength",
                                 "textureSamples", "thickness", "twist"},
                                "rlog");
    block->readsWithoutDirtying({"dir", "fakeHarmonic", "fakeStrength", "nbMotionHarmonics", "spin"},
                                "textureSamples");
    block->readsWithoutDirtying({"center", "cx", "cy", "cz", "dir", "displayTexture", "dt", "ex", "ey", "ez",
                                 "fakeHarmonic", "fakeStrength", "g", "l", "m", "minStrangle",
                                 "motionSamples", "nbMotionHarmonics", "nbMotionSamples", "nbTextureSamples",
                                 "paddle", "paddleAmount", "spin", "split", "strangling", "strength", "t",
                                 "temperature", "thickness", "ttb", "ttd", "ttl", "twist"},
                                "update");
    // The step moves the ring: its place, frame, shape and samples, its age and its paddling.
    block->computeWrites("update", {"bbox", "center", "centerPrev", "cx", "cy", "cz", "dir", "ex", "ey", "ez",
                                    "motionSamples", "oldLength", "paddle", "paddleAmount", "spin", "strength", "t",
                                    "temperature", "textureSamples"});
    // Kept here by the steps of the path control that carries the ring (its arc length along
    // the path) and of the checkpoints (the one that caught it last).
    block->writtenBy(Plug::Writer::OtherSteps, {"l", "m"});
    connectDefaults();
}

void NVortexRing::connectDefaults() {
    DagNode* clock = findNodeByPath(":Clock0");
    DagNode* vortexSet = findNodeByPath(":VortexSet0");
    linkIfPresent(clock, "f", this, "f");
    linkIfPresent(clock, "dt", this, "dt");
    linkIfPresent(parent(), "renderIn", this, "renderIn");
    linkIfPresent(vortexSet, "g", this, "g");
}

void NVortexRing::compute(Plug* plug) {
    // The field is asked for far more often than anything else.
    if (plug == fieldPlugs().rlog) return computeRlog();
    const String& name = plug->name();
    if (name == "rlog")
        computeRlog();
    else if (name == "update")
        step();
    else if (name == "renderOut")
        draw();
    else if (name == "motionSamples")
        computeMotionSamples();
    else if (name == "textureSamples")
        computeTextureSamples();
    else if (name == "bbox")
        computeBBox();
    else if (name == "presence")
        computePresence();
    else if (name == "strangling")
        computeStrangling();
}

// ---- shape -----------------------------------------------------------------------------------

NVortexRing::Shape NVortexRing::shape() {
    Shape s;
    s.center = getPnt3d("center");
    s.ex = getVec3d("ex");
    s.ey = getVec3d("ey");
    s.ez = getVec3d("ez");
    s.cx = &getPnt2dArray("cx");
    s.cy = &getPnt2dArray("cy");
    s.cz = &getPnt2dArray("cz");
    s.harmonics = getInt("nbMotionHarmonics");
    phasesOf(*s.cx, s.harmonics, phases_[0]);
    phasesOf(*s.cy, s.harmonics, phases_[1]);
    phasesOf(*s.cz, s.harmonics, phases_[2]);
    s.phases = phases_;
    return s;
}

NVortexRing::Ripple NVortexRing::ripple() {
    Ripple r;
    r.order = getInt("fakeHarmonic");
    r.strength = getDouble("fakeStrength");
    r.dir = getVec3d("dir");
    r.spin = getDouble("spin");
    return r;
}

Pnt3d NVortexRing::shapePoint(const Shape& s, double theta) {
    Pnt3d q = s.center;
    const std::vector<Pnt2d>& cx = *s.cx;
    const std::vector<Pnt2d>& cy = *s.cy;
    const std::vector<Pnt2d>& cz = *s.cz;
    for (int k = 1; k <= s.harmonics; ++k) {
        // Past every array's end nothing more can contribute (a huge count from a file).
        if (k > int(cx.size()) && k > int(cy.size()) && k > int(cz.size())) break;
        const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(k * theta);
        q += s.ex * harmonicOffset(cx, s.phases[0], k, turn) + s.ey * harmonicOffset(cy, s.phases[1], k, turn)
           + s.ez * harmonicOffset(cz, s.phases[2], k, turn);
    }
    return q;
}

Pnt3d NVortexRing::texturePoint(const Shape& s, const Ripple& ripple, double theta) {
    const Pnt3d q = shapePoint(s, theta);
    const double m = ripple.dir.length();
    if (ripple.order == 0 || !(m > 1e-6)) return q;
    const Vec3d u = ripple.dir / m;
    const Vec3d r = (q - s.center).normalized();
    const double a = -ripple.spin;
    const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(a);
    const double wave = DeterministicMath::cos((ripple.order + 1.0) * theta);
    const Vec3d offset = (turn.cos * r + turn.sin * u) * (m * ripple.strength * 2.0 * wave);
    // A ripple that is not a number (a hand-set strength or spin) leaves the smooth curve.
    if (!std::isfinite(offset.x + offset.y + offset.z)) return q;
    return q + offset;
}

int NVortexRing::sampleCount(const char* plug) {
    return PlugLimits::clamp(this, plug, getInt(plug), 0, MaxSamples);
}

Pnt3d NVortexRing::shapePoint(double theta) { return shapePoint(shape(), theta); }

Pnt3d NVortexRing::texturePoint(double theta) {
    const Shape s = shape();
    return texturePoint(s, ripple(), theta);
}

void NVortexRing::computeMotionSamples() {
    const int n = sampleCount("nbMotionSamples");
    const Shape s = shape();
    samples_.resize(n);
    for (int i = 0; i < n; ++i) samples_[i] = shapePoint(s, TwoPi * i / n);
    setPnt3dArray("motionSamples", samples_);
}

void NVortexRing::computeTextureSamples() {
    const int n = sampleCount("nbTextureSamples");
    const Shape s = shape();
    const Ripple r = ripple();
    samples_.resize(n);
    for (int i = 0; i < n; ++i) samples_[i] = texturePoint(s, r, TwoPi * i / n);
    setPnt3dArray("textureSamples", samples_);
}

void NVortexRing::computePresence() {
    const double t = stepDouble(Age), ttb = stepDouble(TimeToBirth), ttl = stepDouble(TimeToLive),
                 ttd = stepDouble(TimeToDie);
    double presence = 1.0;
    // An age that is not a number is no presence.
    if (!(t > 0.0) || t >= ttd) {
        presence = 0.0;
    } else if (t > ttl) {
        const double x = (t - ttl) / (ttd - ttl);
        presence = 1.0 - x * x * (3.0 - 2.0 * x);
    } else if (t < ttb) {
        const double x = t / ttb;
        presence = x * x * (3.0 - 2.0 * x);
    }
    setStepDouble(Presence, presence);
}

void NVortexRing::computeBBox() {
    const std::vector<Pnt3d>& samples = getPnt3dArray("motionSamples");
    const BBox3d box = boxOf(samples, samples.empty() ? 0.0 : getDouble("thickness"));
    plug("bbox")->assign(&box);
}

BBox3d NVortexRing::boxOf(const std::vector<Pnt3d>& samples, double thickness) {
    BBox3d box;
    if (samples.empty()) return box;
    box = BBox3d(samples.front(), samples.front());
    for (const Pnt3d& s : samples)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], s[a]);
            box.hi[a] = std::max(box.hi[a], s[a]);
        }
    box.lo -= Vec3d(thickness, thickness, thickness);
    box.hi += Vec3d(thickness, thickness, thickness);
    return box;
}

double NVortexRing::length() {
    const std::vector<Pnt3d>& s = getPnt3dArray("motionSamples");
    const std::size_t n = s.size();
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) total += (s[(i + 1) % n] - s[i]).length();
    return total;
}

// ---- field -----------------------------------------------------------------------------------

const NVortexRing::FieldPlugs& NVortexRing::fieldPlugs() {
    if (fieldPlugsFound_) return fieldPlugs_;
    FieldPlugs& f = fieldPlugs_;
    f.p = plug("p");
    f.rlog = plug("rlog");
    f.bbox = plug("bbox");
    f.textureSamples = plug("textureSamples");
    f.strength = plug("strength");
    f.twist = plug("twist");
    f.paddleAmount = plug("paddleAmount");
    f.paddle = plug("paddle");
    f.thickness = plug("thickness");
    f.dir = plug("dir");
    f.presence = plug("presence");
    // Asked before the ring declared them all (during its initialisation), or on a ring from a
    // damaged file: looked for again next time.
    fieldPlugsFound_ = f.complete();
    return fieldPlugs_;
}

const BBox3d& NVortexRing::fieldBox() {
    Plug* box = fieldPlugs().bbox;
    return *static_cast<const BBox3d*>(box ? box->data() : data("bbox"));
}

FieldSnapshot::RingField NVortexRing::fieldParameters(const BBox3d& box) {
    const FieldPlugs& f = fieldPlugs();
    FieldSnapshot::RingField field;
    field.box = box;
    field.samples = f.textureSamples ? &f.textureSamples->getPnt3dArray() : &getPnt3dArray("textureSamples");
    field.strength = f.strength ? f.strength->getDouble() : getDouble("strength");
    field.twist = f.twist ? f.twist->getDouble() : getDouble("twist");
    // A swirl that is not a number swirls nothing; the rest of the field stands (said in the step).
    if (!std::isfinite(field.twist)) field.twist = 0.0;
    // A circulation or a swirl near the largest double induces a field past every double: the
    // ring's own velocity is some 2 pi r^2 times its circulation, and the segments' terms add
    // up to more. Left to overflow, the field would be dropped, and the ring, with all it
    // carries, would stand. Such a ring induces the field of the strongest one whose sum holds,
    // which flings what it reaches as far as the doubles go. (A circulation that is not finite
    // stays so, and the ring induces nothing.)
    constexpr double StrongestHeld = 1e300;
    if (std::isfinite(field.strength)) field.strength = std::clamp(field.strength, -StrongestHeld, StrongestHeld);
    field.twist = std::clamp(field.twist, -StrongestHeld, StrongestHeld);
    field.paddleAmount = f.paddleAmount ? f.paddleAmount->getDouble() : getDouble("paddleAmount");
    field.paddle = f.paddle ? f.paddle->getVec3d() : getVec3d("paddle");
    field.thickness = f.thickness ? f.thickness->getDouble() : getDouble("thickness");
    field.dir = f.dir ? f.dir->getVec3d() : getVec3d("dir");
    field.presence = f.presence ? f.presence->getDouble() : getDouble("presence");
    return field;
}

void NVortexRing::computeRlog() {
    const FieldPlugs& f = fieldPlugs();
    const Pnt3d p = f.p ? f.p->getPnt3d() : getPnt3d("p");
    Plug* rlog = f.rlog ? f.rlog : plug("rlog");
    const BBox3d& box = fieldBox();
    if (!box.contains(p)) {
        rlog->setTwistLog(TwistLog::zero());
        return;
    }
    const FieldSnapshot::RingField field = fieldParameters(box);
    const std::vector<Pnt3d>& a = *field.samples;
    const double strength = field.strength;
    const double twist = field.twist;
    const double paddleAmount = field.paddleAmount;
    const Vec3d paddle = field.paddle;
    const double R2 = field.thickness * field.thickness;
    const Vec3d dir = field.dir;
    const std::size_t n = a.size();
    TwistLog sum = TwistLog::zero();
    // A ring without reach (thickness 0, or not a number) induces nothing.
    const bool reaches = R2 > 0.0;
    for (std::size_t i = 0; reaches && i < n; ++i) {
        const Pnt3d& A = a[i];
        const Pnt3d& B = a[(i + 1) % n];
        const Vec3d d = B - A;
        const double d2 = d.length2();
        Vec3d delta = p - A;
        if (d2 >= 1e-12) {
            const double tau = (p - A).dot(d) / d2;
            if (tau >= 1.0)
                delta = p - B;
            else if (tau > 0.0)
                delta = p - (A + d * tau);
        }
        if (!(delta.length2() < R2)) continue;
        // A twist and a paddle together add up: the paddled chord and its swirls.
        const double reach = std::sqrt(d2 / R2);  // not a number for a broken sample: k = 1
        const int k = reach >= 1.0 ? int(std::min(reach, SegmentKernel::MaxSubdivision)) : 1;
        const int m = 2 * k;
        const double paddleFactor = paddleAmount != 0.0 ? 1.0 + paddleAmount * paddle.dot(d) : 1.0;
        double acc = 0.0;
        int first = 0, last = m - 1;
        const Vec3d e = p - A;
        SegmentKernel::subPointsInReach(e.x, e.y, e.z, d.x, d.y, d.z, d2, R2, m, first, last);
        for (int j = first; j <= last; ++j) {
            const Pnt3d S = A + d * (double(j) / (m - 1));
            const double K = smoothKernel((S - p).length2(), R2);
            acc += paddleFactor * K;
            if (twist != 0.0) {
                const double c = twist * K / m;
                sum += TwistLog(dir * c, S.cross(dir) * c);
            }
        }
        const double c = strength * acc / m;
        sum += TwistLog(d * c, A.cross(B) * c);
    }
    sum *= field.presence;
    // One broken sample or setting must not poison the total field of the whole scene.
    rlog->setTwistLog(sum.isFinite() ? sum : TwistLog::zero());
}

bool NVortexRing::madeByEmitter(DagNode* ring) { return emitterOf(ring) != nullptr; }

DagNode* NVortexRing::emitterOf(DagNode* ring) {
    static const String emitterType("CurrentGenerator");
    for (const char* linked : {"twist", "displayTexture"}) {
        const Plug* plug = ring != nullptr ? ring->plug(linked) : nullptr;
        DagNode* source = plug != nullptr ? plug->inputNode() : nullptr;
        if (source != nullptr && source->typeName() == emitterType) return source;
    }
    return nullptr;
}

bool NVortexRing::standsAsPlacedAt(DagNode* ring, int frame, int previousFrame) {
    return AnimationStep::startsAfresh(frame, previousFrame) && !madeByEmitter(ring);
}

bool NVortexRing::appendToSnapshot(FieldSnapshot& snapshot) {
    if (!fieldPlugs().complete()) return false;
    snapshot.addRing(fieldParameters(fieldBox()));
    return true;
}

// ---- step ------------------------------------------------------------------------------------

namespace {

const char* const StepPlugNames[] = {
    "dt", "f", "split", "dir", "nbMotionHarmonics", "fakeHarmonic", "fakeStrength", "spin", "thickness",
    "motionSamples", "textureSamples", "bbox", "oldLength", "t", "center", "centerPrev", "ex", "ey", "ez", "cx",
    "cy", "cz", "temperature", "g", "strength", "paddle", "paddleAmount", "update", "ttb", "ttl", "ttd", "presence"};

}  // namespace

bool NVortexRing::findStepPlugs() {
    static_assert(sizeof(StepPlugNames) / sizeof(StepPlugNames[0]) == StepPlugCount);
    // A plug put in (a repair's fresh plug) takes a new index: the plugs are looked for again.
    const int counter = dataBlock()->plugCounter();
    if (stepPlugsFound_ && stepPlugsCounter_ == counter) return true;
    bool all = true;
    for (int i = 0; i < StepPlugCount; ++i) all = (stepPlugs_[i] = plug(StepPlugNames[i])) != nullptr && all;
    stepPlugsFound_ = all;
    stepPlugsCounter_ = counter;
    return all;
}

Plug* NVortexRing::stepPlug(StepPlug which) { return findStepPlugs() ? stepPlugs_[which] : plug(StepPlugNames[which]); }

// The step plug, or, where the ring lacks it (a damaged file), null after the "Error: " line
// that DagNode's own accessors give.
Plug* NVortexRing::reportedStepPlug(StepPlug which) {
    if (Plug* found = stepPlug(which)) return found;
    return dataBlock()->plugOrReport(StepPlugNames[which]);
}

// Through the plug found; a plug that is missing reads as DagNode's own accessors read it.
double NVortexRing::stepDouble(StepPlug w) {
    Plug* p = reportedStepPlug(w);
    return p ? p->getDouble() : 0.0;
}
int NVortexRing::stepInt(StepPlug w) {
    Plug* p = reportedStepPlug(w);
    return p ? p->getInt() : 0;
}
bool NVortexRing::stepBool(StepPlug w) {
    Plug* p = reportedStepPlug(w);
    return p && p->getBool();
}
const Vec3d& NVortexRing::stepVec3d(StepPlug w) {
    static const Vec3d zero(0.0, 0.0, 0.0);
    Plug* p = reportedStepPlug(w);
    return p ? p->getVec3d() : zero;
}
const Pnt3d& NVortexRing::stepPnt3d(StepPlug w) {
    static const Pnt3d zero(0.0, 0.0, 0.0);
    Plug* p = reportedStepPlug(w);
    return p ? p->getPnt3d() : zero;
}
const std::vector<Pnt3d>& NVortexRing::stepPnt3dArray(StepPlug w) {
    static const std::vector<Pnt3d> none;
    Plug* p = reportedStepPlug(w);
    return p ? p->getPnt3dArray() : none;
}
void NVortexRing::setStepDouble(StepPlug w, double v) {
    if (Plug* p = reportedStepPlug(w)) p->setDouble(v);
}
void NVortexRing::setStepVec3d(StepPlug w, const Vec3d& v) {
    if (Plug* p = reportedStepPlug(w)) p->setVec3d(v);
}
void NVortexRing::setStepPnt3d(StepPlug w, const Pnt3d& v) {
    if (Plug* p = reportedStepPlug(w)) p->setPnt3d(v);
}
void NVortexRing::setStepPnt2dArray(StepPlug w, const std::vector<Pnt2d>& v) {
    if (Plug* p = reportedStepPlug(w)) p->setPnt2dArray(v);
}
void NVortexRing::setStepPnt3dArray(StepPlug w, const std::vector<Pnt3d>& v) {
    if (Plug* p = reportedStepPlug(w)) p->setPnt3dArray(v);
}
void NVortexRing::setStepSignal(StepPlug w) {
    if (Plug* p = reportedStepPlug(w)) p->setSignal();
}

void NVortexRing::step() {
    if (!beginStep()) return;
    DagNode* vortexSet = theVortexSet();
    const RingFlow flow(vortexSet != nullptr ? vortexSet->plug("ptotal") : nullptr,
                        vortexSet != nullptr ? vortexSet->plug("rlogTotal") : nullptr);
    moveSamples(flow.complete() ? &flow : nullptr, 0);
    finishStep();
}

bool NVortexRing::beginStep() {
    const double dt = stepDouble(Dt);
    stepInt(F);
    // Said of the setting (the clock's, for rings that take it), not of each ring.
    const Plug* timeStep = stepPlug(Dt);
    if (!(timeStep ? PlugLimits::finite(timeStep, dt, "the vortex rings that take it stand still.")
                   : PlugLimits::finite(this, "dt", dt, "the ring stands still."))) {
        setStepSignal(Update);
        return false;
    }
    tellUnusableField();
    const double tNew = nextAge(dt);
    if (stepBool(Split)) {
        if (NVortexRing* born = dynamic_cast<NVortexRing*>(splitIfStrangled())) {
            born->refit();
            born->applyTemperature();
            born->setDouble("t", tNew);
            born->setSignal("update");
            // The new ring has had its step for this frame: a vortex set walking its children
            // must not step (and split) it again before the frame changes.
            born->getInt("f");
            born->plug("update")->clearDirty();
        }
    }
    stride_.dt = dt;
    stride_.tNew = tNew;
    stride_.d0 = stepVec3d(Dir).normalized();
    stride_.motionSamples = sampleCount("nbMotionSamples");
    stride_.textureSamples = sampleCount("nbTextureSamples");
    stride_.rippleOrder = stepInt(RippleOrder);
    stride_.rippleStrength = stepDouble(RippleStrength);
    stride_.spin = stepDouble(Spin);
    stride_.thickness = stepDouble(Thickness);
    moved_ = stepPnt3dArray(MotionSamples);
    stride_.harmonics = harmonicsUsed(stepInt(Harmonics), int(moved_.size()));
    // Samples flung some 1e308 apart make a polyline longer than the doubles hold: it is as long
    // as the largest, as an age past it is.
    setStepDouble(OldLength, std::min(length(), DoubleBound));
    return true;
}

void NVortexRing::moveSamples(const RingFlow* flow, int worker) {
    std::vector<Pnt3d>& X = moved_;
    const int n = int(X.size());
    const double dt = stride_.dt;
    if (n > 0) {
        // Without a total field (no vortex set) or with a broken value there, the point stays.
        auto move = [flow, worker, dt](Pnt3d& q) {
            if (flow == nullptr) return;
            const TwistLog motion = flow->at(q, worker) * dt;
            Pnt3d moved = q;
            if (motion.isFinite()) motion.apply(moved);
            if (moved.isFinite()) q = moved;
        };
        double spinSum = 0.0;
        for (int i = 0; i < n; ++i) {
            const Vec3d t = (X[(i + 1) % n] - X[i]).normalized();
            const EmitterFrame frame = EmitterFrame::about(t);
            const Vec3d& u = frame.ey;
            const Vec3d& v = frame.ex;
            Pnt3d q[4] = {X[i], X[i] + Vec3d(JacobianStep, 0, 0), X[i] + Vec3d(0, JacobianStep, 0),
                          X[i] + Vec3d(0, 0, JacobianStep)};
            lastFlowPoint_ = q[3];
            for (Pnt3d& point : q) move(point);
            X[i] = q[0];
            const Mat3d J = Mat3d::fromColumns((q[1] - q[0]) / JacobianStep, (q[2] - q[0]) / JacobianStep,
                                               (q[3] - q[0]) / JacobianStep);
            const Vec3d u1 = (J * u).normalized();
            const Vec3d v1 = (J * v).normalized();
            // Rounding may carry the sine a hair past 1.
            const double s = std::min(1.0, 0.5 * (u.cross(u1) + v.cross(v1)).length());
            spinSum += DeterministicMath::asin(s);
        }
        stride_.spin += spinSum / n;
    }
    fitShape(X, stride_.harmonics);
    if (fit_.kind == FitKind::Shape) sampleFittedShape();
}

// A ring without samples keeps its spin and its (empty) samples. The samples of a fitted shape
// take the place of the moved ones at once: those need not be stored on the way.
void NVortexRing::storeMotion() {
    if (moved_.empty()) return;
    setStepDouble(Spin, stride_.spin);
    if (fit_.kind != FitKind::Shape) setStepPnt3dArray(MotionSamples, moved_);
}

NVortexRing::Shape NVortexRing::fittedShape() {
    Shape s;
    s.center = fit_.center;
    s.ex = fit_.axes[0];
    s.ey = fit_.axes[1];
    s.ez = fit_.axes[2];
    s.cx = &harmonics_[0];
    s.cy = &harmonics_[1];
    s.cz = &harmonics_[2];
    s.harmonics = stride_.harmonics;
    for (int a = 0; a < 3; ++a) phasesOf(harmonics_[a], s.harmonics, phases_[a]);
    s.phases = phases_;
    return s;
}

NVortexRing::Ripple NVortexRing::fittedRipple() const {
    Ripple r;
    r.order = stride_.rippleOrder;
    r.strength = stride_.rippleStrength;
    r.dir = fit_.dir;
    r.spin = stride_.spin;
    return r;
}

// The samples that the plugs would compute from the fitted shape at their next reading (the
// ripple reads the spin and the axis the step leaves, too), and their box, worked out here with
// the rest of the motion.
void NVortexRing::sampleFittedShape() {
    const Shape s = fittedShape();
    const Ripple r = fittedRipple();
    const int n = stride_.motionSamples, N = stride_.textureSamples;
    fittedMotion_.resize(n);
    for (int i = 0; i < n; ++i) fittedMotion_[i] = shapePoint(s, TwoPi * i / n);
    fittedTexture_.resize(N);
    for (int i = 0; i < N; ++i) fittedTexture_[i] = texturePoint(s, r, TwoPi * i / N);
    fittedBox_ = boxOf(fittedMotion_, stride_.thickness);
}

// Stored as the plugs would store what they compute: clean.
void NVortexRing::storeFittedSamples() {
    Plug* motion = stepPlug(MotionSamples);
    motion->setPnt3dArray(fittedMotion_);
    motion->clearDirty();
    Plug* texture = stepPlug(TextureSamples);
    texture->setPnt3dArray(fittedTexture_);
    texture->clearDirty();
    Plug* box = stepPlug(BBox);
    box->assign(&fittedBox_);
    box->clearDirty();
}

void NVortexRing::finishStep() {
    storeMotion();
    storeFit(stepPnt3d(Center));
    if (fit_.kind == FitKind::Shape) storeFittedSamples();
    applyTemperature();
    setStepDouble(Age, stride_.tNew);
    turnPaddle(stride_.d0);
    setStepDouble(PaddleAmount, 0.95 * stepDouble(PaddleAmount));
    setStepSignal(Update);
}

// A circulation or a swirl that is not a number induces nothing (the field leaves the swirl
// out, and the whole ring where the circulation is not finite): said once of the setting, the
// emitter's for the swirl of the rings it feeds.
void NVortexRing::tellUnusableField() {
    const FieldPlugs& f = fieldPlugs();
    if (f.strength) PlugLimits::finite(this, "strength", f.strength->getDouble(), "the ring induces no field.");
    if (f.twist)
        PlugLimits::finite(f.twist, f.twist->getDouble(),
                           "the vortex rings that take it swirl nothing, and the rest of their field stands.");
}

// An age past the largest number stays the largest (far beyond any "ttd"); an age that is not
// a number has run out, so that the owner of the ring retires it. A ring's age starts at 0: one
// set far below would keep an invisible ring alive for ever. A time step below 0 would take
// every ring's age below 0 alike: said once of the setting (the clock's), not of each ring.
double NVortexRing::nextAge(double dt) {
    const double before = stepDouble(Age);
    const double age = before + dt;
    if (std::isnan(age)) {
        PlugLimits::warnOnce(this, "t", ".t is not a number; the ring's time is up.");
        return DoubleBound;
    }
    if (age < 0.0) {
        const Plug* timeStep = stepPlug(Dt);
        if (before >= 0.0 && timeStep)
            PlugLimits::warnOfSetting(timeStep, dt, "the ages of the vortex rings that take it stop at 0.");
        else
            PlugLimits::warnOnce(this, "t", ".t is below 0; the ring's age starts at 0.");
        return 0.0;
    }
    return std::min(age, DoubleBound);
}

void NVortexRing::refit() {
    const Pnt3d oldCenter = stepPnt3d(Center);
    const std::vector<Pnt3d>& X = stepPnt3dArray(MotionSamples);
    fitShape(X, harmonicsUsed(stepInt(Harmonics), int(X.size())));
    storeFit(oldCenter);
}

// The fit sums products of coordinates (the covariance, the normals, the weighted harmonics),
// which overflow for a ring some 1e154 wide or far: a strong field may fling a ring that far.
// Such a ring is fitted at a scale where they do not, a power of 2 so that scaling loses no
// digit, and its fit scaled back: the fit of scaled samples is the scaled fit.
void NVortexRing::fitShape(const std::vector<Pnt3d>& X, int harmonicsWanted) {
    fitShapeAsItStands(X, harmonicsWanted);
    if (fit_.kind != FitKind::Broken) return;
    double reach = 0.0;
    for (const Pnt3d& x : X) reach = std::max({reach, std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)});
    if (!std::isfinite(reach) || !(reach > 1.0)) return;
    int exponent = 0;
    std::frexp(reach, &exponent);
    scaledSamples_.resize(X.size());
    for (std::size_t i = 0; i < X.size(); ++i)
        scaledSamples_[i] = Pnt3d(std::ldexp(X[i].x, -exponent), std::ldexp(X[i].y, -exponent),
                                  std::ldexp(X[i].z, -exponent));
    fitShapeAsItStands(scaledSamples_, harmonicsWanted);
    // A ring whose length the doubles do not hold stays as it is, as before.
    const double length = std::ldexp(std::accumulate(lengths_.begin(), lengths_.end(), 0.0), exponent);
    if (fit_.kind != FitKind::Shape || !std::isfinite(length)) {
        fit_.kind = FitKind::Broken;
        return;
    }
    const Pnt3d c = fit_.center;
    fit_.center = Pnt3d(std::ldexp(c.x, exponent), std::ldexp(c.y, exponent), std::ldexp(c.z, exponent));
    for (std::vector<Pnt2d>& axis : harmonics_)
        for (Pnt2d& h : axis) h.y = std::ldexp(h.y, exponent);
    if (!fit_.center.isFinite() || !harmonicsAreFinite(harmonics_)) fit_.kind = FitKind::Broken;
}

void NVortexRing::fitShapeAsItStands(const std::vector<Pnt3d>& X, int harmonicsWanted) {
    Fit& fit = fit_;
    const int n = int(X.size());
    fit.hasSamples = n > 0;
    const int H = std::min(std::max(0, harmonicsWanted), harmonicsCarried(n));

    std::vector<double>& l = lengths_;
    std::vector<double>& s = arcs_;
    l.resize(n);
    s.resize(n);
    double L = 0.0;
    for (int i = 0; i < n; ++i) {
        s[i] = L;
        l[i] = (X[(i + 1) % n] - X[i]).length();
        L += l[i];
    }
    if (!std::isfinite(L)) {
        fit.kind = FitKind::Broken;
        return;
    }
    if (!(L > 0.0)) {
        fit.kind = FitKind::Point;
        if (n > 0) fit.center = X.front();
        return;
    }
    fit.kind = FitKind::Shape;

    Vec3d weighted;
    for (int i = 0; i < n; ++i) weighted += X[i].toVec3d() * ((l[wrap(i - 1, n)] + l[i]) * 0.5);
    const Pnt3d c(weighted / L);

    Mat3d Q;
    Vec3d dir;
    for (int i = 0; i < n; ++i) {
        const double w = (l[wrap(i - 1, n)] + l[i]) * 0.5 / L;
        const Vec3d r = X[i] - c;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) Q(row, col) += w * r[row] * r[col];
        dir += (r.cross(X[(i + 1) % n] - c)).normalized() * (l[i] / L);
    }
    Vec3d values;
    Vec3d* axes = fit.axes;
    dropCovarianceNoise(Q);
    Q.eigen(values, axes);
    for (int a = 0; a < 3; ++a) axes[a].normalize();

    Pnt3d centre = c;
    const int fitted = harmonicsTheSpacingCarries(H, L, *std::max_element(l.begin(), l.end()));
    if (!fitHarmonicsByLeastSquares(X, c, L, H, fitted, centre)) fitHarmonicsBySums(X, c, L, H);
    // Sums that overflowed (a ring far out) or a decomposition that failed measure nothing: the
    // shape stays as it is.
    if (!centre.isFinite() || !dir.isFinite() || !isOrthonormal(fit.axes) || !harmonicsAreFinite(harmonics_)) {
        fit.kind = FitKind::Broken;
        return;
    }
    fit.center = centre;
    fit.dir = dir;
}

// The harmonics as weighted sums of the samples at their arc-length angles: the least-squares
// fit while the harmonics are orthogonal over the samples (at equal angles), and what is left
// where the samples are too few for a least-squares fit (fewer than its unknowns). At uneven
// angles each sum picks up the other harmonics too, and a ring refitted from such sums again and
// again strays from its shape: at 12 samples and 2 harmonics its rounding grows some 3 % a refit,
// until a ring that lives long enough is no longer round.
void NVortexRing::fitHarmonicsBySums(const std::vector<Pnt3d>& X, const Pnt3d& c, double L, int H) {
    const int n = int(X.size());
    const std::vector<double>& l = lengths_;
    const std::vector<double>& s = arcs_;
    const Vec3d* axes = fit_.axes;
    std::vector<Pnt2d>* harmonics = harmonics_;
    for (int a = 0; a < 3; ++a) harmonics[a].assign(H, Pnt2d(0, 0));
    // The three axes' sums of one harmonic share its sines and cosines.
    for (int k = 1; k <= H; ++k) {
        double ca[3] = {0.0, 0.0, 0.0}, sb[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < n; ++i) {
            const double w = (l[wrap(i - 1, n)] + l[i]) * 0.5;
            const double theta = TwoPi * s[i] / L;
            const DeterministicMath::SineCosine harmonic = DeterministicMath::sinCos(k * theta);
            for (int a = 0; a < 3; ++a) {
                const double x = (X[i] - c).dot(axes[a]);
                ca[a] += w * x * harmonic.cos;
                sb[a] += w * x * harmonic.sin;
            }
        }
        for (int a = 0; a < 3; ++a) harmonics[a][k - 1] = phaseAndAmplitude(ca[a] / L, sb[a] / L);
    }
}

// The least-squares fit of harmonics 1 .. fitted at the arc-length angles and half-segment
// weights, the harmonics above fitted (up to H) zero; false when the samples are too few for it.
// The fit's constant moves the centre: at uneven angles the weighted mean is not the constant of
// the curve that runs through the samples.
bool NVortexRing::fitHarmonicsByLeastSquares(const std::vector<Pnt3d>& X, const Pnt3d& c, double L, int H,
                                              int fitted, Pnt3d& centre) {
    const int n = int(X.size());
    const std::vector<double>& l = lengths_;
    const std::vector<double>& s = arcs_;
    std::vector<double>& angles = fitAngles_;
    std::vector<double>& weights = fitWeights_;
    std::vector<Vec3d>& offsets = fitOffsets_;
    angles.resize(n);
    weights.resize(n);
    offsets.resize(n);
    const Vec3d* axes = fit_.axes;
    for (int i = 0; i < n; ++i) {
        angles[i] = TwoPi * s[i] / L;
        weights[i] = (l[wrap(i - 1, n)] + l[i]) * 0.5 / L;
        const Vec3d r = X[i] - c;
        offsets[i] = Vec3d(r.dot(axes[0]), r.dot(axes[1]), r.dot(axes[2]));
    }
    if (!harmonicFit_.fit(angles, weights, offsets, fitted)) return false;
    const Vec3d mean = harmonicFit_.mean();
    centre = c + axes[0] * mean.x + axes[1] * mean.y + axes[2] * mean.z;
    for (int a = 0; a < 3; ++a) {
        harmonics_[a].assign(H, Pnt2d(0, 0));
        for (int k = 1; k <= fitted; ++k)
            harmonics_[a][k - 1] = phaseAndAmplitude(harmonicFit_.cosine(k)[a], harmonicFit_.sine(k)[a]);
    }
    return true;
}

int NVortexRing::harmonicsCarried(int samples) {
    // Over n samples harmonic n - k takes the same values as harmonic k: no fit tells them apart
    // past n / 2 harmonics. Below that the fit holds while the gaps between the samples' angles
    // stay well under half a wave of the highest harmonic; a ring that the flow stretches spaces
    // its samples unevenly, and with four samples a wave every harmonic is still fitted where the
    // widest gap is half as wide again as the even ones (harmonicsTheSpacingCarries). One
    // harmonic at the least: three samples still make a ring.
    return std::min(std::max(1, samples / SamplesPerWave), MaxHarmonics);
}

int NVortexRing::harmonicsTheSpacingCarries(int harmonics, double length, double widestGap) {
    // Least squares solve for every harmonic asked for, also where the samples leave a gap in
    // which the highest harmonics' waves cannot be told apart: combinations of them that hardly
    // show at the samples then take any size, and the curve loops far out between two samples.
    // Resampled at equal angles, the loop's samples take the largest share of the next arc
    // lengths and crowd the others closer still, so that the next fit is worse posed than this
    // one: a crumpled ring of 24 samples and 6 harmonics whose widest gap was five times the mean
    // went from 23 across to 1037 in one step, 42 825 in the next.
    // Over samples whose widest gap is g of the ring's length L, the fit of h harmonics at
    // the arc-length angles with the half-segment weights is sound while rho = 2 h g / L stays
    // below 1: every curve of h harmonics keeps between (1 - rho)^2 and (1 + rho)^2 of its mean
    // square at the samples (Groechenig's bound for trigonometric polynomials sampled at uneven
    // points), so the fitted curve reaches at most 1 / (1 - rho) times the samples' own spread.
    // A ring fits the harmonics whose rho stays within the margin: at even gaps four samples a
    // wave (harmonicsCarried) give rho 1/2 and every harmonic is fitted; a ring the flow
    // stretches unevenly loses its finest harmonics while its widest gap is open, and they come
    // back with the even spacing of its next resampling. The first harmonic is always fitted (a
    // ring of one is an ellipse); where even it is not told apart, as in a ring squeezed onto a
    // line, the fit leaves out what the samples do not show (HarmonicFit).
    if (!(widestGap > 0.0)) return harmonics;
    const double carried = SpacingMargin * length / (2.0 * widestGap);
    return std::max(std::min(1, harmonics), carried < harmonics ? int(carried) : harmonics);
}

int NVortexRing::harmonicsUsed(int wanted, int samples) {
    const int used = std::min(wanted, harmonicsCarried(samples));
    // Looked at only when the counts change: the report's bookkeeping allocates, a step must not.
    if (wanted != countsSeen_[0] || samples != countsSeen_[1]) {
        countsSeen_[0] = wanted;
        countsSeen_[1] = samples;
        if (used < wanted)
            PlugLimits::warnOnce(this, "nbMotionHarmonics",
                                 harmonicsShortfall(wanted, used, samples, "the ring uses"));
        else
            PlugLimits::forget(this, "nbMotionHarmonics");
    }
    return used;
}

std::string NVortexRing::harmonicsShortfall(int wanted, int used, int samples, const char* user) {
    return ".nbMotionHarmonics is " + std::to_string(wanted) + "; " + user + " " + std::to_string(used) + ": " +
           std::to_string(samples) + " motion samples carry no more.";
}

void NVortexRing::storeFit(const Pnt3d& oldCenter) {
    const Fit& fit = fit_;
    switch (fit.kind) {
    case FitKind::Broken: {
        // Broken samples (from a file), or samples whose fit measures nothing: forget them and
        // resample the shape as it stands.
        Plug* samples = plug("motionSamples");
        samples->markDirty();
        samples->setDirty();
        return;
    }
    case FitKind::Point:
        // A ring shrunk to one point has no frame or harmonics to fit: it moves as a point.
        if (fit.hasSamples) {
            setStepPnt3d(CenterPrev, oldCenter);
            setStepPnt3d(Center, fit.center);
        }
        return;
    case FitKind::Shape:
        setStepVec3d(Dir, fit.dir);
        setStepPnt3d(CenterPrev, oldCenter);
        setStepPnt3d(Center, fit.center);
        setStepVec3d(Ex, fit.axes[0]);
        setStepVec3d(Ey, fit.axes[1]);
        setStepVec3d(Ez, fit.axes[2]);
        setStepPnt2dArray(Cx, harmonics_[0]);
        setStepPnt2dArray(Cy, harmonics_[1]);
        setStepPnt2dArray(Cz, harmonics_[2]);
        return;
    }
}

void NVortexRing::applyTemperature() {
    const double T = stepDouble(Temperature);
    if (T == 0.0) return;
    const Vec3d g = stepVec3d(Gravity);
    const Pnt3d center = stepPnt3d(Center);
    const std::vector<Pnt3d>& X = stepPnt3dArray(MotionSamples);
    const double strength = stepDouble(Strength);
    const std::size_t n = X.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3d r = (X[i] - center).normalized();
        const Vec3d t = (X[(i + 1) % n] - X[i]).normalized();
        sum += T * t.dot(r.cross(g));
    }
    if (n > 0 && std::isfinite(sum)) setStepDouble(Strength, std::min(strength + sum / n, StrengthCeiling));
    setStepDouble(Temperature, 0.9 * T);
}

void NVortexRing::turnPaddle(const Vec3d& d0) {
    const Vec3d dirNew = stepVec3d(Dir);
    const Vec3d d1 = dirNew.normalized();
    const double angle = DeterministicMath::acos(std::max(-1.0, std::min(1.0, d1.dot(d0))));
    const Vec3d w = d0.cross(d1).normalized() * angle;
    const Pnt3d center = stepPnt3d(Center);
    const Mat4d M = TwistLog(w, center.cross(w)).toMat4d();
    Vec3d paddle = stepVec3d(Paddle);
    M.applyVector(paddle);
    setStepVec3d(Paddle, paddle * dirNew.length());
}

// ---- splitting -------------------------------------------------------------------------------

void NVortexRing::computeStrangling() {
    const std::vector<Pnt3d>& X = getPnt3dArray("motionSamples");
    const int n = int(X.size());
    int i = n / 4, j = (3 * n) / 4;
    double best = 1.7976931e308;
    int bi = 0, bj = 0;
    for (int round = 0; round < n / 4; ++round) {
        for (const auto& offset : StrangleOffsets) {
            const int i1 = wrap(i + offset[0], n), j1 = wrap(j + offset[1], n);
            const double d2 = (X[i1] - X[j1]).length2();
            if (d2 < best) {
                best = d2;
                bi = i1;
                bj = j1;
            }
        }
        i = bi;
        j = bj;
    }
    setIntArray("strangling", std::vector<int>{bi, bj});
}

DagNode* NVortexRing::splitIfStrangled() {
    const int n = int(getPnt3dArray("motionSamples").size());
    const std::vector<int> pinch = getIntArray("strangling");
    // A pair read from a damaged file may name samples that do not exist.
    if (n == 0 || pinch.size() < 2 || pinch[0] < 0 || pinch[0] >= n || pinch[1] < 0 || pinch[1] >= n)
        return nullptr;
    const double theta1 = TwoPi * pinch[0] / n, theta2 = TwoPi * pinch[1] / n;
    const double d2 = (shapePoint(theta2) - shapePoint(theta1)).length2();
    const double thickness = getDouble("thickness");
    const double reach = 2.0 * getDouble("minStrangle") / thickness;
    const double L = length();
    if (!(reach * reach > d2 && L > thickness)) return nullptr;
    // One sample paired with itself (fewer than four samples) is a pinch at one point too.
    if (!halvable(thickness, d2, L, getPnt3dArray("motionSamples"))) return nullptr;

    DagNode* owner = parent();
    if (owner == nullptr || tooManyRingsToSplit(owner)) return nullptr;
    const String ownerPath = owner->parent() == nullptr ? String(":") : owner->path();
    NVortexRing* born = dynamic_cast<NVortexRing*>(Command::execute("new -type VortexRing -path " + ownerPath));
    if (born == nullptr) return nullptr;

    const int N = sampleCount("nbTextureSamples");
    // Both arcs run forward round the ring and add up to one turn, also when the pinch search
    // carried the second index across sample 0.
    const double span = theta2 > theta1 ? theta2 - theta1 : theta2 + TwoPi - theta1;
    std::vector<Pnt3d> motion(n), bornMotion(n), texture(N), bornTexture(N);
    for (int i = 0; i < n; ++i) {
        motion[i] = shapePoint(theta1 + span * i / n);
        bornMotion[i] = shapePoint(theta2 + (TwoPi - span) * i / n);
    }
    for (int i = 0; i < N; ++i) {
        texture[i] = texturePoint(theta1 + span * i / N);
        bornTexture[i] = texturePoint(theta2 + (TwoPi - span) * i / N);
    }
    setPnt3dArray("motionSamples", motion);
    setPnt3dArray("textureSamples", texture);
    born->setPnt3dArray("motionSamples", bornMotion);
    born->setPnt3dArray("textureSamples", bornTexture);
    copyInto(born);
    born->setDouble("oldLength", std::min(born->length(), DoubleBound));
    return born;
}

// A backstop for shapes that pinch again and again: past this many rings under one parent, no
// ring there splits any more. Said once for the parent, however its count of rings goes on.
bool NVortexRing::tooManyRingsToSplit(DagNode* owner) {
    int rings = 0;
    for (DagNode* child : owner->children())
        if (child->typeName() == staticTypeName()) ++rings;
    if (rings < MaxSplitRings) return false;
    PlugLimits::warnOnce(owner, "split", std::string(" holds ") + std::to_string(MaxSplitRings) +
                                             " rings or more; none of them splits any more.");
    return true;
}

// The parent's parameters for a ring split off; its shape comes from its arc at the next refit.
void NVortexRing::copyInto(NVortexRing* ring) {
    ring->setBool("displayTexture", getBool("displayTexture"));
    for (const char* count : {"nbMotionHarmonics", "nbMotionSamples", "nbTextureSamples"})
        ring->setInt(count, getInt(count));
    ring->plug("motionSamples")->clearDirty();
    ring->plug("textureSamples")->clearDirty();
    ring->setDouble("spin", getDouble("spin"));
    ring->setVec3d("dir", getVec3d("dir"));
    ring->setDouble("strength", getDouble("strength"));
    ring->setBool("split", getBool("split"));
    for (const char* linked : {"twist", "displayTexture"}) {
        DagNode* source = plug(linked)->inputNode();
        if (hasPlug(source, linked)) connect(source, linked, ring, linked);
    }
    for (const char* value : {"temperature", "thickness", "ttb", "ttl", "ttd", "l"})
        ring->setDouble(value, getDouble(value));
    ring->setInt("m", getInt("m"));
    ring->setInt("fakeHarmonic", getInt("fakeHarmonic"));
    ring->setDouble("fakeStrength", getDouble("fakeStrength"));
}

// ---- drawing ---------------------------------------------------------------------------------

void NVortexRing::draw() {
    if (getInt("renderIn") != 2) {
        pushPickName();
        const Rgb3d colour = GlyphDrawing::selectionColour(getInt("sel"));
        const double alpha = getDouble("presence");
        glColor4d(colour.r, colour.g, colour.b, alpha);
        if (getBool("displayTexture"))
            drawLoop(getPnt3dArray("textureSamples"), 2.0f, false);
        else
            drawLoop(getPnt3dArray("motionSamples"), 1.0f, true);
        if (getBool("split")) drawStrangling(alpha);
        popPickName();
    }
    setSignal("renderOut");
}

void NVortexRing::drawLoop(const std::vector<Pnt3d>& samples, float width, bool points) {
    const Pnt3d center = getPnt3d("center");
    glPushAttrib(GL_LINE_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT);
    glLineWidth(width);
    glBegin(GL_LINE_LOOP);
    for (const Pnt3d& s : samples) {
        const Vec3d normal = s - center;
        glNormal3d(normal.x, normal.y, normal.z);
        glVertex3d(s.x, s.y, s.z);
    }
    glEnd();
    if (points) {
        glDisable(GL_LIGHTING);
        glBegin(GL_POINTS);
        for (const Pnt3d& s : samples) glVertex3d(s.x, s.y, s.z);
        glEnd();
    }
    glPopAttrib();
}

void NVortexRing::drawStrangling(double alpha) {
    const std::vector<Pnt3d>& samples = getPnt3dArray("motionSamples");
    const std::vector<int> pinch = getIntArray("strangling");
    const int n = int(samples.size());
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    if (pinch.size() >= 2 && pinch[0] >= 0 && pinch[0] < n && pinch[1] >= 0 && pinch[1] < n) {
        const Pnt3d& a = samples[pinch[0]];
        const Pnt3d& b = samples[pinch[1]];
        glColor4d(1.0, 0.0, 0.0, alpha);
        glBegin(GL_LINES);
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
        glEnd();
    }
    if (getDouble("paddleAmount") > 1e-6) {
        const Pnt3d c = getPnt3d("center");
        const Pnt3d tip = c + getVec3d("paddle");
        glColor3d(0.0, 0.0, 0.0);
        glBegin(GL_LINES);
        glVertex3d(c.x, c.y, c.z);
        glVertex3d(tip.x, tip.y, tip.z);
        glEnd();
    }
    glPopAttrib();
}
