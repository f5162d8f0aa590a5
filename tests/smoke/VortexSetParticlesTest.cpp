#include "SmokeSceneFixture.h"
#include "support/TextLines.h"

#include "commands/Command.h"
#include "math/BBox3d.h"
#include "math/Pnt2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <initializer_list>
#include <string>
#include <utility>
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
    // After a play: each ring's state is finite, and each moved from where the emitter made it,
    // below the smoke emitter, but the newest, whose first step it took unseen (at presence 0)
    // and alone; the smoke at positions is finite, and most of it left where it was born.
    void expectRingsAndSmokeMoved(const std::vector<Pnt3d>& positions) {
        std::list<DagNode*> rings;
        set->findDescendantsByType("VortexRing", rings);
        for (DagNode* r : rings) {
            SCOPED_TRACE(r->path().c_str());
            const Pnt3d centre = r->getPnt3d("center");
            EXPECT_TRUE(centre.isFinite());
            for (const char* axis : {"ex", "ey", "ez", "dir"}) EXPECT_TRUE(r->getVec3d(axis).isFinite()) << axis;
            if (r->getDouble("t") > 0.1) {
                EXPECT_GT((centre - Pnt3d(0, 0, -1)).length(), 1e-3);
            }
        }
        ASSERT_FALSE(positions.empty());
        std::size_t nearBirth = 0;
        for (const Pnt3d& p : positions) {
            EXPECT_TRUE(p.isFinite());
            if ((p - Pnt3d(0, 0, 0)).length() < 0.2) ++nearBirth;
        }
        EXPECT_LT(nearBirth, positions.size() / 2);
    }
    // A fresh scene of one source of each kind, their paths by kind: the smoke emitters of both
    // particle systems ("smoke", "second smoke"), a ring emitter ("rings"), a noise, an obstacle
    // about the emitters, without the baked matrix whose placing in every case would cost more
    // than the rest, a turbulence box and a wind.
    std::map<std::string, std::string> oneSourceOfEachKind() {
        TearDown();
        SetUp();
        std::map<std::string, std::string> paths;
        for (const auto& made : {std::pair<const char*, const char*>{"smoke", "SmokeGenerator"},
                                 {"rings", "CurrentGenerator"}, {"noise", "Noise"},
                                 {"second smoke", "SmokeGPUGenerator"}, {"obstacle", "Obstacle"},
                                 {"turbulence", "Turbulence"}, {"wind", "Wind"}}) {
            DagNode* node = run(std::string("new -type ") + made.second + " -path :");
            EXPECT_NE(node, nullptr) << lastErrors;
            if (node != nullptr) paths[made.first] = node->path().c_str();
        }
        DagNode* obstacle = node(paths["obstacle"].c_str());
        obstacle->setString("meshfile", dataPath("obstacle.obs").c_str());
        obstacle->setString("matrixfile", "");
        return paths;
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

// A source far stronger than any other (a field of 1e200 and more, up to the largest double)
// flings what lies in its reach as far as its field carries it, but stops nothing: the turns
// of its motions, too wide to square, the fit of rings flung some 1e200 away and a field cache
// that cannot be laid about such far points each made every ring and all the smoke stand.
TEST_F(VortexSetParticles, AFarStrongerSourceFlingsWhatItReachesAndStopsNothing) {
    const char* const changes[] = {"hand ring strength 1e200", "hand ring strength 1e300", "hand ring strength 1e308",
                                   "hand ring twist 1e200",    "noise strength 1e200",     "emitter strength 1e300"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        const std::string what = change;
        const std::string value = what.substr(what.rfind(' ') + 1);
        std::string said;
        double farthest = 0.0;
        const std::vector<Pnt3d> positions = playSmokeAndRings(
            [&] {
                auto line = [](const std::string& text) { return Command::execute(String(text.c_str())); };
                if (what.rfind("hand ring", 0) == 0) {
                    // a circle of radius 1 about (3, 0, 0), across z
                    DagNode* hand = line("new -type VortexRing -path :VortexSet0");
                    hand->setPnt3d("center", Pnt3d(3, 0, 0));
                    hand->setVec3d("ex", Vec3d(1, 0, 0));
                    hand->setVec3d("ey", Vec3d(0, 1, 0));
                    hand->setVec3d("ez", Vec3d(0, 0, 1));
                    hand->setPnt2dArray("cx", {Pnt2d(0.0, 0.5), Pnt2d(0.0, 0.0)});
                    hand->setPnt2dArray("cy", {Pnt2d(1.5707963267948966, 0.5), Pnt2d(0.0, 0.0)});
                    hand->setPnt2dArray("cz", {Pnt2d(0.0, 0.0), Pnt2d(0.0, 0.0)});
                    hand->setDouble("t", 1.0);
                    const std::string plug = what.find("twist") != std::string::npos ? "twist" : "strength";
                    line("set -path " + std::string(hand->path().c_str()) + "." + plug + " -value " + value);
                } else if (what.rfind("noise", 0) == 0) {
                    const std::string noise = line("new -type Noise -path :")->path().c_str();
                    line("set -path " + noise + ".mod -value 1");
                    line("set -path " + noise + ".strength -value " + value);
                } else {
                    line("set -path :Transform2:CurrentGenerator0.strength -value " + value);
                }
            },
            said, &farthest);
        EXPECT_EQ(linesStartingWith(said, "Error: "), 0) << said;
        // The rings it flings beyond the field cache's lattice are one cause: the first is named,
        // not each.
        EXPECT_LE(linesStartingWith(said, "Warning: :VortexSet0:VortexRing"), 1) << said;
        std::list<DagNode*> rings;
        set->findDescendantsByType("VortexRing", rings);
        ASSERT_GE(rings.size(), 4u);
        expectRingsAndSmokeMoved(positions);
    }
}

// Sources set at the far ends of their range in the scene of a smoke emitter and a ring emitter:
// each flings what it reaches, or is left out, and is named in one line (beside at most one of
// the field cache's), never once for every ring it reaches; the rings and the smoke keep finite
// state and go on moving. A gate's turn of a strength near the largest double overflowed, one
// not finite turned every ring it reached to axes that are not numbers; an emitter's
// circulation or swirl that strong made its rings' fields overflow, and be dropped; an aim too
// far to square its distance left its rings without a direction; and rings flung one after
// another were named one by one.
TEST_F(VortexSetParticles, ASourceAtAnyValueOfItsRangeStopsNothingAndIsNamedOnce) {
    const std::string emitter = ":Transform2:CurrentGenerator0", gate = ":VortexSet0:Transform3:RingCheckpoint0";
    const std::vector<std::string> gateAt1_5 = {"new -type RingCheckpoint -path :VortexSet0",
                                                "set -path :VortexSet0:Transform3.tz -value 1.5"};
    auto gateOf = [&](const char* strength) {
        std::vector<std::string> lines = gateAt1_5;
        lines.push_back("set -path " + gate + ".strength -value " + strength);
        return lines;
    };
    auto emitterWith = [&](std::initializer_list<std::pair<const char*, const char*>> settings) {
        std::vector<std::string> lines;
        for (const auto& s : settings) lines.push_back("set -path " + emitter + "." + s.first + " -value " + s.second);
        return lines;
    };
    const struct {
        const char* setting;
        std::vector<std::string> lines;
        std::string named;  // the one node the lines name, "" for none
        bool carriesSmokeUp;  // as the rings do unhindered; else the smoke is flung
    } cases[] = {
        {"gate strength inf", gateOf("inf"), gate, true},
        {"gate strength nan", gateOf("nan"), gate, true},
        {"gate strength 1.7e308", gateOf("1.7976931e308"), "", false},
        {"gate strength -1.7e308", gateOf("-1.7976931e308"), "", false},
        {"emitter strength 1.7e308", emitterWith({{"strength", "1.7976931e308"}}), emitter, false},
        {"emitter strength 5e307", emitterWith({{"strength", "5e307"}}), emitter, false},
        {"emitter twist 1e307", emitterWith({{"twist", "1e307"}}), emitter, false},
        {"emitter twist -1.7e308", emitterWith({{"twist", "-1.7976931e308"}}), emitter, false},
        {"emitter aim 1e155", emitterWith({{"dst.z", "1e155"}}), "", true},
        {"emitter aim 1.7e308", emitterWith({{"dst.z", "1.7976931e308"}}), "", true},
        {"rings flung one after another", emitterWith({{"strength", "1e40"}, {"ttd", "0.3"}}), emitter, false},
    };
    auto meanHeight = [](const std::vector<Pnt3d>& points) {
        double z = 0.0;
        for (const Pnt3d& p : points) z += p.z / double(points.size());
        return z;
    };
    std::string said;
    const double rise = meanHeight(playSmokeAndRings([] {}, said));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        std::vector<Pnt3d> positions;
        capturedOutput([&] {  // a gate without a node to pass its rings on to says so on the output
            positions = playSmokeAndRings(
                [&c] {
                    for (const std::string& line : c.lines) Command::execute(String(line.c_str()));
                },
                said);
        });
        EXPECT_EQ(linesStartingWith(said, "Error: "), 0) << said;
        EXPECT_EQ(linesStartingWith(said, "Warning: :VortexSet0:VortexRing"), 0) << said;
        EXPECT_LE(linesStartingWith(said, "Warning: "), 2) << said;
        const int naming = c.named.empty() ? 0
                                           : linesStartingWith(said, "Warning: " + c.named + ".") +
                                                 linesStartingWith(said, "Warning: " + c.named + ":");
        EXPECT_EQ(naming, c.named.empty() ? 0 : 1) << said;
        if (c.named.empty()) {
            EXPECT_EQ(said, "");
        }
        std::list<DagNode*> rings;
        set->findDescendantsByType("VortexRing", rings);
        ASSERT_FALSE(rings.empty());  // the rings of "ttd" 0.3 are retired within 8 frames
        expectRingsAndSmokeMoved(positions);
        if (c.carriesSmokeUp) {
            EXPECT_GT(meanHeight(positions), 0.5 * rise);
        }
    }
}

// A scene of one source of each kind, one setting of one source given a value the source cannot
// work with as it stands, played for 20 frames: the source acts, flinging what it reaches, or
// stands, and one line names it and says why, beside at most one of the field cache's own; never a
// line a frame or a ring, and every ring and particle keeps finite state. Each of these took its
// source away without a word: a noise or turbulence strength, a smoke emitter's frequency, an
// obstacle's radius or zone that is not a number or lies beyond every number; a turbulence
// strength of 1e300 or 1e307 carried the eddies farther from their tile than the wrap brings them
// back within any shot, and with them its field. A wind of 1e200 was told as the field cache's
// cell size and as the ring emitter whose rings it flung.
TEST_F(VortexSetParticles, ASourceSetBeyondWhatItCanWorkWithActsOrStandsAndIsNamedOnce) {
    const struct {
        const char* source;
        const char* setting;
        const char* value;
        bool flings;     // the smoke of the first particle system is flung far, else it stays near
        int cacheLines;  // lines of the field cache's own, which do not name the source
    } cases[] = {
        {"noise", "strength", "inf", false, 0},         {"noise", "strength", "-inf", false, 0},
        {"noise", "strength", "nan", false, 0},         {"smoke", "freq", "-inf", false, 0},
        {"smoke", "freq", "nan", false, 0},             {"second smoke", "freq", "nan", false, 0},
        {"obstacle", "radius", "inf", false, 0},        {"obstacle", "radius", "-inf", false, 0},
        {"obstacle", "radius", "nan", false, 0},        {"obstacle", "safeZone", "-inf", false, 0},
        {"obstacle", "safeZone", "nan", false, 0},      {"obstacle", "smoothZone", "-inf", false, 0},
        {"obstacle", "smoothZone", "nan", false, 0},    {"turbulence", "strength", "1e300", true, 1},
        {"turbulence", "strength", "1e307", true, 1},   {"turbulence", "strength", "1.7e308", true, 1},
        {"turbulence", "strength", "inf", false, 0},    {"turbulence", "strength", "-inf", false, 0},
        {"turbulence", "strength", "nan", false, 0},    {"wind", "src.x", "1e200", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.setting + " " + c.value);
        std::map<std::string, std::string> paths = oneSourceOfEachKind();
        const std::string source = paths[c.source];
        std::string said;
        capturedOutput([&] {
            testing::internal::CaptureStderr();
            Command::execute(String(("set -path " + source + "." + c.setting + " -value " + c.value).c_str()));
            for (int f = 0; f <= 20; ++f) stepTo(f);
            said = testing::internal::GetCapturedStderr();
        });
        const int naming = linesStartingWith(said, "Warning: " + source + ".") +
                           linesStartingWith(said, "Warning: " + source + ":");
        EXPECT_EQ(naming, 1) << said;
        EXPECT_EQ(linesStartingWith(said, "Warning: "), 1 + c.cacheLines) << said;
        EXPECT_EQ(linesStartingWith(said, "Error: "), 0) << said;
        std::list<DagNode*> rings;
        set->findDescendantsByType("VortexRing", rings);
        ASSERT_FALSE(rings.empty());
        for (DagNode* ring : rings) EXPECT_TRUE(ring->getPnt3d("center").isFinite()) << ring->path().c_str();
        for (const SmokeParticle& p : gpuList()) ASSERT_TRUE(p.isFinite());
        double farthest = 0.0;
        for (const SmokeParticle& p : list()) {
            ASSERT_TRUE(p.isFinite());
            farthest = std::max(farthest, std::fabs(p.position.x) + std::fabs(p.position.y) + std::fabs(p.position.z));
        }
        if (c.flings) {
            EXPECT_GT(farthest, 1e100);
        } else {
            EXPECT_LT(farthest, 100.0);
        }
    }
}

// In the scene of one source of each kind, a setting taken out of what its source can act at, then
// to another value out of it, back, and out again: the source is named as it goes out, not while
// it stays out whatever values it takes (a wind whose "src.x" follows the clock's frame blows
// another way every frame), and again as it goes out after it came back. Each changed value was
// named anew while the source stayed out, and a value named before was not named when it came
// back.
TEST_F(VortexSetParticles, ASourceIsNamedAsItGoesOutOfWhatItCanActAtAndNotWhileItStaysOut) {
    const struct {
        const char* source;
        const char* setting;
        const char* out;
        const char* otherOut;
        const char* back;
        const char* linkedToTheFrame;  // a setting of the source that follows the clock's frame
    } cases[] = {
        {"noise", "strength", "inf", "-inf", "1", nullptr},
        {"obstacle", "radius", "nan", "inf", "1", nullptr},
        {"obstacle", "smoothZone", "nan", "-inf", "0.01", nullptr},
        {"smoke", "freq", "nan", "-inf", "7", nullptr},
        {"turbulence", "strength", "inf", "nan", "2", nullptr},
        {"turbulence", "strength", "1e300", "2e300", "2", nullptr},
        {"wind", "dst.z", "1e300", "2e300", "1", "src.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.setting + " " + c.out);
        std::map<std::string, std::string> paths = oneSourceOfEachKind();
        const std::string source = paths[c.source];
        auto setTo = [&](const char* value) {
            Command::execute(String(("set -path " + source + "." + c.setting + " -value " + value).c_str()));
        };
        std::string said;
        capturedOutput([&] {
            testing::internal::CaptureStderr();
            if (c.linkedToTheFrame != nullptr)
                Command::execute(String(("connect -src :Clock0.fd -dst " + source + "." + c.linkedToTheFrame).c_str()));
            for (int f = 0; f <= 11; ++f) {
                if (f == 0 || f == 9) setTo(c.out);
                if (f == 4) setTo(c.otherOut);
                if (f == 7) setTo(c.back);
                stepTo(f);
            }
            said = testing::internal::GetCapturedStderr();
        });
        EXPECT_EQ(linesStartingWith(said, "Warning: " + source + ".") + linesStartingWith(said, "Warning: " + source + ":"),
                  2)
            << said;
        EXPECT_EQ(linesStartingWith(said, "Error: "), 0) << said;
    }
}

// A wind that blows farther in a step than the field cache's widest lattice is named for the
// lattice laid about part of the scene and for the rings left out; but a cell size below the least
// the cache takes makes the lattice narrower than the step of an ordinary wind by itself, and is
// named, with the emitter whose rings no lattice that narrow holds, as without the wind; and both
// when both are so. The ordinary wind was named in the place of the cell size.
TEST_F(VortexSetParticles, AWindIsNamedForTheLatticeOnlyWhereItsOwnStepIsTheCause) {
    const struct {
        const char* cellSize;
        const char* windX;  // the wind blows (-windX, 0, 1)
        bool windNamed, cellSizeNamed;
    } cases[] = {{"1e-300", "0", false, true}, {"0.25", "1e200", true, false}, {"1e-300", "1e200", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cellSize) + " " + c.windX);
        TearDown();
        SetUp();
        DagNode* emitter = run("new -type CurrentGenerator -path :");
        DagNode* wind = run("new -type Wind -path :");
        run("new -type SmokeGenerator -path :");
        ASSERT_NE(emitter, nullptr);
        ASSERT_NE(wind, nullptr);
        for (int f = 0; f <= 5; ++f) stepTo(f);
        testing::internal::CaptureStderr();
        Command::execute(String((std::string("set -path :VortexSet0.octreeResolution -value ") + c.cellSize).c_str()));
        Command::execute(String(("set -path " + std::string(wind->path().c_str()) + ".src.x -value " + c.windX).c_str()));
        for (int f = 6; f <= 9; ++f) stepTo(f);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesStartingWith(said, "Warning: " + std::string(wind->path().c_str()) + ": it blows "),
                  c.windNamed ? 1 : 0)
            << said;
        EXPECT_EQ(linesStartingWith(said, "Warning: :VortexSet0.octreeResolution makes the field cache's lattice"),
                  c.cellSizeNamed ? 1 : 0)
            << said;
        EXPECT_EQ(linesStartingWith(said, "Warning: " + std::string(emitter->path().c_str()) + ".radius is 1: "),
                  c.cellSizeNamed ? 1 : 0)
            << said;
    }
}

// An emitter whose rings are flung wider than the field cache is named once, however many it
// flings and however far apart in time; after one of its rings lived out its life held by the
// cache, the next one flung names it again.
TEST_F(VortexSetParticles, AnEmitterIsNamedForItsFlungRingsAgainOnlyAfterOneLivedOutItsLifeHeld) {
    DagNode* emitter = run("new -type CurrentGenerator -path :");
    emitter->setDouble("ttd", 0.3);
    testing::internal::CaptureStderr();
    // Rings at frames 0 and 12 flung, at 24 and 36 held till they retire, at 48 flung.
    for (int f = 0; f <= 56; ++f) {
        emitter->setDouble("strength", f < 20 || f >= 40 ? 1e40 : 1.0);
        stepTo(f);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesStartingWith(said, "Warning: " + std::string(emitter->path().c_str()) +
                                          ": its rings are flung wider than the field cache's widest lattice"),
              2)
        << said;
    EXPECT_EQ(linesStartingWith(said, "Warning: :VortexSet0:VortexRing"), 0) << said;
}

// A ring emitter's swirl that is not a number swirls nothing, said once of the emitter's
// setting: its rings carry the smoke as without a swirl, bit for bit. A ring's circulation that
// is not a number is said once of that ring.
TEST_F(VortexSetParticles, ASwirlThatIsNotANumberIsLeftOutOfTheRingsAndToldOnce) {
    std::string said;
    const std::vector<Pnt3d> without = playSmokeAndRings([] {}, said);
    ASSERT_FALSE(without.empty());
    for (const char* value : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(value);
        const std::vector<Pnt3d> swirled =
            playSmokeAndRings(std::string("set -path :Transform2:CurrentGenerator0.twist -value ") + value, said);
        EXPECT_EQ(said, "Warning: :Transform2:CurrentGenerator0.twist is " + std::string(value) +
                            "; the vortex rings that take it swirl nothing, and the rest of their field stands.\n");
        EXPECT_TRUE(swirled == without);
    }
    // A ring's own circulation that is not a number: that ring induces nothing, said once.
    playSmokeAndRings("set -path :VortexSet0:VortexRing0.strength -value nan", said);
    EXPECT_EQ(said, "Warning: :VortexSet0:VortexRing0.strength is nan; the ring induces no field.\n");
}

}  // namespace
