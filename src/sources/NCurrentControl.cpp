#include "sources/NCurrentControl.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugPnt3dArray.h"
#include "graph/PlugTwistLog.h"
#include "graph/PlugVec3d.h"
#include "math/AxisRotation.h"
#include "math/DeterministicMath.h"
#include "math/Mat4d.h"
#include "math/Random.h"
#include "math/TwistLog.h"
#include "scene/AnimationStep.h"
#include "scene/BezierArcLength.h"
#include "scene/NBezier3d.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/NVortexRing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Below this squared length a ring's normal, or its normal's cross product with the tangent,
// gives no direction to turn about.
constexpr double TurnThreshold = 1e-8;

// The points of the curve a path is drawn with; a path of more has its inner points laid on
// that curve.
constexpr int DrawnPoints = 5;
// How far the path's point may travel along the path, in steps of the ring, while the ring's
// arc length advances: half a step more than the ring, room for a ring behind its arc length
// to catch up.
constexpr double MostTravelPerStep = 1.5;
// The walk that measures the path's travel takes steps of about this part of the travel it
// looks for, at most this many of them, and none shorter, relative to the arc length, than the
// rounding of arc lengths.
constexpr double WalkStepsPerTravel = 16.0;
constexpr int MostWalkSteps = 256;
constexpr double ShortestWalkStep = 1e-12;

bool isFinite(double x) { return std::isfinite(x); }
bool isFinite(const Vec3d& v) { return isFinite(v.x) && isFinite(v.y) && isFinite(v.z); }
bool isFinite(const Pnt3d& p) { return isFinite(p.toVec3d()); }
bool isFinite(const TwistLog& t) {
    for (double c : t.c)
        if (!isFinite(c)) return false;
    return true;
}
bool isFinite(const Mat4d& m) {
    for (int i = 0; i < 16; ++i)
        if (!isFinite(m[i])) return false;
    return true;
}

Plug* plugOfType(DagNode* node, const char* name, int typeId) {
    Plug* plug = node != nullptr ? node->plug(name) : nullptr;
    return plug != nullptr && plug->typeId() == typeId ? plug : nullptr;
}

// The arc cosine of a cosine that rounding may carry a hair outside [-1, 1].
double angleOf(double cosine) { return DeterministicMath::acos(std::clamp(cosine, -1.0, 1.0)); }

// A ring that a control updated before this one handed on has had its step, and its steering,
// on this frame: steered again, it would count its step twice.
bool hasItsStepToTake(DagNode* ring) {
    const Plug* update = ring->plug("update");
    return update == nullptr || update->isDirty();
}

bool isChildOf(const DagNode* parent, const DagNode* node) {
    const auto& children = parent->children();
    return std::find(children.begin(), children.end(), node) != children.end();
}

}  // namespace

// The path node's query plugs and the world frame of the path.
struct NCurrentControl::SteeringPath {
    Plug* l = nullptr;
    Plug* pl = nullptr;
    Plug* tl = nullptr;
    Plug* ltot = nullptr;
    Plug* ci = nullptr;
    Mat4d m;
    // The shape the rings are steered along, its arc-length measure and length, taken at the
    // first ring a frame steers.
    bool taken = false;
    std::vector<Pnt3d> points;
    BezierArcLength measure;
    double total = 0.0;
    // The binomial coefficients of the curve's degree.
    std::vector<double> binomial;

    bool found() const { return l && pl && tl && ltot && ci; }

    void takeShape() {
        if (taken) return;
        taken = true;
        points = shapeOf(ci->getPnt3dArray());
        measure = BezierArcLength(points);
        total = measure.length();
        const int d = int(points.size()) - 1;
        binomial.assign(std::max(d + 1, 0), 1.0);
        for (int k = 1; k <= d; ++k) binomial[k] = binomial[k - 1] * (d - k + 1) / k;
    }

