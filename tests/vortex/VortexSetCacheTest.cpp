#include "VortexSetFixture.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/PlugBBox3d.h"
#include "scene/MeshData.h"
#include "vortex/FrozenSetField.h"
#include "vortex/PlugOctree.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace {

class VortexSetCacheTest : public VortexSetTest {
protected:
    const TwistOctree& octree() { return *static_cast<const TwistOctree*>(set->data("octree")); }
    BBox3d box(const char* name) { return *static_cast<const BBox3d*>(set->data(name)); }
    TwistLog cached(const Pnt3d& x) {
        set->setPnt3d("poctree", x);
        return set->getTwistLog("rlogOctree");
    }
};

TEST_F(VortexSetCacheTest, LatticeFollowsTheUnionBoxAndTheResolution) {
    const struct {
        std::vector<Pnt3d> particles;
        double resolution;
        unsigned size;
        BBox3d bounds;
    } cases[] = {
        // side 10: n = 40, t = 64, size 63; the box grows to a cube about its centre
        {{Pnt3d(10, 1, 1), Pnt3d(2, 0.5, 0.5)}, 0.25, 63, BBox3d(0, -4.5, -4.5, 10, 5.5, 5.5)},
        // side below three cells: size 2; the empty list still adds the origin
        {{Pnt3d(0.5, 0.5, 0.25)}, 0.25, 2, BBox3d(0, 0, -0.125, 0.5, 0.5, 0.375)},
        {{Pnt3d(-3, -1, -2)}, 1.0, 3, BBox3d(-3, -2, -2.5, 0, 1, 0.5)},
    };
    int frame = 1;
    for (const auto& c : cases) {
        setParticles(c.particles);
        set->setDouble("octreeResolution", c.resolution);
        setFrame(frame++);
        EXPECT_EQ(octree().size(), c.size);
        EXPECT_EQ(octree().bounds(), c.bounds);
    }
    EXPECT_EQ(box("bboxSmoke"), BBox3d(-3, -1, -2, -3, -1, -2));
    EXPECT_EQ(box("bboxRings"), BBox3d());
    EXPECT_EQ(box("bboxOctree"), BBox3d(-3, -1, -2, 0, 0, 0));
}

TEST_F(VortexSetCacheTest, UniformAndLinearFieldsAreReproducedAroundEverySite) {
    const Mat3d grad(0.5, -1, 0.25, 2, 0.25, -0.5, 0, 3, -1);
    DagNode* wind = source("Wind", ":", Vec3d(0.1, -0.2, 0.3), Vec3d(1, 2, 3));
    DagNode* ring = source("VortexRing", ":VortexSet0", Zero, Zero);
    ASSERT_TRUE(wind && ring);
    ring->setPnt3dArray("motionSamples", {Pnt3d(2, 2.2, 2.4)});
    const std::vector<Pnt3d> particles = {Pnt3d(0.3, 0.7, 1.1), Pnt3d(1.234, -0.5, 0.01), Pnt3d(3, 3, 3)};
    setParticles(particles);
    std::vector<Pnt3d> sites = particles;
    sites.push_back(Pnt3d(2, 2.2, 2.4));

    setFrame(1);
    for (const Pnt3d& x : sites)
        expectTwistNear(cached(x), TwistLog(0.1, -0.2, 0.3, 1, 2, 3), 1e-14, "uniform");

    // A field linear in the point is reproduced by the trilinear weights; the cache is made
    // again only after the frame changes.
    wind->setMat3d("grad", grad);
    expectTwistNear(cached(Pnt3d(0.31, 0.7, 1.1)), TwistLog(0.1, -0.2, 0.3, 1, 2, 3), 1e-14, "same frame");
    setFrame(2);
    for (const Pnt3d& x : sites) {
        expectTwistNear(cached(x), affine(Vec3d(0.1, -0.2, 0.3), Vec3d(1, 2, 3), grad, x), 1e-12, "linear");
        // The cached Jacobian finds the leaves of its offset points.
        set->setPnt3d("poctree", x);
        set->getTwistLog("rlogOctree");
        const Mat3d jac = set->getMat3d("jacOctree");
        EXPECT_GT(std::fabs(jac(0, 0)), 0.5);
    }
    // Far from every site a cell lacks leaves: zero.
    EXPECT_EQ(cached(Pnt3d(-2, 3, -2)), TwistLog::zero());
}

