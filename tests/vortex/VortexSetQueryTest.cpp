#include "VortexSetFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Mat4d.h"
#include "math/SmoothKernel.h"
#include "scene/MeshData.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <list>

namespace {

std::vector<std::string> plugNames(DagNode* n) {
    std::vector<std::string> names;
    for (Plug* plug : n->dataBlock()->plugs()) names.push_back(plug->name().c_str());
    return names;
}

std::vector<std::string> namesOf(const std::list<DagNode*>& nodes) {
    std::vector<std::string> names;
    for (DagNode* n : nodes) names.push_back(n->name().c_str());
    return names;
}

TEST_F(VortexSetTest, DeclaresItsPlugsInFileOrderWithTheirDefaults) {
    const std::vector<std::string> expected = {
        "renderIn", "renderOut", "f", "dt", "fPrev", "update", "p", "poctree", "ptotal", "pnoisy", "rlog",
        "rlogOctree", "rlogTotal", "rlogNoisy", "jac", "jacOctree", "jacTotal", "jacNoisy", "signal", "sp",
        "bboxRings", "bboxSmoke", "bboxSmokeGPU", "bboxNoise", "bboxOctree", "octree", "nodeList",
        "renderOctree", "octreeResolution", "g"};
    // "spGPU" is absent: no GPU particle list type exists in this program.
    EXPECT_EQ(plugNames(set), expected);
    EXPECT_EQ(set->getMat3d("jacNoisy"), Mat3d::identity());
    EXPECT_EQ(set->getVec3d("g"), Vec3d(0, 0, -9.8));
    EXPECT_EQ(set->getDouble("octreeResolution"), 0.25);
    EXPECT_EQ(set->plug("nodeList")->isStored(), false);
    EXPECT_EQ(set->plug("f")->input(), clock->plug("f"));
    EXPECT_EQ(set->plug("dt")->input(), clock->plug("dt"));
    EXPECT_EQ(set->plug("renderIn")->input(), root->plug("renderIn"));
    EXPECT_EQ(set->plug("octree")->typeName(), "PlugOctree");
}

TEST_F(VortexSetTest, NodeListHoldsDirectRingsThenControlsThenWindAnywhere) {
    source("VortexRing", ":VortexSet0", Zero, Zero);
    DagNode* control = source("CurrentControl", ":VortexSet0", Zero, Zero);
    source("VortexRing", ":VortexSet0:CurrentControl0", Zero, Zero);  // covered by its control
    source("CurrentControl", ":VortexSet0:CurrentControl0", Zero, Zero);
    source("Wind", ":", Zero, Zero);
    source("Wind", ":VortexSet0:CurrentControl0", Zero, Zero);
    source("VortexRing", ":VortexSet0", Zero, Zero);
    ASSERT_NE(control, nullptr);
    setFrame(1);
    const auto& list = *static_cast<std::list<DagNode*>*>(set->data("nodeList"));
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"VortexRing0", "VortexRing2", "CurrentControl0",
                                                        "CurrentControl1", "Wind1", "Wind0"}));
}

