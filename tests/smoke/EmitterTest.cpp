#include "SmokeSceneFixture.h"

#include "graph/DataBlock.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugTwistLog.h"
#include "graph/SceneFile.h"
#include "math/Angles.h"
#include "math/Random.h"
#include "smoke/NSmokeGenerator.h"
#include "smoke/SmokeEmission.h"
#include "smoke/SmokeLimits.h"
#include "support/GLTestContext.h"
#include "support/NonFinite.h"
#include "support/SceneText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class Emitter : public SmokeSceneTest {
protected:
    void SetUp() override {
        SmokeSceneTest::SetUp();
        emitter = dynamic_cast<NSmokeGenerator*>(run("new -type SmokeGenerator -path :"));
        ASSERT_NE(emitter, nullptr) << lastErrors;
        dt = clock->getDouble("dt");
    }
    // Runs the emitter's step alone at frame f.
    void emitAt(int f) {
        clock->setInt("f", f);
        emitter->update("update");
    }
    NSmokeGenerator* emitter = nullptr;
    double dt = 0.0;
};

TEST_F(Emitter, ANewEmitterSitsUnderItsOwnTransformAndIsWiredToTheScene) {
    EXPECT_EQ(std::string(root->children().back()->name().c_str()), "Transform1");
    DagNode* transform = emitter->parent();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->parent(), root);
    EXPECT_EQ(transform->children().size(), 1u);
    const struct {
        const char* plug;
        DagNode* source;
    } inputs[] = {{"renderIn", transform}, {"matParent", transform}, {"f", clock}, {"size", particles},
                  {"vortexSet", set}};
    for (const auto& link : inputs) EXPECT_EQ(emitter->plug(link.plug)->inputNode(), link.source) << link.plug;
    EXPECT_EQ(transform->plug("renderIn")->inputNode(), root);
    EXPECT_EQ(emitter->getDouble("size"), 0.1);
    EXPECT_EQ(emitter->dataBlock()->plugs().size(), 25u);
}

TEST_F(Emitter, EventsFollowTheFrequencyAndEachPutsAJitteredLatticeOfParticles) {
    for (int f = 0; f <= 2; ++f) {
        emitAt(f);
        EXPECT_TRUE(list().empty()) << f;
    }
    emitAt(3);
    ASSERT_EQ(list().size(), 8u);
    EXPECT_NEAR(emitter->getDouble("asynchtime"), 1.0 / 7.0, 1e-15);
    EXPECT_NEAR(emitter->getDouble("accum"), 4.0 / 24.0 - 1.0 / 7.0, 1e-15);
    for (const SmokeParticle& p : list()) {
        EXPECT_LE(std::fabs(p.age), 1.0 / 14.0);
        const double d2 = 0.1 * 0.1;
        EXPECT_EQ(p.shape, Mat3d(d2, 0, 0, 0, d2, 0, 0, 0, d2));
        EXPECT_EQ(p.mass, 0.001);
        EXPECT_EQ(p.generatorKey, 0);
        EXPECT_EQ(p.transmittance, 1.0);
        // corners of the cube of radius 0.1, jittered by at most 0.1 / 4
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(std::fabs(p.position[axis]), 0.1, 0.025 + 1e-12);
    }
    EXPECT_NE(list()[0].position, Pnt3d(-0.1, -0.1, -0.1));
}

TEST_F(Emitter, OnePointPerEventAtTheOriginDrawsNoRandomNumbers) {
    emitter->setInt("spaceRes", 1);
    emitter->setDouble("freq", 48.0);  // two events per frame
    emitter->plug("matParent")->disconnectLinks();
    emitter->setMat4d("matParent", Mat4d::translation(Vec3d(1, 2, 3)));
    ring(Pnt3d(1, 2, 2.5), 0.5, Vec3d(0, 0, 1));
    Random::srand(5);
    const int next = Random::rand();
    Random::srand(5);
    emitAt(1);
    EXPECT_EQ(Random::rand(), next);
    ASSERT_EQ(list().size(), 2u);
    set->setPnt3d("p", Pnt3d(1, 2, 3));
    const TwistLog field = set->getTwistLog("rlog");
    ASSERT_GT(field.v().length(), 0.1);
    // In step with the scene, the clock stands at 1 dt as the step to frame 1 begins: the
    // offsets are the events' own, i / freq.
    for (int i = 0; i < 2; ++i) {
        Pnt3d expected(1, 2, 3);
        (field * (i / 48.0)).apply(expected);
        EXPECT_NEAR((list()[i].position - expected).length(), 0.0, 1e-12) << i;
        EXPECT_EQ(list()[i].age, 0.0);
    }
}

