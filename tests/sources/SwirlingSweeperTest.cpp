/*
 * Tests SwirlingSweeper both as a plain object and as a scene node. The object tests build
 * sweepers from src, dst, a radius and an optional station count, then check the derived sizes,
 * the sample and twist tables, the way each station carries a point and the cases where nothing
 * moves. The node tests make one with "new" under a Transform in the wind scene and sweep a point
 * by writing "x" and reading "y". They check the bound on the station count with its single
 * warning, a singular transform, a Deformer linked through "deformer" to "ss", and the drawing
 * under GL feedback and picking, which is skipped without GL.
 */
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "WindSceneFixture.h"

#include "graph/Plug.h"
#include "math/Angles.h"
#include "sources/SwirlingSweeper.h"

#include <algorithm>
#include <cmath>

namespace {

// The point is compared axis by axis so a failure names the axis; a tolerance of 0.0 demands exact
// equality.
void expectPointNear(const Pnt3d& actual, const Pnt3d& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(SwirlingSweeper, DefaultSweepPlacesRingsOfTangentTwistsAlongThePath) {
    const SwirlingSweeper s(Pnt3d(0, 0, 0), Pnt3d(0, 0, 2), 2.0);
    // The station count follows 15 |dst - src| / radius, here 15 · 2 / 2 = 15.
    EXPECT_EQ(s.stations, 15u);
    EXPECT_EQ(s.samplesPerStation, 8u);
    EXPECT_DOUBLE_EQ(s.falloffRadius, 1.0);
    EXPECT_DOUBLE_EQ(s.falloffRadius2, 1.0);
    EXPECT_DOUBLE_EQ(s.ringRadius, 0.5);
    // The expected box is src and dst widened by the radius 2 on every axis: from (-2, -2, -2) to
    // (2, 2, 4).
    expectPointNear(s.box.lo, Pnt3d(-2, -2, -2), 0.0, "box min");
    expectPointNear(s.box.hi, Pnt3d(2, 2, 4), 0.0, "box max");
    // Along z the frame is u = x, v = y; each twist turns about the ring's tangent with
    // strength 2 |d| / (stations q 8) = 1/15.
    const double strength = 1.0 / 15.0;
    // Station i sits at z = 2i/15, and sample j lies at angle jπ/4 on a circle of radius 0.5. Each
    // twist stores w, tangent to that circle, in its first three entries and p × w in its last
    // three.
    for (int i = 0; i < 15; ++i) {
        for (int j = 0; j < 8; ++j) {
            const double t = j * Pi / 4.0;
            const Pnt3d p(0.5 * std::cos(t), 0.5 * std::sin(t), 2.0 * i / 15.0);
            const Vec3d w(-strength * std::sin(t), strength * std::cos(t), 0.0);
            const std::string at = "station " + std::to_string(i) + " sample " + std::to_string(j);
            expectPointNear((*s.samples)(i, j), p, 1e-12, at);
            const TwistLog& twist = (*s.twists)(i, j);
            const Vec3d v = p.cross(w);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(twist[k], w[k], 1e-12) << at;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(twist[3 + k], v[k], 1e-12) << at;
        }
    }
}

TEST(SwirlingSweeper, StationCountFollowsLengthOverRadius) {
    struct Case { Pnt3d dst; double radius; int requested; unsigned stations; };
    // Worked counts: 15 · 2 / 2 = 15 and 15 · 1 / 1 = 15. A length of 0.1 at radius 2 gives 0.75,
    // and a zero length gives 0; both still get one station. A requested count of 4 is used as
    // given.
    for (const Case& c : {Case{Pnt3d(0, 0, 2), 2.0, -1, 15u}, Case{Pnt3d(1, 0, 0), 1.0, -1, 15u},
                          Case{Pnt3d(0, 0.1, 0), 2.0, -1, 1u}, Case{Pnt3d(0, 0, 0), 2.0, -1, 1u},
                          Case{Pnt3d(0, 0, 2), 2.0, 4, 4u}}) {
        const SwirlingSweeper s(Pnt3d(0, 0, 0), c.dst, c.radius, c.requested);
        EXPECT_EQ(s.stations, c.stations) << c.dst.x << " " << c.dst.y << " " << c.dst.z << " r " << c.radius;
        // The samples table has one row per station and eight columns, one per sample.
        EXPECT_EQ(s.samples->rows(), int(c.stations));
        EXPECT_EQ(s.twists->columns(), 8);
    }
}

TEST(SwirlingSweeper, EachStationCarriesItsCentreToTheNextOne) {
    // Not const, because the test sets the current station before each call.
    SwirlingSweeper s(Pnt3d(1, -1, 0), Pnt3d(2, 1, 0.5), 1.5);
    const Vec3d d = Pnt3d(2, 1, 0.5) - Pnt3d(1, -1, 0);
    for (unsigned i = 0; i < s.stations; ++i) {
        s.station = i;
        // Each station starts from its exact centre at fraction i/stations, so errors do not build
        // up. Applying the station must land the point at (i+1)/stations.
        Pnt3d p = Pnt3d(1, -1, 0) + d * (double(i) / s.stations);
        s.applyStation(p);
        expectPointNear(p, Pnt3d(1, -1, 0) + d * (double(i + 1) / s.stations), 1e-9, "station " + std::to_string(i));
    }
}

TEST(SwirlingSweeper, PointsOutOfReachAndZeroSizedSweepsStayPut) {
    SwirlingSweeper s(Pnt3d(0, 0, 0), Pnt3d(0, 0, 2), 2.0);
    // 1.6 from the axis is at least R = 1 from every ring sample (ring radius 0.5).
    Pnt3d far(1.6, 0, 1);
    s.moveThrough(far);
    expectPointNear(far, Pnt3d(1.6, 0, 1), 0.0, "out of reach");
    // With dst equal to src the sweep has zero length, so it has nothing to carry.
    SwirlingSweeper still(Pnt3d(1, 1, 1), Pnt3d(1, 1, 1), 2.0);
    Pnt3d p(1.2, 1, 1);
    still.moveThrough(p);
    expectPointNear(p, Pnt3d(1.2, 1, 1), 0.0, "dst = src");
    // A zero radius reaches nothing rather than dividing by zero.
    SwirlingSweeper flat(Pnt3d(0, 0, 0), Pnt3d(0, 0, 2), 0.0);
    EXPECT_EQ(flat.stations, 1u);
    Pnt3d q(0, 0, 0);
    flat.moveThrough(q);
    expectPointNear(q, Pnt3d(0, 0, 0), 0.0, "radius 0");
}

class SwirlingSweeperNodeTest : public WindSceneTest {
protected:
    void SetUp() override {
        WindSceneTest::SetUp();
        sweeper = run("new -type SwirlingSweeper -path :");
        ASSERT_NE(sweeper, nullptr);
    }
    // Writing "x" and then reading "y" pulls the node's evaluation for that one point.
    Pnt3d sweep(DagNode* n, const Pnt3d& x) {
        n->setPnt3d("x", x);
        return n->getPnt3d("y");
    }
    DagNode* sweeper = nullptr;
};

TEST_F(SwirlingSweeperNodeTest, SweepsWorldPointsInTheFrameOfItsTransform) {
    DagNode* transform = sweeper->parent();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->typeName(), String("Transform"));
    EXPECT_EQ(sweeper->plug("matParent")->inputNode(), transform);
    // By default the sweep runs from the origin to (0, 0, 2), so the origin, which sits at src, is
    // carried to dst.
    expectPointNear(sweep(sweeper, Pnt3d(0, 0, 0)), Pnt3d(0, 0, 2), 1e-9, "src to dst");
    // (5, 0, 0) lies outside the box, whose x range is -2 to 2, so it comes back exactly.
    expectPointNear(sweep(sweeper, Pnt3d(5, 0, 0)), Pnt3d(5, 0, 0), 0.0, "outside the box");
    // Moving the transform 3 along x moves the whole sweep; (3, 0, 0) is now its src.
    transform->setDouble("tx", 3.0);
    expectPointNear(sweep(sweeper, Pnt3d(3, 0, 0)), Pnt3d(3, 0, 2), 1e-9, "moved sweep");
    // The origin now lies outside the moved box, whose x range is 1 to 5, so it stays exactly
    // where it is.
    expectPointNear(sweep(sweeper, Pnt3d(0, 0, 0)), Pnt3d(0, 0, 0), 0.0, "left behind");
    sweeper->setPnt3d("dst", Pnt3d(0, 0, 0));
    expectPointNear(sweep(sweeper, Pnt3d(3.1, 0, 0)), Pnt3d(3.1, 0, 0), 0.0, "dst = src");
}

// The station count follows 15 |dst - src| / radius: a tiny radius or a far destination asks
// for more stations than the tables can hold (and more than an unsigned count).
TEST_F(SwirlingSweeperNodeTest, TheStationCountIsBoundedWithOneWarning) {
    const std::string path = sweeper->path().c_str();
    // With the default length 2, these radii ask for 3e7, 3e10 and 3e301 stations. The last is
    // beyond any unsigned count.
    for (const char* radius : {"1e-6", "1e-9", "1e-300"}) {
        run("set -path " + path + ".radius -value " + radius);
        ::testing::internal::CaptureStderr();
        // Two sweeps are made at each radius, but only one line of warning may appear, and it must
        // begin with the node's path.
        sweep(sweeper, Pnt3d(0, 0, 1));
        const Pnt3d y = sweep(sweeper, Pnt3d(0.5, 0, 1.5));
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.rfind("Warning: " + path + " needs ", 0), 0u) << radius << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << radius << ": " << errors;
        expectPointNear(y, Pnt3d(0.5, 0, 1.5), 0.0, radius);  // out of reach of so thin a swirl
    }
    // A length of 1e308 asks for too many stations, so the count is clamped to MaxStations; a NaN
    // in src yields one station.
    EXPECT_EQ(SwirlingSweeper(Pnt3d(0, 0, 0), Pnt3d(1e308, 0, 0), 1.0).stations, SwirlingSweeper::MaxStations);
    EXPECT_EQ(SwirlingSweeper(Pnt3d(0, 0, 0), Pnt3d(0, 0, 2), 1e-9).stations, SwirlingSweeper::MaxStations);
    EXPECT_EQ(SwirlingSweeper(Pnt3d(0, 0, std::nan("")), Pnt3d(0, 0, 2), 2.0).stations, 1u);
}

