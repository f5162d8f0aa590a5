/*
 * Tests the noise node, which spawns vortices from a shared sequence of draws, and checks each
 * vortex's envelope and twist field, the octree-indexed field against a direct sum, the text form
 * of the vortex list and the OpenGL drawing. The fixture builds a fresh root with a clock, a
 * vortex set and a noise node, and it resets the shared seed so that every test starts from the
 * same draws. updateAt sets the clock's frame and pulls the node's update plug. The other helpers
 * read the vortex list and the field back through the node's plugs.
 */
#include "SourcesTestRoot.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "support/TwistExpect.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "math/BBox3d.h"
#include "sources/NNoiseGenerator.h"
#include "sources/NoiseVortex.h"
#include "sources/PlugNoiseVortices.h"
#include "sources/PlugOctreeNoise.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A root with ":Clock0", ":VortexSet0" and a noise node under its own transform.
class NoiseGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SourcesTestRoot::registerTypes();
        DagNode::counterRegistry().clear();
        // The seed is shared by every noise node and outlives a test, so it is reset here; without
        // this the first spawn would depend on which tests ran before.
        NNoiseGenerator::resetNoiseSeed();
        root = new SourcesTestRoot();
        root->init();
        // The root is installed before the first command, because the path ":" in each command
        // names it.
        DagNode::root() = root;
        DagNode::assignDefaultName(root);
        clock = run("new -type Clock -path :");
        set = run("new -type VortexSet -path :");
        noise = run("new -type Noise -path :");
        ASSERT_NE(clock, nullptr);
        ASSERT_NE(set, nullptr);
        ASSERT_NE(noise, nullptr);
    }
    void TearDown() override {
        delete root;
        // The global root is cleared after the delete, so a later test never sees the deleted
        // node.
        DagNode::root() = nullptr;
    }

    DagNode* run(const std::string& line) { return Command::execute(String(line.c_str())); }
    // The nv plug's data is the node's live vortex list: tests read it and the drawing test pushes
    // vortices into it.
    PlugNoiseVortices::Vortices& vortices() {
        return *static_cast<PlugNoiseVortices::Vortices*>(noise->plug("nv")->data());
    }
    // Setting the frame alone computes nothing; pulling update runs one step for that frame, which
    // spawns, ages and removes vortices.
    void updateAt(int f) {
        clock->setInt("f", f);
        noise->plug("update")->update();
    }
    // The field is read the way any caller reads it: set the query point p, then pull rlog.
    TwistLog rlogAt(const Pnt3d& x) {
        noise->setPnt3d("p", x);
        return noise->getTwistLog("rlog");
    }
    // The field of the node by its definition: every vortex, no index.
    TwistLog directSum(const Pnt3d& x) {
        TwistLog sum = TwistLog::zero();
        // Each vortex is weighted by strength times its envelope at its current age, all read from
        // the node's plugs; the indexed rlog must reproduce this sum.
        const double strength = noise->getDouble("strength");
        for (const NoiseVortex& v : vortices())
            sum += v.twistAt(x) * (strength * NoiseVortex::envelope(v.age, noise->getDouble("ttb"),
                                                                    noise->getDouble("ttl"),
                                                                    noise->getDouble("ttd")));
        return sum;
    }

    DagNode* root = nullptr;
    DagNode* clock = nullptr;
    DagNode* set = nullptr;
    DagNode* noise = nullptr;
};

TEST(NoiseDraws, FollowTheClassicSequenceFromSeedZero) {
    NNoiseGenerator::resetNoiseSeed();
    // These are eight draws after a reset; the spawn test below uses the first seven for one
    // vortex and the eighth to show that only seven were taken.
    const int expected[] = {0, 21468, 9988, 22117, 3498, 16927, 16045, 19741};
    for (int m : expected) EXPECT_EQ(NNoiseGenerator::nextNoiseDraw(), m);
    NNoiseGenerator::resetNoiseSeed();
    // A second reset starts the sequence again instead of carrying on.
    EXPECT_EQ(NNoiseGenerator::nextNoiseDraw(), 0);
}

