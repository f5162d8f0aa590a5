#include "SmokeSceneFixture.h"
#include "support/TextLines.h"

#include "commands/Command.h"
#include "math/BBox3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

class VortexSetParticles : public SmokeSceneTest {
protected:
    // A smoke emitter at the origin and a ring emitter below it, whose rings carry the smoke up,
    // played from frame 0 to 48 in a fresh scene, with line run before the step to frame 2. The
    // particles' positions at the end, and what was said on the error stream meanwhile.
    std::vector<Pnt3d> playSmokeAndRings(const std::string& line, std::string& said) {
        return playSmokeAndRings([&line] { Command::execute(String(line.c_str())); }, said);
    }
    // The same with a change of its own before the step to frame 2; also the farthest ring's
    // distance from the origin at the end.
    std::vector<Pnt3d> playSmokeAndRings(const std::function<void()>& change, std::string& said,
                                         double* farthestRing = nullptr) {
        TearDown();
        SetUp();
        run("new -type SmokeGenerator -path :");
        DagNode* emitter = run("new -type CurrentGenerator -path :");
        emitter->parent()->setDouble("tz", -1.0);
        particles->setDouble("ttl", 1e9);
        particles->setDouble("ttd", 1e9);
        testing::internal::CaptureStderr();
        for (int f = 0; f <= 48; ++f) {
            if (f == 2) change();
            stepTo(f);
        }
        said = testing::internal::GetCapturedStderr();
        std::vector<Pnt3d> positions;
        for (const SmokeParticle& p : list()) positions.push_back(p.position);
        if (farthestRing) {
            *farthestRing = 0.0;
            std::list<DagNode*> rings;
            set->findDescendantsByType("VortexRing", rings);
            for (DagNode* ring : rings)
                *farthestRing = std::max(*farthestRing, (ring->getPnt3d("center") - Pnt3d(0, 0, 0)).length());
        }
        return positions;
    }
};

TEST_F(VortexSetParticles, TheSetBoundsAndSamplesItsCacheWhereTheParticlesAre) {
    ring(Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1));
    list() = {particle(Pnt3d(3, 0.5, -2)), particle(Pnt3d(-1, 2, 0.25))};
    clock->setInt("f", 1);
    const BBox3d box = *static_cast<BBox3d*>(set->data("bboxSmoke"));
    EXPECT_EQ(box.lo, Pnt3d(-1, 0.5, -2));
    EXPECT_EQ(box.hi, Pnt3d(3, 2, 0.25));
    // The cached field at each particle is the direct field there, within the lattice's error.
    for (const SmokeParticle& p : list()) {
        set->setPnt3d("poctree", p.position);
        const TwistLog cached = set->getTwistLog("rlogOctree");
        set->setPnt3d("p", p.position);
        const TwistLog direct = set->getTwistLog("rlog");
        ASSERT_GT(direct.v().length(), 1e-4);
        EXPECT_LT((cached.v() - direct.v()).length(), 0.1 * direct.v().length());
    }
    // Far from every particle and ring the cache has nothing.
    set->setPnt3d("poctree", Pnt3d(2.9, 1.9, 0.2));
    EXPECT_EQ(set->getTwistLog("rlogOctree"), TwistLog::zero());
}

// A ring that the vortex set's cache cannot hold, made so by its emitter or by hand, leaves the
// smoke exactly as the same run without that ring, and is reported once: the rings an emitter
// makes too wide (4 by frame 48) by one line of the emitter's, not one each.
TEST_F(VortexSetParticles, ARingTheCacheCannotHoldLeavesTheSmokeAsWithoutIt) {
    const struct {
        const char* broken;
        const char* without;
        const char* told;  // how the one line that tells it begins
        int byRings;        // lines said by the rings themselves
    } cases[] = {
        {"set -path :Transform2:CurrentGenerator0.radius -value 1e308",
         "set -path :Transform2:CurrentGenerator0.mod -value 1000000",
         "Warning: :Transform2:CurrentGenerator0.radius is 1e+308: its rings span more than", 0},
        {"set -path :VortexSet0:VortexRing0.center.x -value inf", "delete -path :VortexSet0:VortexRing0",
         "Warning: :VortexSet0:VortexRing0.motionSamples", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken);
        std::string said;
        const std::vector<Pnt3d> without = playSmokeAndRings(c.without, said);
        const std::vector<Pnt3d> broken = playSmokeAndRings(c.broken, said);
        EXPECT_EQ(linesStartingWith(said, "Warning: :VortexSet0:VortexRing"), c.byRings) << said;
        EXPECT_EQ(linesStartingWith(said, c.told), 1) << said;
        EXPECT_EQ(linesStartingWith(said, "Error: "), 0) << said;
        ASSERT_FALSE(without.empty());
        EXPECT_TRUE(broken == without);
        double rise = 0.0;
        for (const Pnt3d& p : without) rise += p.z / double(without.size());
        EXPECT_GT(rise, 2.0) << "the rings left the smoke where it was born";
    }
}

// A wind set to a vector that is not finite leaves the smoke and the rings moving bit for bit as
// without it, and is named once. A cell size that lays no field cache leaves the field to the
// direct sum: the rings carry the smoke up as with the cache, and the setting is named once.
TEST_F(VortexSetParticles, AWindThatIsNotFiniteOrACellSizeThatLaysNoCacheLeavesTheSmokeMoving) {
    std::string said;
    double farthest = 0.0;
    const std::vector<Pnt3d> without = playSmokeAndRings([] {}, said, &farthest);
    ASSERT_FALSE(without.empty());
    double rise = 0.0;
    for (const Pnt3d& p : without) rise += p.z / double(without.size());
    EXPECT_GT(rise, 2.0);

    std::string wind;
    const std::vector<Pnt3d> windy = playSmokeAndRings(
        [&wind] {
            wind = Command::execute("new -type Wind -path :")->path().c_str();
            Command::execute(String(("set -path " + wind + ".dst.z -value nan").c_str()));
        },
        said);
    EXPECT_TRUE(windy == without);
    EXPECT_EQ(said, "Warning: " + wind + ": its field is not finite; the vortex set leaves it out of the sum.\n");

    for (const char* value : {"nan", "inf", "0"}) {
        SCOPED_TRACE(value);
        double reached = 0.0;
        const std::vector<Pnt3d> direct = playSmokeAndRings(
            [value] { Command::execute(String("set -path :VortexSet0.octreeResolution -value ") + value); }, said,
            &reached);
        EXPECT_EQ(linesStartingWith(said, "Warning: :VortexSet0.octreeResolution is "), 1) << said;
        EXPECT_EQ(linesStartingWith(said, "Error: "), 0) << said;
        ASSERT_EQ(direct.size(), without.size());
        double directRise = 0.0;
        for (const Pnt3d& p : direct) directRise += p.z / double(direct.size());
        EXPECT_NEAR(directRise, rise, 0.05 * rise);
        EXPECT_NEAR(reached, farthest, 0.02 * farthest);
    }
}

}  // namespace