TEST_F(Emitter, TheLatticeSpansTheCubeOfTheRadius) {
    emitter->setInt("spaceRes", 3);
    emitter->setDouble("radius", 1.0);
    emitter->setDouble("freq", 24.0);
    emitAt(1);
    ASSERT_EQ(list().size(), 27u);
    int i = 0;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            for (int c = -1; c <= 1; ++c, ++i) {
                const Pnt3d& p = list()[i].position;
                EXPECT_LE((Pnt3d(a, b, c) - p).length(), std::sqrt(3.0) * 0.125) << i;
                for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(p[axis] - Pnt3d(a, b, c)[axis]), 0.125);
            }
}

TEST_F(Emitter, TheCirclePatternTurnsFromFrameToFrame) {
    emitter->setInt("mode", 1);
    emitter->setInt("spaceRes", 4);
    emitter->setDouble("freq", 24.0);
    emitter->setDouble("radius", 0.5);
    emitAt(0);
    ASSERT_EQ(list().size(), 4u);
    for (int j = 0; j < 4; ++j) {
        const double angle = j * Pi / 2.0;
        EXPECT_NEAR(list()[j].position.x, 0.5 * std::cos(angle), 1e-12);
        EXPECT_NEAR(list()[j].position.y, 0.5 * std::sin(angle), 1e-12);
        EXPECT_EQ(list()[j].position.z, 0.0);
    }
    list().clear();
    emitAt(1);
    ASSERT_EQ(list().size(), 4u);
    EXPECT_NEAR(std::atan2(list()[0].position.y, list()[0].position.x) + 2 * Pi, 4.1166, 1e-4);
}

TEST_F(Emitter, APausedEmitterFollowsTheClockAndFrameZeroZeroesItsClockUnlessAPreRollLedThere) {
    for (double freq : {-1.0, 0.0, NaN}) {
        emitter->setDouble("freq", freq);
        emitAt(30);
        EXPECT_TRUE(list().empty()) << freq;
        EXPECT_EQ(emitter->getDouble("accum"), 0.0) << freq;
        EXPECT_DOUBLE_EQ(emitter->getDouble("asynchtime"), 30 * dt) << freq;
    }
    emitter->setDouble("freq", 7.0);
    emitAt(31);
    emitAt(32);
    EXPECT_GT(emitter->getDouble("accum"), 0.0);
    emitAt(0);
    // zeroed before the emission of the rewinding step, which then runs from zero
    EXPECT_DOUBLE_EQ(emitter->getDouble("accum"), dt);
    EXPECT_EQ(emitter->getDouble("asynchtime"), 0.0);
    // and so at frame 0 again
    clock->plug("f")->setDirty();
    emitAt(0);
    EXPECT_DOUBLE_EQ(emitter->getDouble("accum"), dt);
    EXPECT_EQ(emitter->getDouble("asynchtime"), 0.0);
    emitter->setInt("mode", 2);
    emitAt(1);
    EXPECT_DOUBLE_EQ(emitter->getDouble("accum"), 2 * dt);
    // After a pre-roll frame 0 is an ordinary step: the emission clock runs on by one frame.
    emitAt(-3);
    emitAt(-2);
    emitAt(-1);
    const double before = emitter->getDouble("accum") + emitter->getDouble("asynchtime");
    emitAt(0);
    EXPECT_NEAR(emitter->getDouble("accum") + emitter->getDouble("asynchtime"), before + dt, 1e-12);
}

