/*
 * Tests the closed-form Transformation classes (Quaternion, Rotation, Scale, ScaleT and
 * Translation) against the Mat4d each one converts to. samples hands out one instance of each
 * class behind a base pointer. The shared tests clone it before any change, so the original can
 * serve as reference, and they compare application, determinant, inversion, powers, partial
 * application, logarithm, mirroring and cast. Per-class tests pin worked cases and step counts. A
 * death test checks that casting from another class prints a message and exits with code 1.
 */
#include "NearMatrix.h"

#include "math/Mat4d.h"
#include "math/Quaternion.h"
#include "math/Random.h"
#include "math/Rotation.h"
#include "math/Scale.h"
#include "math/ScaleT.h"
#include "math/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Each coordinate is drawn from Random, which each test seeds so its points repeat.
Pnt3d randomPoint() { return Pnt3d(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)); }

// Gives (cos(angle/2), sin(angle/2) * axis) for the normalised axis. The axis is taken by value,
// so the caller's vector is untouched.
Quaternion unitQuaternion(double angle, Vec3d axis) {
    axis.normalize();
    const double s = std::sin(angle / 2);
    return Quaternion(std::cos(angle / 2), s * axis.x, s * axis.y, s * axis.z);
}

// One sample of every closed-form class, with values that keep every operation defined
// (unit quaternions, positive scales, a unit direction).
std::vector<std::unique_ptr<Transformation>> samples() {
    std::vector<std::unique_ptr<Transformation>> all;
    all.emplace_back(new Quaternion(unitQuaternion(1.1, Vec3d(1, -2, 0.5))));
    all.emplace_back(new Rotation(unitQuaternion(2.3, Vec3d(0.2, 1, 1)), Pnt3d(1, -1, 2)));
    all.emplace_back(new Scale(1.7, Pnt3d(0.5, 1, -2)));
    all.emplace_back(new Scale(0.4, Pnt3d(-1, 0, 3)));
    all.emplace_back(new ScaleT(2.5, Pnt3d(1, 2, 3), Vec3d(0.6, 0, 0.8)));
    all.emplace_back(new Translation(Vec3d(3, -1, 0.5)));
    return all;
}

const char* name(const Transformation& t) {
    if (dynamic_cast<const Quaternion*>(&t)) return "Quaternion";
    if (dynamic_cast<const Rotation*>(&t)) return "Rotation";
    if (dynamic_cast<const ScaleT*>(&t)) return "ScaleT";
    if (dynamic_cast<const Scale*>(&t)) return "Scale";
    // Any object that none of the casts above match is named Translation.
    return "Translation";
}

}  // namespace

// Every closed form must describe the same motion as its matrix.
TEST(Transformations, ApplyAgreesWithTheMatrix) {
    Random::srand(21);
    for (const auto& t : samples()) {
        // The matrix is built once per sample and compared at 20 random points.
        const Mat4d m = t->toMat4d();
        for (int i = 0; i < 20; ++i) {
            const Pnt3d p = randomPoint();
            EXPECT_TRUE(pointsNear(appliedBy(*t, p), appliedBy(m, p), 1e-12)) << name(*t);
        }
        EXPECT_NEAR(t->determinant(), m.determinant(), 1e-12) << name(*t);
    }
}

TEST(Transformations, PointVectorMovesThePointAndCarriesTheDirection) {
    Random::srand(22);
    for (const auto& t : samples()) {
        const Mat4d m = t->toMat4d();
        const Pnt3d p0 = randomPoint();
        Pnt3d p(p0);
        Vec3d u(0.3, -0.7, 1.2);
        // Moves p and carries u, both in place. The results are checked against the matrix applied
        // to the saved p0 and to a copy of u.
        t->applyPointVector(p, u);
        EXPECT_TRUE(pointsNear(p, appliedBy(m, p0), 1e-12)) << name(*t);
        Vec3d mu(0.3, -0.7, 1.2);
        m.applyVector(mu);
        // Scales leave directions alone (uniform scaling keeps them; ScaleT renormalises).
        if (dynamic_cast<Scale*>(t.get()) || dynamic_cast<Translation*>(t.get()))
            EXPECT_EQ(u, Vec3d(0.3, -0.7, 1.2)) << name(*t);
        else if (dynamic_cast<ScaleT*>(t.get()))
            EXPECT_TRUE(pointsNear(Pnt3d(u), Pnt3d(mu.normalized()), 1e-12));
        else
            EXPECT_TRUE(pointsNear(Pnt3d(u), Pnt3d(mu), 1e-12)) << name(*t);
    }
}

