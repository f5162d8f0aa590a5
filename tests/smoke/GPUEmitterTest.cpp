/*
 * Tests the GPU smoke generator node on its own, stepping it through a fixture that makes one with
 * the scene command and records the clock's "dt". Each test sets the clock's frame and updates
 * only the emitter, then reads the emitter's own plugs, the GPU particle list or the captured GL
 * output. The tests cover how a new emitter is linked into the scene and its default colours, and
 * which particle system and vortex set an emission uses. They also check that the emission clock
 * keeps running when nothing can be emitted, and when the glyph is drawn.
 */
#include "SmokeSceneFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "smoke/NSmokeGPUGenerator.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class GPUEmitter : public SmokeSceneTest {
protected:
    void SetUp() override {
        SmokeSceneTest::SetUp();
        // The cast gives null when the command made no node or a node of another type; the assert
        // then ends SetUp, with lastErrors showing the command's complaint.
        emitter = dynamic_cast<NSmokeGPUGenerator*>(run("new -type SmokeGPUGenerator -path :"));
        ASSERT_NE(emitter, nullptr) << lastErrors;
        dt = clock->getDouble("dt");
    }
    // Runs the emitter's step alone at frame f.
    void emitAt(int f) {
        // Only the clock's "f" changes and only this node updates, so no other node steps and any
        // frame can be jumped to.
        clock->setInt("f", f);
        emitter->update("update");
    }
    NSmokeGPUGenerator* emitter = nullptr;
    double dt = 0.0;
};

TEST_F(GPUEmitter, ANewEmitterIsWiredToTheSecondSystemAndHasNoPatternToChoose) {
    DagNode* transform = emitter->parent();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->parent(), root);
    const struct {
        const char* plug;
        DagNode* source;
    } inputs[] = {{"renderIn", transform}, {"matParent", transform}, {"f", clock}, {"size", gpu},
                  {"vortexSet", set}};
    for (const auto& link : inputs) EXPECT_EQ(emitter->plug(link.plug)->inputNode(), link.source) << link.plug;
    EXPECT_EQ(emitter->dataBlock()->plugs().size(), 24u);
    EXPECT_EQ(emitter->plug("mode"), nullptr);
    const struct {
        const char* plug;
        Rgb3d value;
    } colours[] = {{"color", Rgb3d(1, 1, 0.8)}, {"colorDiffuse", Rgb3d(1, 1, 0.8)}, {"colorShadow", Rgb3d(0, 0, 0)},
                   {"colorFast", Rgb3d(1, 1, 0.8)}};
    for (const auto& c : colours) EXPECT_EQ(emitter->getRgb3d(c.plug), c.value) << c.plug;
}

TEST_F(GPUEmitter, ItFeedsTheFirstSecondSystemWithKeyZeroAndAsksOnlyTheVortexSetItIsLinkedTo) {
    emitter->setDouble("freq", 24.0);
    run("new -type SmokeGPUParticles -path :");
    NSmokeGPUParticles* later = dynamic_cast<NSmokeGPUParticles*>(node(":SmokeGPUParticles1"));
    ASSERT_NE(later, nullptr);
    emitAt(1);
    // Eight particles are one event's lattice; none may reach the later GPU system or the CPU
    // list.
    ASSERT_EQ(gpuList().size(), 8u);
    for (const SmokeParticle& p : gpuList()) EXPECT_EQ(p.generatorKey, 0);
    EXPECT_TRUE(later->particles()->empty());
    EXPECT_TRUE(list().empty());

    // Unlinked, it emits nothing but keeps its clock.
    emitter->plug("vortexSet")->disconnectLinks();
    emitAt(2);
    EXPECT_EQ(gpuList().size(), 8u);
    // After the step to frame 2 asynchtime is (2 + 1) / 24, so the emission clock advanced
    // although nothing was emitted.
    EXPECT_NEAR(emitter->getDouble("asynchtime"), 3.0 / 24.0, 1e-15);

    // Linked to another vortex set, that set's field moves the new particles.
    DagNode* other = run("new -type VortexSet -path :");
    ASSERT_NE(other, nullptr) << lastErrors;
    ring(Pnt3d(0, 0, 0.1), 0.5, Vec3d(0, 0, 1), std::string(other->path().c_str()));
    DagNode::connect(other, "signal", emitter, "vortexSet");
    emitter->setInt("spaceRes", 1);
    // One point per event at frequency 48 gives two events per frame, so the second particle
    // starts 1/48 after the first.
    emitter->setDouble("freq", 48.0);
    gpuList().clear();
    emitAt(3);
    ASSERT_EQ(gpuList().size(), 2u);
    // Setting "p" before reading "rlog" asks the other set's field at the origin, where both
    // particles start.
    other->setPnt3d("p", Pnt3d(0, 0, 0));
    const TwistLog field = other->getTwistLog("rlog");
    ASSERT_GT(field.v().length(), 0.1);
    // the second event's particle, half a frame after the first
    Pnt3d expected(0, 0, 0);
    (field * (1.0 / 48.0)).apply(expected);
    EXPECT_LT((gpuList()[1].position - expected).length(), 1e-12);

    // Without any second system nothing is emitted, and the clock runs as for an emission.
    run("delete -path :SmokeGPUParticles0");
    run("delete -path :SmokeGPUParticles1");
    emitAt(4);
    // 5/24 is (4 + 1) / 24; at frequency 48 a frame of 1/24 holds exactly two event periods,
    // leaving accum at zero.
    EXPECT_NEAR(emitter->getDouble("asynchtime"), 5.0 / 24.0, 1e-15);
    EXPECT_NEAR(emitter->getDouble("accum"), 0.0, 1e-15);
    EXPECT_TRUE(list().empty());
}

TEST_F(GPUEmitter, TheGlyphIsAlwaysTheIcosahedronOutsideFinalRenders) {
    SKIP_WITHOUT_GL();
    for (int renderIn : {0, 1, 2}) {
        root->setInt("renderIn", renderIn);
        root->setSignal("renderIn");
        const GLFeedback glyph = GLFeedback::capture([&] { emitter->update("renderOut"); });
        // Twenty polygons are the icosahedron's faces; renderIn 2 draws nothing.
        EXPECT_EQ(glyph.polygons.size(), renderIn == 2 ? 0u : 20u) << renderIn;
    }
}

}  // namespace