// With ttb 0.5, ttl 7 and ttd 8 the envelope is 0 at or before birth, 0.5 halfway through the
// fade-in at 0.25, 1 in between, 0.5 halfway through the fade-out at 7.5, and 0 at ttd and after.
// The last case expects 1 − t²(3 − 2t) at t = 0.25, so the fade-out applies even though the age is
// still below ttb.
TEST(NoiseVortexShape, EnvelopeFadesInAndOutAndFadeOutWinsOverFadeIn) {
    const struct {
        double age, ttb, ttl, ttd, expected;
    } cases[] = {
        {-0.1, 0.5, 7, 8, 0},   {0, 0.5, 7, 8, 0},      {0.25, 0.5, 7, 8, 0.5}, {3, 0.5, 7, 8, 1},
        {7.5, 0.5, 7, 8, 0.5},  {8, 0.5, 7, 8, 0},      {8.1, 0.5, 7, 8, 0},
        {0.25, 2, 0, 1, 1.0 - 0.25 * 0.25 * (3 - 0.5)},  // ttl below ttb: fading out
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NoiseVortex::envelope(c.age, c.ttb, c.ttl, c.ttd), c.expected, 1e-12) << c.age;
}

TEST(NoiseVortexShape, SpinsAboutItsAxisInsideItsRadiusAndIsZeroBeyond) {
    // The radius is 2 about the z axis through (1, 2, 3), and the sample point (2, 2, 3) lies 1
    // away from pos, inside the radius.
    NoiseVortex v;
    v.pos = Pnt3d(1, 2, 3);
    v.axis = Vec3d(0, 0, 1);
    v.radius = 2;
    const TwistLog t = v.twistAt(Pnt3d(2, 2, 3));
    ASSERT_GT(t[2], 0.0);
    // The velocity at x is w x x + v: a spin about the axis line through pos.
    const Vec3d w = t.w(), lin = t.v();
    // A velocity of zero at pos puts pos on the spin's axis line.
    const Vec3d atPos = w.cross(Vec3d(1, 2, 3)) + lin;
    EXPECT_NEAR(atPos.length(), 0.0, 1e-12);
    // (3, 2, 3) lies exactly at radius 2 from pos, so the field is already zero on the boundary;
    // the other two points are farther out.
    for (const Pnt3d& far : {Pnt3d(3, 2, 3), Pnt3d(1, 2, 5.5), Pnt3d(-5, 0, 0)})
        expectTwistNear(v.twistAt(far), TwistLog::zero(), 0.0);
}

// At the default settings, frames 0 to 11 spawn nothing and frame 12 spawns one vortex. The second
// pass begins at frame 0, whose reset rewinds the seed, so it must produce the identical vortex.
TEST_F(NoiseGeneratorTest, FirstSpawnAtFrameTwelveTakesSevenDrawsAndReplaysAfterFrameZero) {
    const double dt = clock->getDouble("dt");
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f <= 11; ++f) updateAt(f);
        EXPECT_TRUE(vortices().empty());
        updateAt(12);
        ASSERT_EQ(vortices().size(), 1u) << pass;
        const NoiseVortex& v = vortices().front();
        // The first three draws give the position, each scaled by 1/32767 and shifted by −0.5,
        // which puts it in [−0.5, 0.5].
        EXPECT_NEAR(v.pos.x, 0.0 / 32767 - 0.5, 1e-12);
        EXPECT_NEAR(v.pos.y, 21468.0 / 32767 - 0.5, 1e-12);
        EXPECT_NEAR(v.pos.z, 9988.0 / 32767 - 0.5, 1e-12);
        // Draws four to six give the axis, and the axis is normalised.
        const Vec3d drawn(22117.0 / 32767 - 0.5, 3498.0 / 32767 - 0.5, 16927.0 / 32767 - 0.5);
        EXPECT_NEAR((v.axis - drawn / drawn.length()).length(), 0.0, 1e-9);
        EXPECT_EQ(v.kind, 1);  // (16045 - 1) * 4 / 32767 = 1.96
        // The radius is the default 3, and the vortex has already aged one dt in the step that
        // spawned it.
        EXPECT_EQ(v.radius, 3.0);
        EXPECT_DOUBLE_EQ(v.age, dt);
        // Exactly seven draws per spawn; the draw taken here is undone by frame 0's reset.
        EXPECT_EQ(NNoiseGenerator::nextNoiseDraw(), 19741);
    }
}

