#include "support/GLTestContext.h"
#include "RingSceneFixture.h"

#include "graph/Plug.h"
#include "math/Pnt2d.h"
#include "sources/NCurrentGenerator.h"
#include "vortex/NVortexRing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

class RingEmitterTest : public RingSceneTest {
protected:
    void SetUp() override {
        RingSceneTest::SetUp();
        emitter = dynamic_cast<NCurrentGenerator*>(run("new -type CurrentGenerator -path :"));
        ASSERT_NE(emitter, nullptr);
    }
    // The frame changes and the emitter alone is pulled, as the root's update order does first.
    void emitAt(int f) {
        node(":Clock0")->setInt("f", f);
        emitter->update("update");
    }
    std::vector<DagNode*> rings() { return ringsBelow(root); }

    NCurrentGenerator* emitter = nullptr;
};

void expectVecNear(const Vec3d& actual, const Vec3d& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

TEST_F(RingEmitterTest, IsPlacedUnderATransformWithTheClocksFrame) {
    DagNode* transform = emitter->parent();
    ASSERT_EQ(transform->typeName(), String("Transform"));
    EXPECT_EQ(transform->parent(), root);
    EXPECT_EQ(emitter->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(emitter->plug("renderIn")->inputNode(), transform);
    EXPECT_EQ(emitter->plug("f")->inputNode(), node(":Clock0"));
    EXPECT_EQ(emitter->currentControl(), nullptr);
}

// Frames that are multiples of the period emit one ring each; a period the plugs cannot mean
// (none, negative) emits every frame instead of dividing by it.
TEST_F(RingEmitterTest, EmitsOneRingOnEveryMultipleOfThePeriod) {
    const struct {
        int period;
        std::vector<int> frames;
        std::vector<int> emitted;  // ring count after each frame
    } cases[] = {{12, {0, 1, 11, 12, 12, 13, 24, -12, -5}, {1, 1, 1, 2, 2, 2, 3, 4, 4}},
                 {1, {1, 2, 3}, {1, 2, 3}},
                 {0, {1, 2, 7}, {1, 2, 3}},
                 {-4, {1, 2, 7}, {1, 2, 3}},
                 {std::numeric_limits<int>::min(), {std::numeric_limits<int>::min(), 3}, {1, 2}}};
    for (const auto& c : cases) {
        for (DagNode* ring : rings()) delete ring;
        emitter->setInt("mod", c.period);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            emitAt(c.frames[i]);
            EXPECT_EQ(rings().size(), std::size_t(c.emitted[i])) << "mod " << c.period << " frame " << c.frames[i];
        }
        node(":Clock0")->setInt("f", 100000);  // leave every case's last frame behind
    }
}

TEST_F(RingEmitterTest, ARingTakesTheEmittersValuesAndKeepsFourOfThemLinked) {
    emitter->parent()->setDouble("tx", 2.0);
    emitter->setPnt3d("src", Pnt3d(0, 1, 0));
    emitter->setPnt3d("dst", Pnt3d(0, 1, 3));
    emitter->setInt("nbMotionHarmonics", 3);
    emitter->setInt("nbMotionSamples", 16);
    emitter->setInt("nbTextureSamples", 40);
    emitter->setDouble("radius", 3.0);
    emitter->setDouble("strength", 0.5);
    emitter->setDouble("buoyancy", 0.25);
    emitter->setDouble("thickness", 2.0);
    emitter->setDouble("ttb", 0.1);
    emitter->setDouble("ttl", 2.0);
    emitter->setDouble("ttd", 3.0);
    emitter->setDouble("twist", 0.7);
    emitter->setInt("fakeHarmonic", 4);
    emitter->setDouble("fakeStrength", 0.05);
    emitter->setDouble("paddleAngle", 90.0);
    emitter->setDouble("paddleAmount", 0.3);
    emitAt(0);
    ASSERT_EQ(rings().size(), 1u);
    DagNode* ring = rings().front();
    EXPECT_EQ(ring->parent(), node(":VortexSet0"));
    EXPECT_EQ(ring->plug("renderIn")->inputNode(), node(":VortexSet0"));

    // The centre goes through the parent transform, the frame does not.
    const Pnt3d c = ring->getPnt3d("center");
    expectVecNear(c.toVec3d(), Vec3d(2, 1, 0), "center");
    expectVecNear(ring->getVec3d("ex"), Vec3d(1, 0, 0), "ex");
    expectVecNear(ring->getVec3d("ey"), Vec3d(0, 1, 0), "ey");
    expectVecNear(ring->getVec3d("ez"), Vec3d(0, 0, 1), "ez");
    expectVecNear(ring->getVec3d("paddle"), Vec3d(0, 1, 0), "paddle at 90 degrees");
    const std::vector<Pnt2d> cx = ring->getPnt2dArray("cx"), cy = ring->getPnt2dArray("cy"),
                             cz = ring->getPnt2dArray("cz");
    ASSERT_EQ(cx.size(), 3u);
    ASSERT_EQ(cy.size(), 3u);
    ASSERT_EQ(cz.size(), 3u);
    EXPECT_EQ(cx[0], Pnt2d(0.0, 1.5));
    EXPECT_EQ(cy[0], Pnt2d(1.5707963267948966, 1.5));
    for (const auto* harmonics : {&cx, &cy, &cz})
        for (std::size_t k = harmonics == &cz ? 0 : 1; k < 3; ++k) EXPECT_EQ((*harmonics)[k], Pnt2d(0, 0));
    EXPECT_EQ(ring->getInt("nbMotionHarmonics"), 3);
    EXPECT_EQ(ring->getInt("nbMotionSamples"), 16);
    EXPECT_EQ(ring->getInt("nbTextureSamples"), 40);
    EXPECT_EQ(ring->getInt("fakeHarmonic"), 4);
    const struct {
        const char* plug;
        double value;
    } copied[] = {{"temperature", 0.25}, {"thickness", 2.0}, {"ttb", 0.1}, {"ttl", 2.0}, {"ttd", 3.0},
                  {"fakeStrength", 0.05}, {"paddleAmount", 0.3}, {"twist", 0.7}, {"strength", 0.5}};
    for (const auto& value : copied) EXPECT_DOUBLE_EQ(ring->getDouble(value.plug), value.value) << value.plug;

    // Later edits reach the ring through the links only.
    for (const char* linked : {"twist", "displayTexture", "split", "minStrangle"})
        EXPECT_EQ(ring->plug(linked)->inputNode(), emitter) << linked;
    emitter->setDouble("twist", -1.0);
    emitter->setDouble("strength", 9.0);
    emitter->setBool("displayTexture", false);
    EXPECT_DOUBLE_EQ(ring->getDouble("twist"), -1.0);
    EXPECT_FALSE(ring->getBool("displayTexture"));
    EXPECT_DOUBLE_EQ(ring->getDouble("strength"), 0.5);
}

// Source equal to aim still emits: the frame degenerates as the emitter frame says.
TEST_F(RingEmitterTest, ARingIsEmittedWhenSourceAndAimCoincide) {
    emitter->setPnt3d("dst", Pnt3d(0, 0, 0));
    emitAt(0);
    ASSERT_EQ(rings().size(), 1u);
    expectVecNear(rings().front()->getVec3d("ex"), Vec3d(0, 0, 0), "ex");
    expectVecNear(rings().front()->getVec3d("ey"), Vec3d(0, 0, 1), "ey");
    expectVecNear(rings().front()->getVec3d("ez"), Vec3d(0, 0, 0), "ez");
}

// The counts size every ring's arrays: whatever the plugs hold, a ring gets a count it can
// be built with, no more samples than a ring takes and no more harmonics than its motion samples
// carry (each said once, here, not by every ring).
TEST_F(RingEmitterTest, CountsHandedToARingAreBounded) {
    const int most = NVortexRing::MaxSamples;
    const int huge = std::numeric_limits<int>::max();
    const struct {
        int harmonics, samples, textureSamples;
        int expectHarmonics, expectSamples, expectTextureSamples;
    } cases[] = {{huge, huge, huge, NVortexRing::harmonicsCarried(most), most, most},
                 {0, 0, 0, 1, 3, 3},
                 {-7, -7, std::numeric_limits<int>::min(), 1, 3, 3},
                 {1, 3, 3, 1, 3, 3},
                 {2, 3, 24, 1, 3, 24},
                 {17, 12, 24, 3, 12, 24},
                 {3, 12, 24, 3, 12, 24},
                 {24, 48, 24, 12, 48, 24}};
    int f = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.harmonics << " harmonics, " << c.samples << " samples");
        emitter->setInt("nbMotionHarmonics", c.harmonics);
        emitter->setInt("nbMotionSamples", c.samples);
        emitter->setInt("nbTextureSamples", c.textureSamples);
        const std::size_t before = rings().size();
        ::testing::internal::CaptureStderr();
        emitAt(f);
        emitAt(f + 12);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        f += 24;
        ASSERT_EQ(rings().size(), before + 2);
        DagNode* ring = rings().back();
        EXPECT_EQ(ring->getInt("nbMotionHarmonics"), c.expectHarmonics);
        EXPECT_EQ(ring->getPnt2dArray("cx").size(), std::size_t(c.expectHarmonics));
        EXPECT_EQ(ring->getPnt2dArray("cz").size(), std::size_t(c.expectHarmonics));
        EXPECT_EQ(ring->getInt("nbMotionSamples"), c.expectSamples);
        EXPECT_EQ(ring->getInt("nbTextureSamples"), c.expectTextureSamples);
        const bool fewer = c.expectHarmonics < std::max(c.harmonics, 1);
        const std::string said = "Warning: " + pathOf(emitter) + ".nbMotionHarmonics is " +
                                 std::to_string(c.harmonics) + "; its rings use " + std::to_string(c.expectHarmonics) +
                                 ": " + std::to_string(c.expectSamples) + " motion samples carry no more.\n";
        auto bounded = [this](const char* count, int wanted) {
            return wanted > NVortexRing::MaxSamples ? "Warning: " + pathOf(emitter) + "." + count + " is " +
                                                          std::to_string(wanted) + "; 1024 is used.\n"
                                                    : std::string();
        };
        EXPECT_EQ(warnings, bounded("nbMotionSamples", c.samples) + (fewer ? said : std::string()) +
                                bounded("nbTextureSamples", c.textureSamples));
    }
}

