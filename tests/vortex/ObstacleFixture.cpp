/*
 * Builds the scene every obstacle test runs in, plus the helpers the tests call. SetUp registers
 * node and plug types once per process and installs a wind node under id 58 when none exists. It
 * then makes a fresh directory, installs the test's interface, and creates a root holding a Clock
 * and a VortexSet through commands; TearDown undoes these steps. Tests write a mesh file, point a
 * new Obstacle at it, bake through the command, and step frames by setting the clock's frame and
 * then updating the vortex set before the obstacle.
 */
#include "ObstacleFixture.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "scene/SceneRegistration.h"
#include "vortex/NObstacle.h"
#include "vortex/VortexRegistration.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A bare NShape that serves as the scene root, registered under id 9401.
class ObstacleTestRoot : public NShape {
public:
    static DagNode* create() { return new ObstacleTestRoot(); }
    int typeId() const override { return 9401; }
    const String& typeName() const override {
        static const String name("ObstacleTestRoot");
        return name;
    }
};

// The field of a wind, v + s x at x (s = 0 blows the same everywhere): the vortex set sums every
// "Wind" node.
class UniformWind : public DagNode {
public:
    static DagNode* create() { return new UniformWind(); }
    int typeId() const override { return 58; }
    const String& typeName() const override {
        static const String name("Wind");
        return name;
    }
    // The three affects calls tie "rlog" to p, v and s, so changing any of them invalidates the
    // field.
    void init() override {
        DataBlock* block = dataBlock();
        block->addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
        block->addTwistLog(TwistLog::zero(), "rlog", false, true);
        block->addVec3d(Vec3d(0, 0, 0), "v", true, true);
        block->addDouble(0.0, -1e300, 1e300, "s", true, true);
        block->affects("p", "rlog");
        block->affects("v", "rlog");
        block->affects("s", "rlog");
    }
    void compute(Plug* plug) override {
        if (plug->name() != "rlog") return;
        const Pnt3d& x = getPnt3d("p");
        // Worked example: with v = (0.5, 0, 0), s = 0.1 and x = (12, 1, -3), the second vector is
        // (1.7, 0.1, -0.3).
        plug->setTwistLog(TwistLog(Vec3d(0, 0, 0), getVec3d("v") + Vec3d(x.x, x.y, x.z) * getDouble("s")));
    }
};

void registerObstacleTypes() {
    // The static initialiser runs the lambda once per process, however many tests call this. The
    // typeIdOf guards skip registries that already hold their types.
    static const bool done = [] {
        CommandRegistration::registerAll();
        if (DagNode::typeIdOf("Clock") == 0) SceneRegistration::registerAll();
        if (DagNode::typeIdOf("VortexSet") == 0) VortexRegistration::registerAll();
        DagNode::registerNode(9401, "ObstacleTestRoot", ObstacleTestRoot::create);
        // Plug types of the graph that the start-up registers, needed to read scenes back.
        if (!Plug::creatorFor("PlugBBox3d")) Plug::registerType(PlugBBox3d::staticTypeName(), PlugBBox3d::create);
        if (!Plug::creatorFor("NodeList")) Plug::registerType(PlugNodeList::staticTypeName(), PlugNodeList::create);
        return true;
    }();
    (void)done;
}

}  // namespace