    // The points of the shape the rings follow. A path of five points is that shape. A path of
    // more points has its handles for second and last but one points, as far out as on the
    // path of five, though the curve through many points moves from its end towards its second
    // point many times as fast: near each end it runs out most of the way to the handle and
    // back, or turns a sharp corner, within the first and last few points, and rings steered
    // along that were thrown about by those turns. The rings follow the curve whose second
    // and last but one points lie along the handles as far as give the path of five points'
    // end tangents: the shape it was drawn with.
    static std::vector<Pnt3d> shapeOf(const std::vector<Pnt3d>& ci) {
        std::vector<Pnt3d> shape = ci;
        const std::size_t n = shape.size();
        if (n <= std::size_t(DrawnPoints)) return shape;
        const double reach = double(DrawnPoints - 1) / double(n - 1);
        shape[1] = shape[0] + (shape[1] - shape[0]) * reach;
        shape[n - 2] = shape[n - 1] + (shape[n - 2] - shape[n - 1]) * reach;
        return shape;
    }

    // The world point at arc length s and the unit world tangent there, leaving the path's own
    // "l" there as the last steered ring's. A path whose "l" the user linked keeps what the link
    // brings: the steering reads none of the path's answers by arc length, and a write would go
    // into the link's source.
    void at(double s, Pnt3d& point, Vec3d& tangent) const {
        if (l->input() == nullptr) l->setDouble(s);
        point = pointAt(s);
        tangent = tangentAt(s);
    }

    // The world point at arc length s; on a path of five points the same as "pl" gives.
    Pnt3d pointAt(double s) const {
        Pnt3d point = localPoint(measure.parameterAt(s));
        m.apply(point);
        return point;
    }

    // The world tangent at arc length s, of unit length; on a path of five points the same as
    // "tl" gives. The tangent is of unit length in the path's own frame; a frame that scales
    // would lengthen it, and both the projection onto the normal plane and the turning angle
    // need a unit vector.
    Vec3d tangentAt(double s) const {
        const double u = measure.parameterAt(s);
        Vec3d tangent = (localPoint(u + NBezier3d::TangentStep) - localPoint(u)).normalized();
        m.applyVector(tangent);
        return tangent.normalized();
    }

    // The shape's point at parameter u in the path's own frame. Up to five points, the curve's
    // own sum, as "pl" gives it. On more, the same point to the rounding in work linear in the
    // number of points (the curve's own sum forms each binomial coefficient anew, in work
    // quadratic in it), which a path of 256 points needs as each ring asks for a few points and
    // walks the path: the Bernstein sum by Horner's rule in u / (1 - u), or in (1 - u) / u past
    // the middle, so that no power underflows.
    Pnt3d localPoint(double u) const {
        const std::vector<Pnt3d>& P = points;
        const int d = int(P.size()) - 1;
        if (d < DrawnPoints) return NBezier3d::pointAt(P, u);
        const double v = 1.0 - u;
        Vec3d sum;
        double scale = 1.0;
        if (u <= 0.5) {
            const double ratio = u / v;
            for (int k = d; k >= 0; --k) sum = sum * ratio + P[k].toVec3d() * binomial[k];
            for (int k = 0; k < d; ++k) scale *= v;
        } else {
            const double ratio = v / u;
            for (int k = 0; k <= d; ++k) sum = sum * ratio + P[k].toVec3d() * binomial[k];
            for (int k = 0; k < d; ++k) scale *= u;
        }
        return Pnt3d(sum * scale);
    }

    // The arc length after a step of the ring from c0 to c, from l: the step scaled by how much
    // of it lies across the normal plane at l + step, which stands for how fast the path's
    // point moves with its arc length (in a frame that shrinks the path, a ring's step is more
    // of the path's own length). A ring that did not leave that plane (one at rest on the path)
    // gives no such measure, and its advance stands as measured.
    double advance(const Pnt3d& c, const Pnt3d& c0, double l, double step) const {
        const double l1 = l + step;
        Pnt3d p1;
        Vec3d t1;
        at(l1, p1, t1);
        const Pnt3d q1 = c - t1 * (c - p1).dot(t1);
        const double across = (q1 - c0).length();
        const double l2 = l + step * (step / across);
        if (!(across > 0.0) || !isFinite(l2)) return l1;
        return l2;
    }

