#include "sources/EmitterGlyph.h"

#include "graph/Plug.h"
#include "math/EmitterFrame.h"
#include "scene/GlyphDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

const int Slices = 16;

// The colour of a handle: yellow while its plug is selected, else the node's. The current
// colour is saved here and given back by endHandle. A node read from a damaged file may lack
// the plug: its handle is then drawn without a name of its own.
void beginHandle(Plug* handle, const EmitterFrame& frame, const Pnt3d& at, const Rgb3d& colour) {
    if (handle != nullptr) handle->pushPickName();
    glPushAttrib(GL_CURRENT_BIT);
    const Rgb3d c = handle != nullptr && handle->isSelected() ? Rgb3d(1.0, 1.0, 0.0) : colour;
    glColor3d(c.r, c.g, c.b);
    glPushMatrix();
    glMultMatrixd(frame.placedAt(at).data());
}

void endHandle(Plug* handle) {
    glPopMatrix();
    glPopAttrib();
    if (handle != nullptr) handle->popPickName();
}

}  // namespace

void EmitterGlyph::drawSourceHandle(Plug* handle, const EmitterFrame& frame, const Pnt3d& src, double size,
                                    const Rgb3d& colour) {
    GLUquadric* q = GlyphDrawing::quadric();
    beginHandle(handle, frame, src, colour);
    glPushMatrix();
    glTranslated(0, 0, -size);
    glRotated(180, 1, 0, 0);
    gluDisk(q, 0, size, Slices, 1);
    glPopMatrix();
    gluDisk(q, 0, size, Slices, 1);
    glTranslated(0, 0, -size);
    gluCylinder(q, size, size, size, Slices, 1);
    endHandle(handle);
}

void EmitterGlyph::drawAimHandle(Plug* handle, const EmitterFrame& frame, const Pnt3d& dst, double size,
                                 const Rgb3d& colour) {
    GLUquadric* q = GlyphDrawing::quadric();
    beginHandle(handle, frame, dst, colour);
    gluCylinder(q, size, 0, 2.5 * size, Slices, 1);
    glRotated(180, 1, 0, 0);
    gluDisk(q, 0, size, Slices, 1);
    endHandle(handle);
}
