/*
 * Checks the small value types of the math library and its free functions by building values by
 * hand and comparing them with numbers worked out in advance: component access, vector and point
 * arithmetic, matrix storage order, boxes, the meeting point of three planes, Bernstein weights
 * and Bezier points, and a smoothing kernel. Most checks are exact, and tolerances appear only
 * where rounding enters.
 */
#include "math/BBox3d.h"
#include "math/Bezier.h"
#include "math/Mat2i.h"
#include "math/Mat3d.h"
#include "math/Plane3d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/SmoothKernel.h"
#include "math/Vec3d.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Vec3d, IndexAndLettersAddressTheSameComponents) {
    Vec3d v(1, 2, 3);
    v[1] = 5;
    EXPECT_EQ(v.y, 5);
    Pnt3d p(4, 5, 6);
    p[2] = 7;
    EXPECT_EQ(p.z, 7);
    Rgb3d c(0.1, 0.2, 0.3);
    c[0] = 0.9;
    EXPECT_EQ(c.r, 0.9);
    EXPECT_EQ(c[2], 0.3);
}

TEST(Vec3d, CrossProductIsRightHandedAndAntiCommutative) {
    const Vec3d x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x.cross(y), Vec3d(0, 0, 1));
    const Vec3d a(1, 2, 3), b(-4, 5, 0.5);
    EXPECT_EQ(a.cross(b), -(b.cross(a)));
    EXPECT_DOUBLE_EQ(a.cross(b).dot(a), 0.0);
}

TEST(Vec3d, NormalisationKeepsTheZeroVector) {
    EXPECT_EQ(Vec3d(0, 0, 0).normalized(), Vec3d(0, 0, 0));
    // (0, 3, 4) has length 5, so the unit vector is (0, 0.6, 0.8).
    const Vec3d n = Vec3d(0, 3, 4).normalized();
    EXPECT_DOUBLE_EQ(n.y, 0.6);
    EXPECT_DOUBLE_EQ(n.z, 0.8);
    EXPECT_EQ(Pnt3d(0, 0, 0).normalized(), Pnt3d(0, 0, 0));
}

TEST(Pnt3d, PointMinusPointIsADisplacement) {
    const Pnt3d a(1, 2, 3), b(4, 6, 3);
    // b - a = (3, 4, 0), whose length is 5.
    const Vec3d d = b - a;
    EXPECT_DOUBLE_EQ(d.length(), 5.0);
    EXPECT_EQ(a + d, b);
    EXPECT_EQ(b - d, a);
    EXPECT_EQ(a * 2.0, Pnt3d(2, 4, 6));
    // (1, 2, 3) × (0, 0, 1) = (2·1 - 3·0, 3·0 - 1·1, 0) = (2, -1, 0).
    EXPECT_EQ(cross(a, Vec3d(0, 0, 1)), Vec3d(2, -1, 0));
}

TEST(Mat2i, ViewportOrderIsIndexOrder) {
    const Mat2i viewport(10, 20, 640, 480);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport(1, 1), 480);
}

TEST(Mat3d, StorageIsColumnMajor) {
    // The nine values are given row by row, but storage runs down columns: index 1 is row 1,
    // column 0, which holds 4. Multiplying by the x unit vector picks out the first column (1, 4,
    // 7).
    const Mat3d m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m[1], 4);
    EXPECT_EQ(m(0, 1), 2);
    EXPECT_EQ(m * Vec3d(1, 0, 0), Vec3d(1, 4, 7));
}

TEST(Mat3d, ShapeCarriedByJacobianStaysSymmetric) {
    const Mat3d j(1, 2, 0, 0.5, 1, 3, -1, 0, 2);
    const Mat3d s(2, 0.5, 0.1, 0.5, 3, 0.2, 0.1, 0.2, 1);
    // mulTransposed(j) must give the same product as multiplying by j.transposed(). Since s is
    // symmetric, j·s·jᵀ is symmetric too, which the loop below checks entry by entry.
    const Mat3d carried = (j * s).mulTransposed(j);
    const Mat3d reference = j * s * j.transposed();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(carried[i], reference[i], 1e-12);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(carried(r, c), carried(c, r), 1e-12);
    EXPECT_NEAR((Mat3d::identity() * 2.0 - Mat3d::identity()).determinant(), 1.0, 0.0);
}