TEST_F(SwirlingSweeperNodeTest, SingularFrameIsReportedAndLeavesPointsInPlace) {
    // Scaling x by 0 makes the transform singular: the sweep reports it on stderr and returns the
    // point unchanged.
    sweeper->parent()->setDouble("sx", 0.0);
    testing::internal::CaptureStderr();
    const Pnt3d y = sweep(sweeper, Pnt3d(0, 0, 0.5));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Singular matrix"), std::string::npos);
    expectPointNear(y, Pnt3d(0, 0, 0.5), 0.0, "singular");
}

TEST_F(SwirlingSweeperNodeTest, DeformerPassesPointsThroughUntilLinkedThenFollowsTheSweeper) {
    DagNode* deformer = run("new -type Deformer -path :");
    ASSERT_NE(deformer, nullptr);
    // While unlinked, the deformer has no sweeper, so it passes points through unchanged.
    EXPECT_EQ(deformer->plug("ss")->inputNode(), nullptr);
    EXPECT_EQ(deformer->plug("renderIn")->inputNode(), nullptr);
    expectPointNear(sweep(deformer, Pnt3d(0, 0, 0)), Pnt3d(0, 0, 0), 0.0, "no sweeper");

    ASSERT_TRUE(Plug::connect(sweeper->plug("deformer"), deformer->plug("ss")));
    expectPointNear(sweep(deformer, Pnt3d(0, 0, 0)), Pnt3d(0, 0, 2), 1e-9, "same point, now linked");
    for (const Pnt3d& x : {Pnt3d(0, 0, 0), Pnt3d(0.3, -0.2, 0.4), Pnt3d(9, 9, 9)})
        expectPointNear(sweep(deformer, x), sweep(sweeper, x), 0.0, "linked");

    // The update clears "shape"; a change to the linked sweeper's radius, dst or transform must
    // dirty it again through the link.
    deformer->update("shape");
    EXPECT_FALSE(deformer->plug("shape")->isDirty());
    sweeper->setDouble("radius", 3.0);
    EXPECT_TRUE(deformer->plug("shape")->isDirty());
    sweeper->setPnt3d("dst", Pnt3d(0, 0, 1));
    // The new dst is seen on the next query, with no update pulled in between.
    expectPointNear(sweep(deformer, Pnt3d(0, 0, 0)), Pnt3d(0, 0, 1), 1e-9, "changed sweep, same point");
    deformer->update("shape");
    sweeper->parent()->setDouble("tz", 1.0);
    EXPECT_TRUE(deformer->plug("shape")->isDirty());
    // The deformer asks through the sweeper's "x", which no link may feed: the query would
    // write the link's source.
    DagNode* other = run("new -type SwirlingSweeper -path :");
    other->setPnt3d("src", Pnt3d(4, 5, 6));
    testing::internal::CaptureStderr();
    // The connect is refused with an error. The query that follows must leave the other node's
    // "src" untouched.
    run("connect -src " + std::string(other->path().c_str()) + ".src -dst " + std::string(sweeper->path().c_str()) + ".x");
    const std::string refusal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refusal.rfind("Error: cannot connect ", 0), 0u) << refusal;
    sweep(deformer, Pnt3d(0.3, 0, 0));
    EXPECT_EQ(other->getPnt3d("src"), Pnt3d(4, 5, 6));
}