TEST_F(VortexSetCacheTest, CachedJacobianOfALinearFlowIsTheIdentityPlusDtTimesTheGradient) {
    const Mat3d grad(0.5, -1, 0.25, 2, 0.25, -0.5, 0, 3, -1);
    source("Wind", ":", Zero, Vec3d(1, 2, 3), grad);
    const Pnt3d x(0.3, 0.7, 1.1);
    setParticles({x, Pnt3d(2, 2, 2)});
    clock->setDouble("dt", 0.1);
    setFrame(1);
    set->setPnt3d("pnoisy", x);
    set->getTwistLog("rlogNoisy");
    const Mat3d jac = set->getMat3d("jacNoisy");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(jac(r, c), (r == c ? 1.0 : 0.0) + 0.1 * grad(r, c), 1e-6);

    // So at particles just below a plane of the lattice, whose offset along one axis crosses
    // into the next cell: the cache was filled there too.
    const BBox3d bounds = octree().bounds();
    const double spacing = (bounds.hi.x - bounds.lo.x) / octree().size();
    std::vector<Pnt3d> particles = {x, Pnt3d(2, 2, 2)};
    for (int axis = 0; axis < 3; ++axis) {
        Pnt3d y(bounds.lo.x + 3.5 * spacing, bounds.lo.y + 4.5 * spacing, bounds.lo.z + 5.5 * spacing);
        y[axis] = bounds.lo[axis] + 4.0 * spacing - 4e-9;
        particles.push_back(y);
    }
    setParticles(particles);
    setFrame(2);
    for (std::size_t i = 2; i < particles.size(); ++i) {
        set->setPnt3d("pnoisy", particles[i]);
        set->getTwistLog("rlogNoisy");
        const Mat3d crossing = set->getMat3d("jacNoisy");
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(crossing(r, c), (r == c ? 1.0 : 0.0) + 0.1 * grad(r, c), 1e-5) << "axis " << i - 2;
    }
}

TEST_F(VortexSetCacheTest, CachedQueriesOfOneFrameSumTheSourcesOnlyWhileBuilding) {
    source("Wind", ":", Zero, Vec3d(1, 0, 0));
    setParticles({Pnt3d(0.5, 0.5, 0.5), Pnt3d(1, 2, 3)});
    setFrame(1);
    set->setPnt3d("pnoisy", Pnt3d(0.5, 0.5, 0.5));
    set->getMat3d("jacNoisy");
    EXPECT_FALSE(logged("rlog ").empty());
    log().clear();
    for (const Pnt3d& x : {Pnt3d(1, 2, 3), Pnt3d(0.5, 0.5, 0.5)}) {
        set->setPnt3d("pnoisy", x);
        expectTwistNear(set->getTwistLog("rlogNoisy"), TwistLog(0, 0, 0, 1, 0, 0), 1e-15);
        set->getMat3d("jacNoisy");
    }
    EXPECT_EQ(logged("rlog ").size(), 0u);
}

TEST_F(VortexSetCacheTest, ResolutionAloneDirtiesNothingAndASinglePointBoxLeavesTheCacheEmpty) {
    source("Wind", ":", Zero, Vec3d(1, 0, 0));
    setParticles({Pnt3d(0, 0, 0)});
    testing::internal::CaptureStderr();
    setFrame(1);
    EXPECT_EQ(cached(Pnt3d(0, 0, 0)), TwistLog::zero());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(octree().root().child(0), nullptr);

    setParticles({Pnt3d(1, 1, 1)});
    setFrame(2);
    const unsigned size = octree().size();
    set->setDouble("octreeResolution", 0.01);
    EXPECT_FALSE(set->plug("octree")->isDirty());
    EXPECT_EQ(octree().size(), size);
    setFrame(3);
    EXPECT_EQ(octree().size(), 127u);
}

