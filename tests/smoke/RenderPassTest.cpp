#include "SmokeSceneFixture.h"

#include "smoke/GLPlatform.h"
#include "smoke/SplatBatch.h"
#include "smoke/SplatImages.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const void* someContext() {
    static int key;
    return &key;
}

class RenderPass : public SmokeSceneTest {
protected:
    void TearDown() override {
        GLPlatform::install(nullptr, nullptr);
        SmokeSceneTest::TearDown();
    }
    // One drawing pass of the particle node in render mode `mode`, in feedback.
    GLFeedback draw(int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        return GLFeedback::capture([&] { particles->update("renderOut"); });
    }
    static GLint integer(GLenum what) {
        GLint value = 0;
        glGetIntegerv(what, &value);
        return value;
    }
};

TEST_F(RenderPass, EachContextGetsItsTexturesOnce) {
    SKIP_WITHOUT_GL();
    // How many sets this program uploaded before, for the context this test sees.
    list() = {particle(Pnt3d(0, 0, 0))};
    draw(0);
    const GLint first = integer(GL_TEXTURE_BINDING_2D);
    EXPECT_TRUE(glIsTexture(first));
    draw(0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), first);
    GLPlatform::install(someContext, nullptr);
    draw(0);
    EXPECT_NE(integer(GL_TEXTURE_BINDING_2D), first);
}

TEST_F(RenderPass, APickingPassDrawsNothingButStillSortsFarthestFirst) {
    SKIP_WITHOUT_GL();
    particles->setBool("shaded", true);
    particles->setPnt3d("eye", Pnt3d(0, 0, 0));
    list() = {particle(Pnt3d(0, 0, 0.1)), particle(Pnt3d(0, 0, 0.3)), particle(Pnt3d(0, 0, 0.2))};
    const GLFeedback picked = draw(1);
    EXPECT_TRUE(picked.polygons.empty());
    ASSERT_EQ(list().size(), 3u);
    EXPECT_EQ(list()[0].position.z, 0.3);
    EXPECT_EQ(list()[1].position.z, 0.2);
    EXPECT_EQ(list()[2].position.z, 0.1);
}

TEST_F(RenderPass, SplatsAreOneBlendedQuadEachAndLeaveBlendingOnForWhatFollows) {
    SKIP_WITHOUT_GL();
    particles->setPnt3d("eye", Pnt3d(0, 0, 10));
    particles->setDouble("rescaleTex", 0.5);
    list() = {particle(Pnt3d(-0.5, 0, 0)), particle(Pnt3d(0.5, 0, 0)), particle(Pnt3d(0, 0.5, 0))};
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    const GLFeedback splats = draw(0);
    // Each quad comes back as two triangles. A round particle's quad is the part of a square of
    // half-sides r sqrt(2 d^2) (its turn in the view plane is any) that the texture's footprint
    // covers: a corner at texture coordinates (s, t) lies r sqrt(2 d^2) |(2s - 1, 1 - 2t)| from
    // its particle.
    double coords[8];
    SplatImages::footprint(0).cornerCoords(coords);
    ASSERT_EQ(splats.polygons.size(), 6u);
    for (const auto& polygon : splats.polygons)
        for (const Pnt3d& corner : polygon) {
            bool onASquare = false;
            for (const SmokeParticle& p : list())
                for (int k = 0; k < 4; ++k) {
                    const double reach = std::hypot(2.0 * coords[2 * k] - 1.0, 1.0 - 2.0 * coords[2 * k + 1]);
                    const double distance = 0.5 * std::sqrt(2.0 * 0.1 * 0.1) * reach;
                    onASquare = onASquare || std::fabs((corner - p.position).length() - distance) < 1e-5;
                }
            EXPECT_TRUE(onASquare) << corner.x << " " << corner.y;
        }
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_MODULATE);
    glDisable(GL_LIGHTING);
}

TEST_F(RenderPass, ADatBeyondTheSixTexturesDrawsTheNearestOne) {
    SKIP_WITHOUT_GL();
    list() = {particle(Pnt3d(0, 0, 0))};
    GLint bound[SplatImages::Count];
    for (int k = 0; k < SplatImages::Count; ++k) {
        particles->setInt("dat", k);
        draw(0);
        bound[k] = integer(GL_TEXTURE_BINDING_2D);
    }
    for (int dat : {-7, 6, 2147483647}) {
        particles->setInt("dat", dat);
        draw(0);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), dat < 0 ? bound[0] : bound[5]) << dat;
    }
}

