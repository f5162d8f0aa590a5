#pragma once

// Small node types for the node, selection and scene-file tests: a root, a drawable node with
// an input and a computed output, and a plain (non-drawable) node. Computations are counted so
// tests can tell a pull from a cached read.

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace testnodes {

// Number of compute calls per plug name since the last reset.
inline std::map<std::string, int>& computeCount()
{
    static std::map<std::string, int> counts;
    return counts;
}

class TestRoot : public NShape {
public:
    static constexpr int id = 901;
    static const String& staticTypeName() { static const String n("TestRoot"); return n; }
    static DagNode* create() { return new TestRoot; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void init() override
    {
        NShape::init();
        dataBlock()->addDouble(0.0, -1e9, 1e9, "time", true, true);
    }
};

// "a" (stored input) affects "b" = 2a (unstored output); "p" (stored point) affects "rlog", a
// twist whose linear part is p and angular part (1, 2, 3); "label" a stored text.
class TestShape : public NShape {
public:
    static constexpr int id = 902;
    static const String& staticTypeName() { static const String n("TestShape"); return n; }
    static DagNode* create() { return new TestShape; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void init() override
    {
        NShape::init();
        DataBlock* block = dataBlock();
        block->addDouble(1.0, -1e9, 1e9, "a", true, true);
        block->addDouble(0.0, -1e9, 1e9, "b", false, false);
        block->addPnt3d(Pnt3d(0, 0, 0), "p", true, true);
        block->addTwistLog(TwistLog::zero(), "rlog", false, false);
        block->addString(String("shape"), "label", true, true);
        block->affects("a", "b");
        block->affects("p", "rlog");
    }
    void compute(Plug* plug) override
    {
        ++computeCount()[plug->name().c_str()];
        if (plug->name() == "b") {
            plug->setDouble(2.0 * getDouble("a"));
        } else if (plug->name() == "rlog") {
            const Pnt3d& p = getPnt3d("p");
            plug->setTwistLog(TwistLog(1, 2, 3, p.x, p.y, p.z));
        } else {
            NShape::compute(plug);
        }
    }
};

// Not drawable (no "sel"): "in" affects "out" = in + 1; a stored matrix "m", point array
// "pts" and key list "ci".
class TestPlain : public DagNode {
public:
    static constexpr int id = 903;
    static const String& staticTypeName() { static const String n("TestPlain"); return n; }
    static DagNode* create() { return new TestPlain; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void init() override
    {
        DataBlock* block = dataBlock();
        block->addDouble(0.0, -1e9, 1e9, "in", true, true);
        block->addDouble(0.0, -1e9, 1e9, "out", false, false);
        block->addMat4d(Mat4d::identity(), "m", false, true);
        block->addPnt3dArray(2, Pnt3d(1, 2, 3), "pts", true, true);
        block->addPnt2dList("ci", false, true);
        block->affects("in", "out");
    }
    void compute(Plug* plug) override
    {
        ++computeCount()[plug->name().c_str()];
        if (plug->name() == "out")
            plug->setDouble(getDouble("in") + 1.0);
    }
};

inline void registerAll()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    DagNode::registerNode(TestRoot::id, TestRoot::staticTypeName(), &TestRoot::create);
    DagNode::registerNode(TestShape::id, TestShape::staticTypeName(), &TestShape::create);
    DagNode::registerNode(TestPlain::id, TestPlain::staticTypeName(), &TestPlain::create);
}

// What the "new" command does: create by type name, attach, name, initialise.
inline DagNode* make(const char* typeName, DagNode* parent)
{
    DagNode* node = DagNode::createByTypeName(String(typeName));
    parent->adopt(node);
    DagNode::assignDefaultName(node);
    node->init();
    return node;
}

// A scene with a TestRoot as the process-wide root, counters starting at 0.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerAll();
        DagNode::counterRegistry().clear();
        computeCount().clear();
        root = new TestRoot;
        DagNode::root() = root;
        root->init();
        DagNode::assignDefaultName(root);
    }
    void TearDown() override
    {
        delete root;
        DagNode::root() = nullptr;
    }

    DagNode* root = nullptr;
};

}  // namespace testnodes
