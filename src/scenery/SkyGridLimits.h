#pragma once

// Sizes the sky grid may take: at least two points per side (the grid divides by n - 1) and at
// most a side whose records still fit comfortably in memory, also when read from a scene file.
// A grid is built at most MaxBuiltSide points per side: the low-resolution one is rebuilt at
// every paint, and a colour gradient shows no more detail with more points.
struct SkyGridLimits {
    static constexpr int MinSide = 2;
    static constexpr int MaxBuiltSide = 128;
    static constexpr int MaxSide = 1024;
    static constexpr long long MaxRecords = static_cast<long long>(MaxSide) * MaxSide;
};
