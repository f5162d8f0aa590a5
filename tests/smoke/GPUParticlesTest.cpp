#include "SmokeSceneFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Mat3d.h"
#include "math/TwistLog.h"
#include "smoke/GLPlatform.h"
#include "smoke/ParticleMotion.h"
#include "smoke/PlugSmokeGPUParticles.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class GPUParticles : public SmokeSceneTest {
protected:
    void TearDown() override {
        GLPlatform::install(nullptr, nullptr);
        SmokeSceneTest::TearDown();
    }
    // One drawing pass of a particle node in render mode `mode`, in feedback.
    GLFeedback draw(DagNode* node, int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        return GLFeedback::capture([&] { node->update("renderOut"); });
    }
    static double largest(const Mat3d& m) {
        double a = 0.0;
        for (double e : m.m) a = std::max(a, std::fabs(e));
        return a;
    }
};

std::vector<std::string> plugNames(DagNode* node) {
    std::vector<std::string> names;
    for (Plug* plug : node->dataBlock()->plugs()) names.push_back(plug->name().c_str());
    return names;
}

TEST_F(GPUParticles, TheDefaultSceneWiresTheSecondSystemLikeTheFirstWithItsOwnDefaults) {
    std::vector<std::string> expected = plugNames(particles);
    expected.erase(std::find(expected.begin(), expected.end(), "nbParticles"));
    EXPECT_EQ(plugNames(gpu), expected);
    EXPECT_EQ(gpu->getDouble("ttl"), 7.0);
    EXPECT_EQ(gpu->getDouble("ttd"), 8.0);
    EXPECT_TRUE(gpu->getBool("split"));
    EXPECT_EQ(gpu->getDouble("transparency"), 1.5);
    EXPECT_EQ(gpu->plug("sp")->typeId(), PlugSmokeGPUParticles::id);
    const struct {
        const char* plug;
        DagNode* source;
    } inputs[] = {{"f", clock}, {"renderIn", root}, {"vortexSet", set}, {"octree", set},
                  {"eye", node(":Transform0:Camera0")}};
    for (const auto& link : inputs) EXPECT_EQ(gpu->plug(link.plug)->inputNode(), link.source) << link.plug;
    EXPECT_EQ(set->data("spGPU"), gpu->data("sp"));
}

// The same particle in both systems, stepped once: the second system reads the cache that the
// first asks the vortex set for, so both end alike, and in a uniform twist field, which the
// cache holds exactly, both end where the rigid motion of the twist takes them, deformed by its
// rotation. The second system records the velocity without shading.
TEST_F(GPUParticles, BothSystemsMoveAndDeformAParticleAlikeThroughTheCache) {
    DagNode* wind = run("new -type Wind -path :");
    ASSERT_NE(wind, nullptr) << lastErrors;
    const double dt = clock->getDouble("dt");
    const Mat3d shape(0.0121, 0.001, 0, 0.001, 0.01, 0.002, 0, 0.002, 0.0081);
    SmokeParticle start = particle(Pnt3d(0.4, -0.3, 0.7));
    start.shape = shape;
    for (SmokeParticleSystem* system : {static_cast<SmokeParticleSystem*>(particles), static_cast<SmokeParticleSystem*>(gpu)}) {
        system->setBool("split", true);
        system->setDouble("maxStretch", 1e6);
    }
    particles->setBool("shaded", true);
    const struct {
        const char* what;
        bool uniform;
    } cases[] = {{"a wind", true}, {"a uniform screw", true}, {"a vortex ring", false}};
    for (const auto& c : cases) {
        if (c.what == std::string("a uniform screw")) wind->setTwistLog("rlog", TwistLog(0.3, -0.2, 0.5, 0.1, 0.2, -0.1));
        if (c.what == std::string("a vortex ring")) {
            run("delete -path " + std::string(wind->path().c_str()));
            ring(Pnt3d(0.2, 0, 0.5), 0.8, Vec3d(0, 0, 1));
        }
        list() = {start};
        gpuList() = {start};
        stepTo(clock->getInt("f") + 1);
        ASSERT_EQ(list().size(), 1u) << c.what;
        ASSERT_EQ(gpuList().size(), 1u) << c.what;
        const SmokeParticle& first = list()[0];
        const SmokeParticle& second = gpuList()[0];
        EXPECT_LT((second.position - first.position).length(), 1e-12) << c.what;
        EXPECT_LT((second.velocity - first.velocity).length(), 1e-12) << c.what;
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(second.shape.m[k], first.shape.m[k], 1e-12 * largest(shape)) << c.what;

        // The field the cache gives against the direct field there.
        set->setPnt3d("p", start.position);
        const TwistLog direct = set->getTwistLog("rlog");
        const TwistLog cached = gpu->sampleOctreeTwist(start.position);
        ASSERT_GT(direct.v().length() + direct.w().length(), 0.01) << c.what;
        const double accuracy = c.uniform ? 1e-12 : 0.1 * (direct.v().length() + direct.w().length());
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(cached.c[k], direct.c[k], accuracy) << c.what << " " << k;
        EXPECT_LT((second.velocity - cached.velocity(start.position)).length(), 1e-12) << c.what;
        if (!c.uniform) continue;
        Pnt3d expected = start.position;
        (direct * dt).apply(expected);
        EXPECT_LT((second.position - expected).length(), 1e-12) << c.what;
        // The one-step map is a rigid motion: its Jacobian is its rotation.
        Mat3d rotation;
        Pnt3d origin(0, 0, 0);
        (direct * dt).apply(origin);
        for (int axis = 0; axis < 3; ++axis) {
            Pnt3d e(0, 0, 0);
            e[axis] = 1.0;
            (direct * dt).apply(e);
            for (int r = 0; r < 3; ++r) rotation(r, axis) = e[r] - origin[r];
        }
        const Mat3d jacobian = gpu->flowJacobian(start.position);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(jacobian.m[k], rotation.m[k], 1e-6) << c.what;
        const Mat3d turned = ParticleMotion::deformed(shape, rotation);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(second.shape.m[k], turned.m[k], 1e-6 * largest(shape)) << c.what;
    }
}