// Rings at the emitter's default counts told to live for ever stay rings: after 1200 frames (a
// ring lives 120 by default) each of them is still round, its samples as far from its centre one
// way as the other, as wide as the train of rings around it makes it. A ring every 96 frames
// keeps the run lean.
TEST_F(RingEmitterTest, RingsThatLiveLongAtTheDefaultCountsStayRound) {
    emitter->setDouble("ttl", 1e9);
    emitter->setDouble("ttd", 1e9);
    emitter->setInt("mod", 96);
    const int lastFrame = 1200;
    for (int f = 0; f <= lastFrame; ++f) {
        emitAt(f);
        stepTo(f);
    }
    const std::vector<DagNode*> all = rings();
    ASSERT_EQ(all.size(), std::size_t(lastFrame / 96 + 1));
    for (DagNode* ring : all) {
        SCOPED_TRACE(ring->name().c_str());
        expectFiniteRing(ring);
        const Pnt3d centre = ring->getPnt3d("center");
        double nearest = std::numeric_limits<double>::infinity(), farthest = 0.0;
        for (const Pnt3d& p : ring->getPnt3dArray("motionSamples")) {
            nearest = std::min(nearest, (p - centre).length());
            farthest = std::max(farthest, (p - centre).length());
        }
        EXPECT_GT(nearest, 0.2);
        EXPECT_LT(farthest, 1.01 * nearest);
    }
}

TEST_F(RingEmitterTest, RingsGoToTheControlAboveTheEmittersTransformOnly) {
    DagNode* control = newControl();
    ASSERT_NE(control, nullptr);
    // The emitter itself under the control: its grandparent is the control's transform.
    DagNode* transform = emitter->parent();
    control->adopt(emitter);
    EXPECT_EQ(emitter->currentControl(), nullptr);
    emitAt(0);
    ASSERT_EQ(rings().size(), 1u);
    EXPECT_EQ(rings().front()->parent(), node(":VortexSet0"));

    transform->adopt(emitter);
    control->adopt(transform);
    EXPECT_EQ(emitter->currentControl(), control);
    emitAt(12);
    ASSERT_EQ(ringsBelow(control).size(), 1u);
    DagNode* ring = ringsBelow(control).front();
    EXPECT_EQ(ring->parent(), control);
    EXPECT_EQ(ring->plug("renderIn")->inputNode(), control);
}

// An emission that cannot be made says why in one line and makes no ring; the emissions after
// it, while nothing changed, say nothing more.
TEST_F(RingEmitterTest, AnEmissionWithoutOwnerOrWithBrokenValuesSaysSoOnceAndMakesNoRing) {
    eachSpoiled({{"no vortex set", [this] { delete node(":VortexSet0"); }},
                 {"source", [this] { emitter->setPnt3d("src", Pnt3d(Inf, 0, 0)); }},
                 {"aim", [this] { emitter->setPnt3d("dst", Pnt3d(0, NaN, 0)); }},
                 {"placement", [this] { emitter->parent()->setDouble("ty", NaN); }},
                 {"strength", [this] { emitter->setDouble("strength", NaN); }},
                 {"radius", [this] { emitter->setDouble("radius", Inf); }},
                 {"age of death", [this] { emitter->setDouble("ttd", NaN); }},
                 {"paddle angle", [this] { emitter->setDouble("paddleAngle", -Inf); }}},
                [this] {
                    ::testing::internal::CaptureStderr();
                    for (int f = 0; f <= 96; f += 12) emitAt(f);
                    const std::string errors = ::testing::internal::GetCapturedStderr();
                    EXPECT_EQ(rings().size(), 0u);
                    EXPECT_EQ(errors.rfind("Error: ", 0), 0u) << errors;
                    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
                });
}

