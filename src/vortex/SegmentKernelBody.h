#pragma once

// The segment kernel's loop over SEGMENT_KERNEL_LANES lanes, the width of a vector register of
// the instruction set that the including file is built for, a batch of SEGMENT_KERNEL_BATCH
// points at a time. Only the files that build the kernel's versions include it, and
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
#elif SEGMENT_KERNEL_LANES == 4
        return !_mm256_testz_si256(__m256i(m), __m256i(m));
#else
        return _mm_movemask_pd(_mm_castsi128_pd(__m128i(m))) != 0;
#endif
    }

    // Whether a < b in any lane: straight from the comparison's own mask, where the processor
    // has one.
    static bool anyLess(const V& a, const V& b) {
#if SEGMENT_KERNEL_LANES == 8
        return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ) != 0;
#elif SEGMENT_KERNEL_LANES == 4
        return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ)) != 0;
#else
        return _mm_movemask_pd(_mm_cmplt_pd(a, b)) != 0;
#endif
    }

    // x where the mask is set, zero elsewhere: bits of the value, not a product with zero.
    static V masked(const M& m, const V& x) {
#if SEGMENT_KERNEL_LANES == 2
        // The select would compare the mask's 64-bit lanes, which SSE2 does one by one.
        return V(M(x) & m);
#else
        return m ? x : 0.0;
#endif
    }

    // x clamped to 0 .. top, not a number counting as 0: the processor's minimum and maximum,
    // which return their second operand where the first is not a number.
    static V clamped(const V& x, double top) {
#if SEGMENT_KERNEL_LANES == 8
        // (The masked forms, with every lane set: the plain ones start from an undefined
        // register, which the compiler then takes for an uninitialised variable.)
        const __m512d atLeastZero = _mm512_mask_max_pd(x, 0xff, x, _mm512_setzero_pd());
        return _mm512_mask_min_pd(atLeastZero, 0xff, atLeastZero, _mm512_set1_pd(top));
#elif SEGMENT_KERNEL_LANES == 4
        return _mm256_min_pd(_mm256_max_pd(x, _mm256_setzero_pd()), _mm256_set1_pd(top));
#else
        return _mm_min_pd(_mm_max_pd(x, _mm_setzero_pd()), _mm_set1_pd(top));
#endif
    }
    // min(k, 0), not a number counting as 0.
    static V atMostZero(const V& k) {
#if SEGMENT_KERNEL_LANES == 8
        return _mm512_mask_min_pd(k, 0xff, k, _mm512_setzero_pd());
#elif SEGMENT_KERNEL_LANES == 4
        return _mm256_min_pd(k, _mm256_setzero_pd());
#else
        return _mm_min_pd(k, _mm_setzero_pd());
#endif
    }

    // Lanes whose twist is not finite count as zero, as a source's own "rlog" does: x - x is
    // 0 for every finite x and not a number otherwise.
    static M finite(const V& a, const V& b, const V& c, const V& d, const V& e, const V& f) {
        return ((a - a) == 0.0) & ((b - b) == 0.0) & ((c - c) == 0.0) & ((d - d) == 0.0) & ((e - e) == 0.0) &
               ((f - f) == 0.0);
    }

    // The kernel at the squared distances r2 of one kernel point, (4 - 20 / (f + 4))^2 with
    // f = r2 / R2 up to f = 1, zero beyond: there 4 - 20 / (f + 4) turns positive, so its
    // minimum with zero is zero exactly where f > 1.
    static V kernel(const V& r2, double inverseR2) {
        const V f = r2 * inverseR2;
        const V k = atMostZero(4.0 - 20.0 / (f + 4.0));
        return k * k;
    }

    // The factor of the chord of a segment of two kernel points, its start and its end, without
    // a swirl: the common case, every segment shorter than the ring's reach.
    static V shortSegmentFactor(const SegmentKernel::Segment& s, const V& e2, const V& px, const V& py,
                                const V& pz, double inverseR2) {
        // The start A is a kernel point: its squared distance is |e|^2, e = p - A.
        const V atStart = kernel(e2, inverseR2);
        const V bx = s.endX - px, by = s.endY - py, bz = s.endZ - pz;
        const V atEnd = kernel(bx * bx + by * by + bz * bz, inverseR2);
        return (atStart + atEnd) * s.chordFactor;
    }

    // The squared distance from each point to the point of the segment closest to it, the
    // projection clamped to the segment's ends: with u = e.d clamped to 0 .. |d|^2, that point
    // is A + d u / |d|^2, and the squared distance |e|^2 - (u / |d|^2) (2 e.d - u); for a
    // segment that cannot be projected on, whose projection is zero, it is |e|^2. e2 is set to
    // |e|^2.
    static V distance2(const SegmentKernel::Reach& s, const V& ex, const V& ey, const V& ez, V& e2) {
        const V along = ex * s.projectX + ey * s.projectY + ez * s.projectZ;
        e2 = ex * ex + ey * ey + ez * ez;
        const V u = clamped(along, s.projectD2);
        return e2 - (u * s.inverseD2) * ((along + along) - u);
    }

    // Any segment that reaches a point, with the swirl about the ring's normal where the ring
    // has one. Out of line, working its distances out again: the common case keeps everything
    // in registers.
    __attribute__((noinline)) static void addAnySegment(const SegmentKernel::Ring& ring,
                                                        const SegmentKernel::Reach& a, const SegmentKernel::Segment& s,
                                                        const V& reach2, const V& px, const V& py, const V& pz,
                                                        V (&sum)[6]) {
        const V ex = px - a.ax, ey = py - a.ay, ez = pz - a.az;
        V e2;
        const M near = distance2(a, ex, ey, ez, e2) < reach2;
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
            const double sx = a.ax + s.dx * t, sy = a.ay + s.dy * t, sz = a.az + s.dz * t;
            const V rx = sx - px, ry = sy - py, rz = sz - pz;
            const V K = masked(visited, kernel(rx * rx + ry * ry + rz * rz, ring.inverseR2));
            acc += s.paddleFactor * K;
            if (ring.twist != 0.0) {
                // The swirl about the ring's normal at this kernel point S: (c dir, c S x dir).
                const double ux = sy * ring.dirZ - sz * ring.dirY, uy = sz * ring.dirX - sx * ring.dirZ,
                             uz = sx * ring.dirY - sy * ring.dirX;
                const V c = ring.twist * K * s.inverseM;
                sum[0] += masked(visited, ring.dirX * c);
                sum[1] += masked(visited, ring.dirY * c);
                sum[2] += masked(visited, ring.dirZ * c);
                sum[3] += masked(visited, ux * c);
                sum[4] += masked(visited, uy * c);
                sum[5] += masked(visited, uz * c);
            }
        }
        const V c = ring.strength * acc * s.inverseM;
        sum[0] += masked(near, s.dx * c);
        sum[1] += masked(near, s.dy * c);
        sum[2] += masked(near, s.dz * c);
        sum[3] += masked(near, s.cx * c);
        sum[4] += masked(near, s.cy * c);
        sum[5] += masked(near, s.cz * c);
    }

    // The batch a register's width at a time; the sums stay in registers from ring to ring.
    static void addRings(const SegmentKernel::Ring* rings, const int* which, int count,
                         const SegmentKernel::Reach* reaches, const SegmentKernel::Segment* segments,
                         const SegmentKernel::Batch& points, SegmentKernel::Sums& out) {
        for (int first = 0; first < SEGMENT_KERNEL_BATCH; first += N) {
            const V px = load(points.x + first), py = load(points.y + first), pz = load(points.z + first);
            V o[6];
            for (int i = 0; i < 6; ++i) o[i] = load(out.c[i] + first);
            for (int r = 0; r < count; ++r) {
                const SegmentKernel::Ring& ring = rings[which[r]];
                addRing(ring, reaches + ring.firstSegment, segments + ring.firstSegment, px, py, pz, o);
            }
            for (int i = 0; i < 6; ++i) store(out.c[i] + first, o[i]);
        }
    }

    // A point that a segment does not reach takes nothing from it, not even the product of a
    // zero with an infinity: its lanes are masked, not zeroed.
    static void addRing(const SegmentKernel::Ring& ring, const SegmentKernel::Reach* reach,
                        const SegmentKernel::Segment* segment, const V& px, const V& py, const V& pz, V (&out)[6]) {
        const M inBox = (ring.lo[0] <= px) & (px < ring.hi[0]) & (ring.lo[1] <= py) & (py < ring.hi[1]) &
                        (ring.lo[2] <= pz) & (pz < ring.hi[2]);
        if (!any(inBox)) return;
        const double inverseR2 = ring.inverseR2;
        const V reach2 = masked(inBox, V{} + ring.R2);
        const bool plain = ring.twist == 0.0;
        V s0 = V{}, s1 = V{}, s2 = V{}, s3 = V{}, s4 = V{}, s5 = V{};
        for (int k = 0; k < ring.segmentCount; ++k) {
            const SegmentKernel::Reach& a = reach[k];
            const V ex = px - a.ax, ey = py - a.ay, ez = pz - a.az;
            V e2;
            const V q2 = distance2(a, ex, ey, ez, e2);
            // The points it reaches: those within R2, in the lanes of the points in the ring's
            // box; zero, which no squared distance is below, in the others.
            if (!anyLess(q2, reach2)) continue;
            const M near = q2 < reach2;
            const SegmentKernel::Segment& s = segment[k];
            if (plain && s.m == 2) {
                const V c = shortSegmentFactor(s, e2, px, py, pz, inverseR2);
                s0 += masked(near, s.dx * c);
                s1 += masked(near, s.dy * c);
                s2 += masked(near, s.dz * c);
                s3 += masked(near, s.cx * c);
                s4 += masked(near, s.cy * c);
                s5 += masked(near, s.cz * c);
            } else {
                V sum[6] = {s0, s1, s2, s3, s4, s5};
                addAnySegment(ring, a, s, reach2, px, py, pz, sum);
                s0 = sum[0];
                s1 = sum[1];
                s2 = sum[2];
                s3 = sum[3];
                s4 = sum[4];
                s5 = sum[5];
            }
        }
        s0 *= ring.presence;
        s1 *= ring.presence;
        s2 *= ring.presence;
        s3 *= ring.presence;
        s4 *= ring.presence;
        s5 *= ring.presence;
        const M keep = finite(s0, s1, s2, s3, s4, s5);
        out[0] += masked(keep, s0);
        out[1] += masked(keep, s1);
        out[2] += masked(keep, s2);
        out[3] += masked(keep, s3);
        out[4] += masked(keep, s4);
        out[5] += masked(keep, s5);
    }
};

}  // namespace
