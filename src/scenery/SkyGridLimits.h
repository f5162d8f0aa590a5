#pragma once

// Sizes the sky grid may take: at least two points per side (the grid divides by n - 1) and at
// most a side whose records still fit comfortably in memory, also when read from a scene file.
struct SkyGridLimits {
    static constexpr int MinSide = 2;
    static constexpr int MaxSide = 1024;
    static constexpr long long MaxRecords = static_cast<long long>(MaxSide) * MaxSide;
};
