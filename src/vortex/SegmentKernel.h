#pragma once

// The innermost loop of the field cache's fill: one ring's twist at a batch of points, the
// points side by side in the lanes of the processor's vector registers. It is built for three
// instruction sets, 8 lanes with AVX-512, 4 with AVX2 and 4 in pairs with the SSE2 of every
// x86-64 processor, and the program picks the best one the processor runs when it starts. Every
// version does the same arithmetic on each lane in the same order, and nothing in the program
// is built with fused multiply-adds, so every version gives the same bits, and a point's sum
// never depends on the other points of its batch.
//
// The versions are built from one template with the compiler options of their instruction set;
// the files that build them see nothing of the program but this header's plain structures, so
// that no function shared with the rest of the program is ever compiled for a newer processor.
class SegmentKernel {
public:
    static constexpr int MaxLanes = 8;
    // A segment shorter than this (squared) is measured from its start alone.
    static constexpr double ShortSegment2 = 1e-12;
    // Up to this many kernel points, a segment's points within reach of a point are all of them.
    static constexpr int WholeSegment = 4;
    // A segment longer than this many kernel radii is still sampled at this many points: a bound
    // that keeps a hand-set tiny thickness from turning one query into an endless loop.
    static constexpr double MaxSubdivision = 1.0e6;

    // What the test of a segment against the points reads, in one cache line: its start A, and
    // the direction d = B - A, |d|^2 and 1 / |d|^2 of the projection onto it, zero for a
    // segment too short (or too broken) to project on, which is then measured from its start.
    struct alignas(64) Reach {
        double ax, ay, az;
        double projectX, projectY, projectZ, projectD2, inverseD2;
    };
    // The rest of a segment of a ring's polyline, from A to B, which only a segment within
    // reach of a point needs.
    struct Segment {
        double dx, dy, dz;        // d = B - A
        double endX, endY, endZ;  // A + d, the last kernel point
        double d2;
        double cx, cy, cz;  // A x B
        double paddleFactor;
        double inverseM;     // 1 / m
        double chordFactor;  // strength x paddle factor / m: the chord's factor per kernel value
        int m;               // kernel points, evenly spaced from A to B
    };

    // What the sum of one ring needs besides its segments.
    struct Ring {
        int firstSegment, segmentCount;  // in the arrays of reaches and segments
        double strength, twist, presence;
        double R2, inverseR2;
        double dirX, dirY, dirZ;
        double lo[3], hi[3];  // its box: minimum inclusive, maximum exclusive
    };

    // The points of one batch, one coordinate per array; lanes past the batch's own points
    // repeat one of them.
    struct Batch {
        alignas(64) double x[MaxLanes];
        alignas(64) double y[MaxLanes];
        alignas(64) double z[MaxLanes];
    };
    // Twists of one batch, component by component.
    struct Sums {
        alignas(64) double c[6][MaxLanes];
    };

    // Adds the twist of the rings rings[which[0 .. count - 1]], in that order, at the batch's
    // points to sums: each ring's is that of its segments within reach of each point, times the
    // ring's presence, and zero outside the ring's box and wherever it is not finite.
    using AddRings = void (*)(const Ring* rings, const int* which, int count, const Reach* reaches,
                              const Segment* segments, const Batch& points, Sums& sums);

    enum class Version { Baseline, AVX2, AVX512 };
    static constexpr Version Versions[] = {Version::Baseline, Version::AVX2, Version::AVX512};

    struct Choice {
        Version version;
        int lanes;  // points per batch
        AddRings addRings;
    };

    // The version in use: the best this processor runs, unless another was picked.
    static Choice chosen();
    // Whether this processor runs the version (the baseline runs everywhere).
    static bool runs(Version version);
    // Uses the version from now on; false, changing nothing, when the processor does not run it.
    // Not while a fill is running.
    static bool use(Version version);
    static const char* name(Version version);

    // The kernel points j = first .. last of a segment from A along d (m of them, evenly spaced
    // from A to A + d) that may lie within reach (R2) of p, given as e = p - A; the others add
    // nothing, and on a segment many kernel radii long (a ring stretched by a strong field) they
    // are nearly all. The range errs by two points on either side; first and last come in as
    // the whole range, 0 and m - 1.
    static void subPointsInReach(double ex, double ey, double ez, double dx, double dy, double dz, double d2,
                                 double R2, int m, int& first, int& last);

private:
    static void addRingsBaseline(const Ring* rings, const int* which, int count, const Reach* reaches,
                           const Segment* segments, const Batch& points, Sums& sums);
    static void addRingsAVX2(const Ring* rings, const int* which, int count, const Reach* reaches,
                           const Segment* segments, const Batch& points, Sums& sums);
    static void addRingsAVX512(const Ring* rings, const int* which, int count, const Reach* reaches,
                           const Segment* segments, const Batch& points, Sums& sums);
    static Choice choiceOf(Version version);
};
