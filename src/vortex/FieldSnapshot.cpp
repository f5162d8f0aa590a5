#include "vortex/FieldSnapshot.h"

#include "vortex/FrozenField.h"

#include <algorithm>
#include <cmath>

namespace {

using Doubles = FieldSnapshot::Doubles;
using Mask = FieldSnapshot::Mask;
constexpr int W = FieldSnapshot::Lanes;
// A segment shorter than this (squared) is measured from its start alone.
constexpr double ShortSegment2 = 1e-12;
// The most kernel points a segment is split into: the ring's own bound.
constexpr double MaxSubdivision = 1.0e6;
// Up to this many kernel points, a segment's points within reach of a point are all of them.
constexpr int WholeSegment = 4;

bool anyLane(const Mask& m) {
    long long any = 0;
    for (int l = 0; l < W; ++l) any |= m[l];
    return any != 0;
}

void zero(FieldSnapshot::Twists& t) {
    for (Doubles& component : t.c) component = Doubles{};
}

void addInto(FieldSnapshot::Twists& sum, const FieldSnapshot::Twists& term) {
    for (int i = 0; i < 6; ++i) sum.c[i] += term.c[i];
}

// A lane whose twist is not finite counts as zero, as a source's own "rlog" does: x - x is 0
// for every finite x and not a number otherwise.
void zeroUnlessFinite(FieldSnapshot::Twists& t) {
    Mask finite = Mask{} - 1;
    for (const Doubles& component : t.c) finite &= (component - component) == 0.0;
    for (Doubles& component : t.c) component = finite ? component : 0.0;
}

}  // namespace

void FieldSnapshot::subPointsInReach(const Vec3d& fromA, const Vec3d& d, double d2, double R2, int m, int& first,
                                     int& last) {
    if (!(d2 >= ShortSegment2)) return;
    const double tau = fromA.dot(d) / d2;
    const double off2 = std::max(0.0, fromA.length2() - tau * tau * d2);
    const double halfWidth = std::sqrt(std::max(0.0, R2 - off2) / d2);
    const double lo = std::floor((tau - halfWidth) * (m - 1)) - 2.0;
    const double hi = std::ceil((tau + halfWidth) * (m - 1)) + 2.0;
    if (lo > first) first = int(std::min(lo, double(last)));
    if (hi < last) last = int(std::max(hi, double(first)));
}

void FieldSnapshot::clear() {
    rollBack(Mark{0, 0, 0, 0, 0, 0});
}

void FieldSnapshot::rollBack(const Mark& mark) {
    terms_.resize(mark.terms);
    alwaysTerms_.resize(mark.always);
    rings_.resize(mark.rings);
    segments_.resize(mark.segments);
    constants_.resize(mark.constants);
    columns_ = mark.columns;
    for (std::vector<double>* box : {&boxLoX_, &boxLoY_, &boxLoZ_, &boxHiX_, &boxHiY_, &boxHiZ_})
        box->resize(mark.rings);
    if (openGroup_ >= int(mark.terms)) openGroup_ = -1;
}

void FieldSnapshot::beginGroup() {
    openGroup_ = int(terms_.size());
    terms_.push_back(Term{Kind::Group, int(rings_.size()), 0, nullptr, true});
}

void FieldSnapshot::endGroup() { openGroup_ = -1; }

void FieldSnapshot::addRing(const RingField& field) {
    const double R2 = field.thickness * field.thickness;
    const std::size_t n = field.samples ? field.samples->size() : 0;
    // A ring without reach, without presence or without segments adds nothing anywhere.
    if (!(R2 > 0.0) || field.presence == 0.0 || n == 0) return;
    if (openGroup_ < 0) terms_.push_back(Term{Kind::Group, int(rings_.size()), 0, nullptr, false});
    const int term = openGroup_ >= 0 ? openGroup_ : int(terms_.size()) - 1;
    ++terms_[term].count;

    Ring ring;
    ring.term = term;
    ring.firstSegment = int(segments_.size());
    ring.segmentCount = int(n);
    ring.strength = field.strength;
    ring.twist = field.twist;
    ring.presence = field.presence;
    ring.R2 = R2;
    ring.inverseR2 = 1.0 / R2;
    ring.dir = field.dir;
    rings_.push_back(ring);
    boxLoX_.push_back(field.box.lo.x);
    boxLoY_.push_back(field.box.lo.y);
    boxLoZ_.push_back(field.box.lo.z);
    boxHiX_.push_back(field.box.hi.x);
    boxHiY_.push_back(field.box.hi.y);
    boxHiZ_.push_back(field.box.hi.z);

    const std::vector<Pnt3d>& a = *field.samples;
    for (std::size_t i = 0; i < n; ++i) {
        const Pnt3d& A = a[i];
        const Pnt3d& B = a[(i + 1) % n];
        const Vec3d d = B - A;
        const double d2 = d.length2();
        const double reach = std::sqrt(d2 / R2);  // not a number for a broken sample: k = 1
        const int k = reach >= 1.0 ? int(std::min(reach, MaxSubdivision)) : 1;
        const double paddleFactor = field.paddleAmount != 0.0 ? 1.0 + field.paddleAmount * field.paddle.dot(d) : 1.0;
        const Vec3d c = A.cross(B);
        segments_.push_back(Segment{A.x, A.y, A.z, d.x, d.y, d.z, B.x, B.y, B.z, d2, 1.0 / d2, c.x, c.y, c.z,
                                    paddleFactor, 2 * k});
    }
}

