#include "support/GLTestContext.h"
#include "RingSceneFixture.h"

#include "graph/Plug.h"
#include "math/Pnt2d.h"
#include "math/Random.h"
#include "math/TwistLog.h"
#include "sources/NCurrentControl.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A control under the vortex set with its default path, straight along z from 0 to 10 in its
// own frame, and a wind carrying everything 0.5 along z per frame.
class RingPathControlTest : public RingSceneTest {
protected:
    void SetUp() override {
        RingSceneTest::SetUp();
        control = newControl();
        ASSERT_NE(control, nullptr);
        curve = curveOf(control);
        ASSERT_NE(curve, nullptr);
        wind = windOf(Vec3d(0, 0, 12));
    }
    // A ring on the path's axis at z, its arc length there.
    DagNode* ringOnPath(double z, const Vec3d& normal = Vec3d(0, 0, 1)) {
        DagNode* ring = ringAt(control, Pnt3d(0, 0, z), normal);
        ring->setDouble("l", z);
        return ring;
    }

    // Bends a path to the given last two points, then gives it n points laid on that curve.
    static void bend(DagNode* path, int n, const Pnt3d& preceding, const Pnt3d& back) {
        path->getPnt3dArray("ci");  // as drawn: the handles written next move its points
        path->setPnt3d("preceding", preceding);
        path->setPnt3d("back", back);
        path->getPnt3dArray("ci");
        path->setInt("n", n);  // the inner points are laid on the curve of five
        path->getPnt3dArray("ci");
    }

    DagNode* control = nullptr;
    DagNode* curve = nullptr;
    DagNode* wind = nullptr;
};

TEST_F(RingPathControlTest, MakesItsPathAsAChildAndATransformAboveWithTheirLinks) {
    DagNode* transform = control->parent();
    ASSERT_EQ(transform->typeName(), String("Transform"));
    EXPECT_EQ(transform->parent(), node(":VortexSet0"));
    EXPECT_EQ(curve->parent(), control);
    EXPECT_EQ(control->plug("path")->inputNode(), curve);
    EXPECT_EQ(control->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(curve->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(control->plug("renderIn")->inputNode(), transform);
    EXPECT_EQ(curve->plug("renderIn")->inputNode(), control);
    EXPECT_EQ(control->plug("f")->inputNode(), node(":Clock0"));
    EXPECT_DOUBLE_EQ(curve->getDouble("ltot"), 10.0);

    // The path's own render link is made again, which the graph reports as a replacement.
    ::testing::internal::CaptureStderr();
    run("new -type CurrentControl -path :VortexSet0");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Warning: input of "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
}

// "new" leaves room for what a node brings and no more: a control, its Transform and its path
// fit under a node 508 levels deep, the path on the deepest level 511; a ring, which brings
// itself alone, fits under that control. One level deeper the control is refused whole.
TEST_F(RingPathControlTest, AControlMadeAsDeepAsItsPathFitsGetsItsPath) {
    std::string deepest = ":";
    for (int level = 1; level <= 509; ++level) {
        DagNode* t = run("new -type Transform -path " + deepest);
        ASSERT_NE(t, nullptr) << level;
        deepest = t->path().c_str();
    }
    const std::string at508 = node(deepest.c_str())->parent()->path().c_str();
    ::testing::internal::CaptureStderr();
    DagNode* deep = run("new -type CurrentControl -path " + at508);
    std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
    EXPECT_EQ(deep->depth(), 510);
    DagNode* path = curveOf(deep);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->depth(), 511);
    EXPECT_EQ(deep->plug("path")->inputNode(), path);
    DagNode* ring = run("new -type VortexRing -path " + std::string(deep->path().c_str()));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->depth(), 511);

    const std::size_t children = node(deepest.c_str())->children().size();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("new -type CurrentControl -path " + deepest), nullptr);
    errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "Error: a new node under " + deepest + " would nest nodes more than 511 levels below the root.\n");
    EXPECT_EQ(node(deepest.c_str())->children().size(), children);
}

