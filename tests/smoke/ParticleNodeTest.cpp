/*
 * Smoke-scene tests of the particle node check its plug layout and default wiring, then exercise
 * its stepping. Each stepping test writes the particle list directly through list(), steps the
 * clock with stepTo, and reads back the list, bounding box or count. The tests cover ageing,
 * frame-zero resets, the shading time, the box and count, and removal inside an obstacle,
 * including whether removal depends on the thread count. The obstacle tests register a cube-shaped
 * node under type id 63 for the life of a StandInObstacle guard, so that the scene command "new
 * -type Obstacle" builds that cube.
 */
#include "SmokeSceneFixture.h"

#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "math/BBox3d.h"
#include "math/Random.h"
#include "math/WorkerPool.h"
#include "scene/MeshData.h"
#include "scene/PlugMesh.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class ParticleNode : public SmokeSceneTest {};

TEST_F(ParticleNode, TheDefaultSceneWiresTheParticlesToClockRootVortexSetAndCamera) {
    const std::vector<std::string> names = {
        "renderIn", "renderOut", "f", "fPrev", "update", "vortexSet", "eye", "light", "ttb", "ttl", "ttd",
        "maxStretch", "minDensity", "minMass", "renderEllipse", "split", "shaded", "size", "transparency",
        "octree", "rescaleTex", "dat", "sp", "bbox", "nbParticles", "spMass", "spKey", "spVelocity"};
    const std::vector<Plug*>& plugs = particles->dataBlock()->plugs();
    // The names are compared by index, so a reordered plug fails here just as a renamed one does.
    ASSERT_EQ(plugs.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(std::string(plugs[i]->name().c_str()), names[i]);
    EXPECT_EQ(particles->getDouble("ttl"), 4.0);
    EXPECT_EQ(particles->getDouble("ttd"), 5.0);
    EXPECT_FALSE(particles->getBool("split"));
    EXPECT_TRUE(particles->getBool("renderEllipse"));
    EXPECT_EQ(particles->getVec3d("light"), Vec3d(0, 0, -1));

    const struct {
        const char* plug;
        DagNode* source;
    } inputs[] = {{"f", clock}, {"renderIn", root}, {"vortexSet", set}, {"octree", set},
                  {"eye", node(":Transform0:Camera0")}};
    // Streaming the plug name makes a failure say which input is wired to the wrong node.
    for (const auto& link : inputs) EXPECT_EQ(particles->plug(link.plug)->inputNode(), link.source) << link.plug;
    // The vortex set shares the very list.
    EXPECT_EQ(set->data("sp"), particles->data("sp"));
}

TEST_F(ParticleNode, AgeingRemovesTheDeadAndStartsTheFadeOfThinParticles) {
    const double dt = clock->getDouble("dt");
    const double ttl = 4.0, ttd = 5.0;
    SmokeParticle dense = particle(Pnt3d(0, 0, 0), 0.1, 0.001, 1.0);
    SmokeParticle light = dense;
    light.mass = 0.0001;  // at minMass
    SmokeParticle thin = dense;
    thin.mass = 0.05 * dense.volume();  // density at minDensity
    SmokeParticle fading = light;
    fading.age = ttl + 0.25;
    SmokeParticle atDeath = dense;
    atDeath.age = ttd - dt;
    SmokeParticle beyond = dense;
    beyond.age = ttd - dt + 1e-9;
    // From dense, light and thin hit thresholds; fading is already past ttl; atDeath lands exactly
    // on ttd after one step; beyond passes ttd by 1e-9.
    list() = {dense, light, thin, fading, atDeath, beyond};
    stepTo(1);
    // Only beyond is removed: atDeath reaching exactly ttd is kept, so removal needs an age
    // strictly above ttd.
    ASSERT_EQ(list().size(), 5u);
    EXPECT_DOUBLE_EQ(list()[0].age, 1.0 + dt);
    // At minMass or minDensity a particle's age jumps straight to ttl, where its fade begins,
    // rather than advancing by dt.
    EXPECT_EQ(list()[1].age, ttl);
    EXPECT_EQ(list()[2].age, ttl);
    EXPECT_DOUBLE_EQ(list()[3].age, ttl + 0.25 + dt);  // not moved back to ttl
    EXPECT_DOUBLE_EQ(list()[4].age, ttd);             // exactly ttd stays
    // A thin particle is gone one second after its fade began.
    for (int f = 2; f <= 26; ++f) stepTo(f);
    // Both light and fading carry light.mass, so this checks that those two are gone; thin has a
    // different mass and is not covered by this check.
    for (const SmokeParticle& p : list()) EXPECT_NE(p.mass, light.mass);
}

// A step at frame 0 starts the smoke afresh after a later frame or frame 0 itself; after a
// pre-roll, and at other jumps back, it keeps the particles.
TEST_F(ParticleNode, FrameZeroEmptiesTheListAndReseedsTheGeneratorUnlessAPreRollLedThere) {
    Random::srand(1);
    const int first = Random::rand();
    stepTo(5);
    list() = {particle(Pnt3d(0, 0, 0))};
    stepTo(2);
    EXPECT_EQ(list().size(), 1u);
    // Three approaches to frame 0 are tried: from 5, from 0 itself, and from -5, which acts as a
    // pre-roll.
    for (const int from : {5, 0, -5}) {
        if (from != 0) stepTo(from);
        list() = {particle(Pnt3d(0, 0, 0))};
        // Moves the generator past first, so seeing first again afterwards can only come from a
        // reseed.
        Random::rand();
        clock->plug("f")->setDirty();  // frame 0 stepped, even from frame 0
        stepTo(0);
        if (from < 0) {
            EXPECT_EQ(list().size(), 1u);
            EXPECT_NE(Random::rand(), first);
        } else {
            EXPECT_TRUE(list().empty()) << from;
            EXPECT_EQ(Random::rand(), first) << from;
        }
    }
}

TEST_F(ParticleNode, OnlyATimedFinalRenderWritesTheShadingTime) {
    particles->setBool("shaded", true);
    list() = {particle(Pnt3d(0, 0, 0))};
    // -1 marks "not written", since a written time is never negative.
    root->setDouble("shadingTime", -1.0);
    stepTo(1);
    EXPECT_EQ(root->getDouble("shadingTime"), -1.0);
    root->setInt("renderIn", 2);
    stepTo(2);
    // The value is a measured duration, so only a plausible range is checked.
    EXPECT_GE(root->getDouble("shadingTime"), 0.0);
    EXPECT_LT(root->getDouble("shadingTime"), 10.0);
}

TEST_F(ParticleNode, BoxAndCountFollowTheListAndOnlyANewFrameSteps) {
    BBox3d box = *static_cast<BBox3d*>(particles->data("bbox"));
    // Before any step the box is the default-constructed BBox3d.
    EXPECT_EQ(box, BBox3d());
    list() = {particle(Pnt3d(1, 2, 3))};
    stepTo(1);
    box = *static_cast<BBox3d*>(particles->data("bbox"));
    // A single particle gives a degenerate box with lo equal to hi.
    EXPECT_EQ(box, BBox3d(list()[0].position, list()[0].position));
    list().push_back(particle(Pnt3d(-1, 5, 0)));
    stepTo(2);
    box = *static_cast<BBox3d*>(particles->data("bbox"));
    // From (1,2,3) and (-1,5,0), the component-wise minimum is (-1,2,0) and the maximum is
    // (1,5,3).
    EXPECT_EQ(box.lo, Pnt3d(-1, 2, 0));
    EXPECT_EQ(box.hi, Pnt3d(1, 5, 3));
    EXPECT_EQ(particles->getInt("nbParticles"), 2);

    const double age = list()[0].age;
    for (const char* name : {"ttb", "ttl", "ttd"}) particles->setDouble(name, 0.01);
    particles->setBool("split", true);
    particles->setBool("shaded", true);
    // The settings changed but the frame did not, so the update must not age the particles.
    root->update("update");
    EXPECT_EQ(list()[0].age, age);
}

// An obstacle reduced to what the particles use of it: the unit cube about the origin as its
// mesh, placed by its inverse frame.
class CubeObstacle : public NShape {
public:
    static DagNode* create() { return new CubeObstacle; }
    // This must equal the registry slot that StandInObstacle overwrites.
    int typeId() const override { return 63; }
    const String& typeName() const override {
        static const String name("Obstacle");
        return name;
    }
    void init() override {
        Plug* mesh = PlugMesh::create(dataBlock());
        dataBlock()->addPlug(mesh, "mesh", false, false);
        // With the identity as default, an obstacle that is never moved sits about the origin.
        dataBlock()->addMat4d(Mat4d::identity(), "imatParent", false, true);
        dataBlock()->addSignal("update", false, true);
        MeshData cube;
        // Bits 0, 1 and 2 of i choose x, y and z; for example i = 5 gives (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i) cube.vertices.emplace_back((i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5);
        // There are twelve triangles, two per face, taking 36 indices.
        cube.triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                          2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
        // Normals and edges are built before setData, so the stored mesh already carries them.
        cube.computeNormals();
        cube.buildEdges();
        setData("mesh", &cube);
    }
};

// While it lives, "Obstacle" makes the stand-in.
class StandInObstacle {
public:
    // The previous creator in slot 63 is kept so the destructor can put it back.
    StandInObstacle() : saved_(DagNode::creatorRegistry()[63]) {
        DagNode::creatorRegistry()[63] = CubeObstacle::create;
        DagNode::typeNameRegistry()[63] = String("Obstacle");
        DagNode::typeIdRegistry()[String("Obstacle")] = 63;
    }
    // Only the creator is restored; the name and id registries keep their "Obstacle" entries.
    ~StandInObstacle() {
        if (saved_)
            DagNode::creatorRegistry()[63] = saved_;
        else
            DagNode::creatorRegistry().erase(63);
    }

private:
    DagNode::Creator saved_;
};

TEST_F(ParticleNode, ParticlesInsideTheObstacleAreRemoved) {
    StandInObstacle standIn;
    DagNode* obstacle = run("new -type Obstacle -path :");
    ASSERT_NE(obstacle, nullptr) << lastErrors;
    // The obstacle's frame moved by +3 along x: its inverse moves points back.
    obstacle->setMat4d("imatParent", Mat4d::translation(Vec3d(-3, 0, 0)));
    // The inverse translation by -3 maps x = 0 to -3 (outside), 3 to 0 (inside) and 3.7 to 0.7
    // (outside, beyond the cube's 0.5).
    list() = {particle(Pnt3d(0, 0.1, 0.1)), particle(Pnt3d(3, 0.1, 0.1)), particle(Pnt3d(3.7, 0.1, 0.1))};
    stepTo(1);
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(list()[0].position.x, 0.0);
    EXPECT_EQ(list()[1].position.x, 3.7);
}

// Particles on an edge of the obstacle, where only the jitter of the inside test says which are
// inside: the same ones are removed on any number of threads, whichever order they come in.
TEST_F(ParticleNode, TheSameParticlesOnTheObstaclesEdgeAreRemovedOnAnyThreadCount) {
    StandInObstacle standIn;
    ASSERT_NE(run("new -type Obstacle -path :"), nullptr) << lastErrors;
    SmokeParticleList onEdge;
    // The points lie on the cube edge x = y = -0.5, spread over z from -0.45 to just under 0.45.
    for (int k = 0; k < 2400; ++k) onEdge.push_back(particle(Pnt3d(-0.5, -0.5, -0.45 + k * 0.9 / 2400)));
    int f = 0;
    // Each call steps to a fresh frame, because only a new frame makes the node step.
    auto survivors = [&](int threads, const SmokeParticleList& particles) {
        WorkerPool::shared().setThreadCount(threads);
        list() = particles;
        stepTo(++f);
        std::multiset<double> heights;
        for (const SmokeParticle& p : list()) heights.insert(p.position.z);
        return heights;
    };
    const std::multiset<double> alone = survivors(1, onEdge);
    // Some points must survive and some must go, which shows the edge case really is undecided
    // without the jitter.
    EXPECT_GT(alone.size(), 0u);
    EXPECT_LT(alone.size(), onEdge.size());
    // Same thread count, reversed input: the multiset of heights ignores order, so only which
    // particles survive is compared.
    EXPECT_EQ(survivors(1, SmokeParticleList(onEdge.rbegin(), onEdge.rend())), alone);
    for (int threads : {3, 8}) EXPECT_EQ(survivors(threads, onEdge), alone) << threads << " threads";
    // The thread count is reset to one so later tests do not inherit eight threads.
    WorkerPool::shared().setThreadCount(1);
}

}  // namespace
