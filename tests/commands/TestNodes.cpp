/*
 * Six test node types are defined here: Scene, Clock, Gizmo, Curve, Transform and Thing, each with
 * its plugs and compute rules, plus a one-time registration of all six with DagNode. Each init
 * declares plugs on the node's data block. Its affects calls tell the graph which computed plug
 * goes dirty when an input changes; the graph then calls compute with that plug. Types derived
 * from NShape call NShape::init first and hand plugs they don't compute to NShape::compute.
 * Scene's init makes itself the root before running command lines that create nodes under ":".
 */
#include "TestNodes.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"

#include <list>

const String& TestScene::staticTypeName() {
    static const String name("Scene");
    return name;
}

void TestScene::init() {
    NShape::init();
    // Unlike the Clock's "f", this one is bounded below by 0.
    dataBlock()->addInt(0, 0, 2147483647, "f", false, true);
    // Set before the commands run, so that the path ":" in them names this node.
    DagNode::root() = this;
    Command::execute("new -type Clock -path :");
    Command::execute("new -type Gizmo -path :");
}

const String& TestClock::staticTypeName() {
    static const String name("Clock");
    return name;
}

void TestClock::init() {
    DataBlock* b = dataBlock();
    b->addInt(0, -2147483647, 2147483647, "f", true, true);
    b->addDoubleUnbounded(0.0, "fd", false, false);
    b->addDoubleUnbounded(0.04, "dt", true, true);
    b->addInt(0, -2147483647, 2147483647, "sf", true, true);
    b->addInt(100, -2147483647, 2147483647, "ef", true, true);
    // Setting "f" dirties "fd", so the next read of "fd" calls compute.
    b->affects("f", "fd");
}

void TestClock::compute(Plug* plug) {
    // Any other plug is ignored here. For example, f = 12 gives fd = 12.0.
    if (plug->name() == "fd") plug->setDouble(static_cast<double>(getInt("f")));
}

const String& TestGizmo::staticTypeName() {
    static const String name("Gizmo");
    return name;
}

// Counts every pull of "update", including pulls where no node is driven.
int TestGizmo::updates = 0;

void TestGizmo::init() {
    NShape::init();
    DataBlock* b = dataBlock();
    b->addBool(false, "visible", false, true);
    b->addSignal("transform", false, false);
    b->addInt(4, 0, 100, "axis", false, true);
    b->addPnt3d(Pnt3d(0, 0, 0), "p0", false, false);
    b->addPnt3d(Pnt3d(0, 0, 0), "p1", false, false);
    b->addSignal("update", false, false);
    // Changing either point dirties the "update" signal.
    b->affects("p0", "update");
    b->affects("p1", "update");
}

void TestGizmo::compute(Plug* plug) {
    if (plug->name() != "update") {
        NShape::compute(plug);
        return;
    }
    // Counted before the empty check, so a Gizmo with nothing connected still counts its pulls.
    ++updates;
    std::vector<DagNode*> driven;
    this->plug("transform")->outputNodes(driven);
    if (driven.empty()) return;
    const Vec3d d = getPnt3d("p1") - getPnt3d("p0");
    // Only the last node driven through "transform" is moved.
    DagNode* t = driven.back();
    // The offset is added on every pull rather than set. For example, p0 = (0,0,0) and p1 =
    // (1,2,0) add 1 to tx and 2 to ty each time.
    t->setDouble("tx", t->getDouble("tx") + d.x);
    t->setDouble("ty", t->getDouble("ty") + d.y);
    t->setDouble("tz", t->getDouble("tz") + d.z);
}

const String& TestCurve::staticTypeName() {
    static const String name("Curve");
    return name;
}

void TestCurve::init() {
    DataBlock* b = dataBlock();
    b->addDoubleUnbounded(0.0, "x", false, true);
    b->addDoubleUnbounded(0.0, "y", false, false);
    b->addPnt2dList("ci", false, true);
    b->affects("x", "y");
    b->affects("ci", "y");
}

void TestCurve::compute(Plug* plug) {
    if (plug->name() != "y") return;
    const double x = getDouble("x");
    const std::list<Pnt2d>& keys = getPnt2dList("ci");
    // Step lookup: an x before every key takes the first key's y. Any later key in list order
    // whose k.x <= x overwrites it. For example, keys (0,1),(2,5),(4,9) give y = 5 at x = 3, y = 1
    // at x = -1, and y = 0 with no keys.
    double y = keys.empty() ? 0.0 : keys.front().y;
    for (const Pnt2d& k : keys) {
        if (k.x <= x) y = k.y;
    }
    plug->setDouble(y);
}

const String& TestTransform::staticTypeName() {
    static const String name("Transform");
    return name;
}

void TestTransform::init() {
    NShape::init();
    DataBlock* b = dataBlock();
    b->addSignal("signal", false, false);
    b->addDoubleUnbounded(0.0, "tx", true, true);
    b->addDoubleUnbounded(0.0, "ty", true, true);
    b->addDoubleUnbounded(0.0, "tz", true, true);
    b->addDoubleUnbounded(1.0, "s", true, true);
    b->addMat4d(Mat4d::identity(), "matParent", false, true);
    b->addMat4d(Mat4d::identity(), "matChild", false, false);
    for (const char* input : {"tx", "ty", "tz", "s", "matParent"}) b->affects(input, "matChild");
}

void TestTransform::compute(Plug* plug) {
    if (plug->name() != "matChild") {
        NShape::compute(plug);
        return;
    }
    const double s = getDouble("s");
    // Uniform scale s sits on the diagonal and tx, ty, tz in the fourth column, in argument order.
    // matChild is matParent times this matrix, so with an identity parent it is exactly this one.
    Mat4d own(s, 0, 0, getDouble("tx"),
              0, s, 0, getDouble("ty"),
              0, 0, s, getDouble("tz"),
              0, 0, 0, 1);
    plug->setMat4d(getMat4d("matParent") * own);
}

const String& TestThing::staticTypeName() {
    static const String name("Thing");
    return name;
}

void TestThing::init() {
    NShape::init();
    DataBlock* b = dataBlock();
    b->addPnt3d(Pnt3d(1, 2, 3), "pos", true, true);
    b->addRgb3d(Rgb3d(0.1, 0.2, 0.3), "col", true, true);
    b->addDoubleUnbounded(0.5, "w", true, true);
    b->addInt(7, -2147483647, 2147483647, "n", true, true);
    b->addBool(true, "b", true, true);
    b->addString(String("text"), "label", true, true);
    b->addPnt3dArray(2, Pnt3d(0, 0, 0), "pts", true, true);
    // The link is made only when a parent exists and has a "renderIn" plug; otherwise the node
    // stays unlinked.
    if (parent() != nullptr && parent()->plug("renderIn") != nullptr) {
        DagNode::connect(parent(), "renderIn", this, "renderIn");
    }
}

void registerTestNodes() {
    // Later calls return at once; registering an id a second time would print an error and keep
    // the first entry.
    static bool done = false;
    if (done) return;
    done = true;
    DagNode::registerNode(TestScene::id, TestScene::staticTypeName(), &TestScene::create);
    DagNode::registerNode(TestClock::id, TestClock::staticTypeName(), &TestClock::create);
    DagNode::registerNode(TestGizmo::id, TestGizmo::staticTypeName(), &TestGizmo::create);
    DagNode::registerNode(TestCurve::id, TestCurve::staticTypeName(), &TestCurve::create);
    DagNode::registerNode(TestTransform::id, TestTransform::staticTypeName(), &TestTransform::create);
    DagNode::registerNode(TestThing::id, TestThing::staticTypeName(), &TestThing::create);
}