// Particles the vortex set did not sample around find a corner leaf missing: they get the zero
// twist and stay; a node whose cache is gone reads no cache at all.
TEST_F(GPUParticles, AParticleOutsideTheFilledCacheStaysAndANodeWithoutACacheMovesNothing) {
    ASSERT_NE(run("new -type Wind -path :"), nullptr);
    const double dt = clock->getDouble("dt");
    // The cache is filled around the first system's particles only.
    set->plug("spGPU")->disconnectLinks();
    const Pnt3d inside(0.4, -0.3, 0.7), outside(5, -4, 3);
    list() = {particle(inside), particle(Pnt3d(6, -5, 4))};
    gpuList() = {particle(inside), particle(outside)};
    stepTo(1);
    ASSERT_EQ(gpuList().size(), 2u);
    EXPECT_LT((gpuList()[0].position - Pnt3d(0.4, -0.3, 0.7 + dt)).length(), 1e-12);
    EXPECT_EQ(gpuList()[1].position, outside);
    EXPECT_EQ(gpuList()[1].velocity, Vec3d(0, 0, 0));
    EXPECT_TRUE(gpuList()[1].isFinite());
    EXPECT_EQ(gpu->sampleOctreeTwist(outside), TwistLog::zero());

    Plug* cache = gpu->plug("octree");
    cache->disconnectLinks();
    cache->freeData();
    EXPECT_EQ(gpu->sampleOctreeTwist(inside), TwistLog::zero());
    EXPECT_TRUE(SmokeParticle::isFinite(gpu->flowJacobian(inside)));
    const Pnt3d before = gpuList()[0].position;
    stepTo(2);
    ASSERT_EQ(gpuList().size(), 2u);
    EXPECT_EQ(gpuList()[0].position, before);
    EXPECT_EQ(gpuList()[1].position, outside);
}

TEST_F(GPUParticles, TheShadingPassIsNeverTimed) {
    gpu->setBool("shaded", true);
    gpuList() = {particle(Pnt3d(0, 0, 0)), particle(Pnt3d(0, 0, 0.05))};
    root->setDouble("shadingTime", 7.0);
    for (int mode : {0, 2}) {
        root->setInt("renderIn", mode);
        stepTo(mode + 1);
        EXPECT_EQ(root->getDouble("shadingTime"), 7.0) << mode;
    }
    EXPECT_LT(gpuList()[1].transmittance, 1.0);
}

// Every particle wears the look of the GPU emitter at the place of its key in scene order; a key
// beyond them, and every key while there is none, wears a new GPU emitter's look.
TEST_F(GPUParticles, AParticleWearsTheLookOfTheGPUEmitterItsKeyNamesOrThatOfANewOne) {
    SKIP_WITHOUT_GL();
    gpu->setPnt3d("eye", Pnt3d(0, 0, 10));
    gpu->setDouble("rescaleTex", 0.5);
    const Rgb3d fresh(1, 1, 0.8), red(1, 0, 0);
    const struct {
        int emitters;
        int key;
        Rgb3d colour;
    } cases[] = {{0, 0, fresh}, {0, -3, fresh}, {1, 0, red}, {1, 1, fresh}, {1, 2147483647, fresh}};
    for (const auto& c : cases) {
        if (c.emitters == 1 && !node(":Transform1:SmokeGPUGenerator0")) {
            DagNode* emitter = run("new -type SmokeGPUGenerator -path :");
            ASSERT_NE(emitter, nullptr) << lastErrors;
            for (const char* colour : {"color", "colorDiffuse", "colorFast"}) emitter->setRgb3d(colour, red);
        }
        SmokeParticle p = particle(Pnt3d(0, 0, 0), 0.2, 0.01, 1.0);
        p.generatorKey = c.key;
        gpuList() = {p};
        const GLFeedback splat = draw(gpu, 0);
        ASSERT_EQ(splat.polygonColours.size(), 2u) << c.key;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(splat.polygonColours[0][k], c.colour[k], 1e-3) << c.key;
    }
}

int separateBlends = 0;
void countedBlendSeparate(GLenum source, GLenum destination, GLenum, GLenum) {
    ++separateBlends;
    glBlendFunc(source, destination);
}
void* countingLookup(const char*) { return reinterpret_cast<void*>(&countedBlendSeparate); }

// The systems draw alike but for what is their own: each uploads its own textures per context,
// and only the first accumulates the splats' alpha in the destination.
TEST_F(GPUParticles, EachSystemDrawsWithItsOwnTexturesAndOnlyTheFirstBlendsAlphaApart) {
    SKIP_WITHOUT_GL();
    GLPlatform::install(nullptr, countingLookup);
    list() = {particle(Pnt3d(0, 0, 0))};
    gpuList() = {particle(Pnt3d(0, 0, 0))};
    GLint texture[2] = {0, 0};
    int blends[2] = {0, 0};
    DagNode* systems[2] = {particles, gpu};
    for (int i = 0; i < 2; ++i) {
        separateBlends = 0;
        draw(systems[i], 0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture[i]);
        blends[i] = separateBlends;
    }
    EXPECT_NE(texture[0], texture[1]);
    EXPECT_EQ(blends[0], 1);
    EXPECT_EQ(blends[1], 0);
    GLint destinationAlpha = 0;
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
    EXPECT_EQ(destinationAlpha, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace
