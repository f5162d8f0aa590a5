// Whole-scene runs: the default scene that the root builds, with emitters, path controls, a
// checkpoint and a wind added as the menus and the command line add them, played frame by frame
// the way the playback bar plays it (the clock's frame set, then the root's update pulled).
#include "SourcesTestRoot.h"
#include "support/PlacedRing.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "math/Pnt3d.h"
#include "graph/Plug.h"
#include "math/Pnt2d.h"
#include "math/Vec3d.h"
#include "scene/NScene.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A ring changing owner: the frame, the new owner and the arc length it brings along.
struct HandOver {
    int frame;
    DagNode* owner;
    double l;
    bool operator==(const HandOver& o) const {
        return frame == o.frame && owner == o.owner && std::fabs(l - o.l) < 1e-9;
    }
    friend std::ostream& operator<<(std::ostream& out, const HandOver& h) {
        return out << "frame " << h.frame << " to " << h.owner->name().c_str() << " with l " << h.l;
    }
};

class RingScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        SourcesTestRoot::registerTypes();
        DagNode::counterRegistry().clear();
        root = DagNode::createByTypeName("Scene");
        ASSERT_NE(root, nullptr);
        // Particles, sky and image layers belong to parts of the program not linked here: the
        // default scene leaves them out, saying so.
        ::testing::internal::CaptureStderr();
        root->init();
        DagNode::assignDefaultName(root);
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(DagNode::root(), root);
        set = node(":VortexSet0");
        ASSERT_NE(set, nullptr);
        ASSERT_NE(node(":Gizmo0"), nullptr);
    }
    void TearDown() override {
        delete root;
        DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }
    static DagNode* run(const std::string& line) { return Command::execute(String(line.c_str())); }
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    static std::string pathOf(const DagNode* n) { return n->path().c_str(); }
    static void play(int f) { NScene::stepToFrame(f); }
    std::vector<DagNode*> rings() {
        std::list<DagNode*> found;
        root->findDescendantsByType("VortexRing", found);
        return std::vector<DagNode*>(found.begin(), found.end());
    }
    static DagNode* childOfType(DagNode* parent, const char* type) {
        std::list<DagNode*> found;
        parent->findChildrenByType(type, found);
        return found.empty() ? nullptr : found.front();
    }

    DagNode* root = nullptr;
    DagNode* set = nullptr;
};

// An emitter made from the menu sheds a ring on every multiple of its period, frame 0 included,
// the vortex set carries and retires it, and every run from frame 0 (the first one included,
// and whatever the scene held before) gives the same rings.
TEST_F(RingScenarioTest, AnEmitterShedsRingsOnItsPeriodThatTravelAndRetireAndEveryRunFromFrameZeroIsTheSame) {
    play(0);  // as the playback bar does when the editor starts
    DagNode* emitter = run("new -type CurrentGenerator -path :");
    ASSERT_NE(emitter, nullptr);
    emitter->setDouble("ttd", 1.01);  // 25 steps of 1/24: each ring outlives the next emission only
    const double dt = node(":Clock0")->getDouble("dt");
    const int lastFrame = 60;

    std::map<std::string, Pnt3d> last;  // each ring's centre after the frame before
    std::vector<std::vector<Pnt3d>> centres(lastFrame + 1);
    // Play: frame 0 first.
    for (int f = 0; f <= lastFrame; ++f) {
        play(f);
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const std::vector<DagNode*> now = rings();
        ASSERT_EQ(now.size(), std::size_t(f < 12 ? 1 : 2));
        int born = 0;
        std::map<std::string, Pnt3d> seen;
        for (DagNode* ring : now) {
            EXPECT_EQ(ring->parent(), set);
            const Pnt3d c = ring->getPnt3d("center");
            const std::string name = ring->name().c_str();
            const auto before = last.find(name);
            if (before == last.end()) {
                ++born;
                EXPECT_NEAR(ring->getDouble("t"), dt, 1e-12);  // emitted, then stepped, this frame
            } else {
                EXPECT_GT(c.z, before->second.z);  // carried along the emitter's axis
            }
            EXPECT_LE(ring->getDouble("t"), 1.01);
            EXPECT_NEAR(std::hypot(c.x, c.y), 0.0, 1e-6);
            seen[name] = c;
            centres[f].push_back(c);
        }
        EXPECT_EQ(born, f % 12 == 0 ? 1 : 0);
        last = seen;
    }
    EXPECT_GT(last.begin()->second.z, 0.01);

    // Back to frame 0, and again from there: the rings of the run are gone, the same ones come.
    for (int run = 0; run < 2; ++run) {
        for (int f = 0; f <= lastFrame; ++f) {
            play(f);
            const std::vector<DagNode*> now = rings();
            ASSERT_EQ(now.size(), centres[f].size()) << "frame " << f;
            for (std::size_t i = 0; i < now.size(); ++i)
                EXPECT_NEAR((now[i]->getPnt3d("center") - centres[f][i]).length(), 0.0, 1e-9) << "frame " << f;
        }
        play(0);
    }
}

bool linkedToEmitter(DagNode* ring) { return ring->plug("twist")->inputNode() != nullptr; }

std::vector<Pnt3d> centresOf(const std::vector<DagNode*>& rings) {
    std::vector<Pnt3d> centres;
    for (DagNode* ring : rings) centres.push_back(ring->getPnt3d("center"));
    return centres;
}

// A ring the user places, by command or in a file saved at frame 0, stands as placed at frame 0
// and moves from frame 1 on; frame 0 stepped again without a run in between changes nothing,
// and the rings of an emitter are not made twice. Going back to frame 0 from a later frame
// removes it, as it removes every free ring (from a file saved there too).
TEST_F(RingScenarioTest, ARingPlacedByHandPlaysFromFrameZeroUntilARewindRemovesIt) {
    const int lastFrame = 14;
    const std::string saved = scratch::path("placed-ring-at-frame-0.crv");
    const std::string savedLater = scratch::path("placed-ring-at-frame-14.crv");
    std::vector<Pnt3d> byHand, fromFile;
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "placed");
        if (loaded) {
            run("load -file " + saved);
            set = node(":VortexSet0");
        } else {
            play(0);  // as the playback bar does when the editor starts
            ASSERT_NE(run("new -type CurrentGenerator -path :"), nullptr);
            DagNode* ring = placeRing();
            ASSERT_NE(ring, nullptr);
            play(0);  // Stop
            run("save -file " + saved);
        }
        DagNode* placed = node(":VortexSet0:VortexRing0");
        ASSERT_NE(placed, nullptr);
        ASSERT_FALSE(linkedToEmitter(placed));
        const Pnt3d start = placed->getPnt3d("center");
        for (int again = 0; again < 3; ++again) {
            play(0);  // Play, Stop and Play again
            ASSERT_EQ(rings().size(), 2u);
            EXPECT_EQ(node(":VortexSet0:VortexRing0"), placed);
            EXPECT_EQ(placed->getPnt3d("center"), start);
            EXPECT_EQ(placed->getDouble("t"), 1.0);
        }
        for (int f = 1; f <= lastFrame; ++f) {
            play(f);
            if (f == 10) {
                ASSERT_EQ(node(":VortexSet0:VortexRing0"), placed);
                EXPECT_GT((placed->getPnt3d("center") - start).length(), 0.01);
            }
        }
        (loaded ? fromFile : byHand) = centresOf(rings());
        if (!loaded) run("save -file " + savedLater);
        play(0);
        ASSERT_EQ(rings().size(), 1u);
        EXPECT_TRUE(linkedToEmitter(rings().front()));
    }
    // The placed ring's values come back from the file's six digits.
    ASSERT_EQ(fromFile.size(), byHand.size());
    for (std::size_t i = 0; i < byHand.size(); ++i) EXPECT_NEAR((fromFile[i] - byHand[i]).length(), 0.0, 1e-4) << i;

    run("load -file " + savedLater);
    ASSERT_EQ(rings().size(), byHand.size());
    play(0);
    ASSERT_EQ(rings().size(), 1u);
    EXPECT_TRUE(linkedToEmitter(rings().front()));
    std::remove(saved.c_str());
    std::remove(savedLater.c_str());
}