TEST_F(RenderPass, UndeformedParticlesAreReportedOncePerPass) {
    SKIP_WITHOUT_GL();
    for (int i = 0; i < 20; ++i) list().push_back(particle(Pnt3d(0.01 * i, 0, 0), 1.0));
    const std::string output = capturedOutput([&] { draw(0); });
    EXPECT_EQ(output, "!!!\n");
}

// What a playback measurement reads as the splats drawn: a pass counts the quads it drew with
// some alpha, not the particles in the list.
TEST_F(RenderPass, OnlyVisibleSplatsOfADrawingPassAreCounted) {
    SKIP_WITHOUT_GL();
    particles->setPnt3d("eye", Pnt3d(0, 0, 10));
    const double ttd = particles->getDouble("ttd");
    list() = {particle(Pnt3d(-0.5, 0, 0)), particle(Pnt3d(0.5, 0, 0)),
              particle(Pnt3d(0, 0.5, 0), 0.1, 0.001, ttd + 1.0), particle(Pnt3d(0, -0.5, 0), 0.1, 0.001, 0.0)};
    const std::uint64_t before = particles->splatsDrawn();
    draw(0);
    // The dead particle and the one not yet born have no alpha.
    EXPECT_EQ(particles->splatsDrawn() - before, 2u);
    draw(1);
    EXPECT_EQ(particles->splatsDrawn() - before, 2u);
    particles->setBool("renderEllipse", false);
    draw(0);
    EXPECT_EQ(particles->splatsDrawn() - before, 2u);
    particles->setBool("renderEllipse", true);
    draw(2);
    EXPECT_EQ(particles->splatsDrawn() - before, 4u);
}