void FieldSnapshot::addConstant(const TwistLog& twist) {
    alwaysTerms_.push_back(int(terms_.size()));
    terms_.push_back(Term{Kind::Constant, int(constants_.size()), 0, nullptr, false});
    constants_.push_back(twist);
}

void FieldSnapshot::addField(const FrozenField* field) {
    alwaysTerms_.push_back(int(terms_.size()));
    terms_.push_back(Term{Kind::Field, 0, 0, field, false});
}

int FieldSnapshot::addColumn() {
    alwaysTerms_.push_back(int(terms_.size()));
    terms_.push_back(Term{Kind::Column, columns_, 0, nullptr, false});
    return columns_++;
}

void FieldSnapshot::ringsMeeting(const Pnt3d& lo, const Pnt3d& hi, std::vector<int>& rings) const {
    rings.clear();
    const int n = int(rings_.size());
    for (int r = 0; r < n; ++r)
        if (boxLoX_[r] <= hi.x && lo.x < boxHiX_[r] && boxLoY_[r] <= hi.y && lo.y < boxHiY_[r] &&
            boxLoZ_[r] <= hi.z && lo.z < boxHiZ_[r])
            rings.push_back(r);
}

void FieldSnapshot::plan(const std::vector<int>& candidates, std::vector<PlanStep>& steps) const {
    steps.clear();
    const int n = int(candidates.size());
    const int always = int(alwaysTerms_.size());
    int c = 0, a = 0;
    while (c < n || a < always) {
        const int ringTerm = c < n ? rings_[candidates[c]].term : int(terms_.size());
        const int otherTerm = a < always ? alwaysTerms_[a] : int(terms_.size());
        if (ringTerm < otherTerm) {
            const int first = c;
            while (c < n && rings_[candidates[c]].term == ringTerm) ++c;
            steps.push_back(PlanStep{ringTerm, first, c - first});
        } else {
            steps.push_back(PlanStep{otherTerm, 0, 0});
            ++a;
        }
    }
}

void FieldSnapshot::sum(const Points& points, const std::vector<PlanStep>& steps, const std::vector<int>& candidates,
                        const Columns* columns, Twists& out) const {
    zero(out);
    Twists group;
    for (const PlanStep& step : steps) {
        const Term& term = terms_[step.term];
        switch (term.kind) {
        case Kind::Group:
            // A ring's own sum is finite already: adding it to zero first would change nothing.
            if (!term.checkedAsAWhole) {
                addRingTo(rings_[candidates[step.first]], points, out);
                break;
            }
            zero(group);
            for (int i = 0; i < step.count; ++i) addRingTo(rings_[candidates[step.first + i]], points, group);
            zeroUnlessFinite(group);
            addInto(out, group);
            break;
        case Kind::Constant: {
            const TwistLog& t = constants_[term.first];
            for (int i = 0; i < 6; ++i) out.c[i] += t.c[i];
            break;
        }
        case Kind::Field:
            for (int l = 0; l < W; ++l) {
                const TwistLog t = term.field->twistAt(Pnt3d(points.x[l], points.y[l], points.z[l]));
                for (int i = 0; i < 6; ++i) out.c[i][l] += t.c[i];
            }
            break;
        case Kind::Column:
            for (int l = 0; l < W; ++l) {
                const TwistLog& t = columns->value(term.first, l);
                for (int i = 0; i < 6; ++i) out.c[i][l] += t.c[i];
            }
            break;
        }
    }
}