void ObstacleTest::SetUp() {
    registerObstacleTypes();
    // The wind of the sources subsystem is not part of this program: a stand-in takes its name
    // while a test runs.
    if (DagNode::typeIdOf("Wind") == 0) {
        // The registries are written directly, and only when no Wind exists. windRegistered_
        // records this so that TearDown erases exactly these three entries.
        DagNode::creatorRegistry()[58] = UniformWind::create;
        DagNode::typeNameRegistry()[58] = String("Wind");
        DagNode::typeIdRegistry()[String("Wind")] = 58;
        windRegistered_ = true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name includes the suite and test, so tests never share files. remove_all clears anything
    // left by an earlier run.
    dir_ = ::testing::TempDir() + "obstacle-" + test->test_suite_name() + "-" + test->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Saved so that TearDown can put the previous interface back.
    previousInterface_ = UserInterface::current();
    UserInterface::install(&ui);
    // Cleared before any node is made, so every test starts from the same counters whatever ran
    // before.
    DagNode::counterRegistry().clear();
    root = ObstacleTestRoot::create();
    root->init();
    // Installed as the global root, so commands given "-path :" create nodes under it.
    DagNode::root() = root;
    DagNode::assignDefaultName(root);
    clock = run("new -type Clock -path :");
    set = run("new -type VortexSet -path :");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(set, nullptr);
    // Tests compare against exactly 1.0 / 24.0, such as shed strengths scaled by dt.
    clock->setDouble("dt", 1.0 / 24.0);
}

void ObstacleTest::TearDown() {
    delete root;
    root = nullptr;
    DagNode::root() = nullptr;
    UserInterface::install(previousInterface_);
    if (windRegistered_) {
        DagNode::creatorRegistry().erase(58);
        DagNode::typeNameRegistry().erase(58);
        DagNode::typeIdRegistry().erase(String("Wind"));
    }
    std::filesystem::remove_all(dir_);
}

DagNode* ObstacleTest::run(const std::string& line) {
    ::testing::internal::CaptureStderr();
    // Standard error is captured only around this command, so lastErrors holds its messages alone.
    // A null result usually comes with text there.
    DagNode* result = Command::execute(String(line.c_str()));
    lastErrors = ::testing::internal::GetCapturedStderr();
    return result;
}

DagNode* ObstacleTest::newObstacle(const MeshData& mesh, const std::string& name) {
    writeMesh(mesh, file(name));
    DagNode* obstacle = run("new -type Obstacle -path :");
    EXPECT_NE(obstacle, nullptr) << lastErrors;
    // EXPECT rather than ASSERT, because this helper returns a value. The null return lets the
    // caller's own ASSERT stop the test.
    if (obstacle == nullptr) return nullptr;
    obstacle->setString("meshfile", file(name).c_str());
    // Emptying the default matrix file name leaves the obstacle without a matrix until a test
    // bakes one or names one.
    obstacle->setString("matrixfile", "");
    return obstacle;
}

DagNode* ObstacleTest::newUniformWind(const Vec3d& v) {
    DagNode* wind = run("new -type Wind -path :");
    EXPECT_NE(wind, nullptr) << lastErrors;
    if (wind) wind->setVec3d("v", v);
    return wind;
}

bool ObstacleTest::bake(DagNode* obstacle, const std::string& name) {
    // Must be set before the command runs, because askSaveFileName answers with it.
    ui.answer = file(name);
    ::testing::internal::CaptureStdout();
    run("bakeobstacle -obs " + std::string(obstacle->path().c_str()));
    ::testing::internal::GetCapturedStdout();
    // Success means the command stored exactly this path in "matrixfile"; its captured output is
    // discarded.
    return obstacle->getString("matrixfile") == String(file(name).c_str());
}

void ObstacleTest::step(DagNode* obstacle, int frame) {
    // The order matters: the frame first, then the vortex set, then the obstacle.
    clock->setInt("f", frame);
    set->update("update");
    obstacle->update("update");
}

void ObstacleTest::writeMesh(const MeshData& mesh, const std::string& path) {
    std::ofstream out(path);
    // Seventeen significant digits let every double read back unchanged.
    out.precision(17);
    out << "OBS mesh test\nvertex count\n" << mesh.vertices.size() << "\n";
    for (const Pnt3d& v : mesh.vertices) out << v.x << " " << v.y << " " << v.z << "\n";
    out << "vertex normal count\n" << mesh.normals.size() << "\n";
    for (const Vec3d& n : mesh.normals) out << n.x << " " << n.y << " " << n.z << "\n";
    // The count written is the index count, not the triangle count: 12 for the tetrahedron. The
    // loop drops a trailing incomplete triple.
    out << "triangle index count\n" << mesh.triangles.size() << "\n";
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        out << mesh.triangles[t] << " " << mesh.triangles[t + 1] << " " << mesh.triangles[t + 2] << "\n";
    out << "end mesh\n";
}

std::string ObstacleTest::readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ObstacleTest::writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ObstacleTest::dataFile(const char* name) {
    const std::string here = __FILE__;
    // Relies on the path containing "/tests/". If it does not, rfind gives npos and substr keeps
    // the whole path.
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

MeshData ObstacleTest::tetrahedron() {
    MeshData m;
    // Alternate corners of the cube [-1, 1]^3, each at distance sqrt(3) from the origin.
    m.vertices = {Pnt3d(1, 1, 1), Pnt3d(1, -1, -1), Pnt3d(-1, 1, -1), Pnt3d(-1, -1, 1)};
    m.triangles = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    m.computeNormals();
    m.buildEdges();
    return m;
}

MeshData ObstacleTest::cube(double h) {
    MeshData m;
    // Bit 0 picks x, bit 1 y and bit 2 z; for example, i = 6 gives (-h, h, h).
    for (int i = 0; i < 8; ++i) m.vertices.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    m.triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                   2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    m.computeNormals();
    m.buildEdges();
    return m;
}

Mat4d rigidMotion(const Vec3d& axis, double angle, const Vec3d& t) {
    // Rodrigues' formula: the axis must be of unit length, the rotation fills the upper 3x3 block
    // and t fills the last column.
    const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    return Mat4d(c + x * x * k, x * y * k - z * s, x * z * k + y * s, t.x,
                 y * x * k + z * s, c + y * y * k, y * z * k - x * s, t.y,
                 z * x * k - y * s, z * y * k + x * s, c + z * z * k, t.z,
                 0, 0, 0, 1);
}

::testing::AssertionResult matricesNear(const MatMNd& actual, const MatMNd& expected, double tolerance) {
    // A shape mismatch is reported before any element is read.
    if (actual.rows() != expected.rows() || actual.cols() != expected.cols())
        return ::testing::AssertionFailure() << "shape " << actual.rows() << " x " << actual.cols() << ", expected "
                                             << expected.rows() << " x " << expected.cols();
    for (int r = 0; r < actual.rows(); ++r)
        for (int c = 0; c < actual.cols(); ++c)
            if (!(std::fabs(actual(r, c) - expected(r, c)) <= tolerance))
                return ::testing::AssertionFailure() << "(" << r << ", " << c << ") is " << actual(r, c)
                                                     << ", expected " << expected(r, c);
    return ::testing::AssertionSuccess();
}