// Along a straight path the arc length grows by the step; past the end the ring leaves with
// the excess, to the vortex set when no control follows.
TEST_F(RingPathControlTest, ARingAdvancesByItsStepAndLeavesAtTheEndWithTheExcess) {
    DagNode* ring = ringOnPath(0.25);
    for (int f = 1; f <= 19; ++f) {
        stepTo(f);
        ASSERT_EQ(ring->parent(), control) << "frame " << f;
        EXPECT_NEAR(ring->getDouble("l"), 0.25 + 0.5 * f, 1e-9) << "frame " << f;
        const Pnt3d c = ring->getPnt3d("center");
        EXPECT_NEAR(c.z, 0.25 + 0.5 * f, 1e-9);
        EXPECT_NEAR(std::hypot(c.x, c.y), 0.0, 1e-9);
    }
    stepTo(20);  // l would be 10.25
    EXPECT_EQ(ring->parent(), node(":VortexSet0"));
    EXPECT_NEAR(ring->getDouble("l"), 0.25, 1e-9);
    EXPECT_NEAR(ring->getPnt3d("center").z, 10.25, 1e-9);
    EXPECT_EQ(ring->plug("renderIn")->inputNode(), control);  // its render link stays behind
}

TEST_F(RingPathControlTest, ARingLeavingThePathGoesToOneOfTheControlsThatFollow) {
    DagNode* second = newControl();
    DagNode* third = newControl();
    ASSERT_TRUE(DagNode::connect(control, "next", second, "prev"));
    ASSERT_TRUE(DagNode::connect(control, "next", third, "prev"));
    Random::srand(7);
    std::vector<DagNode*> receivers;
    for (int i = 0; i < 8; ++i) {
        DagNode* ring = ringOnPath(9.75);
        stepTo(i + 1);
        receivers.push_back(ring->parent());
    }
    for (DagNode* receiver : receivers) EXPECT_TRUE(receiver == second || receiver == third);
    EXPECT_NE(std::count(receivers.begin(), receivers.end(), second), 0);
    EXPECT_NE(std::count(receivers.begin(), receivers.end(), third), 0);
}

// "presence" pulls the centre along the path onto the normal plane at its arc length (a
// sideways offset stays) and turns a ring travelling askew towards the tangent; the paddle
// amount is the whole angle between them. Above 1 the pull and the turn stop at the plane and
// at the tangent: going past them, the ring would swing ever farther from the path.
TEST_F(RingPathControlTest, PresencePullsTheCentreToItsArcLengthAndTurnsTheRingToTheTangent) {
    const double tilt = 0.5;  // radians from the path's tangent, about y
    const Vec3d normal(std::sin(tilt), 0, std::cos(tilt));
    int f = 0;
    for (double presence : {1.0, 0.5, 0.0, 1.5, 3.0, 10.0, 1.7976931e308}) {
        SCOPED_TRACE(testing::Message() << "presence " << presence);
        control->setDouble("presence", presence);
        const double share = std::min(presence, 1.0);
        // One unit ahead of its arc length and 0.4 aside; the wind takes it to z = 2.5.
        DagNode* ring = ringAt(control, Pnt3d(0.4, 0, 2), normal);
        ring->setDouble("l", 1.0);
        ring->setVec3d("paddle", Vec3d(0, 0, 2));
        stepTo(++f);
        const Pnt3d c = ring->getPnt3d("center");
        EXPECT_NEAR(c.x, 0.4, 1e-9);
        EXPECT_NEAR(c.z, 2.5 - share, 1e-9);
        EXPECT_NEAR(ring->getDouble("l"), 1.5, 1e-9);
        // The ring's normal is "dir" (of unit length for a circle) turned by the angle, on the
        // side it came from.
        const Vec3d ez = ring->getVec3d("ez");
        EXPECT_NEAR(std::acos(std::fabs(ez.z)), tilt * (1.0 - share), 1e-6);
        EXPECT_GE(ez.x * std::copysign(1.0, ez.z), -1e-9);
        EXPECT_NEAR(ring->getDouble("paddleAmount"), tilt * 2.0, 1e-6);
        const Vec3d paddle = ring->getVec3d("paddle");
        EXPECT_NEAR(paddle.length(), 2.0, 1e-9);
        EXPECT_NEAR(std::fabs(paddle.y), 2.0, 1e-9);  // along dir x tangent
        delete ring;
    }
}

