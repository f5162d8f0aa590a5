// The segment kernel for every x86-64 processor (SSE2), 4 lanes.
#define SEGMENT_KERNEL_LANES 4
#include "vortex/SegmentKernelBody.h"

void SegmentKernel::addRingBaseline(const Ring& ring, const Segment* segments, const Batch& points, Sums& sums) {
    SegmentLanes::addRing(ring, segments, points, sums);
}
