#include "vortex/SegmentKernel.h"

#include <cpuid.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Whether cpuid's leaf has all the bits in its ecx register.
bool cpuidHas(unsigned leaf, unsigned ecxBits) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(leaf, &eax, &ebx, &ecx, &edx) != 0 && (ecx & ecxBits) == ecxBits;
}

// The versions are built for the instruction set levels x86-64-v3 and x86-64-v4, and the compiler
// may use any feature of its level there, so each level is checked feature by feature (clang
// takes no level names, nor every feature name, in __builtin_cpu_supports). The builtin's avx
// and avx512f also ask whether the system saves the wider registers.
bool runsLevel3() {
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3") &&
           __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("avx") &&
           __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("fma") && cpuidHas(1, bit_CMPXCHG16B | bit_MOVBE | bit_F16C) &&
           cpuidHas(0x80000001u, bit_LAHF_LM | bit_ABM);
}

bool runsLevel4() {
    return runsLevel3() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl");
}

bool processorRuns(SegmentKernel::Version version) {
    switch (version) {
    case SegmentKernel::Version::Baseline:
        return true;
    case SegmentKernel::Version::AVX2:
        return runsLevel3();
    case SegmentKernel::Version::AVX512:
        return runsLevel4();
    }
    return false;
}

SegmentKernel::Version best() {
    SegmentKernel::Version found = SegmentKernel::Version::Baseline;
    for (SegmentKernel::Version v : SegmentKernel::Versions)
        if (processorRuns(v)) found = v;
    return found;
}

std::atomic<SegmentKernel::Version>& inUse() {
    static std::atomic<SegmentKernel::Version> version{best()};
    return version;
}

}  // namespace

SegmentKernel::Choice SegmentKernel::chosen() { return choiceOf(inUse().load(std::memory_order_relaxed)); }

bool SegmentKernel::runs(Version version) { return processorRuns(version); }

bool SegmentKernel::use(Version version) {
    if (!processorRuns(version)) return false;
    inUse().store(version, std::memory_order_relaxed);
    return true;
}

const char* SegmentKernel::name(Version version) {
    switch (version) {
    case Version::Baseline:
        return "baseline";
    case Version::AVX2:
        return "AVX2";
    case Version::AVX512:
        return "AVX-512";
    }
    return "";
}

SegmentKernel::Choice SegmentKernel::choiceOf(Version version) {
    switch (version) {
    case Version::AVX512:
        return Choice{version, 8, addRingsAVX512};
    case Version::AVX2:
        return Choice{version, 4, addRingsAVX2};
    case Version::Baseline:
        break;
    }
    return Choice{Version::Baseline, 4, addRingsBaseline};
}

void SegmentKernel::subPointsInReach(double ex, double ey, double ez, double dx, double dy, double dz, double d2,
                                     double R2, int m, int& first, int& last) {
    if (!(d2 >= ShortSegment2)) return;
    const double tau = (ex * dx + ey * dy + ez * dz) / d2;
    const double off2 = std::max(0.0, (ex * ex + ey * ey + ez * ez) - tau * tau * d2);
    const double halfWidth = std::sqrt(std::max(0.0, R2 - off2) / d2);
    const double lo = std::floor((tau - halfWidth) * (m - 1)) - 2.0;
    const double hi = std::ceil((tau + halfWidth) * (m - 1)) + 2.0;
    if (lo > first) first = int(std::min(lo, double(last)));
    if (hi < last) last = int(std::max(hi, double(first)));
}