    // The arc length, from l on towards limit, at which the path's point has travelled the
    // given world length along the path; limit when it travels less before. The path is walked
    // in steps short enough to follow it where it turns back: a step whose chord is long is
    // halved, one whose chord is short doubled.
    double reach(double l, double limit, double travel) const {
        if (!(limit > l) || !(travel > 0.0)) return limit;
        const double fine = travel / WalkStepsPerTravel;
        double s = l;
        Pnt3d from = pointAt(s);
        double walked = 0.0;
        double h = std::min(fine, limit - l);
        for (int i = 0; i < MostWalkSteps && s < limit; ++i) {
            const double next = std::min(s + h, limit);
            const Pnt3d to = pointAt(next);
            const double chord = (to - from).length();
            if (!isFinite(chord)) return s;
            if (chord > 2.0 * fine && next - s > ShortestWalkStep * std::max(std::fabs(s), 1.0)) {
                h = (next - s) / 2.0;
                continue;
            }
            if (walked + chord >= travel) return s + (next - s) * ((travel - walked) / chord);
            walked += chord;
            h = chord < fine / 2.0 ? 2.0 * (next - s) : next - s;
            s = next;
            from = to;
        }
        return s;
    }
};

const String& NCurrentControl::staticTypeName() {
    static const String name("CurrentControl");
    return name;
}

DagNode* NCurrentControl::create() { return new NCurrentControl(); }

void NCurrentControl::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    AnimationStep::addPreviousFrame(block);
    block->addSignal("update", false, true);
    block->addSignal("path", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
    block->addTwistLog(TwistLog::zero(), "rlog", false, true);
    block->addSignal("next", false, true);
    block->addSignal("prev", false, true);
    block->addSignal("signal", false, true);
    block->addDouble(1.0, 0.0, DoubleBound, "presence", true, true);
    block->addDouble(1.0, 0.0, DoubleBound, "paddling", true, true);
    block->affects("f", "update");
    block->affects("p", "rlog");
    // Written by the vortex set before it reads "rlog".
    block->writtenBy(Plug::Writer::Queries, {"p"});
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("sel", "renderOut");
    block->readsWithoutDirtying({"fPrev", "matParent", "paddling", "presence"}, "update");
    // The step keeps the frame it stepped, and tells the readers of its field that it moved.
    block->computeWrites("update", {"fPrev", "p"});
    connectDefaults();
}

// The path is made as the control's own child before the control moves under its transform.
// Linking the control's render mode into the path again replaces the link the path's own
// initialisation made (the graph says so with a warning).
void NCurrentControl::connectDefaults() {
    DagNode* path = Command::execute("new -type Bezier3d -path " + this->path());
    DagNode* transform = NTransform::insertTransformAbove(this, NTransform::ClockLinks::Frame);
    if (path == nullptr) return;
    if (transform != nullptr) connect(transform, "matChild", path, "matParent");
    connect(path, "signal", this, "path");
    connect(this, "renderIn", path, "renderIn");
}

void NCurrentControl::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "rlog")
        computeRlog(plug);
    else if (name == "renderOut")
        draw();
    else if (name == "update")
        steerRings();
}

const std::vector<NCurrentControl::RingField>& NCurrentControl::ringFields() {
    const unsigned long long version = DagNode::structureVersion();
    if (ringFieldsValid_ && ringFieldsVersion_ == version) return ringFields_;
    query_ = plugOfType(this, "p", PlugPnt3d::id);
    ringFields_.clear();
    for (DagNode* child : children()) {
        if (child->typeId() != NVortexRing::id) continue;
        Plug* p = plugOfType(child, "p", PlugPnt3d::id);
        Plug* rlog = plugOfType(child, "rlog", PlugTwistLog::id);
        if (p && rlog) ringFields_.push_back(RingField{p, rlog});
    }
    ringFieldsVersion_ = version;
    ringFieldsValid_ = true;
    return ringFields_;
}

