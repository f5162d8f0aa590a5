#include "BezierFixture.h"
#include "support/GLTestContext.h"
#include "MatrixExpect.h"

#include "graph/Plug.h"
#include "scene/NBezier3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class BezierCurve : public BezierFixture {};

using Points = std::vector<Pnt3d>;

void expectPointsNear(const Points& actual, const Points& expected, double tol = 1e-12) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        expectPntNear(actual[k], expected[k], tol);
    }
}

const Points DefaultPoints = {Pnt3d(0, 0, 0), Pnt3d(0, 0, 2.5), Pnt3d(0, 0, 5), Pnt3d(0, 0, 7.5), Pnt3d(0, 0, 10)};

// The default curve is the segment from the origin to (0, 0, 10) at constant speed.
TEST_F(BezierCurve, QueriesOfTheDefaultSegment) {
    DagNode* curve = run("new -type Bezier3d -path :");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->parent(), root);  // no transform of its own
    EXPECT_EQ(curve->typeId(), 65);
    expectPntNear(pointAt(curve, 0.3), Pnt3d(0, 0, 3));
    expectVecNear(tangentAt(curve, 0.3), Vec3d(0, 0, 1));
    expectVecNear(tangentAt(curve, 1.0), Vec3d(0, 0, 1));  // a step past the end still has the direction
    EXPECT_EQ(curve->getPnt3d("extrapolate"), Pnt3d(0, 0, 12.5));

    // Measuring leaves the query by parameter where the last query left it.
    EXPECT_NEAR(curve->getDouble("ltot"), 10, 1e-12);
    EXPECT_EQ(curve->getDouble("u"), 1.0);
    curve->setDouble("u", 0.3);
    expectPntNear(curve->getPnt3d("pu"), Pnt3d(0, 0, 3));
    curve->setPnt3d("back", Pnt3d(0, 0, 20));
    EXPECT_NEAR(curve->getDouble("ltot"), 20, 1e-9);
    EXPECT_EQ(curve->getDouble("u"), 0.3);
    expectPntNear(curve->getPnt3d("pu"), pointAt(curve, 0.3));
    curve->setPnt3d("back", Pnt3d(0, 0, 10));

    const struct {
        double l, ul;
    } byLength[] = {{0, 0}, {5, 0.5}, {10, 1}, {12, 1.2}, {-1, -0.1}};
    for (const auto& c : byLength) {
        SCOPED_TRACE(c.l);
        curve->setDouble("l", c.l);
        EXPECT_NEAR(curve->getDouble("ul"), c.ul, 1e-12);
        expectPntNear(curve->getPnt3d("pl"), Pnt3d(0, 0, c.l), 1e-11);
        expectVecNear(curve->getVec3d("tl"), Vec3d(0, 0, 1), 1e-9);
    }
}

// The usual cubic approximation of a quarter of the unit circle, against its closed forms.
TEST_F(BezierCurve, QuarterCircleCubic) {
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1.0);
    const Points P = {Pnt3d(1, 0, 0), Pnt3d(1, k, 0), Pnt3d(k, 1, 0), Pnt3d(0, 1, 0)};
    DagNode* arc = curveThrough(P);
    // the derivative of the cubic in closed form
    auto derivative = [&](double u) {
        return 3 * ((1 - u) * (1 - u) * (P[1] - P[0]) + 2 * u * (1 - u) * (P[2] - P[1]) + u * u * (P[3] - P[2]));
    };
    EXPECT_EQ(arc->getPnt3dArray("ci").size(), 4u);
    const double mid = (1 + 3 + 3 * k) / 8;  // (P0 + 3 P1 + 3 P2 + P3) / 8
    expectPntNear(pointAt(arc, 0.5), Pnt3d(mid, mid, 0), 1e-15);
    expectPntNear(pointAt(arc, 0.0), Pnt3d(1, 0, 0), 0);
    expectPntNear(pointAt(arc, 1.0), Pnt3d(0, 1, 0), 0);
    for (double u = 0; u <= 1.0; u += 0.125) {
        const Pnt3d p = pointAt(arc, u);
        EXPECT_NEAR(p.length(), 1.0, 3e-4) << u;  // the approximation's known radial error
        expectVecNear(tangentAt(arc, u), derivative(u).normalized(), 2e-6);
        EXPECT_NEAR(tangentAt(arc, u).dot(p), 0.0, 2e-3) << u;  // nearly perpendicular to the radius
    }
    expectVecNear(tangentAt(arc, 0.0), Vec3d(0, 1, 0), 1e-5);
    expectVecNear(tangentAt(arc, 0.5), Vec3d(-1, 1, 0) * std::sqrt(0.5), 1e-5);
    // 15 chords of about 6 degrees each fall short of the arc by about (pi/30)^2 / 24
    EXPECT_NEAR(arc->getDouble("ltot"), M_PI / 2, 2e-3);
    EXPECT_LT(arc->getDouble("ltot"), M_PI / 2);
    arc->setDouble("l", arc->getDouble("ltot") / 2);
    EXPECT_NEAR(arc->getDouble("ul"), 0.5, 1e-12);  // symmetric arc: half the length at half the parameter
    EXPECT_EQ(arc->getPnt3d("extrapolate"), Pnt3d(-k, 1, 0));
}