TEST_F(NoiseGeneratorTest, ResetsWhenTheFrameIsZeroOrGoesBackAndOtherwiseKeepsItsVortices) {
    noise->setInt("mod", 1);
    // With mod 1 each forward frame spawns one vortex, but the jump from 2 to 5 still spawns only
    // one. Going back to 3 empties the list without spawning, 4 starts over with one, and frame 0
    // resets with nothing spawned.
    const struct {
        int f;
        std::size_t count;
    } steps[] = {{1, 1}, {2, 2}, {5, 3}, {3, 0}, {4, 1}, {0, 0}, {1, 1}};
    for (const auto& s : steps) {
        updateAt(s.f);
        EXPECT_EQ(vortices().size(), s.count) << "f " << s.f;
        // fPrev holds the last frame updated, whether that step went forward or back.
        EXPECT_EQ(noise->getInt("fPrev"), s.f);
    }
    // A step back resets the shared seed: the next spawn repeats the first one.
    updateAt(0);
    updateAt(1);
    const Pnt3d first = vortices().front().pos;
    updateAt(0);
    updateAt(1);
    // Exact equality is intended: the same draws must give the same doubles.
    EXPECT_EQ(vortices().front().pos, first);
}

// "set" stores any number, and the Int parser reads "nan" as 0: a spawning period below one
// frame spawns every frame, with one warning, instead of dividing by zero.
TEST_F(NoiseGeneratorTest, ASpawningPeriodBelowOneFrameSpawnsEveryFrameWithOneWarning) {
    for (const char* period : {"0", "-3", "nan", "-2147483647"}) {
        // Each period is tried from a reset at frame 0, so every pass expects exactly three
        // vortices from frames 1 to 3.
        updateAt(0);
        run("set -path " + std::string(noise->path().c_str()) + ".mod -value " + period);
        ::testing::internal::CaptureStderr();
        for (int f = 1; f <= 3; ++f) updateAt(f);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(vortices().size(), 3u) << period;
        // rfind returns the last occurrence, so 0 means the output starts with the warning and
        // contains no second one.
        EXPECT_EQ(errors.rfind("Warning: "), 0u) << period << ": " << errors;
        // The only newline is the final character, so the warning is a single line, printed once
        // across the three frames.
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << period << ": " << errors;
        EXPECT_NE(errors.find(".mod "), std::string::npos) << errors;
    }
}

// "set" stores any number: the vortices stay finite, their number and the index stay bounded,
// and a vortex whose age of death is not a number still dies.
TEST_F(NoiseGeneratorTest, NoHostileSettingPutsANaNIntoTheVorticesOrSwellsTheIndex) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::nan(""), inf, -inf, 1e308, -1e308, 1e-300, 0.0, 0.01};
    const char* settings[] = {"dt", "strength", "radius", "ttb", "ttl", "ttd", "octreeResolution"};
    for (const char* setting : settings)
        for (double value : values) {
            // Every pass restarts: frame 0 resets, sane dt, mod and ttd are restored, and three
            // frames lay down vortices before the bad value is set.
            updateAt(0);
            clock->setDouble("dt", 1.0 / 24.0);
            noise->setInt("mod", 1);
            noise->setDouble("ttd", 0.2);
            for (int f = 1; f <= 3; ++f) updateAt(f);  // a few vortices at the start
            if (std::string(setting) == "dt")
                clock->setDouble("dt", value);
            else
                noise->setDouble(setting, value);
            ::testing::internal::CaptureStderr();
            for (int f = 4; f <= 12; ++f) updateAt(f);
            // A query through the vortex set makes the field be evaluated with the bad value in
            // place.
            set->setPnt3d("pnoisy", Pnt3d(0.1, 0.1, 0.1));
            set->getTwistLog("rlogNoisy");
            ::testing::internal::GetCapturedStderr();
            std::ostringstream what;
            what << setting << " " << value;
            // With ttd NaN no comparison against it holds, yet vortices must still die; since one
            // spawns per frame, at most the newest remains.
            if (std::string(setting) == "ttd" && std::isnan(value)) {
                EXPECT_LE(vortices().size(), 1u) << what.str();
            }
            for (const NoiseVortex& v : vortices()) {
                EXPECT_TRUE(std::isfinite(v.pos.x + v.pos.y + v.pos.z)) << what.str();
                EXPECT_TRUE(std::isfinite(v.axis.x + v.axis.y + v.axis.z)) << what.str();
                EXPECT_TRUE(std::isfinite(v.radius) && std::isfinite(v.age)) << what.str();
            }
            // Counting the index's leaves shows that no value, a huge radius or a tiny resolution
            // among them, makes the octree grow without bound.
            std::size_t leaves = 0;
            static_cast<PlugOctreeNoise::Index*>(noise->plug("octree")->data())->forEachLeaf(
                [&leaves](PlugOctreeNoise::Index::Leaf&) { ++leaves; });
            EXPECT_LT(leaves, 100000u) << what.str();
        }
}