void NCurrentControl::computeRlog(Plug* rlog) {
    const std::vector<RingField>& rings = ringFields();
    const Pnt3d x = query_ != nullptr ? query_->getPnt3d() : Pnt3d(0, 0, 0);
    TwistLog sum = TwistLog::zero();
    for (const RingField& ring : rings) {
        ring.p->setPnt3d(x);
        // A ring moved by the last steering under an unchanged query point must not answer
        // with its old field.
        ring.rlog->markDirty();
        sum += ring.rlog->getTwistLog();
    }
    rlog->setTwistLog(isFinite(sum) ? sum : TwistLog::zero());
}

bool NCurrentControl::appendToSnapshot(FieldSnapshot& snapshot) {
    snapshot.beginGroup();
    for (const RingField& field : ringFields()) {
        auto* ring = dynamic_cast<NVortexRing*>(field.p->node());
        if (ring == nullptr || !ring->appendToSnapshot(snapshot)) return false;
    }
    snapshot.endGroup();
    return true;
}

// A rewind removes every ring; a restart only those the emitters made, as they make them again.
void NCurrentControl::restartAnimation() {
    const bool placedOnesToo = AnimationStep::of(getInt("f"), getInt("fPrev")) == AnimationStep::Kind::Rewind;
    const std::vector<DagNode*> children(this->children().begin(), this->children().end());
    for (DagNode* child : children)
        if (child->typeId() == NVortexRing::id && (placedOnesToo || NVortexRing::madeByEmitter(child)))
            Command::execute("delete -path " + child->path());
}

void NCurrentControl::findPath(SteeringPath& path) {
    Plug* pathLink = plug("path");  // a damaged file may lack it: then there is no path
    DagNode* pathNode = pathLink != nullptr ? pathLink->inputNode() : nullptr;
    path.l = plugOfType(pathNode, "l", PlugDouble::id);
    path.pl = plugOfType(pathNode, "pl", PlugPnt3d::id);
    path.tl = plugOfType(pathNode, "tl", PlugVec3d::id);
    path.ltot = plugOfType(pathNode, "ltot", PlugDouble::id);
    path.ci = plugOfType(pathNode, "ci", PlugPnt3dArray::id);
    path.m = getMat4d("matParent");
}

void NCurrentControl::steerRings() {
    const int f = getInt("f");
    const int previous = getInt("fPrev");

    SteeringPath path;
    findPath(path);

    // Rings handed on or deleted during the walk leave the copy alone; a node that an earlier
    // child's step took away is skipped.
    const std::vector<DagNode*> children(this->children().begin(), this->children().end());
    for (DagNode* child : children) {
        if (!isChildOf(this, child)) continue;
        if (child->typeId() != NVortexRing::id) {
            if (child->plug("update") != nullptr) child->update("update");
        } else if (child->getDouble("t") > child->getDouble("ttd")) {
            Command::execute("delete -path " + child->path());
        } else if (!NVortexRing::standsAsPlacedAt(child, f, previous) && hasItsStepToTake(child)) {
            steer(child, path);
        }
    }
    setInt("fPrev", f);
    // The rings moved under an unchanged "p": a reader of "rlog" must not get the old answer.
    if (Plug* query = plug("p")) query->setDirty();
    setSignal("update");
}