// A frame that scales the path must neither feed the arc cosine a cosine beyond 1 nor pull the
// ring along the tangent: the tangent is taken at unit length in the world.
TEST_F(RingPathControlTest, AScalingFrameKeepsTheRingOnItsCourseAndItsAnglesTrue) {
    const double tilt = 0.3;
    for (double scale : {2.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        DagNode* transform = control->parent();
        for (const char* s : {"sx", "sy", "sz"}) transform->setDouble(s, scale);
        DagNode* ring = ringAt(control, Pnt3d(0, 0, 1), Vec3d(std::sin(tilt), 0, std::cos(tilt)));
        ring->setDouble("l", 1.0 / scale);
        ring->setVec3d("paddle", Vec3d(0, 1, 0));
        stepTo(scale > 1.0 ? 1 : 2);
        expectFiniteRing(ring);
        EXPECT_NEAR(ring->getPnt3d("center").z, 1.5, 1e-9);
        EXPECT_NEAR(ring->getDouble("paddleAmount"), tilt, 1e-6);
        delete ring;
    }
}

// A path of many control points keeps its second and last but one points at the handles, so
// near both ends it runs out fast and turns back (at 200 points: out to z 0.95 within the first
// 0.05 of its measured length, back to 0.33 by 0.27), and within the chords that measure its arc
// length it runs fast and then nearly stands; a short path that turns back does the same. A ring
// the wind carries along such a path moves along it by about the wind's step every frame, as on
// a straight path: neither its arc length nor its centre leaps ahead (nor past the end, where
// the path goes on as its polynomial and a high degree throws the point far away), nor do they
// stall; it leaves at the end.
TEST_F(RingPathControlTest, ARingMovesAlongAPathOfManyPointsOrOneThatTurnsBackByAboutItsStep) {
    struct Path {
        const char* what;
        int n;  // 0: the short path that turns back
        double step;
        double presence;
    };
    std::vector<Path> paths{{"short, turning back", 0, 0.5, 1.0}, {"32 points", 32, 0.5, 1.0},
                            {"50 points", 50, 0.5, 1.0}, {"256 points", 256, 0.5, 1.0}};
    // A shorter step shows more of the turns: most counts leap with it, at any presence.
    for (int n : {5, 32, 64, 96, 128, 160, 200, 230, 256}) paths.push_back({"points, short steps", n, 0.18, 1.0});
    for (double presence : {0.5, 1.7976931e308}) paths.push_back({"points, short steps", 200, 0.18, presence});
    for (const Path& shape : paths) {
        TearDown();
        SetUp();
        SCOPED_TRACE(testing::Message() << shape.what << " " << shape.n << ", presence " << shape.presence);
        control->setDouble("presence", shape.presence);
        delete wind->parent();
        windOf(Vec3d(0, 0, 24 * shape.step));
        if (shape.n > 0) {
            curve->setInt("n", shape.n);
        } else {
            curve->getPnt3dArray("ci");  // as drawn: the handles written next move its points
            curve->setPnt3d("preceding", Pnt3d(0, 0, 0.75));
            curve->setPnt3d("back", Pnt3d(0, 0, 1));
        }
        double lowest = 0.0, highest = 0.0;  // the path's reach along z
        for (int i = 0; i <= 200; ++i) {
            curve->setDouble("u", i / 200.0);
            lowest = std::min(lowest, curve->getPnt3d("pu").z);
            highest = std::max(highest, curve->getPnt3d("pu").z);
        }
        const int frames = int(2.0 * curve->getDouble("ltot") / shape.step) + 10;
        DagNode* ring = ringOnPath(0.0);
        ring->setDouble("ttd", 1e9);
        double largest = 0.0;
        int f = 0;
        while (f < frames) {
            const Pnt3d before = ring->getPnt3d("center");
            stepTo(++f);
            if (ring->parent() != control) break;
            const Pnt3d c = ring->getPnt3d("center");
            ASSERT_TRUE(c.z >= lowest - 1.0 && c.z <= highest + 1.0) << "frame " << f << ": " << c.z;
            largest = std::max(largest, (c - before).length());
        }
        EXPECT_LE(largest, 1.6 * shape.step);
        EXPECT_EQ(ring->parent(), node(":VortexSet0")) << "still on the path after " << f << " frames";
    }
}

// A path bent from z towards x (front (0, 0, 0), following (0, 0, 4), preceding (4, 0, 10), back
// (10, 0, 10)), of many points or of two joined paths, and a ring that carries itself along it,
// as an emitter's ring does: it moves and arrives as on the path of five points of that shape,
// by its own step each frame and in about as many frames. A path of many points keeps its
// second and last but one points at the handles, so near both ends it runs out and back within
// the first and last of the chords that measure its length (at 200 points and more), or turns a
// sharp corner (at 32): before, the ring's arc length followed the path's length into the turn
// and held it there (or leapt past it), and the pull took the ring back and forth along the
// turn, by up to 4.9 a frame; on two joined paths most rings died on the way; at the corner of
// 32 points the ring was thrown by 1 in a frame.
TEST_F(RingPathControlTest, ARingCarryingItselfAlongABentPathOfManyPointsMovesAndArrivesAsOnFivePoints) {
    struct Path {
        int n;
        double presence;
        bool joined;  // a second path of as many points going on from its end
    };
    const Path paths[] = {{5, 1.0, false},   {32, 1.0, false}, {64, 1.0, false},  {200, 1.0, false},
                          {230, 1.0, false}, {256, 3.0, false}, {5, 1.0, true}, {200, 1.0, true}};
    int framesOnFivePoints[2] = {0, 0};
    for (const Path& c : paths) {
        TearDown();
        SetUp();
        SCOPED_TRACE(testing::Message() << c.n << " points, presence " << c.presence << (c.joined ? ", joined" : ""));
        delete wind->parent();
        curve->setPnt3d("following", Pnt3d(0, 0, 4));
        bend(curve, c.n, Pnt3d(4, 0, 10), Pnt3d(10, 0, 10));
        control->setDouble("presence", c.presence);
        DagNode* last = control;
        if (c.joined) {
            last = newControl();
            DagNode* next = curveOf(last);
            ::testing::internal::CaptureStderr();
            run("attachcontrol -control1 " + pathOf(curve) + " -control2 " + pathOf(next));
            ::testing::internal::GetCapturedStderr();
            next->getPnt3dArray("ci");
            next->setPnt3dArray("ci", {Pnt3d(10, 0, 10), Pnt3d(16, 0, 10), Pnt3d(18, 0, 10), Pnt3d(20, 0, 8),
                                       Pnt3d(20, 0, 5)});
            bend(next, c.n, Pnt3d(20, 0, 8), Pnt3d(20, 0, 5));
            last->setDouble("presence", c.presence);
        }
        DagNode* ring = ringOnPath(0.0);
        ring->setDouble("strength", 1.0);
        double largest = 0.0;
        int f = 0;
        while (f < 200 && ring->parent() != node(":VortexSet0")) {
            const Pnt3d before = ring->getPnt3d("center");
            stepTo(++f);
            largest = std::max(largest, (ring->getPnt3d("center") - before).length());
        }
        ASSERT_EQ(ring->parent(), node(":VortexSet0")) << "still on the path after " << f << " frames";
        EXPECT_LE(largest, 0.6);
        int& onFive = framesOnFivePoints[c.joined ? 1 : 0];
        if (c.n == 5) onFive = f;
        EXPECT_LE(f, onFive + onFive / 8);
        EXPECT_GE(f, onFive - onFive / 8);
    }
}

// A ring carried slowly beside the bent path, a few units off it, as a ring that lost its way
// drifts: it passes the path's end as beside the path of five points, moving by about the
// wind's step each frame, and leaves in about as many frames. Near its end a path of many points
// runs out towards its last but one point, the handle, and back, or turns a sharp corner there;
// a ring beside it whose place came to lie in that turn was thrown across by as much as it stood
// off the path (1.9 in a frame, 3 units off), or held there for good (32 points).
TEST_F(RingPathControlTest, ARingBesideABentPathOfManyPointsPassesItsEndAsBesideOneOfFivePoints) {
    struct Case {
        int n;
        Vec3d off;  // where the ring stands from the path's end stretch
    };
    std::vector<Case> cases;
    for (const Vec3d& off : {Vec3d(0, 0, 3), Vec3d(0, 0, -3), Vec3d(0, 3, 0)})
        for (int n : {5, 32, 64, 200, 256}) cases.push_back({n, off});
    int framesOnFivePoints = 0;
    double largestOnFivePoints = 0.0;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        SCOPED_TRACE(testing::Message() << c.n << " points, " << c.off.x << " " << c.off.y << " " << c.off.z << " off");
        delete wind->parent();
        windOf(Vec3d(1.2, 0, 0));  // 0.05 along x a frame
        curve->setPnt3d("following", Pnt3d(0, 0, 4));
        bend(curve, c.n, Pnt3d(4, 0, 10), Pnt3d(10, 0, 10));
        // A ring carried along the end stretch, which runs along x at z 10, from x 7.
        DagNode* ring = ringAt(control, Pnt3d(7, 0, 10) + c.off, Vec3d(1, 0, 0));
        ring->setDouble("ttd", 1e9);
        ring->setDouble("l", curve->getDouble("ltot") - 3.3);
        int f = 1;
        stepTo(f);  // the first step takes the ring to its place beside the path
        double largest = 0.0;
        while (f < 200 && ring->parent() == control) {
            const Pnt3d before = ring->getPnt3d("center");
            stepTo(++f);
            largest = std::max(largest, (ring->getPnt3d("center") - before).length());
        }
        ASSERT_EQ(ring->parent(), node(":VortexSet0")) << "still on the path after " << f << " frames";
        if (c.n == 5) {
            framesOnFivePoints = f;
            largestOnFivePoints = largest;
        }
        EXPECT_LE(largest, 3.0 * largestOnFivePoints);
        EXPECT_NEAR(f, framesOnFivePoints, 4);
    }
}