TEST(BBox3d, DistanceIsZeroInsideAndOnFaces) {
    const BBox3d box(0, 0, 0, 1, 2, 3);
    EXPECT_EQ(box.distance2(Pnt3d(0.5, 1, 1)), 0.0);
    EXPECT_EQ(box.distance2(Pnt3d(1, 2, 3)), 0.0);
    EXPECT_EQ(box.distance2(Pnt3d(0, 1, 1.5)), 0.0);
    // The point lies 1 beyond hi x, 1 below lo y and 2 beyond hi z, so the squared distance is 1 +
    // 1 + 4.
    EXPECT_DOUBLE_EQ(box.distance2(Pnt3d(2, -1, 5)), 1.0 + 1.0 + 4.0);
    EXPECT_DOUBLE_EQ(box.distance2(Pnt3d(0.5, 4, 1)), 4.0);
}

TEST(BBox3d, ContainmentIsHalfOpen) {
    const BBox3d box(0, 0, 0, 1, 1, 1);
    // Lo is inside and hi is outside on every axis, so a point on the upper faces is not
    // contained.
    EXPECT_TRUE(box.contains(Pnt3d(0, 0, 0)));
    EXPECT_TRUE(box.contains(Pnt3d(0.999, 0.5, 0.5)));
    EXPECT_FALSE(box.contains(Pnt3d(1, 0.5, 0.5)));
    EXPECT_FALSE(box.contains(Pnt3d(0.5, 0.5, 1)));
    EXPECT_FALSE(box.contains(Pnt3d(-1e-12, 0.5, 0.5)));
}

TEST(BBox3d, UnionTakesMinimaAndMaxima) {
    const BBox3d a(0, 0, 0, 1, 1, 1), b(-1, 0.5, 0.2, 0.5, 3, 0.4);
    EXPECT_EQ(a.united(b), BBox3d(-1, 0, 0, 1, 3, 1));
    // The first three indices are lo and the next three are hi, so index 4 is hi y.
    EXPECT_EQ(a[4], 1);
    EXPECT_EQ(b[0], -1);
    // Corner 7 takes hi on every axis, and corner 2 takes lo x, hi y and lo z.
    EXPECT_EQ(b.corner(7), Pnt3d(0.5, 3, 0.4));
    EXPECT_EQ(b.corner(2), Pnt3d(-1, 3, 0.2));
}

TEST(Plane3d, ThreeAxisPlanesMeetAtTheirOffsets) {
    // A plane (a, b, c, d) holds the points where n·x + d = 0, so these planes are x = 1, y = 2
    // and z = 3.
    const Plane3d px(1, 0, 0, -1), py(0, 1, 0, -2), pz(0, 0, 1, -3);
    // Starting away from the answer shows that intersect writes the point.
    Pnt3d x(9, 9, 9);
    ASSERT_TRUE(px.intersect(py, pz, x));
    EXPECT_NEAR(x.x, 1, 1e-15);
    EXPECT_NEAR(x.y, 2, 1e-15);
    EXPECT_NEAR(x.z, 3, 1e-15);
}

TEST(Plane3d, SlantedPlanesMeetAtAPointOnAllThree) {
    const Plane3d a(Vec3d(1, 2, -1), 0.5), b(Vec3d(0.3, -1, 2), -4), c(Vec3d(-2, 0.1, 1), 1);
    Pnt3d x;
    ASSERT_TRUE(a.intersect(b, c, x));
    for (const Plane3d* p : {&a, &b, &c}) EXPECT_NEAR(p->n.dot(x) + p->d, 0.0, 1e-12);
}