// A ring made on a straight path runs along it, leaves it at its end for the vortex set, is
// caught by a checkpoint that hands it to a second path starting at the gate, and returns to the
// vortex set at that path's end. A wind carries it 0.95 a frame along z: no frame brings it
// exactly to a path's end or to the edge of the gate's sphere, where the last bit of a sum would
// decide the frame of a hand-over.
TEST_F(RingScenarioTest, ARingRunsAlongAPathIsHandedToACheckpointsPathAndBackToTheVortexSet) {
    ::testing::internal::CaptureStderr();  // each control's path render link is made twice
    DagNode* first = run("new -type CurrentControl -path :VortexSet0");
    DagNode* second = run("new -type CurrentControl -path :VortexSet0");
    ::testing::internal::GetCapturedStderr();
    DagNode* emitter = run("new -type CurrentGenerator -path :");
    DagNode* gate = run("new -type RingCheckpoint -path :VortexSet0");
    DagNode* wind = run("new -type Wind -path :");
    ASSERT_TRUE(first && second && emitter && gate && wind);
    const double Step = 0.95;  // a frame of the wind
    wind->setPnt3d("dst", Pnt3d(0, 0, 24 * Step));
    emitter->setInt("mod", 1000);          // one ring, at frame 0
    emitter->setDouble("strength", 0.0);   // it moves with the wind alone
    emitter->setDouble("ttd", 100.0);
    gate->parent()->setDouble("tz", 14.0);
    second->parent()->setDouble("tz", 14.0);

    ::testing::internal::CaptureStderr();
    run("bindvortexgenerator -obs1 " + pathOf(emitter) + " -obs2 " + pathOf(childOfType(first, "Bezier3d")));
    run("passiton -checkpoint " + pathOf(gate) + " -controlCurve " + pathOf(childOfType(second, "Bezier3d")));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;

    play(0);  // the first step of the scene, as when the editor starts or has loaded it
    ASSERT_EQ(rings().size(), 1u);
    DagNode* ring = rings().front();
    std::vector<HandOver> handOvers{{0, ring->parent(), ring->getDouble("l")}};
    double z = ring->getPnt3d("center").z;
    // The capture re-links the ring's render mode from the second control, which the graph reports.
    ::testing::internal::CaptureStderr();
    for (int f = 1; f <= 30; ++f) {
        play(f);
        SCOPED_TRACE(testing::Message() << "frame " << f);
        ASSERT_EQ(rings().size(), 1u);
        ASSERT_EQ(rings().front(), ring);
        const Pnt3d c = ring->getPnt3d("center");
        const double l = ring->getDouble("l");
        EXPECT_NEAR(std::hypot(c.x, c.y), 0.0, 1e-9);
        EXPECT_GT(c.z, z);
        DagNode* owner = ring->parent();
        const bool handedOver = owner != handOvers.back().owner;
        // Steered, its centre sits where its arc length is on the path (the second path starts at
        // the gate, z = 14); free, it moves with the wind.
        if (owner == first) {
            EXPECT_NEAR(c.z, l, 1e-9);
        } else if (owner == second && !handedOver) {
            EXPECT_NEAR(c.z, 14.0 + l, 1e-9);
        } else if (owner == set) {
            EXPECT_NEAR(c.z, z + Step, 1e-9);
        }
        if (handedOver) handOvers.push_back({f, owner, l});
        z = c.z;
    }
    ::testing::internal::GetCapturedStderr();
    // Made on the first path (ten long) and steered at once (the first step comes after the
    // emission); off it at the eleventh step with the excess; caught inside the gate's sphere
    // (z = 13.3) with that excess still. The second path starts at the gate (z = 14): its pull
    // scales the next step by the step over the distance from the ring's last centre to the
    // normal plane at l + Step (13.3 to 15.4); off that path ten steps later with the excess.
    const double caught = 11 * Step - 10.0;
    const double across = 14.0 + caught + Step - 14 * Step;
    const double pulled = caught + Step * (Step / across);
    const std::vector<HandOver> expected{
        {0, first, Step}, {10, set, caught}, {13, second, caught}, {24, set, pulled + 10 * Step - 10.0}};
    EXPECT_EQ(handOvers, expected);
    EXPECT_EQ(ring->getInt("m"), gate->index());
}