// A ring that did not move at all (here one shrunk to a point, with no field about) gives no
// measure of its advance: it keeps its place and arc length instead of dividing by a zero
// distance.
// Also at the path's very end, where every step lands exactly on its length: a ring leaves only
// once its position exceeds the length.
TEST_F(RingPathControlTest, ARingAtRestOnThePathStaysWhereItIs) {
    delete wind->parent();
    const double length = curve->getDouble("ltot");
    for (const double l : {3.0, length}) {
        DagNode* ring = ringOnPath(l);
        ring->setPnt2dArray("cx", {Pnt2d(0, 0), Pnt2d(0, 0)});
        ring->setPnt2dArray("cy", {Pnt2d(0, 0), Pnt2d(0, 0)});
        for (int f = 1; f <= 3; ++f) {
            stepTo(f);
            expectFiniteRing(ring);
            ASSERT_EQ(ring->parent(), control) << "at " << l << ", frame " << f;
            EXPECT_DOUBLE_EQ(ring->getDouble("l"), l);
            EXPECT_NEAR(ring->getPnt3d("center").z, l, 1e-12);
        }
        delete ring;
    }
}

TEST_F(RingPathControlTest, RingsAreDeletedPastTheirAgeAndAllWhenTheAnimationGoesBackToFrameZero) {
    DagNode* old = ringOnPath(1.0);
    old->setDouble("ttd", 0.05);  // past it after two steps (t = 2/24), deleted on the third frame
    ringOnPath(2.0);
    ringOnPath(3.0);
    stepTo(1);
    stepTo(2);
    EXPECT_EQ(ringsBelow(control).size(), 3u);
    stepTo(3);
    EXPECT_EQ(ringsBelow(control).size(), 2u);
    EXPECT_EQ(control->getInt("fPrev"), 3);
    // The scene restarts the animation before it steps frame 0: back from a later frame, every
    // ring goes.
    node(":Clock0")->setInt("f", 0);
    node(":VortexSet0")->restartAnimation();
    stepTo(0);
    EXPECT_TRUE(ringsBelow(control).empty());
    EXPECT_EQ(control->getInt("fPrev"), 0);
    // At frame 0 again, a ring the user placed stays and stands as placed, an emitter's ring
    // goes; one an emitter makes at frame 0 is steered at frame 0 like at any other.
    DagNode* emitter = run("new -type CurrentGenerator -path :");
    ASSERT_NE(emitter, nullptr);
    DagNode* placed = ringOnPath(1.0);
    DagNode* emitted = ringOnPath(2.0);
    ASSERT_TRUE(DagNode::connect(emitter, "twist", emitted, "twist"));
    node(":VortexSet0")->restartAnimation();
    EXPECT_EQ(ringsBelow(control), std::vector<DagNode*>{placed});
    emitted = ringOnPath(2.0);
    ASSERT_TRUE(DagNode::connect(emitter, "twist", emitted, "twist"));
    node(":Clock0")->plug("f")->setDirty();
    stepTo(0);
    EXPECT_EQ(ringsBelow(control).size(), 2u);
    EXPECT_EQ(placed->getDouble("t"), 0.0);
    EXPECT_EQ(placed->getPnt3d("center"), Pnt3d(0, 0, 1.0));
    EXPECT_GT(emitted->getDouble("t"), 0.0);
    delete placed;
    delete emitted;
    // Only the start at frame 0 empties it: other jumps steer as usual.
    ringOnPath(1.0);
    stepTo(5);
    stepTo(3);
    EXPECT_EQ(ringsBelow(control).size(), 1u);
}