TEST_F(RenderPass, WithoutSplatsParticlesAreEllipsoidsOfTheirShape) {
    SKIP_WITHOUT_GL();
    particles->setBool("renderEllipse", false);
    list() = {particle(Pnt3d(0, 0, 0), 0.2)};
    const GLFeedback spheres = draw(0);
    EXPECT_GT(spheres.polygons.size(), 100u);
    Mat4d frame;
    ASSERT_TRUE(SmokeParticleSystem::ellipsoidFrame(Mat3d(1, 0, 0, 0, 4, 0, 0, 0, 9), frame));
    double lengths[3];
    for (int c = 0; c < 3; ++c) lengths[c] = std::sqrt(frame(0, c) * frame(0, c) + frame(1, c) * frame(1, c) + frame(2, c) * frame(2, c));
    std::sort(lengths, lengths + 3);
    EXPECT_NEAR(lengths[0], std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(lengths[1], 2 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(lengths[2], 3 * std::sqrt(3.0), 1e-12);
    EXPECT_GT(frame.determinant(), 0.0);
    // the longest semi-axis lies along z
    EXPECT_NEAR(std::fabs(frame(2, 0)) + std::fabs(frame(2, 1)) + std::fabs(frame(2, 2)), 3 * std::sqrt(3.0), 1e-12);
}

// ---- the image of a pass ----------------------------------------------------------------------

const void* currentContext() { return QOpenGLContext::currentContext(); }

void* entryPoint(const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// Forty splats of many sizes, shapes, turns and shades, overlapping in a box about the origin,
// with alphas about a half; their key names no emitter, so they wear the default look.
SmokeParticleList crowd() {
    unsigned seed = 12345;
    const auto uniform = [&seed](double low, double high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * double(seed >> 8) / double(1u << 24);
    };
    SmokeParticleList list;
    for (int i = 0; i < 40; ++i) {
        const double a = uniform(0.06, 0.3), b = uniform(0.06, 0.3), c = uniform(0.06, 0.3);
        const double turn = uniform(0.0, 6.3), tilt = uniform(0.0, 6.3);
        const Mat3d aboutZ(std::cos(turn), -std::sin(turn), 0, std::sin(turn), std::cos(turn), 0, 0, 0, 1);
        const Mat3d aboutX(1, 0, 0, 0, std::cos(tilt), -std::sin(tilt), 0, std::sin(tilt), std::cos(tilt));
        const Mat3d rotation = aboutZ * aboutX;
        SmokeParticle p = particle(Pnt3d(uniform(-0.7, 0.7), uniform(-0.7, 0.7), uniform(-0.5, 0.5)));
        p.shape = (rotation * Mat3d(a * a, 0, 0, 0, b * b, 0, 0, 0, c * c)).mulTransposed(rotation);
        p.mass = 0.13 * a * b * c / std::max({a, b, c});
        p.transmittance = uniform(0.0, 1.0);
        p.velocity = Vec3d(uniform(-1.0, 1.0), 0, 0);
        p.generatorKey = -1;
        list.push_back(p);
    }
    return list;
}

// The view of the crowd from eye, and an opaque square through its middle that hides part of it.
void viewWithAnOccluder(const Pnt3d& eye) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 0.5, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glColor3d(0.2, 0.5, 0.3);
    glBegin(GL_QUADS);
    glVertex3d(-0.1, -0.8, -0.6);
    glVertex3d(0.5, -0.8, 0.6);
    glVertex3d(0.5, 0.8, 0.6);
    glVertex3d(-0.1, 0.8, -0.6);
    glEnd();
}

// The crowd as each splat's whole quad over the whole texture, with its colour interpolated
// across the quad: how the splats were drawn before their quads were cut to what their
// texture covers, in the same state otherwise.
void drawWholeQuads(const SmokeParticleList& list, DagNode* node, unsigned texture) {
    SplatBuilder::Settings settings;
    settings.eye = node->getPnt3d("eye");
    settings.ttb = node->getDouble("ttb");
    settings.ttl = node->getDouble("ttl");
    settings.ttd = node->getDouble("ttd");
    settings.rescaleTex = node->getDouble("rescaleTex");
    SplatBatch batch;
    batch.fill(list, settings, LookTable());
    std::vector<double> coords(2 * batch.corners());
    for (std::size_t i = 0; i < list.size(); ++i) SplatRegion().cornerCoords(&coords[8 * i]);
    using BlendFuncSeparate = void (*)(GLenum, GLenum, GLenum, GLenum);
    const auto separate = reinterpret_cast<BlendFuncSeparate>(entryPoint("glBlendFuncSeparateEXT"));
    ASSERT_NE(separate, nullptr);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_SMOOTH);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_DOUBLE, 0, coords.data());
    glColorPointer(4, GL_DOUBLE, 0, batch.colours().data());
    glVertexPointer(3, GL_DOUBLE, 0, batch.vertices().data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.corners()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glPopAttrib();
}

// The pass draws what the whole quads drew, to rounding: a pixel centre on the line between two
// texels may take the other one, and a colour may round to its neighbour value.
TEST_F(RenderPass, EachTextureDrawsWhatTheWholeQuadsOfItsSplatsDrew) {
    SKIP_WITHOUT_GL();
    GLPlatform::install(currentContext, entryPoint);
    const int side = 160;
    const float background[4] = {0.6f, 0.65f, 0.7f, 0.0f};
    // The splats face the camera, which views them from off their middle.
    const Pnt3d eye(0.4, -0.3, 3.0);
    particles->disconnectPlug("eye");
    particles->setPnt3d("eye", eye);
    const SmokeParticleList splats = crowd();
    root->setInt("renderIn", 0);
    for (int dat = 0; dat < SplatImages::Count; ++dat) {
        particles->setInt("dat", dat);
        list() = splats;
        GLint texture = 0;
        const std::vector<unsigned char> drawn = GLTestContext::drawnPixels(side, side, background, [&] {
            viewWithAnOccluder(eye);
            root->setSignal("renderIn");
            particles->update("renderOut");
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        });
        const std::vector<unsigned char> whole = GLTestContext::drawnPixels(side, side, background, [&] {
            viewWithAnOccluder(eye);
            drawWholeQuads(splats, particles, texture);
        });
        const std::vector<unsigned char> bare =
            GLTestContext::drawnPixels(side, side, background, [&] { viewWithAnOccluder(eye); });
        int smoky = 0, apart = 0, worst = 0;
        long long drift = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 4) {
            int most = 0, covered = 0;
            for (int c = 0; c < 4; ++c) {
                most = std::max(most, std::abs(drawn[i + c] - whole[i + c]));
                covered += whole[i + c] != bare[i + c];
                drift += drawn[i + c] - whole[i + c];
            }
            smoky += covered > 0;
            apart += most > 1;
            worst = std::max(worst, most);
        }
        // The splats cover much of the image, or the comparison would say little.
        EXPECT_GT(smoky, side * side / 3) << dat;
        EXPECT_LE(apart, smoky / 1000) << dat << ": worst " << worst;
        EXPECT_LE(std::abs(drift), smoky / 100) << dat;
    }
}

}  // namespace