// The loop that fills the cache: built for the common x86-64 and again for processors with AVX2
// and FMA, chosen when the program starts. A point that a segment does not reach takes nothing
// from it, not even the product of a zero with an infinity: its lanes are masked, not zeroed.
__attribute__((target_clones("arch=x86-64-v3", "default")))
void FieldSnapshot::addSegments(const Ring& ring, const Points& p, const Mask& inBox, Twists& sum) const {
    const double R2 = ring.R2, inverseR2 = ring.inverseR2;
    const double strength = ring.strength, twist = ring.twist;
    const Vec3d dir = ring.dir;
    const Segment* end = segments_.data() + ring.firstSegment + ring.segmentCount;
    for (const Segment* s = segments_.data() + ring.firstSegment; s != end; ++s) {
        // Distance from each point to the segment, measured from its start, its end or the
        // point between that lies closest.
        const Doubles ex = p.x - s->ax, ey = p.y - s->ay, ez = p.z - s->az;
        Doubles qx = ex, qy = ey, qz = ez;
        if (s->d2 >= ShortSegment2) {
            const Doubles tau = (ex * s->dx + ey * s->dy + ez * s->dz) * s->inverseD2;
            const Mask pastEnd = tau >= 1.0, between = tau > 0.0;
            qx = pastEnd ? p.x - s->bx : (between ? p.x - (s->ax + s->dx * tau) : ex);
            qy = pastEnd ? p.y - s->by : (between ? p.y - (s->ay + s->dy * tau) : ey);
            qz = pastEnd ? p.z - s->bz : (between ? p.z - (s->az + s->dz * tau) : ez);
        }
        const Mask near = inBox & (qx * qx + qy * qy + qz * qz < R2);
        if (!anyLane(near)) continue;

        // Each point visits the kernel points of the segment within its own reach, as a
        // ring's own field does; the batch walks the union of those ranges. A segment of a few
        // kernel points is visited whole: its range, two points wider on either side, is too.
        const int m = s->m;
        const double inverseM = 1.0 / m;
        Doubles firstOf = Doubles{}, lastOf = Doubles{} + double(m - 1);
        int from = 0, to = m - 1;
        if (m > WholeSegment) {
            from = m - 1;
            to = 0;
            for (int l = 0; l < W; ++l) {
                int first = 0, last = m - 1;
                subPointsInReach(Vec3d(ex[l], ey[l], ez[l]), Vec3d(s->dx, s->dy, s->dz), s->d2, R2, m, first, last);
                firstOf[l] = first;
                lastOf[l] = last;
                if (near[l]) {
                    from = std::min(from, first);
                    to = std::max(to, last);
                }
            }
        }
        Doubles acc = Doubles{};
        for (int j = from; j <= to; ++j) {
            const double t = double(j) / (m - 1);
            const Mask visited = near & (firstOf <= double(j)) & (double(j) <= lastOf);
            const double sx = s->ax + s->dx * t, sy = s->ay + s->dy * t, sz = s->az + s->dz * t;
            const Doubles rx = sx - p.x, ry = sy - p.y, rz = sz - p.z;
            const Doubles r2 = rx * rx + ry * ry + rz * rz;
            const Doubles f = r2 * inverseR2;
            const Doubles k = 4.0 - 20.0 / (f + 4.0);
            const Doubles K = (visited & (r2 <= R2) & (f <= 1.0)) ? k * k : 0.0;
            acc += s->paddleFactor * K;
            if (twist != 0.0) {
                // The swirl about the ring's normal at this kernel point S: (c dir, c S x dir).
                const double ux = sy * dir.z - sz * dir.y, uy = sz * dir.x - sx * dir.z, uz = sx * dir.y - sy * dir.x;
                const Doubles c = twist * K * inverseM;
                sum.c[0] += visited ? dir.x * c : 0.0;
                sum.c[1] += visited ? dir.y * c : 0.0;
                sum.c[2] += visited ? dir.z * c : 0.0;
                sum.c[3] += visited ? ux * c : 0.0;
                sum.c[4] += visited ? uy * c : 0.0;
                sum.c[5] += visited ? uz * c : 0.0;
            }
        }
        const Doubles c = strength * acc * inverseM;
        sum.c[0] += near ? s->dx * c : 0.0;
        sum.c[1] += near ? s->dy * c : 0.0;
        sum.c[2] += near ? s->dz * c : 0.0;
        sum.c[3] += near ? s->cx * c : 0.0;
        sum.c[4] += near ? s->cy * c : 0.0;
        sum.c[5] += near ? s->cz * c : 0.0;
    }
}

// One ring at the batch's points, added to the sum of its group: the twist of its segments
// within reach, times its presence; zero outside its box (minimum inclusive, maximum
// exclusive) and wherever it is not finite.
void FieldSnapshot::addRingTo(const Ring& ring, const Points& p, Twists& group) const {
    const int r = int(&ring - rings_.data());
    const Mask inBox = (boxLoX_[r] <= p.x) & (p.x < boxHiX_[r]) & (boxLoY_[r] <= p.y) & (p.y < boxHiY_[r]) &
                       (boxLoZ_[r] <= p.z) & (p.z < boxHiZ_[r]);
    if (!anyLane(inBox)) return;
    Twists sum;
    zero(sum);
    addSegments(ring, p, inBox, sum);
    for (Doubles& component : sum.c) component *= ring.presence;
    zeroUnlessFinite(sum);
    addInto(group, sum);
}