// Both emitters' clocks stand at the scene's time f dt as a step begins (so accum + asynchtime is
// (f + 1) dt after the step to f), however the frame was reached: frame by frame, straight to a
// frame either way, from a fresh start at any frame, across a change of the clock's "dt", by an
// emitter made at a later frame or paused there. So each step's particles are moved by no more
// than one event period and one frame of the field.
TEST_F(Emitter, BothEmittersGoOnInStepWithTheSceneAfterAFreshStartAJumpOrAChangeOfTimeStep) {
    const struct Road {
        const char* name;
        int start;
        std::vector<int> steps;
        bool madeThen;
        double dtThen;  // 0: the clock's dt stays
        bool pausedThen;
    } roads[] = {{"played frame by frame from frame 0", 0, {1, 2, 3}, false, 0.0, false},
                 {"stepped straight to frame 117", 0, {117}, false, 0.0, false},
                 {"stepped straight to frame 30", 0, {30}, false, 0.0, false},
                 {"stepped back to frame 40 from frame 117", 0, {117, 118, 40}, false, 0.0, false},
                 {"a pre-roll started afresh at frame -24", -24, {}, false, 0.0, false},
                 {"a pre-roll started afresh at frame -120", -120, {-119, -118}, false, 0.0, false},
                 {"made at frame 117", 0, {117}, true, 0.0, false},
                 {"dt 1/12 from frame 101 on", 0, {1, 2, 100}, false, 0.0833333, false},
                 {"dt 1/48 from frame 101 on", 0, {1, 2, 100}, false, 1.0 / 48.0, false},
                 {"paused at frame 100 and resumed", 0, {1, 2, 99}, false, 0.0, true}};
    std::vector<DagNode*> emitters = {emitter, run("new -type SmokeGPUGenerator -path :")};
    ASSERT_NE(emitters.back(), nullptr) << lastErrors;
    for (const Road& road : roads) {
        clock->setDouble("dt", dt);
        NScene::startAfreshAt(road.start);
        int f = road.start;
        for (int step : road.steps) NScene::stepToFrame(f = step);
        if (road.madeThen) {
            emitters.push_back(run("new -type SmokeGenerator -path :"));
            emitters.push_back(run("new -type SmokeGPUGenerator -path :"));
        }
        if (road.pausedThen) {
            for (DagNode* e : emitters) e->setDouble("freq", 0.0);
            NScene::stepToFrame(++f);
            for (DagNode* e : emitters) e->setDouble("freq", 7.0);
        }
        const double stepNow = road.dtThen > 0.0 ? road.dtThen : dt;
        clock->setDouble("dt", stepNow);
        double off = 0.0;
        for (int next = f + 1; next <= f + 30; ++next) {
            NScene::stepToFrame(next);
            for (DagNode* e : emitters) {
                const double time = e->getDouble("accum") + e->getDouble("asynchtime");
                off = std::max(off, std::fabs(time - (next + 1) * stepNow));
            }
        }
        EXPECT_LT(off, 1e-9) << road.name;
        EXPECT_FALSE(list().empty()) << road.name;
        EXPECT_FALSE(gpuList().empty()) << road.name;
    }
}

TEST_F(Emitter, HostileCountsAndMissingNodesNeitherHangNorGrowWithoutBound) {
    const struct {
        const char* what;
        double freq;
        int spaceRes;
        int mode;
    } cases[] = {
        {"huge frequency", 1e300, 2, 0},     {"infinite frequency", Inf, 2, 0},
        {"huge lattice", 7.0 * 24, 2147483647, 0}, {"huge circle", 1e300, 2147483647, 1},
        {"no points", 1e6, 0, 0},            {"negative points", 1e6, -5, 1},
    };
    for (const auto& c : cases) {
        list().clear();
        emitter->setDouble("freq", c.freq);
        emitter->setInt("spaceRes", c.spaceRes);
        emitter->setInt("mode", c.mode);
        emitAt(clock->getInt("f") + 1);
        EXPECT_LE(list().size(), SmokeLimits::MaxParticles) << c.what;
        EXPECT_TRUE(std::isfinite(emitter->getDouble("accum"))) << c.what;
        EXPECT_TRUE(std::isfinite(emitter->getDouble("asynchtime"))) << c.what;
        for (const SmokeParticle& p : list()) ASSERT_TRUE(p.isFinite()) << c.what;
    }
    // A full list takes nothing more.
    list().assign(SmokeLimits::MaxParticles, particle(Pnt3d(0, 0, 0)));
    emitter->setDouble("freq", 1e6);
    emitter->setInt("spaceRes", 2);
    emitAt(clock->getInt("f") + 1);
    EXPECT_EQ(list().size(), SmokeLimits::MaxParticles);
    list().clear();

    // Values that would give particles no numbers: nothing of them is kept.
    emitter->setDouble("freq", 24.0);
    emitter->setDouble("radius", Inf);
    emitAt(clock->getInt("f") + 1);
    emitter->setDouble("radius", 0.1);
    emitter->setDouble("mass", NaN);
    emitAt(clock->getInt("f") + 1);
    for (const SmokeParticle& p : list()) EXPECT_TRUE(p.isFinite());

    emitter->setDouble("mass", 0.001);
    for (const char* gone : {":VortexSet0", ":SmokeParticles0", ":Clock0"}) {
        run(std::string("delete -path ") + gone);
        emitter->plug("update")->setSignal();
        emitter->plug("f")->setDirty();
        emitter->update("update");
        root->update("update");
    }
}