TEST_F(NoiseGeneratorTest, AVortexDiesOnlyOnceItsAgePassesTtd) {
    const double dt = clock->getDouble("dt");
    noise->setInt("mod", 1000);
    noise->setDouble("ttd", 3 * dt);
    // With ttd 3dt a vortex spawned at frame 1000, a multiple of mod, is aged dt there and 3dt at
    // 1002, where it lives on because dying needs an age past ttd. At 1003 it reaches 4dt and is
    // removed, and no new one spawns before frame 2000.
    updateAt(1000);
    ASSERT_EQ(vortices().size(), 1u);
    updateAt(1001);
    updateAt(1002);
    ASSERT_EQ(vortices().size(), 1u);
    EXPECT_DOUBLE_EQ(vortices().front().age, 3 * dt);
    updateAt(1003);
    EXPECT_TRUE(vortices().empty());
}

// Without rings nothing reads the vortex set's cache before the noise step does: its first
// query fills the cache, which asks this node's field while the step has already erased a
// vortex that the index of the previous frame lists (a use after free under AddressSanitizer).
TEST_F(NoiseGeneratorTest, AVortexErasedDuringTheStepIsNoLongerInTheIndex) {
    const double dt = clock->getDouble("dt");
    noise->setInt("mod", 1);
    // With ttd 1.5dt each vortex lives through its spawn frame at age dt and dies at 2dt in the
    // next step, while a new one spawns, so the count stays at one.
    noise->setDouble("ttd", 1.5 * dt);
    for (int f = 1; f <= 6; ++f) {
        updateAt(f);
        ASSERT_EQ(vortices().size(), 1u) << f;
    }
}

TEST_F(NoiseGeneratorTest, IndexedFieldAgreesWithTheDirectSumAndIsZeroOutsideTheBox) {
    noise->setInt("mod", 1);
    noise->setDouble("radius", 0.4);
    noise->setDouble("octreeResolution", 0.1);
    noise->setDouble("strength", 2.5);
    // Six frames at mod 1 give six vortices of radius 0.4 on an octree of resolution 0.1, at
    // strength 2.5.
    for (int f = 1; f <= 6; ++f) updateAt(f);
    ASSERT_EQ(vortices().size(), 6u);
    int nonZero = 0;
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; j += 2)
            for (int k = -8; k <= 8; k += 4) {
                // 17 × 9 × 5 = 765 points on uneven spacings, each compared with the direct sum to
                // within 1e-12.
                const Pnt3d x(i * 0.11, j * 0.09, k * 0.1);
                const TwistLog expected = directSum(x);
                expectTwistNear(rlogAt(x), expected, 1e-12);
                if (expected.w().length() > 0) ++nonZero;
            }
    // Enough points must fall inside some vortex that the comparison covers non-zero values as
    // well as zeros.
    EXPECT_GT(nonZero, 20);
    const BBox3d box = *static_cast<const BBox3d*>(noise->plug("bbox")->data());
    EXPECT_NEAR(box.hi.x - box.lo.x, 0.8, 1.0 + 1e-12);
    expectTwistNear(rlogAt(box.hi), TwistLog::zero(), 0.0);  // open above
}

TEST_F(NoiseGeneratorTest, EmptyListGivesAZeroBoxAndAZeroFieldEvenAtTheOrigin) {
    updateAt(0);
    const BBox3d box = *static_cast<const BBox3d*>(noise->plug("bbox")->data());
    // With no vortices the box collapses to the origin, and a query exactly on it must still read
    // zero.
    EXPECT_EQ(box.lo, Pnt3d(0, 0, 0));
    EXPECT_EQ(box.hi, Pnt3d(0, 0, 0));
    expectTwistNear(rlogAt(Pnt3d(0, 0, 0)), TwistLog::zero(), 0.0);
}

