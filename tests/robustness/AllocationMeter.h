#pragma once

#include <cstddef>

// Counts what the program holds on the heap, through replacements of the global operator new
// and delete of this test program: the bytes held now, the most held since the last reset, the
// allocations made, and a single request beyond a limit, which is reported through a handler
// before it is served.
class AllocationMeter {
public:
    using OversizeHandler = void (*)(std::size_t bytes);

    static long long held();
    static long long peak();
    // The allocations made since the program started.
    static long long allocations();
    // The peak starts again from what is held now.
    static void resetPeak();
    // A request for more than bytes calls handler first (which may end the program).
    static void limitSingleRequest(std::size_t bytes, OversizeHandler handler);
};
