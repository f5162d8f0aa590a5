/*
 * Keeps one OpenGL context for the process in a function-local static GLState. makeCurrent creates
 * it on first use, and a failed creation is remembered so that later calls return false at once.
 * drawnPixels renders into a temporary framebuffer object and reads the pixels back, restoring the
 * caller's viewport. pickHits runs a selection-mode pass and splits the select buffer into name
 * stacks, and lastNames filters those stacks by a prefix.
 */
#include "support/GLTestContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

// Kept until the program ends: the GL driver frees its own state only with the process.
struct GLState {
    QGuiApplication* app = nullptr;
    QOffscreenSurface* surface = nullptr;
    QOpenGLContext* context = nullptr;
    bool failed = false;
};

// A function-local static is created on first call, so nothing is built before a test asks for it.
GLState& state() {
    static GLState s;
    return s;
}

bool create(GLState& s) {
    const char* display = std::getenv("DISPLAY");
    // With no display set, nothing is created and makeCurrent records the failure.
    if (display == nullptr || *display == '\0') return false;
    // QGuiApplication keeps references to argc and argv, so both are static to outlive it.
    static int argc = 1;
    static char name[] = "cirrovane_tests";
    static char* argv[] = {name, nullptr};
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    // An application that already exists is reused rather than replaced.
    if (QGuiApplication::instance() == nullptr) s.app = new QGuiApplication(argc, argv);
    // Constructing the application can adopt the environment's locale. Resetting LC_NUMERIC keeps
    // '.' as the decimal point for number text.
    std::setlocale(LC_NUMERIC, "C");
    s.surface = new QOffscreenSurface();
    s.surface->setFormat(format);
    s.surface->create();
    s.context = new QOpenGLContext();
    s.context->setFormat(format);
    return s.context->create();
}

}  // namespace

bool GLTestContext::makeCurrent() {
    GLState& s = state();
    if (s.failed) return false;
    if (s.context == nullptr && !create(s)) {
        s.failed = true;
        return false;
    }
    // The context is made current again on every call, not only when it is first created.
    return s.context->makeCurrent(s.surface);
}

void GLTestContext::resetMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::vector<unsigned char> GLTestContext::drawnPixels(int width, int height, const float clear[4],
                                                     const std::function<void()>& draw) {
    QOpenGLFramebufferObject target(width, height, QOpenGLFramebufferObject::CombinedDepthStencil, GL_TEXTURE_2D, GL_RGBA8);
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    // If binding fails, the caller gets width * height * 4 zero bytes.
    if (!target.bind()) return pixels;
    GLint viewport[4];
    // The caller's viewport is saved here and put back after the read.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, width, height);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    // Rows are read back with no padding, matching the size of pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    target.release();
    return pixels;
}

std::vector<std::vector<unsigned>> GLTestContext::pickHits(const std::function<void()>& draw) {
    static GLuint buffer[1 << 16];
    glSelectBuffer(sizeof(buffer) / sizeof(buffer[0]), buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    draw();
    // A negative count on overflow leaves hits empty.
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<std::vector<unsigned>> hits;
    // Each record is laid out as name count, minimum depth, maximum depth, then the names. For
    // example, {2, zmin, zmax, 5, 9} yields the hit {5, 9} and advances p by 5.
    const GLuint* p = buffer;
    for (GLint h = 0; h < count; ++h) {
        const GLuint names = p[0];
        hits.emplace_back(p + 3, p + 3 + names);
        p += 3 + names;
    }
    return hits;
}

std::vector<unsigned> GLTestContext::lastNames(const std::vector<std::vector<unsigned>>& hits,
                                               const std::vector<unsigned>& prefix) {
    std::vector<unsigned> names;
    for (const auto& hit : hits) {
        // A hit must be longer than prefix, so there is a name after it. With prefix {1}, the hits
        // {1, 4}, {1} and {2, 7} give {4}.
        if (hit.size() <= prefix.size()) continue;
        if (!std::equal(prefix.begin(), prefix.end(), hit.begin())) continue;
        names.push_back(hit.back());
    }
    return names;
}

// Mesa's software driver loses a little memory of the feedback- and selection-mode state of a
// context; the leak check is not to report the driver's memory. The program's own leaks are
// still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