void NCurrentControl::steer(DagNode* ring, SteeringPath& path) {
    ring->update("update");
    if (!path.found() || !isFinite(path.m)) return;  // nothing to steer by: the ring moves freely
    const Pnt3d c = ring->getPnt3d("center");
    const Pnt3d c0 = ring->getPnt3d("centerPrev");
    const double l = ring->getDouble("l");
    const double step = (c - c0).length();
    path.takeShape();
    const double l1 = l + step;
    const double total = path.total;
    if (!isFinite(c) || !isFinite(l1) || !isFinite(total)) return;
    if (l1 > total) {
        handOn(ring, l1 - total);
        return;
    }

    // The scale of the advance measures the path's progress by the distance between two of its
    // normal planes, which holds only where the path runs on between them. Where it turns back
    // within the step, the plane at l + step comes back to the old centre and the advance leaps
    // far ahead of the ring. Nor may the advance outrun the ring where the chords that measure
    // the path hide a part that runs slower. So the path's point travels, along the path, at
    // most a little more than the ring did.
    const double l2 = path.reach(l, path.advance(c, c0, l, step), MostTravelPerStep * step);
    // Past the end by the corrected measure too: beyond it the path is only its polynomial.
    if (l2 > total) {
        handOn(ring, l2 - total);
        return;
    }
    Pnt3d p2;
    Vec3d t2;
    path.at(l2, p2, t2);
    const Pnt3d q2 = c - t2 * (c - p2).dot(t2);
    const double presence = getDouble("presence");
    const double paddling = getDouble("paddling");
    ring->setDouble("l", l2);
    // A pull by more than the whole way would carry the ring past the path, and above twice
    // the way farther on the other side than it was: the pull stops at the path.
    const Pnt3d centre = c + (q2 - c) * std::min(presence, 1.0);
    if (isFinite(centre)) ring->setPnt3d("center", centre);

    // Turning: the axes follow the tangent by the angle between it and the ring's travel,
    // scaled by the presence and the travel's length; the paddle points along the turning axis.
    const Vec3d v = ring->getVec3d("dir");
    const Vec3d across2 = v.cross(t2);
    if (!isFinite(v) || v.length2() <= TurnThreshold || across2.length2() <= TurnThreshold) return;
    const Vec3d travel = v.normalized();
    const Vec3d axis = across2.normalized();
    const double angle = angleOf(t2.dot(travel));
    const double theta = std::min(angle * presence * v.length(), angle);
    if (isFinite(theta)) {
        for (const char* name : {"ex", "ey", "ez"}) {
            const Vec3d turned = AxisRotation::rotate(ring->getVec3d(name), axis, theta).normalized();
            if (isFinite(turned)) ring->setVec3d(name, turned);
        }
    }
    const double paddleLength = ring->getVec3d("paddle").length();
    if (isFinite(paddleLength)) ring->setVec3d("paddle", axis * paddleLength);
    const double paddleAmount = angle * paddling * paddleLength;
    if (isFinite(paddleAmount)) ring->setDouble("paddleAmount", paddleAmount);
}

// The ring leaves this path with the excess arc length: to one of the controls that follow,
// chosen with the shared generator, or back to the vortex set.
void NCurrentControl::handOn(DagNode* ring, double excess) {
    ring->setDouble("l", excess);
    std::vector<DagNode*> following;
    if (Plug* next = plug("next")) next->outputNodes(following);
    DagNode* receiver = nullptr;
    if (!following.empty()) {
        const int n = static_cast<int>(following.size());
        const double pick = double(Random::rand() - 1) / double(Random::Max) * n;
        receiver = following[std::clamp(static_cast<int>(pick), 0, n - 1)];
    } else {
        receiver = findNodeByPath(":VortexSet0");
    }
    if (receiver != nullptr) receiver->adopt(ring);
}

void NCurrentControl::draw() {
    if (getInt("renderIn") != 2) {
        const int sel = getInt("sel");
        glPushAttrib(GL_CURRENT_BIT);
        if (sel == 0)
            glColor3d(0.0, 0.0, 1.0);
        else if (sel == 1)
            glColor3d(1.0, 0.0, 0.5);
        else
            glColor3d(1.0, 0.0, 0.0);
        pushPickName();
        for (DagNode* child : children())
            if (child->plug("renderOut") != nullptr) child->update("renderOut");
        popPickName();
        glPopAttrib();
    }
    setSignal("renderOut");
}
