#pragma once

#include "math/Mat4d.h"
#include "math/Rgb3d.h"

struct GLUquadric;

// Small drawing pieces shared by the glyphs of cameras, locators and the manipulator.
class GlyphDrawing {
public:
    // The colour of a glyph by its node's "sel": unselected, selected first, selected later.
    static Rgb3d selectionColour(int sel);
    // The colour by "sel" of the surfaces built from Bezier curves (patches, extruded shapes).
    static Rgb3d surfaceSelectionColour(int sel);
    // A closed loop of points at angles 2 pi i / points about the origin in the xy plane.
    static void circleLoop(double radius, int points);
    // The one quadric object of the glyphs, made on first use and kept.
    static GLUquadric* quadric();
    // The inverse of a matrix that user input controls (a transform scaled to 0): false, after
    // the "Singular matrix" line, when it has none.
    static bool invertUserMatrix(const Mat4d& m, Mat4d& inverse);
};