TEST_F(Emitter, ABigLatticeManyEventsAndALongCircleEmitEveryParticle) {
    const struct {
        const char* what;
        int mode;
        int spaceRes;
        double freq;
        std::size_t particles;
    } cases[] = {
        {"lattice of 17 per axis", 0, 17, 24.0, 17 * 17 * 17},
        {"ten events of 8 per axis", 0, 8, 240.0, 10 * 8 * 8 * 8},
        {"circle of 5000 points", 1, 5000, 24.0, 5000},
    };
    emitter->setDouble("radius", 1.0);
    for (const auto& c : cases) {
        list().clear();
        emitter->setInt("mode", c.mode);
        emitter->setInt("spaceRes", c.spaceRes);
        emitter->setDouble("freq", c.freq);
        emitter->setDouble("accum", 0.0);
        testing::internal::CaptureStderr();
        emitAt(clock->getInt("f") + 1);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(list().size(), c.particles) << c.what;
        EXPECT_EQ(errors, "") << c.what;
        // The whole pattern, not a part of it: it reaches out to the radius on every side.
        const double jitter = c.mode == 0 ? 1.0 / (4.0 * (c.spaceRes - 1)) : 0.0;
        for (int axis = 0; axis < (c.mode == 0 ? 3 : 2); ++axis) {
            double lo = 0.0, hi = 0.0;
            for (const SmokeParticle& p : list()) {
                lo = std::min(lo, p.position[axis]);
                hi = std::max(hi, p.position[axis]);
            }
            EXPECT_LE(lo, -1.0 + jitter + 1e-3) << c.what << " axis " << axis;
            EXPECT_GE(hi, 1.0 - jitter - 1e-3) << c.what << " axis " << axis;
        }
    }
}

