/*
 * Builds the snapshot's flat arrays as sources are added and sums them at a batch of points.
 * addRing appends a ring, its group term and its box, and reserves room for its segments, which
 * segmentOf fills at once or, after deferSegments, which fillDeferredSegments fills later in
 * chunks of rings over the pool. rollBack cuts every array back to the sizes in a mark together,
 * so that the per-ring and per-segment arrays stay parallel. To sum, the caller picks the rings
 * whose box meets the points, plan merges them with the terms present everywhere in term order,
 * and sum walks that plan: runs of rings go to the kernel, and constants, frozen fields and
 * columns are added lane by lane.
 */
#include "vortex/FieldSnapshot.h"

#include "math/WorkerPool.h"
#include "vortex/FrozenSourceField.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Sets only the first lanes entries of each component; entries past the kernel's width keep what
// they held.
void zero(FieldSnapshot::Twists& t, int lanes) {
    for (double* component : t.c)
        for (int l = 0; l < lanes; ++l) component[l] = 0.0;
}

// The group's sum at a lane counts only when it is finite, as a ring path control's own "rlog"
// does: x - x is 0 for every finite x and not a number otherwise.
void addIfFinite(FieldSnapshot::Twists& sum, const FieldSnapshot::Twists& group, int lanes) {
    for (int l = 0; l < lanes; ++l) {
        bool finite = true;
        for (const double* component : group.c) finite = finite && component[l] - component[l] == 0.0;
        if (!finite) continue;
        // All six components must pass before any is added: a lane whose component 0 is infinite
        // gives inf - inf, not a number, so that lane takes nothing from the group.
        for (int i = 0; i < 6; ++i) sum.c[i][l] += group.c[i][l];
    }
}

// The segment as the kernel reads it. Only a segment whose direction can be projected on has
// a projection; any other is measured from its start.
void segmentOf(const Pnt3d& A, const Pnt3d& B, double R2, const FieldSnapshot::RingField& field,
               SegmentKernel::Reach& r, SegmentKernel::Segment& s) {
    const Vec3d d = B - A;
    const double d2 = d.length2();
    const double reach = std::sqrt(d2 / R2);  // not a number for a broken sample: k = 1
    // k counts the thickness lengths in the segment, at least 1 and at most MaxSubdivision; for d2
    // = 9 and R2 = 1, reach is 3, so k = 3, m = 6 and inverseM = 1/6, while reach 0.5 gives k = 1
    // and m = 2.
    const int k = reach >= 1.0 ? int(std::min(reach, SegmentKernel::MaxSubdivision)) : 1;
    const Vec3d c = A.cross(B);
    // The upper bound rejects an infinite or not-a-number squared length, so such a segment gets
    // no projection.
    const bool projects = d2 >= SegmentKernel::ShortSegment2 && d2 <= std::numeric_limits<double>::max();
    r.ax = A.x;
    r.ay = A.y;
    r.az = A.z;
    r.projectX = projects ? d.x : 0.0;
    r.projectY = projects ? d.y : 0.0;
    r.projectZ = projects ? d.z : 0.0;
    r.projectD2 = projects ? d2 : 0.0;
    r.inverseD2 = projects ? 1.0 / d2 : 0.0;
    s.dx = d.x;
    s.dy = d.y;
    s.dz = d.z;
    s.endX = A.x + d.x;
    s.endY = A.y + d.y;
    s.endZ = A.z + d.z;
    s.d2 = d2;
    s.cx = c.x;
    s.cy = c.y;
    s.cz = c.z;
    // With no paddle amount the factor is 1 and the dot product is skipped; amount 0.5 and
    // paddle·d = 2 give 1 + 0.5 * 2 = 2.
    s.paddleFactor = field.paddleAmount != 0.0 ? 1.0 + field.paddleAmount * field.paddle.dot(d) : 1.0;
    s.m = 2 * k;
    s.inverseM = 1.0 / s.m;
    // strength 2, paddle factor 1 and m = 6 give a chord factor of 2 / 6 = 1/3.
    s.chordFactor = field.strength * s.paddleFactor * s.inverseM;
}

}  // namespace

