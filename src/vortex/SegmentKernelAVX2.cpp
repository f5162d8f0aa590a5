// The segment kernel for processors with AVX2 (x86-64-v3), 4 lanes.
#define SEGMENT_KERNEL_LANES 4
#define SEGMENT_KERNEL_BATCH 4
#include "vortex/SegmentKernelBody.h"

void SegmentKernel::addRingsAVX2(const Ring* rings, const int* which, int count, const Reach* reaches,
                               const Segment* segments, const Batch& points, Sums& sums) {
    SegmentLanes::addRings(rings, which, count, reaches, segments, points, sums);
}