TEST_F(Emitter, AStepThatCannotEmitAllItsParticlesSaysSoOnceAWhile) {
    const auto step = [this] {
        testing::internal::CaptureStderr();
        emitAt(clock->getInt("f") + 1);
        return testing::internal::GetCapturedStderr();
    };
    const std::string warning = "Warning: " + std::string(emitter->path().c_str()) + " ";
    const auto oneWarning = [&warning](const std::string& errors, const char* reason) {
        EXPECT_EQ(errors.rfind(warning, 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(reason), std::string::npos) << errors;
    };
    emitter->setInt("spaceRes", 3);
    emitter->setDouble("freq", 48.0);

    // Two events of 27 particles, room for 30: one whole event goes in.
    list().assign(SmokeLimits::MaxParticles - 30, particle(Pnt3d(0, 0, 0)));
    oneWarning(step(), "no room");
    EXPECT_EQ(list().size(), SmokeLimits::MaxParticles - 3);
    // Still no room: said already.
    EXPECT_EQ(step(), "");
    EXPECT_EQ(list().size(), SmokeLimits::MaxParticles - 3);
    // Everything emitted ends the case; the next cut is told again.
    list().clear();
    EXPECT_EQ(step(), "");
    EXPECT_EQ(list().size(), 54u);
    list().assign(SmokeLimits::MaxParticles, particle(Pnt3d(0, 0, 0)));
    oneWarning(step(), "no room");

    // More particles than any list holds: none of them, whatever room there is.
    list().clear();
    const struct {
        int spaceRes;
        double freq;
    } tooMany[] = {{3, 1e300},
                   {3, 24.0 * (SmokeLimits::MaxParticles / 27 + 1)},
                   {1, 24.0 * (SmokeLimits::MaxParticles + 5)}};
    for (const auto& c : tooMany) {
        emitter->setInt("spaceRes", c.spaceRes);
        emitter->setDouble("freq", c.freq);
        emitter->setDouble("accum", 0.0);
        oneWarning(step(), "more than a particle list holds");
        EXPECT_TRUE(list().empty()) << c.freq;
        emitter->setDouble("freq", 24.0);
        EXPECT_EQ(step(), "");
        list().clear();
    }

    // Particles that would hold numbers that are not finite.
    emitter->setDouble("mass", Inf);
    oneWarning(step(), "not be finite");
    EXPECT_TRUE(list().empty());
}

// The point of a field query, kept outside any node.
class QueryPoint : public PlugPnt3d {
public:
    QueryPoint() : PlugPnt3d(nullptr) {}
    void setPnt3d(const Pnt3d& value) override { at = value; }
    Pnt3d at;
};

// A swirl about z whose every query costs the asking thread 50 microseconds of processor time,
// as a busy scene's field may: a step of 24^3 points costs 0.7 s of it.
class SlowField : public PlugTwistLog {
public:
    explicit SlowField(const QueryPoint& point) : PlugTwistLog(nullptr), point_(point) {}
    const TwistLog& getTwistLog() override {
        spend(50e-6);
        const Pnt3d& x = point_.at;
        value_ = TwistLog(Vec3d(0, 0, 1), Vec3d(x.y, -x.x, 0.5));
        return value_;
    }

private:
    static double threadSeconds() {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
    }
    static void spend(double seconds) {
        const double start = threadSeconds();
        while (threadSeconds() - start < seconds) {
        }
    }
    const QueryPoint& point_;
    TwistLog value_;
};

// What a step emits depends on its inputs alone: a step that takes long, with six other threads
// of the process busy throughout (time that a budget of processor time would count too), emits
// the same particles as without them, every event whole, and draws the same random numbers.
TEST(SmokeEmission, ABigStepEmitsTheSameParticlesWhateverElseTheProcessDoes) {
    struct Emitted {
        SmokeParticleList list;
        int nextRandom = 0;
    };
    auto emit = [] {
        Emitted out;
        QueryPoint point;
        SlowField field(point);
        SmokeEmission::Target target;
        target.list = &out.list;
        target.point = &point;
        target.twist = &field;
        SmokeEmission::Settings settings;
        settings.freq = 24.0;
        settings.radius = 0.5;
        Random::srand(7);
        SmokeEmission step(target, settings);
        step.lattice(1, 24);
        EXPECT_EQ(step.shortfall(), SmokeEmission::Shortfall::None);
        out.nextRandom = Random::rand();
        return out;
    };
    const Emitted alone = emit();
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 6; ++i)
        busy.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    const Emitted crowded = emit();
    stop = true;
    for (std::thread& thread : busy) thread.join();

    ASSERT_EQ(alone.list.size(), std::size_t(24 * 24 * 24));
    ASSERT_EQ(crowded.list.size(), alone.list.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < alone.list.size(); ++i)
        if (!(crowded.list[i].position == alone.list[i].position) || crowded.list[i].age != alone.list[i].age)
            ++differing;
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(crowded.nextRandom, alone.nextRandom);
}

TEST_F(Emitter, TheGlyphIsDrawnOnlyOutsideFinalRenders) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    emitter->setDouble("radius", 0.5);
    for (int mode : {0, 1, 2}) {
        emitter->setInt("mode", mode);
        for (int renderIn : {0, 2}) {
            root->setInt("renderIn", renderIn);
            root->setSignal("renderIn");
            const auto hits = GLTestContext::pickHits([&] { emitter->update("renderOut"); });
            const auto mine = GLTestContext::lastNames(hits, {0, unsigned(NSmokeGenerator::id)});
            const bool drawn = renderIn != 2 && mode != 2;
            EXPECT_EQ(mine.size(), drawn ? 1u : 0u) << "mode " << mode << " renderIn " << renderIn;
        }
    }
}

}  // namespace

