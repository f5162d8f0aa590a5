// The segment kernel for processors with AVX-512 (x86-64-v4), 8 lanes.
#define SEGMENT_KERNEL_LANES 8
#define SEGMENT_KERNEL_BATCH 8
#include "vortex/SegmentKernelBody.h"

void SegmentKernel::addRingsAVX512(const Ring* rings, const int* which, int count, const Reach* reaches,
                               const Segment* segments, const Batch& points, Sums& sums) {
    SegmentLanes::addRings(rings, which, count, reaches, segments, points, sums);
}