// The handles and the control points follow each other in both directions.
TEST_F(BezierCurve, HandlesMoveTheirControlPointsOnly) {
    DagNode* curve = run("new -type Bezier3d -path :");
    curve->getPnt3dArray("ci");
    curve->setPnt3d("front", Pnt3d(1, 0, 0));
    expectPointsNear(curve->getPnt3dArray("ci"), {Pnt3d(1, 0, 0), Pnt3d(0, 0, 2.5), Pnt3d(0, 0, 5),
                                                  Pnt3d(0, 0, 7.5), Pnt3d(0, 0, 10)});
    curve->setPnt3d("back", Pnt3d(0, 4, 10));
    curve->setPnt3d("preceding", Pnt3d(0, 2, 8));
    EXPECT_EQ(curve->getPnt3d("extrapolate"), Pnt3d(0, 6, 12));  // 2 back - preceding
    EXPECT_EQ(curve->getPnt3dArray("ci")[3], Pnt3d(0, 2, 8));

    // an inner point moved by the user stays when a handle moves
    curve->setPnt3dArrayAt("ci", 2, Pnt3d(3, 3, 3));
    curve->setPnt3d("following", Pnt3d(0, 0, 1));
    expectPointsNear(curve->getPnt3dArray("ci"), {Pnt3d(1, 0, 0), Pnt3d(0, 0, 1), Pnt3d(3, 3, 3),
                                                  Pnt3d(0, 2, 8), Pnt3d(0, 4, 10)});
}

TEST_F(BezierCurve, FrameOfTheCurve) {
    DagNode* curve = run("new -type Bezier3d -path :");
    curve->setMat4d("matParent", Mat4d::translation(Vec3d(0, 5, 0)));
    expectPointsNear(curve->getPnt3dArray("ci"), DefaultPoints);  // the points keep their place
    EXPECT_EQ(curve->getPnt3d("front"), Pnt3d(0, 5, 0));
    EXPECT_EQ(curve->getPnt3d("extrapolate"), Pnt3d(0, 5, 12.5));
    expectPntNear(pointAt(curve, 0), Pnt3d(0, 0, 0));  // queries answer in the curve's frame

    // a handle read before the points keeps its world place and moves its point instead
    curve->setMat4d("matParent", Mat4d::translation(Vec3d(0, 5, 1)));
    EXPECT_EQ(curve->getPnt3d("front"), Pnt3d(0, 5, 0));
    EXPECT_EQ(curve->getPnt3dArray("ci")[0], Pnt3d(0, 0, -1));
    EXPECT_EQ(curve->getPnt3d("back"), Pnt3d(0, 5, 11));
}

// A placement scaled to zero has no inverse: the points stay, the program goes on.
TEST_F(BezierCurve, SingularFrameKeepsThePoints) {
    DagNode* curve = run("new -type Bezier3d -path :");
    curve->getPnt3dArray("ci");
    Mat4d flat = Mat4d::identity();
    flat(2, 2) = 0;
    curve->setMat4d("matParent", flat);
    curve->setPnt3d("front", Pnt3d(7, 7, 7));
    ::testing::internal::CaptureStderr();
    const Points points = curve->getPnt3dArray("ci");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Singular matrix"), std::string::npos);
    expectPointsNear(points, DefaultPoints);
    EXPECT_TRUE(std::isfinite(pointAt(curve, 0.5).z));
}

TEST_F(BezierCurve, ChangingTheCountResamplesTheInnerPoints) {
    DagNode* curve = run("new -type Bezier3d -path :");
    curve->getPnt3dArray("ci");
    curve->setInt("n", 7);
    expectPointsNear(curve->getPnt3dArray("ci"), {Pnt3d(0, 0, 0), Pnt3d(0, 0, 2.5), Pnt3d(0, 0, 10.0 / 3), Pnt3d(0, 0, 5),
                                                  Pnt3d(0, 0, 20.0 / 3), Pnt3d(0, 0, 7.5), Pnt3d(0, 0, 10)});
    // three points: "following" is written first, then overwritten by "preceding"
    curve->setPnt3d("following", Pnt3d(1, 0, 0));
    curve->setInt("n", 3);
    expectPointsNear(curve->getPnt3dArray("ci"), {Pnt3d(0, 0, 0), Pnt3d(0, 0, 7.5), Pnt3d(0, 0, 10)});
}

