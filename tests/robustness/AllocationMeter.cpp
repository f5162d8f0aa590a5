/*
 * Replaces every global operator new and delete of the program so that all allocations pass
 * through allocate and all releases through release, which keep running totals in atomics shared
 * by all threads. Bytes are measured by malloc_usable_size of the block, not by the size asked
 * for, so held and peak include the allocator's rounding. A request above the limit calls the
 * handler before it is served. Throwing forms turn a null block into std::bad_alloc, and nothrow
 * forms return null.
 */
#include "AllocationMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> heldBytes{0};
std::atomic<long long> peakBytes{0};
std::atomic<long long> allocationCount{0};
// Zero means no limit.
std::atomic<std::size_t> singleLimit{0};
std::atomic<AllocationMeter::OversizeHandler> oversize{nullptr};

void noteAllocated(void* p) {
    ++allocationCount;
    // Release subtracts the same usable size, so each block's add and subtract cancel exactly.
    const long long now = heldBytes += static_cast<long long>(malloc_usable_size(p));
    long long seen = peakBytes.load();
    // On failure compare_exchange_weak reloads seen, and the loop stops once another thread has
    // stored a peak at least as high.
    while (now > seen && !peakBytes.compare_exchange_weak(seen, now)) {
    }
}

void* allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t limit = singleLimit.load();
    if (limit != 0 && bytes > limit)
        if (AllocationMeter::OversizeHandler handler = oversize.load()) handler(bytes);
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        // A zero-byte request becomes 1, so each new still gets its own non-null block.
        p = std::malloc(bytes == 0 ? 1 : bytes);
    } else if (posix_memalign(&p, alignment, bytes == 0 ? 1 : bytes) != 0) {
        p = nullptr;
    }
    // Only blocks actually served are counted.
    if (p != nullptr) noteAllocated(p);
    return p;
}

void release(void* p) {
    if (p == nullptr) return;
    // The size is read before free, while the block is still valid.
    heldBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment) {
    void* p = allocate(bytes, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

long long AllocationMeter::held() { return heldBytes.load(); }
long long AllocationMeter::peak() { return peakBytes.load(); }
long long AllocationMeter::allocations() { return allocationCount.load(); }
void AllocationMeter::resetPeak() { peakBytes.store(heldBytes.load()); }

void AllocationMeter::limitSingleRequest(std::size_t bytes, OversizeHandler handler) {
    oversize.store(handler);
    singleLimit.store(bytes);
}

// Alignment 0 takes the malloc path.
void* operator new(std::size_t n) { return allocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return allocateOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a));
}
// The sized forms ignore the size: release measures the block itself.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
