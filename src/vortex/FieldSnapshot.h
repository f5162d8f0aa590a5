#pragma once

#include "math/BBox3d.h"
#include "math/DefaultInitAllocator.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"
#include "vortex/SegmentKernel.h"

#include <cstddef>
#include <vector>

class FrozenSourceField;
class WorkerPool;

// The sources of the vortex set's direct sum as they stand at one moment, copied into flat
// arrays, so that the cache fill can sum them at many points, on any thread, without a plug.
// The terms are summed in the order they were added, as the direct sum adds its sources:
// - a group of rings (a ring path control's rings, or one ring of the set's own): each ring's
//   field, then the group's sum, counts only when it is finite;
// - a constant twist (a wind);
// - a frozen field (a noise node);
// - a column: values the caller worked out itself, one per point (a source that could not be
//   copied, asked through its plugs).
// A term counts at a point only where its twist is finite: a constant that is not is left out
// when it is added (and counted, so that the caller can name its source), a field or a column
// lane by lane.
//
// A ring keeps, per segment of its texture polyline, its start, direction, end, the constants
// of the kernel and its paddle factor. Points are summed a batch at a time, one coordinate or
// twist component per array, each lane doing the arithmetic of a single point (the segment
// kernel's lanes), so that a point's sum never depends on its neighbours.
class FieldSnapshot {
public:
    using Points = SegmentKernel::Batch;
    using Twists = SegmentKernel::Sums;

    // What a ring's field reads from its plugs.
    struct RingField {
        BBox3d box;  // minimum inclusive, maximum exclusive
        const std::vector<Pnt3d>* samples = nullptr;
        double strength = 0.0;
        double twist = 0.0;
        double paddleAmount = 0.0;
        Vec3d paddle;
        double thickness = 0.0;
        Vec3d dir;
        double presence = 0.0;
    };

    // One step of a tile's plan: a term, and for a group the range of its rings among the
    // tile's candidates.
    struct PlanStep {
        int term;
        int first;
        int count;
    };

    // Where a batch finds the values of the columns: value(column, lane).
    class Columns {
    public:
        virtual ~Columns() = default;
        virtual const TwistLog& value(int column, int lane) const = 0;
    };

    struct Mark {
        std::size_t terms, always, rings, segments, constants;
        int columns;
    };

    void clear();
    Mark mark() const {
        return Mark{terms_.size(), alwaysTerms_.size(), rings_.size(), segments_.size(), constants_.size(), columns_};
    }
    // Forgets everything added since the mark was taken (a source that failed half way).
    void rollBack(const Mark& mark);

    // Rings added between these two calls form one group.
    void beginGroup();
    void endGroup();
    // A ring of the open group, or a group of its own when none is open.
    void addRing(const RingField& ring);
    // From here to the next clear, addRing keeps each ring's place and its segments' room only
    // (its samples must stand unchanged until then), and fillDeferredSegments works the
    // segments out on every thread: the same segments as addRing, whatever the thread count.
    void deferSegments() { deferring_ = true; }
    void fillDeferredSegments(WorkerPool& pool);
    // A constant that is not finite is left out, and counted in leftOutConstants.
    void addConstant(const TwistLog& twist);
    int leftOutConstants() const { return leftOutConstants_; }
    void addField(const FrozenSourceField* field);
    // A column term; returns its column number (0, 1, ... in order of addition).
    int addColumn();
    int columnCount() const { return columns_; }

    int ringCount() const { return int(rings_.size()); }
    // A ring and the segments as the kernel reads them (the rings in order of addition).
    const SegmentKernel::Ring& kernelRing(int ring) const { return rings_[ring]; }
    const SegmentKernel::Reach* reaches() const { return reaches_.data(); }
    const SegmentKernel::Segment* segments() const { return segments_.data(); }
    bool hasTermsBesidesRings() const { return !alwaysTerms_.empty(); }
    // The rings whose box meets the box lo .. hi (both inclusive), in order.
    void ringsMeeting(const Pnt3d& lo, const Pnt3d& hi, std::vector<int>& rings) const;
    // The same among the given rings (in order).
    void ringsMeeting(const Pnt3d& lo, const Pnt3d& hi, const int* among, int count, std::vector<int>& rings) const;
    // The plan of a tile whose candidate rings are those given (in order): every term that is
    // not a group, and every group with at least one candidate ring, in term order.
    void plan(const std::vector<int>& candidates, std::vector<PlanStep>& steps) const;
    // The direct sum at the batch's points (the kernel's lanes of them).
    void sum(const SegmentKernel::Choice& kernel, const Points& points, const std::vector<PlanStep>& steps,
             const std::vector<int>& candidates, const Columns* columns, Twists& out) const;
    // The direct sum at one point, for a snapshot without columns; candidates and steps are the
    // caller's working space.
    TwistLog sumAt(const Pnt3d& x, std::vector<int>& candidates, std::vector<PlanStep>& steps) const;

private:
    bool meets(int ring, const Pnt3d& lo, const Pnt3d& hi) const;
    // A step of a ring of the set's own: a group of one ring, checked by the kernel itself.
    bool isSingleRing(const PlanStep& step) const;

    enum class Kind { Group, Constant, Field, Column };
    struct Term {
        Kind kind;
        int first;  // group: first ring; constant: its index; column: its number
        int count;  // group: number of rings
        const FrozenSourceField* field;
        // A group opened by beginGroup, whose sum is checked as a whole; a ring of the set's own
        // is a group of one that its own check covers.
        bool checkedAsAWhole;
    };
    std::vector<Term> terms_;
    std::vector<int> alwaysTerms_;
    std::vector<SegmentKernel::Ring> rings_;
    std::vector<int> ringTerms_;  // per ring
    std::vector<TwistLog> constants_;
    int columns_ = 0;
    int openGroup_ = -1;
    int leftOutConstants_ = 0;

    // Ring boxes, one coordinate per array.
    std::vector<double> boxLoX_, boxLoY_, boxLoZ_, boxHiX_, boxHiY_, boxHiZ_;

    // Grown by addRing and written whole by fillSegments, often later on other threads.
    std::vector<SegmentKernel::Reach, DefaultInitAllocator<SegmentKernel::Reach>> reaches_;
    std::vector<SegmentKernel::Segment, DefaultInitAllocator<SegmentKernel::Segment>> segments_;

    // The rings whose segments are still to be worked out, in order.
    struct DeferredRing {
        int ring;
        RingField field;
    };
    bool deferring_ = false;
    std::vector<DeferredRing> deferred_;
    void fillSegments(const RingField& field, int firstSegment);
};