// To the vortex set the control is one source: the sum of its rings' fields at "p", brought
// up to date when the rings move under an unchanged query point.
TEST_F(RingPathControlTest, TheFieldIsTheSumOfTheRingsFields) {
    delete wind->parent();
    DagNode* a = ringOnPath(1.0);
    DagNode* b = ringOnPath(1.5);
    for (DagNode* ring : {a, b}) ring->setDouble("strength", 1.0);
    a->setDouble("t", 1.0);  // full presence
    b->setDouble("t", 1.0);
    const Pnt3d x(0.3, 0.2, 1.2);
    auto fieldOf = [&x](DagNode* source) {
        source->setPnt3d("p", x);
        return source->getTwistLog("rlog");
    };
    const TwistLog sum = fieldOf(a) + fieldOf(b);
    const TwistLog total = fieldOf(control);
    double size = 0.0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(total[i], sum[i], 1e-12);
        size += std::fabs(total[i]);
    }
    EXPECT_GT(size, 0.0);

    windOf(Vec3d(0, 0, 24));
    stepTo(1);  // both rings move on by 1
    const TwistLog moved = fieldOf(a) + fieldOf(b);
    const TwistLog after = fieldOf(control);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(after[i], moved[i], 1e-12);
}

// Hostile values in the control's own plugs leave its rings' state finite.
TEST_F(RingPathControlTest, HostileSettingsLeaveTheRingsFinite) {
    eachSpoiled({{"presence", [this] { control->setDouble("presence", NaN); }},
                 {"paddling", [this] { control->setDouble("paddling", Inf); }},
                 {"frame", [this] { control->parent()->setDouble("tx", NaN); }},
                 {"huge frame", [this] { control->parent()->setDouble("sx", 1e300); }},
                 {"path length", [this] { curve->setPnt3d("back", Pnt3d(0, 0, Inf)); }}},
                [this] {
                    DagNode* ring = ringOnPath(1.0, Vec3d(0.3, 0, 1));
                    ring->setVec3d("paddle", Vec3d(0, 1, 0));
                    ::testing::internal::CaptureStderr();
                    for (int f = 1; f <= 3; ++f) stepTo(f);
                    ::testing::internal::GetCapturedStderr();
                    for (DagNode* r : ringsBelow(root)) expectFiniteRing(r);
                });
}

TEST_F(RingPathControlTest, DrawsItsRingsAndPathUnderItsNameExceptInAFinalRender) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    delete wind->parent();
    DagNode* ring = ringAt(control, Pnt3d(0, 0, 0));
    ring->setDouble("t", 1.0);
    auto pick = [this](int mode) {
        control->parent()->setInt("renderIn", mode);
        return GLTestContext::pickHits([this] { control->update("renderOut"); });
    };
    const std::vector<unsigned> self{0u, unsigned(NCurrentControl::id), unsigned(control->index())};
    const auto hits = GLTestContext::lastNames(pick(1), self);
    EXPECT_NE(std::find(hits.begin(), hits.end(), 0u), hits.end());  // names 0, 60, index follow
    EXPECT_TRUE(pick(2).empty());
    EXPECT_FALSE(control->plug("renderOut")->isDirty());
}

}  // namespace
