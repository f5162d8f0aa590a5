#include "ObstacleFixture.h"

#include "graph/Plug.h"
#include "scene/MeshData.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/FrozenSetField.h"
#include "vortex/FrozenSourceField.h"
#include "vortex/NVortexSet.h"
#include "vortex/PlugObstacleVortex.h"

#include <limits>
#include <vector>

namespace {

// The frozen queries that worker threads ask give the bits of the set's query plugs, value and
// Jacobian, for the cached and the total field: around an obstacle that blocks, fades and adds
// its boundary and shed vortices to the cached field of a turning wind. The points run from deep
// inside the cube through its surface and smoothing zone to the open flow, and sit at its shed
// vortices.
TEST_F(ObstacleTest, FrozenQueriesGiveTheBitsOfTheQueryPlugs) {
    DagNode* wind = newUniformWind(Vec3d(0.5, 0.2, -0.1));
    wind->setDouble("s", 0.1);
    DagNode* obstacle = newObstacle(cube(2.0));
    obstacle->setDouble("radius", 0.5);
    obstacle->setDouble("smoothZone", 0.1);
    obstacle->setInt("sampleResolution", 3);
    obstacle->setInt("centerResolution", 2);
    ASSERT_TRUE(bake(obstacle, "cube.mat"));
    auto& shed = *static_cast<PlugObstacleVortex::Vortices*>(obstacle->data("ovortex"));
    shed.push_back({Pnt3d(2.3, 0.2, 0.1), Vec3d(0, 0.4, 0.3), 1.0, 1.0});
    shed.push_back({Pnt3d(-0.5, 2.2, 1.0), Vec3d(0.2, 0, -0.5), 1.0, 1.0});
    step(obstacle, 1);
    step(obstacle, 2);

    std::vector<Pnt3d> points;
    for (const Pnt3d& s : obstacle->getPnt3dArray("ssamplesWorld"))
        for (double k : {0.0, 0.5, 0.99, 1.01, 1.02, 1.04, 1.1})
            points.push_back(Pnt3d(s.x * k, s.y * k, s.z * k));
    for (const ObstacleVortex& v : shed) points.push_back(v.position);
    points.push_back(Pnt3d(9, -7, 3));

    const FrozenSetField* query = static_cast<NVortexSet*>(set)->freezeField();
    ASSERT_NE(query, nullptr);
    FrozenSetField::Scratch scratch;
    const Pnt3d obstaclePoint = obstacle->getPnt3d("p");
    int blocked = 0, faded = 0, cached = 0;
    for (const Pnt3d& x : points) {
        const TwistLog fromCache = query->cached(x, scratch);
        const TwistLog total = query->total(x, scratch);
        const Mat3d cachedJacobian = query->jacobian(FrozenSetField::Field::Cached, x, fromCache, scratch);
        const Mat3d totalJacobian = query->jacobian(FrozenSetField::Field::Total, x, total, scratch);
        // The frozen queries write no plug.
        EXPECT_EQ(obstacle->getPnt3d("p"), obstaclePoint);
        set->setPnt3d("poctree", x);
        EXPECT_EQ(fromCache, set->getTwistLog("rlogOctree")) << x.x << " " << x.y << " " << x.z;
        EXPECT_EQ(cachedJacobian, set->getMat3d("jacOctree")) << x.x << " " << x.y << " " << x.z;
        set->setPnt3d("ptotal", x);
        EXPECT_EQ(total, set->getTwistLog("rlogTotal")) << x.x << " " << x.y << " " << x.z;
        EXPECT_EQ(totalJacobian, set->getMat3d("jacTotal")) << x.x << " " << x.y << " " << x.z;
        blocked += total == TwistLog::zero();
        cached += fromCache != TwistLog::zero();
        faded += total != TwistLog::zero() && total != fromCache;
        obstacle->setPnt3d("p", obstaclePoint);
    }
    EXPECT_GT(blocked, 0);
    EXPECT_GT(cached, 0);
    EXPECT_GT(faded, 0);
}

}  // namespace

namespace {

// A field that answers the same twist everywhere.
class ConstantField : public FrozenSourceField {
public:
    explicit ConstantField(const TwistLog& t) : twist(t) {}
    TwistLog twistAt(const Pnt3d&) const override { return twist; }
    TwistLog twist;
};

// As in the set's own queries, a turbulence box or an obstacle whose twist is not finite counts as
// absent: the noisy field is the total without it, the total the cached field without the
// obstacle's blending. Without a cache every point takes the direct sum of the snapshot.
TEST(FrozenSetFieldFaults, ASourceThatIsNotFiniteCountsAsAbsentAndNoCacheMeansTheDirectSum) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    FieldSnapshot sources;
    sources.addConstant(TwistLog(0, 0, 0, 1, 2, 3));
    sources.addConstant(TwistLog(0, 0, 0, NaN, 0, 0));
    EXPECT_EQ(sources.leftOutConstants(), 1);
    const ConstantField sound(TwistLog(0, 0, 0, 0, 0, 0.5));
    const ConstantField broken(TwistLog(0, NaN, 0, 0, 0, 0));
    MeshData mesh;  // no triangles: the weight is 0 everywhere
    FrozenSetField field;
    field.reset(nullptr, 1.0 / 24.0);
    field.setBeyondCache(&sources);
    field.setObstacle(&broken, &mesh, Mat4d::identity(), 0.1, 0.2);
    field.addTurbulence(&broken);
    field.addTurbulence(&sound);
    FrozenSetField::Scratch scratch;
    const Pnt3d x(0.5, -1, 2);
    EXPECT_EQ(field.cached(x, scratch), TwistLog(0, 0, 0, 1, 2, 3));
    EXPECT_EQ(field.total(x, scratch), TwistLog(0, 0, 0, 1, 2, 3));
    EXPECT_EQ(field.noisy(x, scratch), TwistLog(0, 0, 0, 1, 2, 3.5));
}

}  // namespace