// A path shape, as its points from front to back (front, following, inner points, preceding,
// back), at a number of points, ridden by the rings of one bound emitter.
struct PathRide {
    const char* shape;
    std::vector<Pnt3d> points;
    int n;
    // "n" raised on the straight default path before the handles were moved: the inner points stay
    // on that path, and the curve turns a corner towards the last handles.
    bool raisedFirst;
    // A second path attached at its end and bent on from there: the rings ride both.
    bool chained;
    // At least this many of the 17 rings reach the end of the last path.
    int arriving;
    friend void PrintTo(const PathRide& r, std::ostream* out) { *out << r.shape << ", " << r.n << " points"; }
};

class RingPathRideTest : public RingScenarioTest, public ::testing::WithParamInterface<PathRide> {
protected:
    // Gives the path the shape's points, then n points laid on that curve (or n first).
    static void shape(DagNode* path, const std::vector<Pnt3d>& points, int n, bool raisedFirst) {
        if (raisedFirst) path->setInt("n", n);
        path->getPnt3dArray("ci");  // as drawn: the handles written next move its points
        path->setPnt3d("following", points[1]);
        path->setPnt3d("preceding", points[points.size() - 2]);
        path->setPnt3d("back", points.back());
        path->getPnt3dArray("ci");
        if (raisedFirst) return;
        path->setPnt3dArray("ci", points);
        path->getPnt3dArray("ci");
        path->setInt("n", n);
        path->getPnt3dArray("ci");
    }
};