TEST_F(VortexSetTest, DirectSumAddsListedSourcesAndNoiseAtThePointAndSetsTheirPoints) {
    const Mat3d grad(0, 1, 0, 2, 0, 0, 0, 0, -1);
    DagNode* ring = source("VortexRing", ":VortexSet0", Vec3d(1, 0, 0), Vec3d(0, 1, 0), grad);
    DagNode* wind = source("Wind", ":", Zero, Vec3d(0, 0, 2));
    DagNode* noise = source("Noise", ":", Vec3d(0, 0.5, 0), Zero);
    DagNode* turbulence = source("Turbulence", ":", Vec3d(9, 9, 9), Vec3d(9, 9, 9));
    source("Obstacle", ":", Vec3d(7, 7, 7), Vec3d(7, 7, 7));
    ASSERT_TRUE(ring && wind && noise && turbulence);
    const Pnt3d x(0.5, -1, 2);
    set->setPnt3d("p", x);
    const TwistLog expected = affine(Vec3d(1, 0.5, 0), Vec3d(0, 1, 2), grad, x);
    expectTwistNear(set->getTwistLog("rlog"), expected, 1e-15);
    for (DagNode* n : {ring, wind, noise}) EXPECT_EQ(n->getPnt3d("p"), x) << n->name().c_str();
    EXPECT_EQ(turbulence->getPnt3d("p"), Pnt3d(0, 0, 0));

    // Noisy adds every turbulence node on top of the total; with a geometry-free obstacle the
    // total is the obstacle's field plus the (empty) cache.
    set->setPnt3d("pnoisy", x);
    expectTwistNear(set->getTwistLog("rlogNoisy"), TwistLog(16, 16, 16, 16, 16, 16), 1e-15);
}

TEST_F(VortexSetTest, WithoutSourcesEveryQueryIsZero) {
    setParticles({Pnt3d(1, 1, 1)});
    setFrame(1);
    for (const char* point : {"p", "poctree", "ptotal", "pnoisy"}) set->setPnt3d(point, Pnt3d(1, 1, 1));
    for (const char* twist : {"rlog", "rlogOctree", "rlogTotal", "rlogNoisy"})
        EXPECT_EQ(set->getTwistLog(twist), TwistLog::zero()) << twist;
    EXPECT_NEAR(set->getMat3d("jacNoisy")(0, 0), 1.0, 1e-7);
}

TEST_F(VortexSetTest, ASourceDeletedBetweenFramesIsNoLongerAsked) {
    source("Wind", ":", Zero, Vec3d(1, 0, 0));
    DagNode* ring = source("VortexRing", ":VortexSet0", Zero, Vec3d(0, 1, 0));
    ASSERT_NE(ring, nullptr);
    setFrame(1);
    set->setPnt3d("p", Pnt3d(1, 2, 3));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog(0, 0, 0, 1, 1, 0), 0);
    // The user deletes the ring while playback stands still: the list built this frame must
    // not be followed to it.
    run("delete -path :VortexSet0:VortexRing0");
    set->setPnt3d("p", Pnt3d(3, 2, 1));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog(0, 0, 0, 1, 0, 0), 0);
    // A source added meanwhile counts from the next query on.
    source("Noise", ":", Zero, Vec3d(0, 0, 4));
    set->setPnt3d("p", Pnt3d(0, 0, 0));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog(0, 0, 0, 1, 0, 4), 0);
}

// Jacobian of the one-step map y = exp(dt T(x)) x against central differences of that map.
TEST_F(VortexSetTest, JacobiansMatchTheDerivativeOfTheOneStepMap) {
    const struct {
        Vec3d w;
        Mat3d grad;
        double dt;
    } cases[] = {
        {Zero, Mat3d(0.5, -1, 0, 2, 0.25, 0, 0, 3, -1), 0.1},
        {Vec3d(0.3, -0.2, 0.9), Mat3d(0.5, -1, 0, 2, 0.25, 0, 0, 3, -1), 0.5},
        {Vec3d(1, 2, 3), Mat3d(), 0.0},
    };
    DagNode* wind = source("Wind", ":", Zero, Vec3d(0.1, 0.2, 0.3));
    ASSERT_NE(wind, nullptr);
    const Pnt3d x(0.7, -0.4, 1.3);
    for (const auto& c : cases) {
        wind->setVec3d("w", c.w);
        wind->setMat3d("grad", c.grad);
        clock->setDouble("dt", c.dt);
        set->setPnt3d("p", Pnt3d(9, 9, 9));  // a fresh point, so the value is recomputed
        set->setPnt3d("p", x);
        set->getTwistLog("rlog");
        const Mat3d jac = set->getMat3d("jac");
        auto step = [&](Pnt3d q) {
            (affine(c.w, Vec3d(0.1, 0.2, 0.3), c.grad, q) * c.dt).apply(q);
            return q;
        };
        const double h = 1e-5;
        for (int axis = 0; axis < 3; ++axis) {
            Pnt3d a = x, b = x;
            a[axis] += h;
            b[axis] -= h;
            const Pnt3d ya = step(a), yb = step(b);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(jac(k, axis), (ya[k] - yb[k]) / (2 * h), 2e-6) << "axis " << axis << " row " << k;
        }
        // Reading the Jacobian leaves the point and the value as they were: the twist at x.
        EXPECT_EQ(set->getPnt3d("p"), x);
        expectTwistNear(set->getTwistLog("rlog"), affine(c.w, Vec3d(0.1, 0.2, 0.3), c.grad, x), 1e-15);
    }
}

