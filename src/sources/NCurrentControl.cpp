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
#include <limits>

namespace {

// Below this squared length a ring's normal, or its normal's cross product with the tangent,
// gives no direction to turn about.
constexpr double TurnThreshold = 1e-8;

// The path is sampled at this many equal steps of its measured length to find where it passes a
// ring: finely enough to see a path turn back on itself within one of the chords that measure
// it, at a cost per frame of the samples times the points.
constexpr int PathSamples = 1024;
// Halvings of a sample step that place a crossing to the rounding of the arc length.
constexpr int PlaceHalvings = 64;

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
    // The path's world points at equal steps of its measured length, and those lengths.
    std::vector<Pnt3d> table;
    std::vector<double> lengths;
    // Where the path passes the last point asked about (crossings).
    std::vector<double> passes;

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
        table.resize(PathSamples + 1);
        lengths.resize(PathSamples + 1);
        for (int j = 0; j <= PathSamples; ++j) {
            lengths[j] = total * j / PathSamples;
            table[j] = samplePoint(lengths[j]);
        }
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
        constexpr std::size_t DrawnPoints = 5;
        if (n <= DrawnPoints) return shape;
        const double reach = double(DrawnPoints - 1) / double(n - 1);
        shape[1] = shape[0] + (shape[1] - shape[0]) * reach;
        shape[n - 2] = shape[n - 1] + (shape[n - 2] - shape[n - 1]) * reach;
        return shape;
    }

    // The world point at arc length s and the unit world tangent there, leaving the path's own
    // "l" there as the last steered ring's.
    void at(double s, Pnt3d& point, Vec3d& tangent) const {
        l->setDouble(s);
        point = pointAt(s);
        tangent = tangentAt(s);
    }

    // The world point at arc length s; on a path of five points the same as "pl" gives.
    Pnt3d pointAt(double s) const {
        Pnt3d point = NBezier3d::pointAt(points, measure.parameterAt(s));
        m.apply(point);
        return point;
    }

    // The same point to the rounding, in work linear in the number of points (the curve's own
    // sum forms each binomial coefficient anew, in work quadratic in it): the Bernstein sum by
    // Horner's rule in u / (1 - u), or in (1 - u) / u past the middle, so that no power
    // underflows. It samples the path and places its crossings, many times a ring.
    Pnt3d samplePoint(double s) const {
        const double u = measure.parameterAt(s), v = 1.0 - u;
        const std::vector<Pnt3d>& P = points;
        const int d = int(P.size()) - 1;
        if (d < 0) return Pnt3d(0, 0, 0);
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
        Pnt3d point(sum * scale);
        m.apply(point);
        return point;
    }

    // The world tangent at arc length s, of unit length; on a path of five points the same as
    // "tl" gives. The tangent is of unit length in the path's own frame; a frame that scales
    // would lengthen it, and both the projection onto the normal plane and the turning angle
    // need a unit vector.
    Vec3d tangentAt(double s) const {
        const double u = measure.parameterAt(s);
        Vec3d tangent = NBezier3d::tangentAt(points, u, NBezier3d::pointAt(points, u));
        m.applyVector(tangent);
        return tangent.normalized();
    }

    // The arc lengths, in increasing order, at which the path runs forward through the plane
    // through x across the direction heading: where the path's point, going on, passes from
    // behind x to ahead of it. Beyond either end the path is taken on along its end tangent. A
    // part of the path that runs back against the heading (a path turned back on itself)
    // crosses the other way and is no place for a ring travelling along the path.
    const std::vector<double>& crossings(const Pnt3d& x, const Vec3d& heading) {
        passes.clear();
        const double total = lengths.back();
        auto behind = [&](const Pnt3d& point) { return (x - point).dot(heading); };
        const Vec3d startTangent = tangentAt(0.0);
        const double beforeStart = behind(table.front());
        if (startTangent.dot(heading) > 0.0 && !(beforeStart > 0.0))
            passes.push_back(beforeStart / startTangent.dot(heading));
        for (std::size_t j = 0; j + 1 < table.size(); ++j) {
            if (!(behind(table[j]) > 0.0) || behind(table[j + 1]) > 0.0) continue;
            double lo = lengths[j], hi = lengths[j + 1];
            for (int i = 0; i < PlaceHalvings && lo < hi; ++i) {
                const double mid = 0.5 * (lo + hi);
                if (mid <= lo || mid >= hi) break;
                (behind(samplePoint(mid)) > 0.0 ? lo : hi) = mid;
            }
            passes.push_back(hi);
        }
        const Vec3d endTangent = tangentAt(total);
        const double pastEnd = behind(table.back());
        if (endTangent.dot(heading) > 0.0 && pastEnd > 0.0) passes.push_back(total + pastEnd / endTangent.dot(heading));
        return passes;
    }

    // The arc length nearest near at which the path passes x across the heading; not a number
    // where it passes nowhere.
    double placeNear(const Pnt3d& x, const Vec3d& heading, double near) {
        const std::vector<double>& places = crossings(x, heading);
        double nearest = std::numeric_limits<double>::quiet_NaN();
        for (double s : places)
            if (!(std::fabs(s - near) >= std::fabs(nearest - near))) nearest = s;
        return nearest;
    }

    // The arc length after a step of the ring from c0 to c, from l: where the path passes the
    // ring across the path's direction at l, the ring kept as far ahead of that place as it
    // stood ahead of its arc length before the step (the offset the pull takes away). The first
    // such place from about l on: a ring that passes a turn back of the path takes its place
    // beyond it at once, where the length of the turn, which the chords that measure the path
    // may not see, held it in the turn. A ring blown back keeps its arc length; one that the
    // path does not pass advances by its step.
    double advance(const Pnt3d& c, const Pnt3d& c0, double l, double step) {
        const double l1 = l + step;
        const Vec3d along = tangentAt(l);
        const double ahead = (c0 - pointAt(l)).dot(along);
        if (!isFinite(ahead) || !isFinite(along) || along.length2() == 0.0) return l1;
        for (double s : crossings(c - along * ahead, along))
            if (s >= l - step) return std::max(l, s);
        return l1;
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
    block->queryPoints({"p"});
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
    const double total = path.total;
    if (!isFinite(c) || !isFinite(l + step) || !isFinite(total)) return;

    // A ring at rest on the path keeps its arc length: it gives no measure of an advance.
    const double l2 = step > 0.0 ? path.advance(c, c0, l, step) : l;
    // The ring leaves where its place passes the path's end: on a path that turns within its last
    // chord the measured length runs out before the ring reaches the end.
    if (l2 > total) {
        handOn(ring, l2 - total, path.tangentAt(total));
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
void NCurrentControl::handOn(DagNode* ring, double excess, const Vec3d& along) {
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
    if (receiver == nullptr) return;
    receiver->adopt(ring);
    // The excess is the ring's length past this path's end; where the next path starts with a
    // turn that its measure does not see, that is not its length along that path: the ring
    // takes up the next path at its place there.
    if (auto* next = dynamic_cast<NCurrentControl*>(receiver)) {
        SteeringPath path;
        next->findPath(path);
        if (!path.found() || !isFinite(path.m)) return;
        path.takeShape();
        if (!isFinite(path.total)) return;
        const double place = path.placeNear(ring->getPnt3d("center"), along, excess);
        if (isFinite(place)) ring->setDouble("l", std::max(0.0, place));
    }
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
