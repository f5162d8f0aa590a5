/*
 * Builds and tears down the default scene each smoke test runs in, and supplies helpers to run
 * commands, step the clock, add rings and make particles. Node, command and plug types are
 * registered once per process; SetUp then clears the name counters so that each test's nodes are
 * numbered from 0 again, which is what lets it find the clock, the vortex set and both particle
 * systems by paths such as ":Clock0". Each command's stderr is kept in lastErrors for the tests'
 * failure messages.
 */
#include "SmokeSceneFixture.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "math/Pnt2d.h"
#include "scene/SceneRegistration.h"
#include "smoke/SmokeRegistration.h"
#include "sources/SourcesRegistration.h"
#include "vortex/VortexRegistration.h"

#include <functional>
#include <vector>

namespace {

void registerOnce() {
    // The static initializer runs the lambda only once per process, although SetUp calls
    // registerOnce for every test.
    static const bool done = [] {
        CommandRegistration::registerAll();
        SceneRegistration::registerAll();
        VortexRegistration::registerAll();
        SourcesRegistration::registerAll();
        SmokeRegistration::registerAll();
        // The graph's own node-specific plug types, which the start-up registers.
        Plug::registerType(PlugBBox3d::staticTypeName(), PlugBBox3d::create);
        Plug::registerType(PlugNodeList::staticTypeName(), PlugNodeList::create);
        return true;
    }();
    (void)done;
}

}  // namespace

void SmokeSceneTest::SetUp() {
    registerOnce();
    // The counters are cleared before init, so the scene's default nodes get the 0 suffix that the
    // paths below expect.
    DagNode::counterRegistry().clear();
    root = static_cast<NScene*>(NScene::create());
    // Sky and image layers belong to a subsystem this program lacks.
    testing::internal::CaptureStderr();
    root->init();
    // The captured stderr is thrown away.
    testing::internal::GetCapturedStderr();
    DagNode::assignDefaultName(root);
    clock = node(":Clock0");
    set = node(":VortexSet0");
    particles = dynamic_cast<NSmokeParticles*>(node(":SmokeParticles0"));
    gpu = dynamic_cast<NSmokeGPUParticles*>(node(":SmokeGPUParticles0"));
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(particles, nullptr);
    ASSERT_NE(gpu, nullptr);
}

void SmokeSceneTest::TearDown() {
    // The global root is cleared only while it still points at this scene, then the scene is
    // deleted and the counters cleared again.
    if (DagNode::root() == root) DagNode::root() = nullptr;
    delete root;
    DagNode::counterRegistry().clear();
}

// Returns whatever Command::execute returns; the tests read nullptr as failure and show
// lastErrors.
DagNode* SmokeSceneTest::run(const std::string& line) {
    testing::internal::CaptureStderr();
    DagNode* result = Command::execute(String(line.c_str()));
    lastErrors = testing::internal::GetCapturedStderr();
    return result;
}

// Setting the clock's frame and then pulling the root's update is what steps the scene to frame f.
void SmokeSceneTest::stepTo(int f) {
    clock->setInt("f", f);
    root->update("update");
}

// Builds the ring's frame from axis: ex is ez × z, or x when the axis lies along z (squared length
// under 1e-12); ey is ez × ex. For axis (0,0,1) that gives ex = (1,0,0) and ey = (0,1,0). The
// first cx and cy entries carry r/2, with cy's first entry at π/2, and every cz entry is zero.
DagNode* SmokeSceneTest::ring(const Pnt3d& center, double r, const Vec3d& axis, const std::string& set) {
    DagNode* ring = run("new -type VortexRing -path " + set);
    EXPECT_NE(ring, nullptr) << lastErrors;
    if (!ring) return nullptr;
    const Vec3d ez = axis.normalized();
    Vec3d ex = ez.cross(Vec3d(0.0, 0.0, 1.0));
    if (ex.length2() < 1e-12) ex = Vec3d(1.0, 0.0, 0.0);
    ex.normalize();
    const Vec3d ey = ez.cross(ex);
    ring->setPnt3d("center", center);
    ring->setVec3d("ex", ex);
    ring->setVec3d("ey", ey);
    ring->setVec3d("ez", ez);
    ring->setPnt2dArray("cx", {Pnt2d(0.0, r / 2.0), Pnt2d(0.0, 0.0)});
    ring->setPnt2dArray("cy", {Pnt2d(1.5707963267948966, r / 2.0), Pnt2d(0.0, 0.0)});
    ring->setPnt2dArray("cz", {Pnt2d(0.0, 0.0), Pnt2d(0.0, 0.0)});
    ring->setDouble("t", 1.0);
    return ring;
}

// Resolves against this source file's path: everything before its last "/tests/", then "/data/"
// and the name.
std::string SmokeSceneTest::dataPath(const char* name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

SmokeParticle particle(const Pnt3d& p, double diameter, double mass, double age) {
    SmokeParticle q;
    q.position = p;
    const double d2 = diameter * diameter;
    // The shape matrix is the squared diameter times the identity.
    q.shape = Mat3d(d2, 0, 0, 0, d2, 0, 0, 0, d2);
    q.mass = mass;
    q.age = age;
    return q;
}

// Returns everything body printed to stdout.
std::string capturedOutput(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}