// Counts outside 3 .. 256 (typed by a user or read from a file) are clamped with a message;
// 256 points (degree 255) evaluate without overflow.
TEST_F(BezierCurve, ControlPointCountIsBounded) {
    DagNode* curve = run("new -type Bezier3d -path :");
    curve->getPnt3dArray("ci");
    const struct {
        int n;
        std::size_t used;
    } cases[] = {{0, 3}, {-5, 3}, {2, 3}, {1000, 256}, {256, 256}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        curve->setInt("n", c.n);
        ::testing::internal::CaptureStderr();
        const std::size_t count = curve->getPnt3dArray("ci").size();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(count, c.used);
        EXPECT_EQ(errors.rfind("Error: ", 0) == 0, c.used != std::size_t(c.n)) << errors;
        // the points stay on the segment's line, the ends on the handles
        expectPntNear(pointAt(curve, 0), Pnt3d(0, 0, 0), 1e-9);
        expectPntNear(pointAt(curve, 1), Pnt3d(0, 0, 10), 1e-9);
        EXPECT_NEAR(pointAt(curve, 0.3).x, 0, 1e-9);
        EXPECT_GE(curve->getDouble("ltot"), 10 - 1e-9);
    }
    // degree 255 keeps the linear precision of the Bernstein basis
    Points uniform;
    for (int k = 0; k < 256; ++k) uniform.push_back(Pnt3d(0, 0, 10.0 * k / 255));
    DagNode* longCurve = curveThrough(uniform);
    expectPntNear(pointAt(longCurve, 0.3), Pnt3d(0, 0, 3), 1e-9);
    expectVecNear(tangentAt(longCurve, 0.7), Vec3d(0, 0, 1), 1e-9);
    EXPECT_NEAR(longCurve->getDouble("ltot"), 10, 1e-9);
}

// A curve shrunk to one point has no direction and no length, but nothing undefined.
TEST_F(BezierCurve, CurveOfZeroLength) {
    DagNode* curve = curveThrough(Points(6, Pnt3d(1, 2, 3)));
    EXPECT_EQ(tangentAt(curve, 0.5), Vec3d(0, 0, 0));
    EXPECT_NEAR(curve->getDouble("ltot"), 0.0, 1e-12);  // rounding of the weights only
    for (double l : {0.0, 1.0, -1.0}) {
        SCOPED_TRACE(l);
        curve->setDouble("l", l);
        const double ul = curve->getDouble("ul");
        EXPECT_TRUE(ul >= 0 && ul <= 1) << ul;  // not sent off along rounding noise
        expectPntNear(curve->getPnt3d("pl"), Pnt3d(1, 2, 3), 1e-12);
        EXPECT_LE(curve->getVec3d("tl").length(), 1.0 + 1e-12);
    }
}

class BezierCurveDrawing : public BezierFixture {
protected:
    void SetUp() override {
        BezierFixture::SetUp();
        if (!GLTestContext::makeCurrent()) GTEST_SKIP() << "no OpenGL display";
        GLTestContext::resetMatrices();
        glScaled(0.05, 0.05, 0.05);
        curve = run("new -type Bezier3d -path :");
        curve->setInt("n", 6);  // inner points 2 and 3
    }
    // The hits of curve in a picking pass, names after the node's own three.
    std::vector<std::vector<unsigned>> curveHits() {
        const auto hits = GLTestContext::pickHits([&] { drawIn(curve, 1); });
        std::vector<std::vector<unsigned>> mine;
        for (const auto& hit : hits)
            if (hit.size() > 3 && hit[0] == 0 && hit[1] == 65 && hit[2] == unsigned(curve->index()))
                mine.emplace_back(hit.begin() + 3, hit.end());
        return mine;
    }
    DagNode* curve = nullptr;
};

TEST_F(BezierCurveDrawing, PickingOffersTheLineOnlyWhileUnselected) {
    const unsigned ci = unsigned(curve->plug("ci")->index());
    auto handle = [&](const char* name) { return std::vector<unsigned>{1, 8, unsigned(curve->plug(name)->index())}; };
    const std::vector<std::vector<unsigned>> points = {
        {1, 17, ci, 2}, {1, 17, ci, 3}, handle("front"), handle("back"), handle("following"), handle("preceding")};
    std::vector<std::vector<unsigned>> withLine = {{1, 17, ci}};
    withLine.insert(withLine.end(), points.begin(), points.end());
    EXPECT_EQ(curveHits(), withLine);
    curve->setInt("sel", 1);
    EXPECT_EQ(curveHits(), points);
}

TEST_F(BezierCurveDrawing, InteractivePassDrawsTheLineWhateverTheSelection) {
    for (int sel : {0, 1}) {
        curve->setInt("sel", sel);
        const FeedbackCounts counts = feedbackCounts([&] { drawIn(curve, 0); });
        EXPECT_EQ(counts.lines, 16) << sel;   // 17 samples of the curve
        EXPECT_EQ(counts.points, 6) << sel;   // two inner points and four handles
    }
    // Drawing reads the curve without moving its query by parameter.
    EXPECT_EQ(curve->getDouble("u"), 0.0);
}

}  // namespace
