/*
 * Builds the scene each ring test runs in: a root node, a clock, and a field node renamed
 * VortexSet0 whose twist at a point is its uniform twist plus that of each child ring there. SetUp
 * registers the node types once per process, resets the shared query counter and builds the scene.
 * TearDown deletes the root and clears the global root pointer. The helpers run commands with
 * their errors captured, add rings, shape them as circles and count them.
 */
#include "RingFixture.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "math/Pnt2d.h"
#include "scene/SceneRegistration.h"
#include "vortex/VortexRegistration.h"

#include <list>
#include <vector>

namespace {

class RingTestRoot : public NShape {
public:
    static DagNode* create() { return new RingTestRoot(); }
    int typeId() const override { return 9201; }
    const String& typeName() const override {
        static const String name("RingTestRoot");
        return name;
    }
};

class FieldStub : public NShape {
public:
    static DagNode* create() { return new FieldStub(); }
    int typeId() const override { return 9202; }
    const String& typeName() const override {
        static const String name("RingTestField");
        return name;
    }
    // The affects calls make rlogTotal dirty when ptotal or uniform changes, and rlog when p or
    // uniform changes, so the next read recomputes the sum.
    void init() override {
        NShape::init();
        DataBlock* block = dataBlock();
        block->addVec3d(Vec3d(0, 0, -9.8), "g", false, true);
        block->addTwistLog(TwistLog::zero(), "uniform", false, true);
        block->addPnt3d(Pnt3d(0, 0, 0), "ptotal", false, true);
        block->addTwistLog(TwistLog::zero(), "rlogTotal", false, true);
        block->addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
        block->addTwistLog(TwistLog::zero(), "rlog", false, true);
        block->affects("ptotal", "rlogTotal");
        block->affects("uniform", "rlogTotal");
        block->affects("p", "rlog");
        block->affects("uniform", "rlog");
    }
    // Only reads of rlogTotal are counted. rlog answers the same sum at p without counting, and
    // every other plug goes to the base class.
    void compute(Plug* plug) override {
        const String& name = plug->name();
        if (name == "rlogTotal") {
            ++RingTestQueries();
            setTwistLog("rlogTotal", sumAt(getPnt3d("ptotal")));
        } else if (name == "rlog") {
            setTwistLog("rlog", sumAt(getPnt3d("p")));
        } else {
            NShape::compute(plug);
        }
    }
    // This is a function-local static, so one count is shared by every instance and every test
    // until SetUp resets it.
    static int& RingTestQueries() {
        static int count = 0;
        return count;
    }

private:
    // Each ring's p is written before its rlog is read, so a query leaves every ring's p at the
    // query point. With no rings the sum is the uniform twist alone.
    TwistLog sumAt(const Pnt3d& p) {
        TwistLog sum = getTwistLog("uniform");
        std::list<DagNode*> rings;
        findChildrenByType("VortexRing", rings);
        for (DagNode* ring : rings) {
            ring->setPnt3d("p", p);
            sum += ring->getTwistLog("rlog");
        }
        return sum;
    }
};

void registerRingTypes() {
    // The lambda runs only once per process however many tests call SetUp, so no type is
    // registered twice.
    static const bool done = [] {
        CommandRegistration::registerAll();
        SceneRegistration::registerAll();
        VortexRegistration::registerAll();
        DagNode::registerNode(9201, "RingTestRoot", RingTestRoot::create);
        DagNode::registerNode(9202, "RingTestField", FieldStub::create);
        return true;
    }();
    (void)done;
}

}  // namespace

int& RingTest::fieldQueries() { return FieldStub::RingTestQueries(); }

void RingTest::SetUp() {
    registerRingTypes();
    DagNode::counterRegistry().clear();
    fieldQueries() = 0;
    root = new RingTestRoot();
    root->init();
    // The root is made global before any command runs, so the commands' -path : puts their nodes
    // under it.
    DagNode::root() = root;
    DagNode::assignDefaultName(root);
    clock = run("new -type Clock -path :");
    field = run("new -type RingTestField -path :");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(field, nullptr);
    // This is the name behind newRing's default parent path.
    field->setName("VortexSet0");
}

void RingTest::TearDown() {
    delete root;
    root = nullptr;
    DagNode::root() = nullptr;
}

// lastErrors is replaced by this command's output, not appended to.
DagNode* RingTest::run(const std::string& line) {
    ::testing::internal::CaptureStderr();
    DagNode* result = Command::execute(String(line.c_str()));
    lastErrors = ::testing::internal::GetCapturedStderr();
    return result;
}

NVortexRing* RingTest::newRing(const char* parentPath) {
    // Null when the command fails or makes a node of another type.
    return dynamic_cast<NVortexRing*>(run(std::string("new -type VortexRing -path ") + parentPath));
}

// With ex (0,1,0) and ey (0,0,1), ez is their cross product (1,0,0). The first harmonics of cx and
// cy have amplitude r/2 and phases a quarter turn apart, which the ring doubles into radius r. All
// other harmonics stay zero.
void RingTest::makeCircle(NVortexRing* ring, const Pnt3d& center, double r, const Vec3d& ex, const Vec3d& ey) {
    ring->setPnt3d("center", center);
    ring->setVec3d("ex", ex);
    ring->setVec3d("ey", ey);
    ring->setVec3d("ez", ex.cross(ey));
    ring->setPnt2dArray("cx", {Pnt2d(0, r / 2), Pnt2d(0, 0)});
    ring->setPnt2dArray("cy", {Pnt2d(1.5707963267948966, r / 2), Pnt2d(0, 0)});
    ring->setPnt2dArray("cz", {Pnt2d(0, 0), Pnt2d(0, 0)});
    ring->setDouble("t", 1.0);
}

int RingTest::ringCount(DagNode* parent) {
    std::list<DagNode*> rings;
    parent->findChildrenByType("VortexRing", rings);
    return int(rings.size());
}

// Each coordinate is checked on its own, so the tolerance bounds a box around expected, not a
// distance.
void expectPointNear(const Pnt3d& actual, const Pnt3d& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
