#pragma once

#include "math/Vec3d.h"
#include "smoke/SmokeParticle.h"

// The light that reaches each particle through the smoke in front of it. The pass works in a
// cube aligned with the light: it sweeps slices from the light side to the far side carrying a
// grid of transmittance, every slice multiplies in the attenuation of the particles near it, and
// each particle reads its transmittance from the grids where the sweep passes it. It leaves the
// list ordered from the light side to the far side and every transmittance in [0, 1]. The grid's
// rows are swept in bands of a fixed size on the worker pool, with the same bits for any number
// of threads.
class SelfShadowing {
public:
    static constexpr int GridSize = 128;

    struct Inputs {
        double ttb = 0.5, ttl = 4.0, ttd = 5.0;  // for the age weight of the attenuation
        double transparency = 0.5;              // opacity factor
        Vec3d light{0.0, 0.0, -1.0};            // from the light into the scene
    };

    // The frame of a light direction: u and v across it, l along it (unit length).
    struct LightFrame {
        Vec3d u, v, l;
        // A light of zero length or not a number shines from above, (0, 0, -1).
        static LightFrame of(const Vec3d& light);
    };

    static void shade(SmokeParticleList& particles, const Inputs& inputs);

    // 1 - 10x^3 + 15x^4 - 6x^5 on [0, 1): 1 at 0, 0 at 1, flat at both ends.
    static double kernel(double x);
};