TEST(Transformations, InvertUndoesTheMotion) {
    Random::srand(23);
    for (const auto& t : samples()) {
        // Cloning leaves the sample unchanged, so it can serve as the reference.
        std::unique_ptr<Transformation> inverse(t->clone());
        inverse->invert();
        EXPECT_TRUE(matricesNear(inverse->toMat4d() * t->toMat4d(), Mat4d::identity(), 1e-12))
            << name(*t);
    }
}

TEST(Transformations, PowerAndPartialAgreeWithTheMatrixPower) {
    Random::srand(24);
    for (const auto& t : samples()) {
        for (double tau : {0.5, -1.0, 0.3, 2.0}) {
            std::unique_ptr<Transformation> part(t->clone());
            // tau covers a root, a negative power and a power above one. The matrix power is held
            // only to 1e-5, while partial application must match the powered closed form to 1e-12.
            part->power(tau);
            Mat4d expected = t->toMat4d();
            expected.power(tau);
            EXPECT_TRUE(matricesNear(part->toMat4d(), expected, 1e-5)) << name(*t) << " " << tau;
            const Pnt3d p = randomPoint();
            Pnt3d moved(p);
            t->applyPartial(moved, tau);
            EXPECT_TRUE(pointsNear(moved, appliedBy(*part, p), 1e-12)) << name(*t) << " " << tau;
        }
        std::unique_ptr<Transformation> half(t->clone());
        half->power(0.5);
        // Applying the half power twice must give back the whole motion.
        EXPECT_TRUE(matricesNear(half->toMat4d() * half->toMat4d(), t->toMat4d(), 1e-12)) << name(*t);
    }
}

TEST(Transformations, LogMatrixIsTheGenerator) {
    for (const auto& t : samples()) {
        // exp of the log must rebuild the matrix, and the log must match Mat4d's own logarithm
        // within 1e-6.
        EXPECT_TRUE(matricesNear(t->logMatrix().exp(), t->toMat4d(), 1e-11)) << name(*t);
        EXPECT_TRUE(matricesNear(t->logMatrix(), t->toMat4d().log(), 1e-6)) << name(*t);
    }
}

TEST(Transformations, MirrorIsTheMatrixMirroredOnBothSides) {
    // Mirroring a closed form mirrors the motion: M becomes S M S for the reflection S.
    const Mat4d* reflections[3] = {&Mat4d::mirrorMatrixX(), &Mat4d::mirrorMatrixY(),
                                   &Mat4d::mirrorMatrixZ()};
    for (const auto& t : samples())
        for (int axis = 1; axis <= 3; ++axis) {
            std::unique_ptr<Transformation> mirrored(t->clone());
            mirrored->mirror(axis);
            // axis runs from 1 to 3, so axis - 1 selects the X, Y or Z reflection.
            const Mat4d& s = *reflections[axis - 1];
            EXPECT_TRUE(matricesNear(mirrored->toMat4d(), s * t->toMat4d() * s, 1e-12))
                << name(*t) << " axis " << axis;
        }
}

TEST(Transformations, ComposeConvertsBothSides) {
    const Translation t(Vec3d(1, 2, 3));
    const Scale s(2, Pnt3d(0, 0, 0));
    // compose gives the product t * s, which scales first: (1, 1, 1) becomes (2, 2, 2), then moves
    // by (1, 2, 3) to (3, 4, 5).
    EXPECT_EQ(t.compose(s), t.toMat4d() * s.toMat4d());
    EXPECT_TRUE(pointsNear(appliedBy(t.compose(s), Pnt3d(1, 1, 1)), Pnt3d(3, 4, 5), 0));
}