// The line names each setting that keeps the ring from being made, in words of its own.
TEST_F(RingEmitterTest, AnEmissionThatCannotBeMadeNamesTheSettingsAtFault) {
    const struct {
        const char* what;
        std::function<void(DagNode*)> spoil;
        const char* said;
    } cases[] = {
        {"aim", [](DagNode* e) { e->setPnt3d("dst", Pnt3d(0, NaN, 0)); }, "its direction from src to dst is not finite."},
        {"paddle angle", [](DagNode* e) { e->setDouble("paddleAngle", -Inf); }, "its paddleAngle is not finite."},
        {"radius and age of death",
         [](DagNode* e) {
             e->setDouble("radius", Inf);
             e->setDouble("ttd", NaN);
         },
         "its ttd is nan, radius is inf."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.spoil(emitter);
        ::testing::internal::CaptureStderr();
        emitAt(0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: " + pathOf(emitter) + " emits no ring: " + c.said + "\n");
    }
}

// Each new setting that keeps rings from being made is told once; so is the same fault again
// after rings were made in between.
TEST_F(RingEmitterTest, EachBrokenSettingIsToldOnce) {
    const struct {
        double strength;
        const char* said;  // "" for nothing
    } emissions[] = {{NaN, "its strength is nan."}, {NaN, ""}, {Inf, "its strength is inf."}, {Inf, ""},
                     {1.0, ""}, {NaN, "its strength is nan."}};
    int f = 0;
    for (const auto& e : emissions) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        emitter->setDouble("strength", e.strength);
        ::testing::internal::CaptureStderr();
        emitAt(f);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        f += 12;
        EXPECT_EQ(errors, *e.said ? "Error: " + pathOf(emitter) + " emits no ring: " + e.said + "\n" : std::string());
    }
    EXPECT_EQ(rings().size(), 1u);
}

// A setting that spoils every ring the emitter makes is one cause: the node that holds it tells
// it in one line, however many rings it spoils, and once more when the setting changes.
TEST_F(RingEmitterTest, ASettingThatSpoilsEveryRingIsToldOnceByTheNodeThatHoldsIt) {
    const struct Setting {
        const char* holder;  // null for the emitter
        const char* plug;
        const char* values[2];
        const char* told[2];  // the values as the lines write them
        const char* consequence;
    } settings[] = {{nullptr, "radius", {"1e308", "1e307"}, {"1e+308", "1e+307"},
                     ": its rings span more than the field cache's widest lattice; the cache leaves them out, and "
                     "their field is summed directly."},
                    {nullptr, "nbMotionSamples", {"4096", "2048"}, {"4096", "2048"}, "; 1024 is used."},
                    {nullptr, "nbTextureSamples", {"1025", "5000"}, {"1025", "5000"}, "; 1024 is used."},
                    {nullptr, "radius", {"-1.7976931e308", "-1e307"}, {"-1.79769e+308", "-1e+307"},
                     ": its rings span more than the field cache's widest lattice; the cache leaves them out, and "
                     "their field is summed directly."},
                    {":Clock0", "dt", {"nan", "inf"}, {"nan", "inf"}, "; the vortex rings that take it stand still."},
                    {":Clock0", "dt", {"-1", "-1.7976931e308"}, {"-1", "-1.79769e+308"},
                     "; the ages of the vortex rings that take it stop at 0."}};
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.plug);
        TearDown();
        SetUp();
        DagNode* holder = setting.holder ? node(setting.holder) : emitter;
        DagNode* set = node(":VortexSet0");
        emitter->setInt("mod", 1);
        int f = 0;
        for (int change = 0; change < 2; ++change) {
            run("set -path " + pathOf(holder) + "." + setting.plug + " -value " + setting.values[change]);
            ::testing::internal::CaptureStderr();
            // Three more rings, each stepped, and the field cache laid as a particle's query lays it.
            for (const int last = f + 2; f <= last; ++f) {
                emitAt(f);
                stepTo(f);
                set->setPnt3d("poctree", Pnt3d(0, 0, 0.5));
                set->getTwistLog("rlogOctree");
            }
            const std::string told = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(told, "Warning: " + pathOf(holder) + "." + setting.plug + " is " + setting.told[change] +
                                setting.consequence + "\n");
        }
        EXPECT_EQ(rings().size(), 6u);
    }
}