namespace {

// What a step writes is state it carries from frame to frame: a link that has a written plug
// feed what the step reads closes a cycle, and a link into a written plug would have the step
// write the link's source through the storage the two share. Each is refused with one "Error: "
// line, and the scene saves as it did before the line. Both emitters and the obstacle, whose
// steps keep the frame they stepped, and a ring.
TEST_F(SmokeSceneTest, ALinkThatLoopsThroughWhatAStepWritesIsRefused) {
    run("new -type SmokeGenerator -path :");
    run("new -type SmokeGPUGenerator -path :");
    ASSERT_TRUE(run("new -type Obstacle -path :"));
    ASSERT_TRUE(run("new -type VortexRing -path :VortexSet0"));
    const std::string ring = ":VortexSet0:VortexRing0.";
    const std::string cpu = ":Transform1:SmokeGenerator0.";
    const std::string gpu = ":Transform2:SmokeGPUGenerator0.";
    const std::string obstacle = ":Transform3:Obstacle0.";
    const std::string cycle = "the connection would close a cycle";
    auto written = [](const std::string& plug) { return plug + " is written by its node's step"; };
    struct Link {
        std::string source;
        std::string destination;
        std::string why;
    };
    const Link links[] = {
        {cpu + "accum", cpu + "asynchtime", written(cpu + "asynchtime")},
        {cpu + "asynchtime", cpu + "accum", written(cpu + "accum")},
        {cpu + "fPrev", cpu + "f", cycle},
        {gpu + "accum", gpu + "asynchtime", written(gpu + "asynchtime")},
        {":Clock0.f", gpu + "fPrev", written(gpu + "fPrev")},
        {obstacle + "centerResolution", obstacle + "fPrev", written(obstacle + "fPrev")},
        {obstacle + "fPrev", obstacle + "centerResolution", cycle},
        // The ring's step writes "oldLength", which nothing reads, and reads "l".
        {ring + "l", ring + "oldLength", written(ring + "oldLength")},
    };
    auto saved = [this] {
        std::ostringstream out;
        SceneFile::write(out, root);
        return out.str();
    };
    const std::string before = saved();
    for (const Link& link : links) {
        SCOPED_TRACE(link.source + " -> " + link.destination);
        run("connect -src " + link.source + " -dst " + link.destination);
        EXPECT_EQ(lastErrors, "Error: cannot connect " + link.source + " to " + link.destination + ": " + link.why + ".\n");
        EXPECT_EQ(saved(), before);
    }
    // The emission clock goes on as without the lines.
    for (int f = 1; f <= 20; ++f) stepTo(f);
    EXPECT_GT(node(":Transform1:SmokeGenerator0")->getDouble("accum"), 0.0);
    EXPECT_EQ(node(":Transform3:Obstacle0")->getInt("centerResolution"), 4);

    // The same links in a scene file are dropped as it loads, each with the loader's line.
    std::string text = saved();
    for (const Link& link : {links[0], links[5], links[7]}) {
        const std::string from = link.source, to = link.destination;
        Plug* source = node(from.substr(0, from.rfind('.')).c_str())->plug(from.substr(from.rfind('.') + 1).c_str());
        Plug* destination = node(to.substr(0, to.rfind('.')).c_str())->plug(to.substr(to.rfind('.') + 1).c_str());
        ASSERT_TRUE(scenetext::relink(text, destination, "[" + scenetext::id(source) + "][0][0]"));
        ASSERT_TRUE(scenetext::relink(text, source, "[0][0][" + scenetext::id(destination) + "]"));
    }
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SceneFile::load(in, root));
    std::string expected;
    for (const Link& link : {links[7], links[0], links[5]})  // in file order
        expected += "Error: input of " + link.destination + " dropped: " + link.why + ".\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(node(":Transform1:SmokeGenerator0")->plug("asynchtime")->input(), nullptr);
    EXPECT_EQ(node(":Transform3:Obstacle0")->plug("fPrev")->input(), nullptr);
    EXPECT_EQ(node(":VortexSet0:VortexRing0")->plug("oldLength")->input(), nullptr);
}

}  // namespace