TEST(Quaternion, HalfTurnAboutX) {
    const Quaternion q(0, 1, 0, 0);
    // A half turn about x negates y and z.
    EXPECT_EQ(q.toMat4d(), Mat4d(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
    EXPECT_EQ(appliedBy(q, Pnt3d(0, 1, 0)), Pnt3d(0, -1, 0));
}

TEST(Quaternion, MatrixNormalisesButApplyDoesNot) {
    const Quaternion q(2, 0, 0, 0);
    // The matrix normalises q to the identity, but apply scales by |q|^2 = 4, so (1, 2, 3) goes to
    // (4, 8, 12).
    EXPECT_EQ(q.toMat4d(), Mat4d::identity());
    EXPECT_EQ(appliedBy(q, Pnt3d(1, 2, 3)), Pnt3d(4, 8, 12));
}

TEST(Quaternion, PowerOfTheNegativeIdentityIsTheIdentity) {
    for (double tau : {0.5, 2.0, -1.0}) {
        // -1 is the same rotation as the identity, and every power of it comes back as w = 1.
        Quaternion q(-1, 0, 0, 0);
        q.power(tau);
        EXPECT_EQ(q.w, 1);
        EXPECT_EQ(q.vectorPart(), Vec3d(0, 0, 0));
    }
}

TEST(Quaternion, QuarterTurnSquaredAndItsLogarithm) {
    // A quarter turn about z. Its log has -pi/2 at (0, 1), pi/2 at (1, 0) and no translation;
    // squared, it becomes the half turn (0, 0, 0, 1).
    Quaternion q(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4));
    const Mat4d l = q.logMatrix();
    EXPECT_NEAR(l(0, 1), -M_PI / 2, 1e-15);
    EXPECT_NEAR(l(1, 0), M_PI / 2, 1e-15);
    EXPECT_EQ(l(0, 3), 0);
    EXPECT_EQ(l(3, 3), 0);
    q.power(2);
    EXPECT_NEAR(q.w, 0, 1e-15);
    EXPECT_NEAR(q.z, 1, 1e-15);
    EXPECT_EQ(Quaternion(1, 0, 0, 0).logMatrix(), Mat4d::zero());
}

TEST(Quaternion, StepsGrowWithAngleAndDistanceFromTheAxis) {
    const BBox3d box(-1, -1, -1, 1, 1, 1);
    const Quaternion quarter(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4));
    // The box corner lies sqrt 2 from the z axis, so the count is ceil(1.41421 * 0.78540 * 37.5) =
    // ceil(41.65) = 42. The identity takes one step.
    EXPECT_EQ(quarter.steps(box, 0.1), int(std::ceil(std::sqrt(2.0) * (M_PI / 4) * 37.5)));
    EXPECT_EQ(Quaternion(1, 0, 0, 0).steps(box, 0.1), 1);
}

TEST(Rotation, QuarterTurnAboutAnOffsetAxis) {
    const Rotation r(Quaternion(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)), Pnt3d(1, 0, 0));
    // The centre (1, 0, 0) stays put, and (2, 0, 0), one unit from the axis, goes to (1, 1, 0).
    EXPECT_TRUE(pointsNear(appliedBy(r, Pnt3d(1, 0, 0)), Pnt3d(1, 0, 0), 1e-15));
    EXPECT_TRUE(pointsNear(appliedBy(r, Pnt3d(2, 0, 0)), Pnt3d(1, 1, 0), 1e-15));
    const Mat4d l = r.logMatrix();
    EXPECT_NEAR(l(0, 3), 0, 1e-15);
    EXPECT_NEAR(l(1, 3), -M_PI / 2, 1e-15);
    EXPECT_NEAR(l(2, 3), 0, 1e-15);
    const BBox3d box(1, 0, 0, 3, 0, 0);
    // The farthest box point is 2 from the axis, so the count is ceil(2 * 0.78540 * 37.5) =
    // ceil(58.9) = 59.
    EXPECT_EQ(r.steps(box, 0.1), int(std::ceil(2 * (M_PI / 4) * 37.5)));
}

TEST(Scale, AboutACentre) {
    const Scale s(2, Pnt3d(1, 1, 1));
    // (2, 1, 1) is one unit from the centre, so it doubles to (3, 1, 1). The half power scales by
    // sqrt 2, and the determinant is 2^3 = 8.
    EXPECT_EQ(appliedBy(s, Pnt3d(2, 1, 1)), Pnt3d(3, 1, 1));
    Pnt3d p(2, 1, 1);
    s.applyPartial(p, 0.5);
    EXPECT_TRUE(pointsNear(p, Pnt3d(1 + std::sqrt(2.0), 1, 1), 1e-15));
    EXPECT_EQ(s.determinant(), 8);
    const BBox3d box(-5, -5, -5, 5, 5, 5);
    // Factors of 0.5 and 1 both take a single step.
    EXPECT_EQ(Scale(0.5, Pnt3d(0, 0, 0)).steps(box, 0.001), 1);
    EXPECT_EQ(Scale(1.0, Pnt3d(0, 0, 0)).steps(box, 0.001), 1);
    const BBox3d unit(0, 0, 0, 1, 0, 0);
    // ceil(ln 2 * 2 * 3.75) = ceil(0.6931 * 7.5) = ceil(5.20) = 6.
    EXPECT_EQ(Scale(2, Pnt3d(0, 0, 0)).steps(unit, 1.0), int(std::ceil(std::log(2.0) * 2 * 3.75)));
}