// Rolling back to an all-zero mark empties every array, closes any open group and drops every
// deferred ring.
void FieldSnapshot::clear() {
    rollBack(Mark{0, 0, 0, 0, 0, 0});
    deferring_ = false;
    leftOutConstants_ = 0;
}

// ringTerms_ and the six box arrays follow rings_, and reaches_ follows segments_, so each pair
// stays the same length.
void FieldSnapshot::rollBack(const Mark& mark) {
    terms_.resize(mark.terms);
    alwaysTerms_.resize(mark.always);
    rings_.resize(mark.rings);
    ringTerms_.resize(mark.rings);
    reaches_.resize(mark.segments);
    segments_.resize(mark.segments);
    constants_.resize(mark.constants);
    columns_ = mark.columns;
    for (std::vector<double>* box : {&boxLoX_, &boxLoY_, &boxLoZ_, &boxHiX_, &boxHiY_, &boxHiZ_})
        box->resize(mark.rings);
    // A group opened after the mark is closed, one opened before it stays open. Deferred rings are
    // queued in ring order, so popping from the back removes just those past the mark.
    if (openGroup_ >= int(mark.terms)) openGroup_ = -1;
    while (!deferred_.empty() && deferred_.back().ring >= int(mark.rings)) deferred_.pop_back();
}

// The group term goes in before its rings, with no rings counted yet; a group that gets none never
// enters a plan, since plan reaches group terms only through candidate rings.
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
    // With no group open, the ring gets a term of its own, not checked as a whole, so sum may pass
    // it to the kernel together with neighbouring single rings.
    if (openGroup_ < 0) terms_.push_back(Term{Kind::Group, int(rings_.size()), 0, nullptr, false});
    const int term = openGroup_ >= 0 ? openGroup_ : int(terms_.size()) - 1;
    ++terms_[term].count;

    SegmentKernel::Ring ring;
    ring.firstSegment = int(segments_.size());
    ring.segmentCount = int(n);
    ring.strength = field.strength;
    ring.twist = field.twist;
    ring.presence = field.presence;
    ring.R2 = R2;
    ring.inverseR2 = 1.0 / R2;
    ring.dirX = field.dir.x;
    ring.dirY = field.dir.y;
    ring.dirZ = field.dir.z;
    for (int axis = 0; axis < 3; ++axis) {
        ring.lo[axis] = field.box.lo[axis];
        ring.hi[axis] = field.box.hi[axis];
    }
    rings_.push_back(ring);
    ringTerms_.push_back(term);
    boxLoX_.push_back(field.box.lo.x);
    boxLoY_.push_back(field.box.lo.y);
    boxLoZ_.push_back(field.box.lo.z);
    boxHiX_.push_back(field.box.hi.x);
    boxHiY_.push_back(field.box.hi.y);
    boxHiZ_.push_back(field.box.hi.z);

    // Room is reserved now so every later ring's firstSegment is known before any segment is
    // filled: n samples give n segments because the polyline closes on itself.
    reaches_.resize(reaches_.size() + n);
    segments_.resize(segments_.size() + n);
    // The deferred copy of RingField keeps the samples pointer, so the samples must stay in place
    // until fillDeferredSegments.
    if (deferring_)
        deferred_.push_back(DeferredRing{int(rings_.size()) - 1, field});
    else
        fillSegments(field, ring.firstSegment);
}

void FieldSnapshot::fillSegments(const RingField& field, int firstSegment) {
    const double R2 = field.thickness * field.thickness;
    const std::vector<Pnt3d>& a = *field.samples;
    const std::size_t n = a.size();
    // Segment i runs from sample i to sample (i + 1) % n: with 3 samples, 0 to 1, 1 to 2 and 2
    // back to 0; a single sample gives one segment of zero length.
    for (std::size_t i = 0; i < n; ++i)
        segmentOf(a[i], a[(i + 1) % n], R2, field, reaches_[firstSegment + i], segments_[firstSegment + i]);
}

