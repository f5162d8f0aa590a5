#pragma once

// The one process-wide random generator: 15-bit values 0..Max, the same sequence after every
// srand with the same seed. The C library's rand reaches 2^31 - 1 here, which would break
// jitter, ages and indices written for 0..32767, so nothing calls it.
#include <array>

class Random {
public:
    static constexpr int Max = 32767;

    static int rand();
    static void srand(unsigned seed);

    // A double in [0, 1]: rand() / Max.
    static double uniform() { return double(rand()) / double(Max); }

    // Three values 0..Max that depend on the bits of (x, y, z) alone, for work shared out over
    // threads: the shared sequence would hand each caller what the callers before it left,
    // which depends on which thread asks first. The generator's state is not touched.
    static std::array<int, 3> drawnFrom(double x, double y, double z);

private:
    static unsigned long long& state();
};