TEST(ScaleT, AlongOneDirection) {
    const ScaleT s(2, Pnt3d(0, 0, 0), Vec3d(1, 0, 0));
    // Only the x component doubles, so the carried direction (1, 1, 0) becomes (2, 1, 0)
    // normalised, and the determinant is 2.
    EXPECT_EQ(appliedBy(s, Pnt3d(1, 1, 0)), Pnt3d(2, 1, 0));
    Pnt3d p(1, 1, 0);
    Vec3d u(1, 1, 0);
    s.applyPointVector(p, u);
    EXPECT_TRUE(pointsNear(Pnt3d(u), Pnt3d(Vec3d(2, 1, 0).normalized()), 1e-15));
    EXPECT_EQ(s.determinant(), 2);
}

TEST(ScaleT, CloneNormalisesTheDirectionOfTheCopyOnly) {
    const ScaleT s(3, Pnt3d(1, 2, 3), Vec3d(0, 2, 0));
    // The clone's d is normalised to (0, 1, 0), while the source keeps (0, 2, 0).
    std::unique_ptr<ScaleT> copy(s.clone());
    EXPECT_EQ(copy->d, Vec3d(0, 1, 0));
    EXPECT_EQ(s.d, Vec3d(0, 2, 0));
    EXPECT_EQ(copy->s, 3);
    EXPECT_EQ(copy->c, Pnt3d(1, 2, 3));
}

TEST(Translation, StepsMirrorAndDirections) {
    const Translation t(Vec3d(3, 4, 0));
    EXPECT_EQ(t.steps(BBox3d(), 1.0), 10);
    Translation m(Vec3d(1, 2, 3));
    m.mirrorY();
    EXPECT_EQ(m.t, Vec3d(1, -2, 3));
    Pnt3d p(0, 0, 0);
    Vec3d u(1, 1, 1);
    t.applyPointVector(p, u);
    EXPECT_EQ(p, Pnt3d(3, 4, 0));
    EXPECT_EQ(u, Vec3d(1, 1, 1));
    // The log of a translation is zero apart from the offset in the last column.
    Mat4d expected = Mat4d::zero();
    expected(0, 3) = 3;
    expected(1, 3) = 4;
    EXPECT_EQ(t.logMatrix(), expected);
}

TEST(Transformations, CastCopiesTheSameClass) {
    for (const auto& t : samples()) {
        std::unique_ptr<Transformation> target(t->clone());
        // target is changed by power first, so cast must overwrite all of its state for the
        // matrices to match.
        target->power(0.25);
        target->cast(t.get());
        EXPECT_EQ(target->toMat4d(), t->toMat4d()) << name(*t);
    }
}

TEST(TransformationsDeath, CastFromAnotherClassEnds) {
    const Mat4d m = Mat4d::identity();
    struct Case { std::function<void()> cast; const char* message; };
    Quaternion q;
    Rotation r;
    Scale s;
    ScaleT st;
    Translation t;
    // Each case passes a different class, including a plain Mat4d and null. The regexes must match
    // the printed wording exactly, including the Translation message.
    const Case cases[] = {
        {[&] { q.cast(&m); }, "^A Quaternion can only cast a Quaternion.\n$"},
        {[&] { r.cast(&q); }, "^A Rotation can only cast a Rotation.\n$"},
        {[&] { s.cast(&st); }, "^A Scale can only cast a Scale.\n$"},
        {[&] { st.cast(&s); }, "^A ScaleT can only cast a ScaleT.\n$"},
        {[&] { t.cast(&m); }, "^A Translation only cast a Translation.\n$"},
        {[&] { t.cast(nullptr); }, "^A Translation only cast a Translation.\n$"},
    };
    // EXPECT_EXIT runs each cast in a child process and expects exit code 1 with the message on
    // stderr.
    for (const Case& c : cases) EXPECT_EXIT(c.cast(), ::testing::ExitedWithCode(1), c.message);
}
