/*
 * Runs a drawing in OpenGL feedback mode and parses the returned buffer into line segments, points
 * and polygons, with the first vertex's colour and alpha for each line and polygon. Identity
 * matrices, a 2 x 2 viewport and depth range [0, 1] are set first; vertexAt inverts exactly that
 * mapping. The parse walks the buffer token by token, and each token is followed by its own run of
 * seven-float vertices.
 */
#include "support/GLFeedback.h"

#include "support/GLTestContext.h"

#include <GL/gl.h>

namespace {

// A vertex of GL_3D_COLOR in RGBA mode: window x, y, z, then red, green, blue, alpha.
constexpr int VertexSize = 7;

// Undoes the 2 x 2 viewport and [0, 1] depth range: window (2, 0, 0.5) becomes (1, -1, 0), and
// window (1, 1, 0) becomes (0, 0, -1).
Pnt3d vertexAt(const GLfloat* v) { return Pnt3d(v[0] - 1.0, v[1] - 1.0, 2.0 * v[2] - 1.0); }

}  // namespace

GLFeedback GLFeedback::capture(const std::function<void()>& draw) {
    // Static, so it keeps its 65536 floats between calls. On overflow glRenderMode returns a
    // negative count, and the loop below then runs no times.
    static GLfloat buffer[1 << 16];
    GLTestContext::resetMatrices();
    // vertexAt assumes this viewport and depth range. Any other values would shift every returned
    // point.
    glViewport(0, 0, 2, 2);
    glDepthRange(0.0, 1.0);
    glFeedbackBuffer(sizeof(buffer) / sizeof(buffer[0]), GL_3D_COLOR, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint count = glRenderMode(GL_RENDER);
    GLFeedback result;
    for (GLint i = 0; i < count;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A line token is followed by two vertices. Offsets 3 to 6 of the first vertex hold
            // its red, green, blue and alpha.
            result.lines.push_back({vertexAt(buffer + i), vertexAt(buffer + i + VertexSize)});
            result.lineColours.emplace_back(buffer[i + 3], buffer[i + 4], buffer[i + 5]);
            result.lineAlphas.push_back(buffer[i + 6]);
            i += 2 * VertexSize;
        } else if (token == GL_POINT_TOKEN) {
            result.points.push_back(vertexAt(buffer + i));
            i += VertexSize;
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon token carries its corner count first, and then that many vertices.
            const GLint corners = GLint(buffer[i++]);
            std::vector<Pnt3d> polygon;
            for (GLint k = 0; k < corners; ++k) polygon.push_back(vertexAt(buffer + i + k * VertexSize));
            result.polygons.push_back(polygon);
            result.polygonColours.emplace_back(buffer[i + 3], buffer[i + 4], buffer[i + 5]);
            result.polygonAlphas.push_back(buffer[i + 6]);
            i += VertexSize * corners;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries a single value.
            i += 1;
        } else {
            i += VertexSize;  // bitmap and pixel tokens carry one vertex
        }
    }
    return result;
}
