/*
 * Shared glyph drawing helpers: selection colours, a circle outline, one lazily made GLU quadric
 * and a matrix inverse that reports its failure.
 */
#include "scene/GlyphDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

Rgb3d GlyphDrawing::selectionColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.25, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    return Rgb3d(1.0, 0.5, 0.0);
}

Rgb3d GlyphDrawing::surfaceSelectionColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    return Rgb3d(1.0, 0.5, 0.0);
}

void GlyphDrawing::circleLoop(double radius, int points) {
    const double step = 2.0 * 3.14159265358979323846 / points;
    // The loop stops at points - 1, and GL_LINE_LOOP itself closes the outline back to angle 0.
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < points; ++i) glVertex3d(radius * std::cos(step * i), radius * std::sin(step * i), 0.0);
    glEnd();
}

GLUquadric* GlyphDrawing::quadric() {
    // The first call makes the quadric, and every later call returns the same pointer.
    static GLUquadric* shared = gluNewQuadric();
    return shared;
}

bool GlyphDrawing::invertUserMatrix(const Mat4d& m, Mat4d& inverse) {
    if (m.tryInverse(inverse)) return true;
    Mat4d::reportSingular();
    return false;
}