TEST_F(SwirlingSweeperNodeTest, DeformerHandsItsParentMatrixToItsChildren) {
    DagNode* deformer = run("new -type Deformer -path :");
    ASSERT_NE(deformer, nullptr);
    Mat4d m = Mat4d::identity();
    // Any non-identity matrix will do: the deformer's "matChild" must equal the "matParent"
    // written to it.
    m.m[12] = 2.0;
    deformer->setMat4d("matParent", m);
    EXPECT_EQ(deformer->getMat4d("matChild"), m);
}

class SwirlingSweeperDrawTest : public SwirlingSweeperNodeTest {
protected:
    void SetUp() override {
        // A sweep of length 1 and radius 0.5, centred on the origin, gives known coordinates to
        // check the drawn lines against.
        SwirlingSweeperNodeTest::SetUp();
        sweeper->setPnt3d("src", Pnt3d(0, 0, -0.5));
        sweeper->setPnt3d("dst", Pnt3d(0, 0, 0.5));
        sweeper->setDouble("radius", 0.5);
    }
    void redraw() {
        // "renderOut" is marked dirty by hand so the update redraws even when no value has
        // changed.
        sweeper->plug("renderOut")->markDirty();
        sweeper->update("renderOut");
    }
    static bool hasPathHit(const std::vector<std::vector<unsigned>>& hits) {
        // A hit carrying exactly three names counts as a hit on the path.
        for (const auto& hit : hits)
            if (hit.size() == 3) return true;
        return false;
    }
};