TEST_F(VortexSetTest, ValuesAreRecomputedOnlyWhenTheirPointChanges) {
    DagNode* wind = source("Wind", ":", Zero, Vec3d(1, 0, 0));
    set->setPnt3d("p", Pnt3d(1, 1, 1));
    set->getTwistLog("rlog");
    log().clear();
    set->setPnt3d("p", Pnt3d(1, 1, 1));
    set->getTwistLog("rlog");
    set->getMat3d("jac");  // its first point is the current one: three more sums, not four
    EXPECT_EQ(logged("rlog ").size(), 3u);
    wind->setVec3d("v", Vec3d(5, 0, 0));
    set->setPnt3d("p", Pnt3d(1, 1, 1));
    EXPECT_EQ(set->getTwistLog("rlog")[3], 1.0);  // unchanged point: the stored sum
}

}  // namespace

namespace {

// The first obstacle blocks the cached field near its mesh and adds its own field, faded by
// its proximity weight; points are given in the world, the mesh in the obstacle's frame.
TEST_F(VortexSetTest, TotalFieldBlendsTheFirstObstacle) {
    source("Wind", ":", Zero, Vec3d(1, 0, 0));
    DagNode* obstacle = source("Obstacle", ":", Zero, Vec3d(0, 0, 1));
    DagNode* second = source("Obstacle", ":", Zero, Vec3d(0, 5, 0));
    ASSERT_TRUE(obstacle && second);
    MeshData mesh;
    mesh.vertices = {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(0, 1, 0)};
    mesh.normals.assign(3, Vec3d(0, 0, 1));
    mesh.triangles = {0, 1, 2};
    mesh.buildEdges();
    obstacle->setData("mesh", &mesh);
    obstacle->setMat4d("imatParent", Mat4d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10, 0, 0, 0, 1));
    obstacle->setDouble("safeZone", 0.1);
    obstacle->setDouble("smoothZone", 0.5);
    const struct {
        double height;
        double e;
    } cases[] = {{0.05, 1.0}, {0.3, smoothKernel(0.2 * 0.2, 0.25)}, {2.0, 0.0}};
    std::vector<Pnt3d> sites;
    for (const auto& c : cases) sites.push_back(Pnt3d(0.2, 0.2, 10 + c.height));
    setParticles(sites);
    setFrame(1);
    for (const auto& c : cases) {
        set->setPnt3d("ptotal", Pnt3d(0.2, 0.2, 10 + c.height));
        const TwistLog expected = c.e == 1.0 ? TwistLog::zero() : TwistLog(0, 0, 0, 1, 0, 1) * (1.0 - c.e);
        expectTwistNear(set->getTwistLog("rlogTotal"), expected, 1e-12, "total");
    }
    EXPECT_GT(cases[1].e, 0.0);
    EXPECT_LT(cases[1].e, 1.0);
    EXPECT_EQ(second->getPnt3d("p"), Pnt3d(0, 0, 0));  // only the first obstacle is asked
}

}  // namespace