// Every ring's segments lie in the room its addRing kept, so that a chunk of rings writes into
// no other chunk's.
void FieldSnapshot::fillDeferredSegments(WorkerPool& pool) {
    constexpr int RingsPerChunk = 16;
    const int count = int(deferred_.size());
    // Chunk c covers deferred rings c * 16 up to the lesser of (c + 1) * 16 and the count: 40
    // rings give chunks of 16, 16 and 8 (rings 32 to 39).
    auto fillChunk = [this, count](int chunk, int) {
        const int end = std::min(count, (chunk + 1) * RingsPerChunk);
        for (int i = chunk * RingsPerChunk; i < end; ++i)
            fillSegments(deferred_[i].field, rings_[deferred_[i].ring].firstSegment);
    };
    // Rounds the chunk count up: (40 + 15) / 16 = 3.
    pool.run((count + RingsPerChunk - 1) / RingsPerChunk, fillChunk);
    // deferring_ stays on, so rings added after this are deferred again until clear.
    deferred_.clear();
}

void FieldSnapshot::addConstant(const TwistLog& twist) {
    if (!twist.isFinite()) {
        ++leftOutConstants_;
        return;
    }
    // Every term other than a group is listed here too; the term indices go up as they are pushed,
    // which the merge in plan relies on.
    alwaysTerms_.push_back(int(terms_.size()));
    terms_.push_back(Term{Kind::Constant, int(constants_.size()), 0, nullptr, false});
    constants_.push_back(twist);
}

void FieldSnapshot::addField(const FrozenSourceField* field) {
    alwaysTerms_.push_back(int(terms_.size()));
    terms_.push_back(Term{Kind::Field, 0, 0, field, false});
}

int FieldSnapshot::addColumn() {
    alwaysTerms_.push_back(int(terms_.size()));
    terms_.push_back(Term{Kind::Column, columns_, 0, nullptr, false});
    // Returns the number before counting it, so the first column is 0.
    return columns_++;
}

// The ring's box is taken as minimum inclusive and maximum exclusive, the query box inclusive at
// both ends: for a ring spanning x from 0 to 1, a point at x = 0 meets it and one at x = 1 does
// not.
bool FieldSnapshot::meets(int r, const Pnt3d& lo, const Pnt3d& hi) const {
    return boxLoX_[r] <= hi.x && lo.x < boxHiX_[r] && boxLoY_[r] <= hi.y && lo.y < boxHiY_[r] && boxLoZ_[r] <= hi.z &&
           lo.z < boxHiZ_[r];
}

void FieldSnapshot::ringsMeeting(const Pnt3d& lo, const Pnt3d& hi, std::vector<int>& rings) const {
    rings.clear();
    const int n = int(rings_.size());
    for (int r = 0; r < n; ++r)
        if (meets(r, lo, hi)) rings.push_back(r);
}

void FieldSnapshot::ringsMeeting(const Pnt3d& lo, const Pnt3d& hi, const int* among, int count,
                                 std::vector<int>& rings) const {
    rings.clear();
    for (int i = 0; i < count; ++i)
        if (meets(among[i], lo, hi)) rings.push_back(among[i]);
}

// Merges two rising lists of term indices, with terms_.size() marking a side that has run out;
// consecutive candidates of one group become a single step. Candidates 2, 3, 5 with terms 1, 1, 4
// and always-terms 0, 3 give: term 0; term 1 with candidates 0 to 1; term 3; term 4 with candidate
// 2.
void FieldSnapshot::plan(const std::vector<int>& candidates, std::vector<PlanStep>& steps) const {
    steps.clear();
    const int n = int(candidates.size());
    const int always = int(alwaysTerms_.size());
    int c = 0, a = 0;
    while (c < n || a < always) {
        const int ringTerm = c < n ? ringTerms_[candidates[c]] : int(terms_.size());
        const int otherTerm = a < always ? alwaysTerms_[a] : int(terms_.size());
        if (ringTerm < otherTerm) {
            const int first = c;
            while (c < n && ringTerms_[candidates[c]] == ringTerm) ++c;
            steps.push_back(PlanStep{ringTerm, first, c - first});
        } else {
            steps.push_back(PlanStep{otherTerm, 0, 0});
            ++a;
        }
    }
}