TEST(PlugOctreeTest, AssignmentCopiesTheTreeAndTheTextIsEmpty) {
    DataBlock block(nullptr);
    PlugOctree* a = static_cast<PlugOctree*>(PlugOctree::create(&block));
    PlugOctree* b = static_cast<PlugOctree*>(PlugOctree::create(&block));
    EXPECT_EQ(a->octree()->size(), 15u);
    a->octree()->build(BBox3d(0, 0, 0, 4, 4, 4), 1.0);
    TwistOctree::Leaf* leaves[8];
    a->octree()->insertCornerLeaves(Pnt3d(1.2, 1.2, 1.2), leaves);
    for (TwistOctree::Leaf* leaf : leaves) leaf->value = TwistLog(1, 2, 3, 4, 5, 6);
    b->assign(a->octree());
    a->octree()->build(BBox3d(0, 0, 0, 4, 4, 4), 1.0);  // empties a, b keeps its copy
    TwistOctree::Leaf* copied[8];
    b->octree()->findCornerLeaves(Pnt3d(1.2, 1.2, 1.2), copied);
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(copied[i], nullptr);
        EXPECT_NE(copied[i], leaves[i]);
        EXPECT_EQ(copied[i]->value, TwistLog(1, 2, 3, 4, 5, 6));
    }
    EXPECT_EQ(b->octree()->size(), a->octree()->size());
    std::ostringstream text;
    b->writeValue(text);
    EXPECT_EQ(text.str(), "");
    delete a;
    delete b;
}

}  // namespace

namespace {

// Each Jacobian asks the field directly at its three offset points: what it stores is the bits
// that four queries through its point and value plugs give, while it leaves those plugs as they
// stand:
// on a field with an obstacle and a turbulence box, at points whose offsets stay in their cell
// and at one whose offset crosses into the next.
TEST_F(VortexSetCacheTest, JacobiansMatchFourQueriesThroughTheirPlugsBitForBit) {
    const Mat3d grad(0.5, -1, 0.25, 2, 0.25, -0.5, 0, 3, -1);
    source("Wind", ":", Vec3d(0.2, 0.1, -0.3), Vec3d(1, 2, 3), grad);
    source("Turbulence", ":", Vec3d(0.05, 0, 0.1), Vec3d(0, 0.5, 0), Mat3d(0, 1, 0, -1, 0, 0, 0, 0, 0.5));
    DagNode* obstacle = source("Obstacle", ":", Vec3d(0, 0.3, 0), Vec3d(0, 0, 1), grad);
    MeshData mesh;
    mesh.vertices = {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(0, 1, 0)};
    mesh.normals.assign(3, Vec3d(0, 0, 1));
    mesh.triangles = {0, 1, 2};
    mesh.buildEdges();
    obstacle->setData("mesh", &mesh);
    obstacle->setDouble("safeZone", 0.1);
    obstacle->setDouble("smoothZone", 0.8);
    // The lattice spacing is 0.25: the last point lies a hair below a cell boundary.
    const Pnt3d points[] = {Pnt3d(0.31, 0.27, 0.43), Pnt3d(1.1, 0.6, 0.2), Pnt3d(0.6, 0.9, 1.2),
                            Pnt3d(0.75 - 1e-9, 0.5 - 1e-9, 0.25 - 1e-9)};
    std::vector<Pnt3d> sites(std::begin(points), std::end(points));
    sites.push_back(Pnt3d(-1, -1, -1));
    sites.push_back(Pnt3d(2, 2, 2));
    setParticles(sites);
    clock->setDouble("dt", 0.1);
    setFrame(1);
    const char* const kinds[][3] = {{"pnoisy", "rlogNoisy", "jacNoisy"},
                                    {"ptotal", "rlogTotal", "jacTotal"},
                                    {"poctree", "rlogOctree", "jacOctree"},
                                    {"p", "rlog", "jac"}};
    // What the plug holds, read without pulling it.
    auto stored = [](Plug* plug) -> const Mat3d& { return *static_cast<const Mat3d*>(*plug->dataRef()); };
    for (const auto& kind : kinds)
        for (const Pnt3d& x : points) {
            SCOPED_TRACE(kind[2]);
            Plug* point = set->plug(kind[0]);
            Plug* value = set->plug(kind[1]);
            Plug* jacobian = set->plug(kind[2]);
            point->setPnt3d(x);
            const TwistLog atX = value->getTwistLog();
            jacobian->getMat3d();
            const Mat3d direct = stored(jacobian);
            // Reading the Jacobian leaves its point and value plugs as they were.
            EXPECT_EQ(point->getPnt3d(), x);
            EXPECT_EQ(value->getTwistLog(), atX);

            // Four queries through the plugs, as a caller makes them.
            const double dt = set->getDouble("dt");
            Pnt3d moved[4];
            for (int i = 0; i < 4; ++i) {
                moved[i] = i == 0 ? x : FrozenSetField::offset(x, i - 1);
                point->setPnt3d(moved[i]);
                (value->getTwistLog() * dt).apply(moved[i]);
            }
            const Mat3d queried = FrozenSetField::jacobianOf(moved);
            EXPECT_EQ(std::memcmp(&direct, &queried, sizeof(Mat3d)), 0);
            EXPECT_GT(std::fabs(direct(0, 0) - 1.0), 1e-3);  // the field's gradient shows
        }
}

}  // namespace

