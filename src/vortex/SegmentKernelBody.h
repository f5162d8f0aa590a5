#pragma once

// The segment kernel's loop over SEGMENT_KERNEL_LANES lanes, for the instruction set that the
// including file is built for. Only the files that build the kernel's versions include it, and
// everything here has internal linkage: nothing compiled with their options can stand in for a
// function of the rest of the program.

#include "vortex/SegmentKernel.h"

#include <immintrin.h>

// Vectors wider than the baseline's registers pass between these functions, which all have
// internal linkage and are inlined: no calling convention is shared with other code.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

struct SegmentLanes {
    static constexpr int N = SEGMENT_KERNEL_LANES;
    typedef double V __attribute__((vector_size(N * sizeof(double))));
    typedef long long M __attribute__((vector_size(N * sizeof(long long))));

    static V load(const double* p) {
        V v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(double* p, const V& v) { __builtin_memcpy(p, &v, sizeof v); }

    // One branch per test: the lanes' masks tested together.
    static bool any(const M& m) {
#if SEGMENT_KERNEL_LANES == 8
        return _mm512_test_epi64_mask(__m512i(m), __m512i(m)) != 0;
#elif defined(__AVX__)
        return !_mm256_testz_si256(__m256i(m), __m256i(m));
#else
        __m128i half[2];
        __builtin_memcpy(half, &m, sizeof half);
        return _mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(half[0], half[1]))) != 0;
#endif
    }

    // Lanes whose twist is not finite count as zero, as a source's own "rlog" does: x - x is
    // 0 for every finite x and not a number otherwise.
    static M finite(const V (&t)[6]) {
        M all = (t[0] - t[0]) == 0.0;
        for (int i = 1; i < 6; ++i) all &= (t[i] - t[i]) == 0.0;
        return all;
    }

    // The kernel at the squared distances r2 of one kernel point: (4 - 20 / (f + 4))^2 with
    // f = r2 / R2, where the lane visits the point and the point lies within reach.
    static V kernel(const V& r2, const M& visited, double R2, double inverseR2) {
        const V f = r2 * inverseR2;
        const V k = 4.0 - 20.0 / (f + 4.0);
        return (visited & (r2 <= R2) & (f <= 1.0)) ? k * k : 0.0;
    }

    // A segment of two kernel points, its start and its end, without a swirl: the common case,
    // every segment shorter than the ring's reach.
    static void addShortSegment(const SegmentKernel::Segment& s, const M& near, const V& ex, const V& ey,
                                const V& ez, const V& px, const V& py, const V& pz, double R2, double inverseR2,
                                double strength, V (&sum)[6]) {
        // The start A is a kernel point: its distance is that of e = p - A.
        const V atStart = kernel(ex * ex + ey * ey + ez * ez, near, R2, inverseR2);
        const V bx = (s.ax + s.dx) - px, by = (s.ay + s.dy) - py, bz = (s.az + s.dz) - pz;
        const V atEnd = kernel(bx * bx + by * by + bz * bz, near, R2, inverseR2);
        V acc = V{};
        acc += s.paddleFactor * atStart;
        acc += s.paddleFactor * atEnd;
        addChord(s, near, strength * acc * s.inverseM, sum);
    }

    // Any segment, with the swirl about the ring's normal where the ring has one.
    static void addAnySegment(const SegmentKernel::Ring& ring, const SegmentKernel::Segment& s, const M& near,
                              const V& ex, const V& ey, const V& ez, const V& px, const V& py, const V& pz,
                              V (&sum)[6]) {
        // Each point visits the kernel points of the segment within its own reach, as a
        // ring's own field does; the batch walks the union of those ranges. A segment of a few
        // kernel points is visited whole: its range, two points wider on either side, is too.
        const int m = s.m;
        V firstOf = V{}, lastOf = V{} + double(m - 1);
        int from = 0, to = m - 1;
        if (m > SegmentKernel::WholeSegment) {
            from = m - 1;
            to = 0;
            for (int l = 0; l < N; ++l) {
                int first = 0, last = m - 1;
                SegmentKernel::subPointsInReach(ex[l], ey[l], ez[l], s.dx, s.dy, s.dz, s.d2, ring.R2, m, first,
                                                last);
                firstOf[l] = first;
                lastOf[l] = last;
                if (near[l]) {
                    from = first < from ? first : from;
                    to = last > to ? last : to;
                }
            }
        }
        V acc = V{};
        for (int j = from; j <= to; ++j) {
            const double t = double(j) / (m - 1);
            const M visited = near & (firstOf <= double(j)) & (double(j) <= lastOf);
            const double sx = s.ax + s.dx * t, sy = s.ay + s.dy * t, sz = s.az + s.dz * t;
            const V rx = sx - px, ry = sy - py, rz = sz - pz;
            const V K = kernel(rx * rx + ry * ry + rz * rz, visited, ring.R2, ring.inverseR2);
            acc += s.paddleFactor * K;
            if (ring.twist != 0.0) {
                // The swirl about the ring's normal at this kernel point S: (c dir, c S x dir).
                const double ux = sy * ring.dirZ - sz * ring.dirY, uy = sz * ring.dirX - sx * ring.dirZ,
                             uz = sx * ring.dirY - sy * ring.dirX;
                const V c = ring.twist * K * s.inverseM;
                sum[0] += visited ? ring.dirX * c : 0.0;
                sum[1] += visited ? ring.dirY * c : 0.0;
                sum[2] += visited ? ring.dirZ * c : 0.0;
                sum[3] += visited ? ux * c : 0.0;
                sum[4] += visited ? uy * c : 0.0;
                sum[5] += visited ? uz * c : 0.0;
            }
        }
        addChord(s, near, ring.strength * acc * s.inverseM, sum);
    }

    // The chord's own term, c (d, A x B), at the points within reach of the segment.
    static void addChord(const SegmentKernel::Segment& s, const M& near, const V& c, V (&sum)[6]) {
        sum[0] += near ? s.dx * c : 0.0;
        sum[1] += near ? s.dy * c : 0.0;
        sum[2] += near ? s.dz * c : 0.0;
        sum[3] += near ? s.cx * c : 0.0;
        sum[4] += near ? s.cy * c : 0.0;
        sum[5] += near ? s.cz * c : 0.0;
    }

    // A point that a segment does not reach takes nothing from it, not even the product of a
    // zero with an infinity: its lanes are masked, not zeroed.
    static void addRing(const SegmentKernel::Ring& ring, const SegmentKernel::Segment* segments,
                        const SegmentKernel::Batch& points, SegmentKernel::Sums& out) {
        const V px = load(points.x), py = load(points.y), pz = load(points.z);
        const M inBox = (ring.lo[0] <= px) & (px < ring.hi[0]) & (ring.lo[1] <= py) & (py < ring.hi[1]) &
                        (ring.lo[2] <= pz) & (pz < ring.hi[2]);
        if (!any(inBox)) return;
        const double R2 = ring.R2, inverseR2 = ring.inverseR2, strength = ring.strength;
        const bool plain = ring.twist == 0.0;
        V sum[6] = {};
        const SegmentKernel::Segment* end = segments + ring.firstSegment + ring.segmentCount;
        for (const SegmentKernel::Segment* s = segments + ring.firstSegment; s != end; ++s) {
            // Distance from each point to the segment: to the point of the segment closest to
            // it, the projection clamped to the segment's ends.
            const V ex = px - s->ax, ey = py - s->ay, ez = pz - s->az;
            V t = (ex * s->projectX + ey * s->projectY + ez * s->projectZ) * s->inverseD2;
            t = t > 0.0 ? t : 0.0;
            t = t < 1.0 ? t : 1.0;
            const V qx = ex - s->projectX * t, qy = ey - s->projectY * t, qz = ez - s->projectZ * t;
            const M near = inBox & (qx * qx + qy * qy + qz * qz < R2);
            if (!any(near)) continue;
            if (plain && s->m == 2)
                addShortSegment(*s, near, ex, ey, ez, px, py, pz, R2, inverseR2, strength, sum);
            else
                addAnySegment(ring, *s, near, ex, ey, ez, px, py, pz, sum);
        }
        for (V& component : sum) component *= ring.presence;
        const M keep = finite(sum);
        for (int i = 0; i < 6; ++i) store(out.c[i], load(out.c[i]) + (keep ? sum[i] : 0.0));
    }
};

}  // namespace
