/*
 * Runs a draw in OpenGL feedback mode and turns what it sends down the pipeline into a list of
 * primitives, which can then be filtered by colour. feedbackPrimitives sets a 100 x 100 viewport,
 * points feedback at one static buffer and switches to feedback mode around the draw. It then
 * walks the returned tokens, reading each vertex from an 11-float record. inColour keeps the
 * primitives whose first vertex matches a colour.
 */
#include "FeedbackPrimitives.h"

#include <GL/gl.h>

#include <cmath>

std::vector<FeedbackPrimitive> feedbackPrimitives(const std::function<void()>& draw) {
    // Static, so the large buffer lives outside the stack; every call overwrites it.
    static GLfloat buffer[1 << 18];
    const int perVertex = 11;  // GL_3D_COLOR_TEXTURE in RGBA mode: xyz, rgba, strq
    glViewport(0, 0, 100, 100);
    glFeedbackBuffer(sizeof(buffer) / sizeof(buffer[0]), GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    // Returns the count of values written, or a negative count on overflow, in which case the loop
    // reads nothing.
    const GLint count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer overflow";
    std::vector<FeedbackPrimitive> primitives;
    for (GLint k = 0; k < count;) {
        const GLint token = GLint(buffer[k++]);
        FeedbackPrimitive p;
        int n = 0;
        if (token == GL_POLYGON_TOKEN) {
            // A polygon token is followed by its vertex count.
            n = int(buffer[k++]);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            p.isLine = true;
            n = 2;
        } else if (token == GL_POINT_TOKEN) {
            n = 1;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one value, which is skipped.
            ++k;
            continue;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        // Of each vertex's 11 values, only the first nine are kept; the last two texture
        // coordinates are dropped.
        for (int v = 0; v < n; ++v, k += perVertex) {
            const GLfloat* f = buffer + k;
            p.vertices.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
        }
        primitives.push_back(p);
    }
    return primitives;
}

std::vector<FeedbackPrimitive> inColour(const std::vector<FeedbackPrimitive>& all, double r, double g, double b,
                                        double a) {
    std::vector<FeedbackPrimitive> found;
    for (const FeedbackPrimitive& p : all) {
        // Only the first vertex is compared, each channel within 1e-3.
        const FeedbackVertex& v = p.vertices.front();
        if (std::fabs(v.r - r) < 1e-3 && std::fabs(v.g - g) < 1e-3 && std::fabs(v.b - b) < 1e-3
            && std::fabs(v.a - a) < 1e-3)
            found.push_back(p);
    }
    return found;
}