TEST_F(NoiseGeneratorTest, TheVortexSetAddsTheNoiseToItsDirectSum) {
    noise->setInt("mod", 1);
    for (int f = 1; f <= 4; ++f) updateAt(f);
    const Pnt3d x = vortices().front().pos + Vec3d(0.05, 0.1, 0);
    const TwistLog own = rlogAt(x);
    ASSERT_GT(own.w().length(), 0.0);
    // A different point is set first, so that setting x is a change of p and the set evaluates its
    // field again.
    set->setPnt3d("p", Pnt3d(9, 9, 9));
    set->setPnt3d("p", x);
    expectTwistNear(set->getTwistLog("rlog"), own, 1e-12);
}

TEST_F(NoiseGeneratorTest, SavedVorticesHoldTheCountAndSevenNumbersEachAndReadBackAppended) {
    noise->setInt("mod", 1);
    updateAt(1);
    updateAt(2);
    std::ostringstream out;
    noise->plug("nv")->writeValue(out);
    std::istringstream words(out.str());
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    // Two vortices give the count plus seven numbers each: 1 + 2 × 7 = 15 tokens.
    ASSERT_EQ(tokens.size(), 15u);
    EXPECT_EQ(tokens[0], "2");
    // Each number is followed by a space, the last one included.
    EXPECT_EQ(out.str().back(), ' ');

    DagNode* other = run("new -type Noise -path :");
    ASSERT_NE(other, nullptr);
    std::istringstream in(out.str());
    // The other node starts with no vortices, so after reading its list holds exactly the two
    // read.
    ASSERT_TRUE(other->plug("nv")->readValue(in));
    const auto& read = *static_cast<PlugNoiseVortices::Vortices*>(other->plug("nv")->data());
    ASSERT_EQ(read.size(), 2u);
    // Positions are compared only to 1e-6, because they pass through text.
    EXPECT_NEAR((read.back().pos - vortices().back().pos).length(), 0.0, 1e-6);
    EXPECT_EQ(read.back().radius, 3.0);
    // A count of one followed by only four numbers falls short of the seven a vortex needs, so
    // reading fails.
    std::istringstream truncated("1 0 0 0 1");
    EXPECT_FALSE(other->plug("nv")->readValue(truncated));
}

TEST_F(NoiseGeneratorTest, DrawingShowsTheCrossThenEachVortexInItsKindsColourExceptInRenderModeTwo) {
    SKIP_WITHOUT_GL();
    // Frame 0 empties the list, which leaves only the three vortices pushed below.
    updateAt(0);
    auto& list = vortices();
    const int kinds[] = {1, 3, 0};
    for (int k : kinds) {
        NoiseVortex v;
        v.pos = Pnt3d(0.1 * k, 0, 0);
        v.axis = Vec3d(0, 1, 0);
        v.radius = 0.2;
        v.kind = k;
        list.push_back(v);
    }
    noise->setInt("renderIn", 0);
    noise->setInt("sel", 1);
    noise->plug("renderOut")->markDirty();
    const GLFeedback fb = GLFeedback::capture([&] { noise->update("renderOut"); });
    // Three lines for the cross are drawn first, then one line and one point for each vortex.
    ASSERT_EQ(fb.lines.size(), 6u);
    ASSERT_EQ(fb.points.size(), 3u);
    EXPECT_NEAR(fb.lineColours[0].b, 0.5, 1e-3);  // selected: (1, 0, 0.5)
    EXPECT_NEAR(fb.lineColours[3].g, 1.0, 1e-3);  // kind 1: green
    EXPECT_NEAR(fb.lineColours[4].g, 1.0, 1e-3);  // kind 3 keeps the colour before it
    EXPECT_NEAR(fb.lineColours[5].r, 1.0, 1e-3);  // kind 0: red
    EXPECT_NEAR(fb.lineColours[5].g, 0.0, 1e-3);
    // The fourth line belongs to the kind-1 vortex and ends at pos + radius × axis = (0.1, 0, 0) +
    // 0.2 × (0, 1, 0).
    EXPECT_NEAR((fb.lines[3][1] - Pnt3d(0.1, 0.2, 0)).length(), 0.0, 1e-5);
    // Drawing must pop every name it pushes for picking, so the stack is empty afterwards.
    GLint depth = 0;
    glGetIntegerv(GL_NAME_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
    // In render mode 2 nothing is drawn, not even the cross.
    noise->setInt("renderIn", 2);
    const GLFeedback none = GLFeedback::capture([&] { noise->update("renderOut"); });
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.points.empty());
}

}  // namespace