namespace {

// A cell size that lays no lattice ("set" stores any number) leaves the cache empty: every
// cached query, and the total and noisy ones built on it, is then the direct sum, and the
// setting is named once, not at every frame, without the lattice's Error line. A sound cell size
// lays the lattice again, and the next bad one is named again.
TEST_F(VortexSetCacheTest, ACellSizeThatLaysNoLatticeLeavesEveryCachedQueryToTheDirectSum) {
    const Mat3d grad(0.5, -1, 0.25, 2, 0.25, -0.5, 0, 3, -1);
    source("Wind", ":", Vec3d(0.2, 0.1, -0.3), Vec3d(1, 2, 3), grad);
    source("Turbulence", ":", Zero, Vec3d(0, 0.5, 0));
    const std::vector<Pnt3d> particles = {Pnt3d(0.3, 0.7, 1.1), Pnt3d(2, 2, 2)};
    setParticles(particles);
    const std::vector<Pnt3d> points = {particles[0], Pnt3d(1.3, 1.1, 0.2), Pnt3d(9, -9, 9)};
    int frame = 0;
    for (const char* value : {"nan", "inf", "0"}) {
        SCOPED_TRACE(value);
        testing::internal::CaptureStderr();
        Command::execute(String("set -path :VortexSet0.octreeResolution -value ") + value);
        for (int f = 0; f < 3; ++f) {
            setFrame(++frame);
            EXPECT_EQ(octree().root().child(0), nullptr);  // no leaves
            for (const Pnt3d& x : points) {
                set->setPnt3d("p", x);
                const TwistLog direct = set->getTwistLog("rlog");
                EXPECT_EQ(cached(x), direct);
                set->setPnt3d("ptotal", x);
                EXPECT_EQ(set->getTwistLog("rlogTotal"), direct);
                set->setPnt3d("pnoisy", x);
                EXPECT_EQ(set->getTwistLog("rlogNoisy"), direct + TwistLog(0, 0, 0, 0, 0.5, 0));
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Warning: :VortexSet0.octreeResolution is ") + value +
                      ", which lays no lattice: the field cache is left empty, and the field is summed directly "
                      "wherever it is asked for.\n");
        set->setDouble("octreeResolution", 0.25);
        setFrame(++frame);
        EXPECT_NE(octree().root().child(0), nullptr);
    }
}

// Smoke flung far out along y and z but not along x lays the widest lattice about a point so far
// out that its side is lost beside those coordinates: such a lattice has no spacing there, and
// every cached query takes the direct sum, near the origin as far out.
TEST_F(VortexSetCacheTest, ALatticeLaidWhereItsSideIsLostOnSomeAxesLeavesTheFieldToTheDirectSum) {
    const Mat3d grad(0.5, -1, 0.25, 2, 0.25, -0.5, 0, 3, -1);
    source("Wind", ":", Vec3d(0.2, 0.1, -0.3), Vec3d(1, 2, 3), grad);
    const std::vector<Pnt3d> near = {Pnt3d(0.3, 0.7, 1.1), Pnt3d(2, 2, 2)};
    setParticles(near);
    setFrame(1);  // a lattice laid about the near smoke first
    const struct {
        const char* axes;
        Pnt3d far;
    } cases[] = {{"y and z", Pnt3d(0.5, 1e303, -1e301)}, {"z", Pnt3d(0.5, 0.25, 3e300)}};
    int frame = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axes);
        std::vector<Pnt3d> particles = near;
        for (int i = 0; i < 3; ++i) particles.push_back(c.far + Vec3d(0.0, double(i), double(i)));
        setParticles(particles);
        testing::internal::CaptureStderr();
        setFrame(++frame);
        for (const Pnt3d& x : {near[0], near[1], Pnt3d(1.3, 1.1, 0.2), particles.back()}) {
            set->setPnt3d("p", x);
            const TwistLog direct = set->getTwistLog("rlog");
            EXPECT_TRUE(direct.isFinite());
            EXPECT_EQ(cached(x), direct);
            set->setPnt3d("ptotal", x);
            EXPECT_EQ(set->getTwistLog("rlogTotal"), direct);
        }
        setParticles(near);
        setFrame(++frame);
        testing::internal::GetCapturedStderr();
    }
}

}  // namespace