TEST(Plane3d, ParallelPlanesLeaveThePointUntouched) {
    // px and px2 have parallel normals, so the three planes share no single point.
    const Plane3d px(1, 0, 0, -1), px2(2, 0, 0, 5), pz(0, 0, 1, -3);
    Pnt3d x(7, 8, 9);
    EXPECT_FALSE(px.intersect(px2, pz, x));
    EXPECT_EQ(x, Pnt3d(7, 8, 9));
}

TEST(Bezier, IntPowerByBinaryPowering) {
    EXPECT_EQ(intPower(0, 0), 1.0);
    // 2^10 = 1024, and (-3)^3 keeps its sign.
    EXPECT_EQ(intPower(2, 10), 1024.0);
    EXPECT_EQ(intPower(5, -3), 1.0);
    EXPECT_EQ(intPower(-3, 3), -27.0);
    EXPECT_DOUBLE_EQ(intPower(1.1, 37), std::pow(1.1, 37));
}

TEST(Bezier, BernsteinWeightsOfLowDegree) {
    // The weight is C(3, 1)·0.5·0.5² = 3/8. With both bases 1, bernstein returns the binomial
    // coefficient alone, so C(12, 6) = 924.
    EXPECT_DOUBLE_EQ(bernstein(1, 2, 0.5, 0.5, 3), 3.0 / 8.0);
    EXPECT_DOUBLE_EQ(bernstein(6, 6, 1.0, 1.0, 12), 924.0);
    EXPECT_DOUBLE_EQ(bernstein(0, 12, 1.0, 1.0, 12), 1.0);
    // The curve form: degree i + j at (t, 1 - t).
    EXPECT_DOUBLE_EQ(bernstein(1, 2, 0.25), 3.0 * 0.25 * 0.75 * 0.75);
    EXPECT_DOUBLE_EQ(bernstein(0, 3, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(bernstein(10, 10, 0.5), bernstein(10, 10, 0.5, 0.5, 20));
}

// Above degree 12 the factorials leave the table and 32-bit integers; the weights must still
// be the binomial ones, so a curve of many control points still sums them to 1.
TEST(Bezier, BernsteinBeyondTheFactorialTable) {
    // C(13, 6) = 1716, C(20, 10) = 184756 and C(30, 1) = 30.
    EXPECT_DOUBLE_EQ(bernstein(6, 7, 1.0, 1.0, 13), 1716.0);
    EXPECT_DOUBLE_EQ(bernstein(10, 10, 1.0, 1.0, 20), 184756.0);
    EXPECT_DOUBLE_EQ(bernstein(1, 29, 1.0, 1.0, 30), 30.0);
    EXPECT_NEAR(bernstein(128, 128, 1.0, 1.0, 256) / 5.768658823449206e75, 1.0, 1e-12);
    // The weights at u and 1 - u sum to (u + 1 - u)^n = 1.
    for (int n : {13, 40, 255}) {
        const double u = 0.3;
        double total = 0.0;
        for (int i = 0; i <= n; ++i) total += bernstein(i, n - i, u, 1.0 - u, n);
        EXPECT_NEAR(total, 1.0, 1e-12) << "degree " << n;
    }
}

TEST(Bezier, PointsOfLowDegree) {
    const Pnt3d P[3] = {Pnt3d(0, 0, 0), Pnt3d(2, 4, 0), Pnt3d(4, 0, 8)};
    // At degree 0 the curve is P[0] whatever the parameters.
    EXPECT_EQ(bezierPoint(0.7, 0.3, P, 0), P[0]);
    const double u = 0.25;
    // The first parameter weights P[1]: 0.75·P[0] + 0.25·P[1] = (0.5, 1, 0).
    EXPECT_TRUE(bezierPoint(u, 1 - u, P, 1) == Pnt3d(0.5, 1.0, 0.0));
    const Pnt3d mid = bezierPoint(0.5, 0.5, P, 2);
    // The degree 2 weights at one half are 0.25, 0.5 and 0.25, so y = 0.5·4 = 2 and z = 0.25·8 =
    // 2.
    EXPECT_DOUBLE_EQ(mid.x, 0.25 * 0 + 0.5 * 2 + 0.25 * 4);
    EXPECT_DOUBLE_EQ(mid.y, 2.0);
    EXPECT_DOUBLE_EQ(mid.z, 2.0);
}

TEST(Bezier, EndsOfALongCurveAreItsEndControlPoints) {
    Pnt3d P[256];
    for (int k = 0; k < 256; ++k) P[k] = Pnt3d(k, std::sin(k * 0.1), 1.0);
    // A first parameter of 0 leaves all the weight on P[0], and a first parameter of 1 leaves it
    // all on P[255].
    const Pnt3d start = bezierPoint(0.0, 1.0, P, 255);
    const Pnt3d end = bezierPoint(1.0, 0.0, P, 255);
    EXPECT_EQ(start, P[0]);
    EXPECT_EQ(end, P[255]);
    // The weights sum to 1, so a constant coordinate stays constant along the whole curve.
    EXPECT_NEAR(bezierPoint(0.37, 0.63, P, 255).z, 1.0, 1e-12);
    // A straight, evenly spaced control polygon is traced at constant speed: x = 255 u.
    EXPECT_NEAR(bezierPoint(0.37, 0.63, P, 255).x, 0.37 * 255, 1e-9);
}

TEST(SmoothKernel, OneAtTheCentreZeroFromTheRadiusOn) {
    EXPECT_DOUBLE_EQ(smoothKernel(0.0), 1.0);
    EXPECT_DOUBLE_EQ(smoothKernel(1.0), 0.0);
    EXPECT_EQ(smoothKernel(1.5), 0.0);
    EXPECT_DOUBLE_EQ(smoothKernel(0.5), std::pow(4.0 - 20.0 / 4.5, 2));
    // The second argument is the radius, so distance 2 in radius 4 weighs as 0.5 in radius 1.
    EXPECT_DOUBLE_EQ(smoothKernel(2.0, 4.0), smoothKernel(0.5));
    EXPECT_EQ(smoothKernel(5.0, 4.0), 0.0);
    // It starts above the centre value 1 so that the first step passes. Each later value must then
    // fall strictly.
    double previous = 2.0;
    for (double s = 0.0; s <= 1.0; s += 0.01) {
        EXPECT_LT(smoothKernel(s), previous);
        previous = smoothKernel(s);
    }
}

TEST(SmoothKernel, ZeroRadiusHasNoInfluence) {
    // With zero radius even the centre gets no weight.
    EXPECT_EQ(smoothKernel(0.0, 0.0), 0.0);
    EXPECT_EQ(smoothKernel(1.0, 0.0), 0.0);
}

// Lighting and culling rely on outward normals and counter-clockwise faces.
TEST(BBox3d, FacesAreWoundCounterClockwiseAroundOutwardNormals) {
    const BBox3d box(-1, -2, -3, 4, 5, 6);
    const Pnt3d centre = Pnt3d((box.lo + box.hi) * 0.5);
    for (int f = 0; f < 6; ++f) {
        const Vec3d n = BBox3d::FaceNormal[f];
        Pnt3d c[4];
        for (int k = 0; k < 4; ++k) c[k] = box.corner(BBox3d::FaceCorner[f][k]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_GT(n.dot(c[k] - centre), 0.0) << "face " << f;  // on the outer side
            EXPECT_DOUBLE_EQ(n.dot(c[k] - c[0]), 0.0) << "face " << f;  // in one plane
            // The cross product of two consecutive edges points along the outward normal only when
            // the corners turn counter-clockwise seen from outside.
            const Vec3d turn = (c[(k + 1) % 4] - c[k]).cross(c[(k + 2) % 4] - c[(k + 1) % 4]);
            EXPECT_GT(turn.dot(n), 0.0) << "face " << f << " corner " << k;
        }
    }
}
