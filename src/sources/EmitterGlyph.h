#pragma once

#include "math/Rgb3d.h"

struct EmitterFrame;
struct Pnt3d;
class Plug;

// The two handles of the glyphs that point from a source point to an aim point (ring emitters,
// winds), drawn in the emitter frame about the pointing direction, each under its plug's pick
// name and in yellow while that plug is selected: a closed cylinder of radius and height size
// ending at the source, and a closed cone of radius size and height 2.5 size at the aim.
class EmitterGlyph {
public:
    static void drawSourceHandle(Plug* handle, const EmitterFrame& frame, const Pnt3d& src, double size,
                                 const Rgb3d& colour);
    static void drawAimHandle(Plug* handle, const EmitterFrame& frame, const Pnt3d& dst, double size,
                              const Rgb3d& colour);
};