bool FieldSnapshot::isSingleRing(const PlanStep& step) const {
    const Term& term = terms_[step.term];
    return term.kind == Kind::Group && !term.checkedAsAWhole;
}

TwistLog FieldSnapshot::sumAt(const Pnt3d& x, std::vector<int>& candidates, std::vector<PlanStep>& steps) const {
    // The point is both corners of the query box, so the candidates are the rings whose box holds
    // x.
    ringsMeeting(x, x, candidates);
    plan(candidates, steps);
    const SegmentKernel::Choice kernel = SegmentKernel::chosen();
    Points points;
    for (int l = 0; l < kernel.lanes; ++l) {
        points.x[l] = x.x;
        points.y[l] = x.y;
        points.z[l] = x.z;
    }
    Twists sums;
    sum(kernel, points, steps, candidates, nullptr, sums);
    // Every lane holds the same point, so lane 0 alone is read.
    return TwistLog(sums.c[0][0], sums.c[1][0], sums.c[2][0], sums.c[3][0], sums.c[4][0], sums.c[5][0]);
}

void FieldSnapshot::sum(const SegmentKernel::Choice& kernel, const Points& points, const std::vector<PlanStep>& steps,
                        const std::vector<int>& candidates, const Columns* columns, Twists& out) const {
    const int W = kernel.lanes;
    zero(out, W);
    Twists group;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const PlanStep& step = steps[i];
        const Term& term = terms_[step.term];
        switch (term.kind) {
        case Kind::Group: {
            // A ring's own sum is finite already: adding it to zero first would change nothing.
            // The set's own rings, each a group of its own, go to the kernel together as long
            // as they follow one another.
            if (!term.checkedAsAWhole) {
                // Consecutive single-ring steps take consecutive candidates, so one call from
                // step.first over count rings covers them all; a step of any other term ends the
                // run.
                int count = 1;
                while (i + 1 < steps.size() && isSingleRing(steps[i + 1])) {
                    ++i;
                    ++count;
                }
                kernel.addRings(rings_.data(), candidates.data() + step.first, count, reaches_.data(),
                                segments_.data(), points, out);
                break;
            }
            // A group opened by beginGroup sums into a zeroed scratch and counts only in the lanes
            // where its whole sum is finite.
            zero(group, W);
            kernel.addRings(rings_.data(), candidates.data() + step.first, step.count, reaches_.data(),
                            segments_.data(), points, group);
            addIfFinite(out, group, W);
            break;
        }
        case Kind::Constant: {
            const TwistLog& t = constants_[term.first];
            // addConstant admits only finite constants, so each is added to every lane without a
            // check.
            for (int i = 0; i < 6; ++i)
                for (int l = 0; l < W; ++l) out.c[i][l] += t.c[i];
            break;
        }
        case Kind::Field:
            for (int l = 0; l < W; ++l) {
                // The field is asked once per lane; a lane whose answer is not finite gets nothing
                // from it.
                const TwistLog t = term.field->twistAt(Pnt3d(points.x[l], points.y[l], points.z[l]));
                if (t.isFinite())
                    for (int i = 0; i < 6; ++i) out.c[i][l] += t.c[i];
            }
            break;
        case Kind::Column:
            for (int l = 0; l < W; ++l) {
                const TwistLog& t = columns->value(term.first, l);
                if (t.isFinite())
                    for (int i = 0; i < 6; ++i) out.c[i][l] += t.c[i];
            }
            break;
        }
    }
}
