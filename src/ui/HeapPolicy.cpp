#include "ui/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Free memory the heap keeps at its top before it gives any back: a frame of the driver's
// drawing data for well over 10 000 splats.
constexpr int KeptFreeBytes = 64 << 20;
// Blocks up to this size come from the heap, where freed ones are used again, rather than from
// pages of their own mapped anew for each; it is the largest value the C library takes, and
// where its own threshold, fixed by setting the one above, would otherwise have grown to.
constexpr int LargestHeapBlock = 32 << 20;

}  // namespace

void HeapPolicy::install() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
    mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
#endif
}