namespace {

// Whatever its kind, a source whose twist is not finite is left out of every sum the set makes
// (direct, cached, total with the obstacle, noisy with the turbulence, and their Jacobians): the
// answers have the bits of the same scene without that source. It is named in one Warning line,
// said again only after a frame in which it was sound.
TEST_F(VortexSetTest, ASourceWhoseFieldIsNotFiniteIsLeftOutOfEverySumAndNamedOnce) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* type;
        const char* parent;
        Vec3d w, v;
    } kinds[] = {{"VortexRing", ":VortexSet0", Zero, Vec3d(0, NaN, 0)},
                 {"CurrentControl", ":VortexSet0", Vec3d(Inf, 0, 0), Zero},
                 {"Wind", ":", Zero, Vec3d(0, 0, -Inf)},
                 {"Noise", ":", Vec3d(0, NaN, 0), Zero},
                 {"Turbulence", ":", Zero, Vec3d(Inf, 0, 0)},
                 {"Obstacle", ":", Zero, Vec3d(0, 0, NaN)}};
    const std::vector<Pnt3d> particles = {Pnt3d(0.3, 0.7, 1.1), Pnt3d(1.2, -0.5, 0.2), Pnt3d(2, 2, 2)};
    const std::vector<Pnt3d> points = {particles[0], Pnt3d(1.25, -0.45, 0.21), Pnt3d(5, 5, 5)};
    // Every answer over five frames; the source, when there is one, is broken except in frame 4.
    std::string brokenPath;
    auto play = [&](const char* type, const char* parent, const Vec3d& w, const Vec3d& v, std::string& said) {
        TearDown();
        SetUp();
        source("Wind", ":", Vec3d(0.1, -0.2, 0.3), Vec3d(1, 2, 3), Mat3d(0.5, -1, 0.25, 2, 0.25, -0.5, 0, 3, -1));
        source("Turbulence", ":", Zero, Vec3d(0, 0.5, 0));
        DagNode* ring = source("VortexRing", ":VortexSet0", Vec3d(0, 0, 1), Zero);
        ring->setPnt3dArray("motionSamples", {Pnt3d(2.2, 2.1, 1.9)});
        setParticles(particles);
        DagNode* broken = type ? source(type, parent, w, v) : nullptr;
        if (broken) brokenPath = broken->path().c_str();
        std::vector<double> answers;
        testing::internal::CaptureStderr();
        for (int f = 1; f <= 5; ++f) {
            if (broken) broken->setVec3d("v", f == 4 ? Zero : v);
            if (broken) broken->setVec3d("w", f == 4 ? Zero : w);
            setFrame(f);
            for (const Pnt3d& x : points)
                for (const char* query : {"", "octree", "total", "noisy"}) {
                    set->setPnt3d((std::string("p") + query).c_str(), x);
                    const TwistLog t = set->getTwistLog((std::string("rlog") + (*query ? char(std::toupper(*query)) + std::string(query + 1) : "")).c_str());
                    answers.insert(answers.end(), t.c, t.c + 6);
                }
            set->setPnt3d("pnoisy", points[1]);
            const Mat3d jacobian = set->getMat3d("jacNoisy");
            for (int i = 0; i < 9; ++i) answers.push_back(jacobian.data()[i]);
        }
        said = testing::internal::GetCapturedStderr();
        return answers;
    };
    std::string said;
    const std::vector<double> without = play(nullptr, nullptr, Zero, Zero, said);
    EXPECT_EQ(said, "");
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.type);
        const std::vector<double> broken = play(kind.type, kind.parent, kind.w, kind.v, said);
        ASSERT_EQ(broken.size(), without.size());
        EXPECT_EQ(std::memcmp(broken.data(), without.data(), broken.size() * sizeof(double)), 0);
        const std::string line =
            "Warning: " + brokenPath + ": its field is not finite; the vortex set leaves it out of the sum.\n";
        EXPECT_EQ(said, line + line) << said;
    }
}

}  // namespace
