#pragma once

#include "math/Pnt3d.h"
#include "math/Vec3d.h"

// The glyphs of the smoke emitters, in the emitter's frame before its "radius" scaling.
class SmokeGlyphs {
public:
    // The regular icosahedron inscribed in the unit sphere, 20 counter-clockwise triangles with
    // one flat normal each, drawn from vertex and normal arrays in one call.
    static void drawIcosahedron();
    // A torus of major radius 1 about the z axis and tube radius 0.2, one quad strip per section.
    static void drawTorus(int sections, int segments);
    // The point and normal at (u, v) of a torus of major radius 1 and tube radius r.
    static void torusPoint(double u, double v, double r, Pnt3d& point, Vec3d& normal);
};