TEST_F(SwirlingSweeperDrawTest, UnselectedPathIsACircleAtSrcAndTheLineToDst) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    const GLFeedback fb = GLFeedback::capture([this] { redraw(); });
    // The first segment starts on the circle at radius 0.5 in src's plane, z = -0.5; the last line
    // ends at dst, z = 0.5. Unselected lines are drawn blue.
    ASSERT_EQ(fb.lines.size(), 17u);  // 16 circle segments and the path
    EXPECT_NEAR(fb.lines[0][0].x, 0.5, 1e-6);
    EXPECT_NEAR(fb.lines[0][0].z, -0.5, 1e-6);
    EXPECT_NEAR(fb.lines[16][1].z, 0.5, 1e-6);
    EXPECT_NEAR(fb.lineColours[0].b, 1.0, 1e-2);
    EXPECT_NEAR(fb.lineColours[0].r, 0.0, 1e-2);
    // Feedback is not the normal render mode: a selected sweep keeps only its handles there.
    sweeper->setInt("sel", 1);
    EXPECT_TRUE(GLFeedback::capture([this] { redraw(); }).lines.empty());
}

TEST_F(SwirlingSweeperDrawTest, SelectedSweeperIsPickedOnlyByItsHandles) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    const auto unselected = GLTestContext::pickHits([this] { redraw(); });
    EXPECT_TRUE(hasPathHit(unselected));
    sweeper->setInt("sel", 1);
    const auto hits = GLTestContext::pickHits([this] { redraw(); });
    EXPECT_FALSE(hasPathHit(hits));
    // The handles are the hits under the given name prefix; each is named by its plug's index, so
    // "src" and "dst" must both appear.
    const std::vector<unsigned> handles = GLTestContext::lastNames(hits, {0u, 57u, 0u});
    const unsigned src = unsigned(sweeper->plug("src")->index()), dst = unsigned(sweeper->plug("dst")->index());
    EXPECT_NE(std::find(handles.begin(), handles.end(), src), handles.end());
    EXPECT_NE(std::find(handles.begin(), handles.end(), dst), handles.end());
}

}  // namespace
