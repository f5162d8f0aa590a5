#pragma once

#include "math/Pnt3d.h"
#include "smoke/SmokeLook.h"
#include "smoke/SmokeParticle.h"
#include "smoke/SplatRegion.h"

// The view-facing quad of one particle: its corners follow the ellipse that the particle's
// ellipsoid projects onto the view plane, its colour mixes the emitter's look by speed, diffuse
// light and self-shadowing, and its opacity grows with density and thickness along the line of
// sight. Every number written is finite or an infinity that OpenGL clamps; never NaN.
class SplatBuilder {
public:
    struct Settings {
        Pnt3d eye{0.0, 0.0, 0.0};
        double ttb = 0.5, ttl = 4.0, ttd = 5.0;
        double rescaleTex = 2.5;  // scale of the quad
        // The part of the texture the quad spans: the whole texture makes the full quad of
        // half-extents r |major| and r |minor|, a smaller region the part of it that region
        // maps to, textured alike.
        SplatRegion region;
    };

    // The two shapes the pass reports on the standard output, once per pass: a shape equal to
    // the identity ("!!!") and a projected shape with a negative discriminant ("???", only a
    // shape that is not symmetric has one).
    struct Diagnostics {
        bool identityShape = false;
        bool negativeDiscriminant = false;
        void print() const;
    };

    // Writes four corners (12 doubles), those of the settings' region in the order of
    // SplatRegion::cornerCoords, and four colours (16 doubles).
    static void build(const SmokeParticle& particle, const Settings& settings, const SmokeLook& look,
                      double* vertices, double* colours, Diagnostics& diagnostics);

    // 1 for x <= 0 (or no number), 0 for x >= 1, else (4 - 20 / (x^2 + 4))^2.
    static double speedFalloff(double x);
};