// Every shape of path at five points (six for four turns) and at 200 and 256: a train of rings
// from a bound emitter rides it, each ring's arc length moving on every frame and the ring by
// no more than its own step and the pull, and most reach the end. Steered by where the path
// passes a ring going forward, not counting stretches that run backwards, a ring's arc length
// stood still at turns that go back on themselves (hairpins, loops, the way back from a
// handle) while the ring drifted sideways, for 80 frames and more, and rings died on the path;
// where the path turned a corner (n raised before the handles moved) the ring leapt 2.3 in a
// frame.
TEST_P(RingPathRideTest, ATrainOfRingsRidesThePathWithoutLeapOrHoldAndArrives) {
    const PathRide& ride = GetParam();
    ::testing::internal::CaptureStderr();
    DagNode* control = run("new -type CurrentControl -path :VortexSet0");
    DagNode* path = childOfType(control, "Bezier3d");
    DagNode* emitter = run("new -type CurrentGenerator -path :");
    run("bindvortexgenerator -obs1 " + pathOf(emitter) + " -obs2 " + pathOf(path));
    shape(path, ride.points, ride.n, ride.raisedFirst);
    DagNode* last = control;
    if (ride.chained) {
        last = run("new -type CurrentControl -path :VortexSet0");
        DagNode* next = childOfType(last, "Bezier3d");
        run("attachcontrol -control1 " + pathOf(path) + " -control2 " + pathOf(next));
        shape(next, {Pnt3d(10, 0, 10), Pnt3d(16, 0, 10), Pnt3d(18, 0, 10), Pnt3d(20, 0, 8), Pnt3d(20, 0, 5)}, ride.n,
              false);
    }
    ::testing::internal::GetCapturedStderr();

    struct Seen {
        Pnt3d centre;
        double l;
        DagNode* owner;
        int standing;  // frames its arc length has stood on one path
        bool held;     // it stood 10 frames or more
    };
    std::map<std::string, Seen> seen;
    double largestMove = 0.0;
    int held = 0, arrived = 0;
    ::testing::internal::CaptureStderr();
    for (int f = 0; f <= 200; ++f) {
        play(f);
        std::map<std::string, Seen> now;
        for (DagNode* ring : rings()) {
            const std::string name = ring->name().c_str();
            Seen s{ring->getPnt3d("center"), ring->getDouble("l"), ring->parent(), 0, false};
            const auto before = seen.find(name);
            if (before != seen.end()) {
                const Seen& b = before->second;
                largestMove = std::max(largestMove, (s.centre - b.centre).length());
                if (s.owner == b.owner && s.owner != set && s.l == b.l) s.standing = b.standing + 1;
                s.held = b.held || s.standing >= 10;
                if (s.held && !b.held) ++held;
                if (s.owner == set && b.owner == last) ++arrived;
            }
            now[name] = s;
        }
        seen = now;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_LE(largestMove, 1.5);
    EXPECT_LE(held, 1);
    EXPECT_GE(arrived, ride.arriving);
}

const Pnt3d Front(0, 0, 0);
const std::vector<Pnt3d> Bent{Front, Pnt3d(0, 0, 4), Pnt3d(0, 0, 5), Pnt3d(4, 0, 10), Pnt3d(10, 0, 10)};
const std::vector<Pnt3d> ThreeTurns{Front, Pnt3d(0, 0, 6), Pnt3d(16, 0, 6), Pnt3d(-12, 0, 12), Pnt3d(6, 0, 14)};
const std::vector<Pnt3d> FourTurns{Front,           Pnt3d(0, 0, 5),   Pnt3d(14, 0, 5),
                                   Pnt3d(-14, 0, 9), Pnt3d(14, 0, 13), Pnt3d(0, 0, 17)};
const std::vector<Pnt3d> Loop{Front, Pnt3d(0, 0, 8), Pnt3d(12, 0, 0), Pnt3d(-6, 0, -2), Pnt3d(-6, 0, 0)};
const std::vector<Pnt3d> Hairpin{Front, Pnt3d(0, 0, 10), Pnt3d(2, 0, 16), Pnt3d(4, 0, 10), Pnt3d(4, 0, 0)};
// The hairpin's handles on the default path, whose inner point stays at (0, 0, 5).
const std::vector<Pnt3d> HandlesTurnedBack{Front, Pnt3d(0, 0, 10), Pnt3d(0, 0, 5), Pnt3d(4, 0, 10), Pnt3d(4, 0, 0)};

std::vector<PathRide> pathRides() {
    std::vector<PathRide> rides;
    const struct {
        const char* shape;
        const std::vector<Pnt3d>& points;
        bool chained;
        int arriving;
    } shapes[] = {{"bent", Bent, false, 11},          {"three turns", ThreeTurns, false, 10},
                  {"four turns", FourTurns, false, 10}, {"loop", Loop, false, 5},
                  {"hairpin", Hairpin, false, 9},       {"handles turned back", HandlesTurnedBack, false, 8},
                  {"two chained", Bent, true, 8}};
    for (const auto& s : shapes)
        for (int n : {int(s.points.size()), 200, 256}) rides.push_back({s.shape, s.points, n, false, s.chained, s.arriving});
    for (int n : {200, 256}) rides.push_back({"bent, n raised first", Bent, n, true, false, 5});
    return rides;
}

std::string rideName(const ::testing::TestParamInfo<PathRide>& info) {
    std::string name;
    for (const char* c = info.param.shape; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name + "_" + std::to_string(info.param.n);
}

INSTANTIATE_TEST_SUITE_P(PathShapes, RingPathRideTest, ::testing::ValuesIn(pathRides()), rideName);

}  // namespace
