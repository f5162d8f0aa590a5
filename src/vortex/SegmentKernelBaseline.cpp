// The segment kernel for every x86-64 processor: batches of 4 points, 2 lanes at a time in SSE2.
#define SEGMENT_KERNEL_LANES 2
#define SEGMENT_KERNEL_BATCH 4
#include "vortex/SegmentKernelBody.h"

void SegmentKernel::addRingsBaseline(const Ring* rings, const int* which, int count, const Reach* reaches,
                               const Segment* segments, const Batch& points, Sums& sums) {
    SegmentLanes::addRings(rings, which, count, reaches, segments, points, sums);
}