TEST_F(RingEmitterTest, HandlesCarryTheirPlugNamesAndFinalRenderDrawsNothing) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    emitter->setPnt3d("src", Pnt3d(-0.5, 0, 0));
    emitter->setPnt3d("dst", Pnt3d(0.5, 0, 0));
    auto pick = [this](int mode) {
        emitter->setInt("renderIn", mode);
        emitter->plug("renderOut")->markDirty();
        return GLTestContext::pickHits([this] { emitter->update("renderOut"); });
    };
    const std::vector<unsigned> self{0u, unsigned(NCurrentGenerator::id), unsigned(emitter->index())};
    bool sawSrc = false, sawDst = false;
    for (const auto& hit : pick(1)) {
        ASSERT_GE(hit.size(), 3u);
        EXPECT_EQ(std::vector<unsigned>(hit.begin(), hit.begin() + 3), self);
        if (hit.size() == 6 && hit[5] == unsigned(emitter->plug("src")->index())) sawSrc = true;
        if (hit.size() == 6 && hit[5] == unsigned(emitter->plug("dst")->index())) sawDst = true;
    }
    EXPECT_TRUE(sawSrc && sawDst);
    EXPECT_TRUE(pick(2).empty());
    EXPECT_FALSE(emitter->plug("renderOut")->isDirty());
}

}  // namespace
