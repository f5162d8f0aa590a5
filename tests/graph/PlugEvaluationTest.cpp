// Lazy pull evaluation and pushed dirtiness: what is computed, when, and how often.

#include "support/SmallStack.h"
#include "TestNode.h"

#include "graph/Plug.h"
#include "math/Mat2i.h"
#include "math/Mat3d.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using plugtest::TestNode;

namespace {

// "in" affects "out" = 2 * in; "p" affects "len" = |p|.
class EvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataBlock& b = node.block();
        b.addDouble(1.0, -10, 10, "in", true, true);
        b.addDouble(0.0, -10, 10, "out", false, false);
        b.addPnt3d(Pnt3d(3, 4, 0), "p", true, true);
        b.addDouble(0.0, 0, 100, "len", false, false);
        b.affects("in", "out");
        b.affects("p", "len");
        node.onCompute = [this](Plug* plug) {
            if (plug->name() == "out") plug->setDouble(2.0 * node.getDouble("in"));
            if (plug->name() == "len") plug->setDouble(node.getPnt3d("p").length());
        };
    }

    TestNode node;
};

TEST_F(EvaluationTest, ComputesOnFirstReadOnlyAndAfterAChange)
{
    EXPECT_TRUE(node.block().plug("out")->isDirty());  // declared outputs start dirty
    EXPECT_EQ(node.getDouble("out"), 2.0);
    EXPECT_EQ(node.getDouble("out"), 2.0);
    EXPECT_EQ(node.computeCount("out"), 1);

    node.setDouble("in", 1.0);  // unchanged: nothing dirtied
    EXPECT_FALSE(node.block().plug("out")->isDirty());
    EXPECT_EQ(node.getDouble("out"), 2.0);
    EXPECT_EQ(node.computeCount("out"), 1);

    node.setDouble("in", 3.0);
    EXPECT_TRUE(node.block().plug("out")->isDirty());
    EXPECT_FALSE(node.block().plug("in")->isDirty());  // the written plug keeps its flag
    EXPECT_EQ(node.getDouble("out"), 6.0);
    EXPECT_EQ(node.computeCount("out"), 2);
}

TEST_F(EvaluationTest, NaNAlwaysDirtiesAndSignalsAlwaysNotify)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    node.getDouble("out");
    node.setDouble("in", nan);
    EXPECT_TRUE(node.block().plug("out")->isDirty());
    node.getDouble("out");
    node.setDouble("in", nan);  // NaN never equals the stored NaN
    EXPECT_TRUE(node.block().plug("out")->isDirty());
    EXPECT_TRUE(std::isnan(node.getDouble("out")));

    node.getDouble("len");
    node.setPnt3d("p", Pnt3d(3, 4, nan));
    EXPECT_TRUE(node.block().plug("len")->isDirty());

    DataBlock& b = node.block();
    b.addSignal("sig", false, false);
    b.addSignal("react", false, false);
    b.affects("sig", "react");
    node.update("react");
    EXPECT_EQ(node.computeCount("react"), 1);
    node.update("react");
    EXPECT_EQ(node.computeCount("react"), 1);
    node.setSignal("sig");
    node.setSignal("sig");
    node.update("react");
    EXPECT_EQ(node.computeCount("react"), 2);
}

TEST_F(EvaluationTest, ElementWriteDirtiesTheCompoundsDependents)
{
    EXPECT_EQ(node.getDouble("len"), 5.0);
    node.setDouble("p.y", 4.0);  // unchanged component
    EXPECT_FALSE(node.block().plug("len")->isDirty());
    node.setDouble("p.z", 12.0);
    EXPECT_TRUE(node.block().plug("len")->isDirty());
    EXPECT_EQ(node.getPnt3d("p").z, 12.0);
    EXPECT_EQ(node.getDouble("len"), 13.0);
}

TEST_F(EvaluationTest, DirtinessTravelsAcrossConnectionsAndStopsAtDirtyPlugs)
{
    TestNode other("Other");
    DataBlock& o = other.block();
    o.addDouble(0.0, -10, 10, "x", false, false);
    o.addDouble(0.0, -10, 10, "y", false, false);
    o.affects("x", "y");
    other.onCompute = [&](Plug* plug) {
        if (plug->name() == "y") plug->setDouble(other.getDouble("x") + 1.0);
    };
    ASSERT_TRUE(Plug::connect(node.block().plug("out"), o.plug("x")));
    EXPECT_EQ(other.getDouble("y"), 3.0);  // pulls out through the connection
    EXPECT_EQ(node.computeCount("out"), 1);

    node.setDouble("in", 2.0);
    EXPECT_TRUE(o.plug("x")->isDirty());
    EXPECT_TRUE(o.plug("y")->isDirty());
    EXPECT_EQ(other.getDouble("y"), 5.0);

    // A dirty plug ends propagation: what lies behind it stays as it was.
    o.plug("y")->clearDirty();
    node.block().plug("out")->markDirty();
    node.setDouble("in", 4.0);
    EXPECT_FALSE(o.plug("x")->isDirty());
    EXPECT_FALSE(o.plug("y")->isDirty());
}

TEST_F(EvaluationTest, ElementWithItsOwnInputCopiesItIntoItsCompound)
{
    ASSERT_TRUE(Plug::connect(node.block().plug("out"), node.block().plug("p.y")));
    EXPECT_EQ(node.block().plug("p.y")->input(), node.block().plug("out"));
    // A whole read of the clean compound still reads its element plugs.
    EXPECT_EQ(node.getPnt3d("p"), Pnt3d(3, 2, 0));
    node.setDouble("in", 4.0);
    EXPECT_EQ(node.getPnt3d("p"), Pnt3d(3, 8, 0));
    EXPECT_EQ(node.computeCount("out"), 2);
    EXPECT_EQ(node.getDouble("len"), std::sqrt(73.0));
}

TEST_F(EvaluationTest, ReadingWhileComputingGivesTheStoredValue)
{
    int reentered = 0;
    node.onCompute = [&](Plug* plug) {
        if (plug->name() != "out") return;
        node.getDouble("out");  // would recurse without the Computing flag
        ++reentered;
        plug->setDouble(7.0);
    };
    EXPECT_EQ(node.getDouble("out"), 7.0);
    EXPECT_EQ(reentered, 1);
    EXPECT_FALSE(node.block().plug("out")->isComputing());
}

TEST_F(EvaluationTest, WrongTypeAccessReportsAndLeavesThePlug)
{
    node.getDouble("out");
    testing::internal::CaptureStderr();
    EXPECT_EQ(node.getInt("in"), 0);
    node.block().setInt("in", 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Plug in cannot be read as a Int."), std::string::npos);
    EXPECT_NE(err.find("Error: Plug in cannot be written as a Int."), std::string::npos) << err;
    EXPECT_EQ(node.getDouble("in"), 1.0);
    // A failed write still notifies.
    EXPECT_TRUE(node.block().plug("out")->isDirty());
}


// The base accessors name the plug in some messages and not in others; a signal plug has no
// typed value, so every access below reaches the base.
TEST_F(EvaluationTest, EveryWrongTypeAccessWritesItsOwnMessage)
{
    node.block().addSignal("s", false, false);
    Plug* s = node.block().plug("s");
    ASSERT_NE(s, nullptr);
    struct Case {
        std::function<void(Plug*)> access;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[](Plug* p) { p->getBool(); }, "Error: Plug cannot be read as a Bool.\n"},
        {[](Plug* p) { p->getInt(); }, "Error: Plug s cannot be read as a Int.\n"},
        {[](Plug* p) { p->getDouble(); }, "Error: Plug s cannot be read as a Double.\n"},
        {[](Plug* p) { p->getString(); }, "Error: Plug s cannot be read as a String.\n"},
        {[](Plug* p) { p->getPnt2d(); }, "Error: Plug cannot be read as a Pnt2d. 1 \n"},
        {[](Plug* p) { p->getMat2i(); }, "Error: Plug cannot be read as a Mat2i.\n"},
        {[](Plug* p) { p->getPnt3d(); }, "Error: Plug cannot be read as a Pnt3d.\n"},
        {[](Plug* p) { p->getVec3d(); }, "Error: Plug cannot be read as a Vec3d.\n"},
        {[](Plug* p) { p->getRgb3d(); }, "Error: Plug cannot be read as a Rgb3d.\n"},
        {[](Plug* p) { p->getMat3d(); }, "Error: Plug cannot be read as a Mat3d.\n"},
        {[](Plug* p) { p->getTwistLog(); }, "Error: Plug cannot be read as a TwistLog.\n"},
        {[](Plug* p) { p->getMat4d(); }, "Error: Plug cannot be read as a Mat4d.\n"},
        {[](Plug* p) { p->getIntArray(); }, "Error: Plug cannot be read as a IntArray.\n"},
        {[](Plug* p) { p->getDoubleArray(); }, "Error: Plug s cannot be read as a DoubleArray.\n"},
        {[](Plug* p) { p->getPnt2dArray(); }, "Error: Plug cannot be read as a Pnt2dArray.\n"},
        {[](Plug* p) { p->getPnt2dArrayAt(0); }, "Error: Plug cannot be read as a Pnt2dArray.\n"},
        {[](Plug* p) { p->getPnt3dArray(); }, "Error: Plug cannot be read as a Pnt3dArray.\n"},
        {[](Plug* p) { p->getPnt3dArrayAt(0); }, "Error: Plug cannot be read as a Pnt3dArray.\n"},
        {[](Plug* p) { p->getVec3dArray(); }, "Error: Plug cannot be read as a Vec3dArray.\n"},
        {[](Plug* p) { p->getVec3dArrayAt(0); }, "Error: Plug cannot be read as a Vec3dArray.\n"},
        {[](Plug* p) { p->getTwistLogArray(); }, "Error: Plug cannot be read as a TwistLogArray.\n"},
        {[](Plug* p) { p->getTwistLogArrayAt(0); },
         "Error: Plug cannot be read as a TwistLogArray.\n"},
        {[](Plug* p) { p->getPnt2dList(); }, "Error: Plug cannot be read as a Pnt2dList.\n"},
        {[](Plug* p) { p->setBool(true); }, "Error: Plug cannot be written as a Bool.\n"},
        {[](Plug* p) { p->setInt(1); }, "Error: Plug s cannot be written as a Int.\n"},
        {[](Plug* p) { p->setDouble(1); }, "Error: Plug cannot be written as a Double.\n"},
        {[](Plug* p) { p->setString(String("t")); }, "Error: Plug cannot be written as a String.\n"},
        {[](Plug* p) { p->setPnt2d(Pnt2d()); }, "Error: Plug cannot be written as a Pnt2d.\n"},
        {[](Plug* p) { p->setMat2i(Mat2i()); }, "Error: Plug cannot be written as a Mat2i.\n"},
        {[](Plug* p) { p->setPnt3d(Pnt3d()); }, "Error: Plug cannot be written as a Pnt3d.\n"},
        {[](Plug* p) { p->setVec3d(Vec3d()); }, "Error: Plug cannot be written as a Vec3d.\n"},
        {[](Plug* p) { p->setRgb3d(Rgb3d()); }, "Error: Plug cannot be written as a Rgb3d.\n"},
        {[](Plug* p) { p->setMat3d(Mat3d()); }, "Error: Plug cannot be written as a Mat3d.\n"},
        {[](Plug* p) { p->setTwistLog(TwistLog::zero()); },
         "Error: Plug cannot be written as a TwistLog.\n"},
        {[](Plug* p) { p->setMat4d(Mat4d::zero()); }, "Error: Plug cannot be written as a Mat4d.\n"},
        {[](Plug* p) { p->setIntArray({}); }, "Error: Plug cannot be written as a IntArray.\n"},
        {[](Plug* p) { p->setDoubleArray({}); },
         "Error: Plug s cannot be written as a DoubleArray.\n"},
        {[](Plug* p) { p->setPnt2dArray({}); }, "Error: Plug cannot be written as a Pnt2dArray.\n"},
        {[](Plug* p) { p->setPnt2dArrayAt(0, Pnt2d()); },
         "Error: Plug cannot be written as a Pnt2dArray.\n"},
        {[](Plug* p) { p->setPnt3dArray({}); }, "Error: Plug cannot be written as a Pnt3dArray.\n"},
        {[](Plug* p) { p->setPnt3dArrayAt(0, Pnt3d()); },
         "Error: Plug cannot be written as a Pnt3dArray.\n"},
        {[](Plug* p) { p->setVec3dArray({}); }, "Error: Plug cannot be written as a Vec3dArray.\n"},
        {[](Plug* p) { p->setVec3dArrayAt(0, Vec3d()); },
         "Error: Plug cannot be written as a Vec3dArray.\n"},
        {[](Plug* p) { p->setTwistLogArray({}); },
         "Error: Plug cannot be written as a TwistLogArray.\n"},
        {[](Plug* p) { p->setTwistLogArrayAt(0, TwistLog::zero()); },
         "Error: Plug cannot be written as a TwistLogArray.\n"},
        {[](Plug* p) { p->setPnt2dList({}); }, "Error: Plug cannot be written as a Pnt2dList.\n"},
        {[](Plug* p) { p->resize(3, nullptr); }, "Error: plug cannot be resized.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        c.access(s);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Long chains: reading the end of a chain must not take a stack frame per node upstream.

namespace {

// Nodes that each compute "out" = "in" + "pin".x + 1 and feed the next node's "in" with it, or
// the next node's "pin".x (an element with an input of its own inside a compound without one).
// Every "in" starts at 0 and every "pin" at (0, 5, 0).
class LongChain {
public:
    enum class Link { Whole, Component };

    LongChain(int length, Link link)
    {
        nodes.reserve(length);
        for (int i = 0; i < length; ++i) {
            nodes.push_back(std::make_unique<TestNode>(("C" + std::to_string(i)).c_str()));
            TestNode* n = nodes.back().get();
            DataBlock& b = n->block();
            b.addDouble(0.0, -1e9, 1e9, "in", true, true);
            b.addPnt3d(Pnt3d(0, 5, 0), "pin", true, true);
            b.addDouble(0.0, -1e9, 1e9, "out", false, false);
            b.affects("in", "out");
            b.affects("pin", "out");
            Plug* in = b.plug("in");
            Plug* pin = b.plug("pin");
            n->onCompute = [in, pin](Plug* plug) {
                if (plug->name() == "out") plug->setDouble(in->getDouble() + pin->getPnt3d().x + 1);
            };
            if (i > 0) {
                EXPECT_TRUE(Plug::connect(nodes[i - 1]->block().plug("out"),
                                          b.plug(link == Link::Whole ? "in" : "pin.x")));
            }
        }
    }

    TestNode& head() { return *nodes.front(); }
    TestNode& end() { return *nodes.back(); }
    int computed() const
    {
        int total = 0;
        for (const auto& n : nodes) total += n->computeCount("out");
        return total;
    }

    std::vector<std::unique_ptr<TestNode>> nodes;
};

}  // namespace

TEST(LongChainEvaluationTest, TheEndOfALongChainReadsOnASmallStack)
{
    // A hundred thousand nodes linked whole; links through components take one more pull a
    // node, and twenty thousand of them are as far beyond what a recursive pull takes.
    struct Case {
        LongChain::Link link;
        int length;
    };
    for (const Case& c : {Case{LongChain::Link::Whole, 100000}, Case{LongChain::Link::Component, 20000}}) {
        LongChain chain(c.length, c.link);
        double read = 0.0;
        ASSERT_TRUE(smallstack::run([&] { read = chain.end().getDouble("out"); }));
        EXPECT_EQ(read, c.length) << c.length;
        EXPECT_EQ(chain.computed(), c.length) << c.length;  // each node once

        chain.head().setDouble("in", 10.0);
        ASSERT_TRUE(smallstack::run([&] { read = chain.end().getDouble("out"); }));
        EXPECT_EQ(read, c.length + 10.0) << c.length;
        EXPECT_EQ(chain.computed(), 2 * c.length) << c.length;
    }
}

TEST(LongChainEvaluationTest, DeepPullsReadWhatTheComputesAskFor)
{
    // "out" of the reader is the end of chain a, of chain b or of chain c as "mode" says; a and b
    // are declared to affect it, c is read without a declaration (the node keeps its plug).
    const int length = 3000;
    LongChain a(length, LongChain::Link::Whole);
    LongChain b(length, LongChain::Link::Whole);
    LongChain c(length, LongChain::Link::Component);
    b.head().setDouble("in", 100.0);
    c.head().setDouble("in", 200.0);
    TestNode side("Side");  // fed from the middle of a, read by nobody
    side.block().addDouble(0.0, -1e9, 1e9, "in", true, true);
    side.block().addDouble(0.0, -1e9, 1e9, "out", false, false);
    side.block().affects("in", "out");
    ASSERT_TRUE(Plug::connect(a.nodes[length / 2]->block().plug("out"), side.block().plug("in")));

    TestNode reader("Reader");
    DataBlock& r = reader.block();
    r.addInt(0, 0, 2, "mode", true, true);
    r.addDouble(0.0, -1e9, 1e9, "fromA", true, true);
    r.addDouble(0.0, -1e9, 1e9, "fromB", true, true);
    r.addDouble(0.0, -1e9, 1e9, "out", false, false);
    for (const char* input : {"mode", "fromA", "fromB"}) r.affects(input, "out");
    ASSERT_TRUE(Plug::connect(a.end().block().plug("out"), r.plug("fromA")));
    ASSERT_TRUE(Plug::connect(b.end().block().plug("out"), r.plug("fromB")));
    Plug* endOfC = c.end().block().plug("out");
    reader.onCompute = [&reader, endOfC](Plug* plug) {
        if (plug->name() != "out") return;
        switch (reader.getInt("mode")) {
        case 0: plug->setDouble(reader.getDouble("fromA")); break;
        case 1: plug->setDouble(reader.getDouble("fromB")); break;
        default: plug->setDouble(endOfC->getDouble()); break;
        }
    };
    // Each read goes through a long chain below a pull of its own, nested in the pull of "out".
    struct Case {
        int mode;
        double out;
    };
    for (const Case& k : {Case{0, length}, Case{1, length + 100.0}, Case{2, length + 200.0}, Case{0, length}}) {
        reader.setInt("mode", k.mode);
        double read = 0.0;
        ASSERT_TRUE(smallstack::run([&] { read = reader.getDouble("out"); }));
        EXPECT_EQ(read, k.out) << k.mode;
    }
    EXPECT_EQ(a.computed(), length);
    EXPECT_EQ(c.computed(), length);
    EXPECT_EQ(side.computeCount("out"), 0);  // nothing downstream of what was read
}

TEST(LongChainEvaluationTest, DeepPullsSurviveCyclesAndComputesThatDeleteNodes)
{
    // At the head of a long chain: "pin" takes x from node q and y from node r, and whichever of
    // q and r is computed first deletes the other, which a pull from the chain's end has in
    // hand by then. The head also declares "in" and "out" to affect each other.
    const int length = 3000;
    LongChain chain(length, LongChain::Link::Whole);
    DataBlock& head = chain.head().block();
    head.affects("out", "in");
    TestNode* q = new TestNode("Q");
    TestNode* r = new TestNode("R");
    for (TestNode* n : {q, r}) {
        n->block().addDouble(0.0, -1e9, 1e9, "out", false, false);
        n->block().addDouble(1.0, -1e9, 1e9, "bias", true, true);
        n->block().affects("bias", "out");
    }
    auto deleteOther = [&q, &r](TestNode* self) {
        TestNode*& other = self == q ? r : q;
        delete other;
        other = nullptr;
    };
    q->onCompute = [&, self = q](Plug* plug) {
        if (r != nullptr) deleteOther(self);
        plug->setDouble(1.0);
    };
    r->onCompute = [&, self = r](Plug* plug) {
        if (q != nullptr) deleteOther(self);
        plug->setDouble(1.0);
    };
    ASSERT_TRUE(Plug::connect(q->block().plug("out"), head.plug("pin.x")));
    ASSERT_TRUE(Plug::connect(r->block().plug("out"), head.plug("pin.y")));
    double read = 0.0;
    ASSERT_TRUE(smallstack::run([&] { read = chain.end().getDouble("out"); }));
    ASSERT_EQ((q == nullptr) + (r == nullptr), 1);
    EXPECT_EQ(read, length + (q != nullptr ? 1.0 : 0.0));  // pin.x keeps 0 when q left first
    delete q;
    delete r;
}

// ---------------------------------------------------------------------------------------------
// Links through elements: an element's value lies inside its compound's, so a link from or
// into an element is followed as a link of the whole plug is, whichever plug is read first.

namespace {

// Nodes shaped like transforms: "world" = "parent" + ("tx", 0, 0), computed from both, and
// linked head to tail from the x element of one's "world" into the x element of the next one's
// "parent". Every "tx" starts at 1.
class ElementChain {
public:
    explicit ElementChain(int length)
    {
        nodes.reserve(length);
        for (int i = 0; i < length; ++i) {
            nodes.push_back(std::make_unique<TestNode>(("E" + std::to_string(i)).c_str()));
            TestNode* n = nodes.back().get();
            DataBlock& b = n->block();
            b.addDouble(1.0, -1e9, 1e9, "tx", true, true);
            b.addPnt3d(Pnt3d(0, 0, 0), "parent", true, true);
            b.addPnt3d(Pnt3d(0, 0, 0), "world", false, true);
            b.affects("tx", "world");
            b.affects("parent", "world");
            Plug* tx = b.plug("tx");
            Plug* parent = b.plug("parent");
            n->onCompute = [tx, parent](Plug* plug) {
                if (plug->name() == "world") plug->setPnt3d(parent->getPnt3d() + Vec3d(tx->getDouble(), 0, 0));
            };
            if (i > 0) {
                EXPECT_TRUE(Plug::connect(nodes[i - 1]->block().plug("world.x"), b.plug("parent.x")));
            }
        }
    }

    TestNode& node(int i) { return *nodes[static_cast<std::size_t>(i)]; }
    TestNode& tail() { return *nodes.back(); }
    int computed() const
    {
        int total = 0;
        for (const auto& n : nodes) total += n->computeCount("world");
        return total;
    }

    std::vector<std::unique_ptr<TestNode>> nodes;
};

}  // namespace

TEST(ElementLinkTest, AChainThroughElementsIsFollowedWhateverIsReadFirst)
{
    struct Case {
        const char* name;
        std::function<void(ElementChain&)> readFirst;
    };
    const Case cases[] = {
        {"nothing", [](ElementChain&) {}},
        {"the head's compound", [](ElementChain& c) { c.node(0).getPnt3d("world"); }},
        {"the head's element", [](ElementChain& c) { c.node(0).getDouble("world.x"); }},
        {"an inner destination", [](ElementChain& c) { c.node(2).getDouble("parent.x"); }},
        {"an inner compound", [](ElementChain& c) { c.node(3).getPnt3d("parent"); }},
    };
    for (const Case& k : cases) {
        ElementChain chain(5);
        k.readFirst(chain);
        EXPECT_EQ(chain.tail().getPnt3d("world").x, 5.0) << k.name;
        chain.node(0).setDouble("tx", 2.0);
        k.readFirst(chain);
        EXPECT_EQ(chain.tail().getPnt3d("world").x, 6.0) << k.name;
        // An element read by itself brings its compound up to date.
        chain.node(2).setDouble("tx", 3.0);
        k.readFirst(chain);
        EXPECT_EQ(chain.tail().getDouble("world.x"), 8.0) << k.name;
        EXPECT_EQ(chain.node(2).getDouble("world.x"), 6.0) << k.name;
        EXPECT_EQ(chain.computed(), 5 + 5 + 3) << k.name;  // each node once a change
    }
}

TEST(ElementLinkTest, AnElementFeedingAWholePlugIsReadAsItIsComputedNow)
{
    // The x element of one node's "world" into another's "tx", read each frame as a viewport
    // would: the destination alone, never the source first.
    ElementChain source(1);
    ElementChain reader(1);
    ASSERT_TRUE(Plug::connect(source.node(0).block().plug("world.x"), reader.node(0).block().plug("tx")));
    for (int frame = 0; frame <= 100; frame += 25) {
        source.node(0).setDouble("tx", frame);
        EXPECT_EQ(reader.node(0).getPnt3d("world").x, frame) << frame;
        EXPECT_EQ(reader.node(0).getDouble("tx"), frame) << frame;
    }
    // A change of the whole compound reaches what its element feeds.
    source.node(0).setPnt3d("parent", Pnt3d(7, 0, 0));
    EXPECT_TRUE(reader.node(0).block().plug("world")->isDirty());
    EXPECT_EQ(reader.node(0).getPnt3d("world").x, 107.0);
}

TEST(ElementLinkTest, TheEndOfALongChainThroughElementsReadsOnASmallStack)
{
    const int length = 20000;
    ElementChain chain(length);
    double read = 0.0;
    ASSERT_TRUE(smallstack::run([&] { read = chain.tail().getPnt3d("world").x; }));
    EXPECT_EQ(read, length);
    EXPECT_EQ(chain.computed(), length);
    chain.node(0).setDouble("tx", 11.0);
    ASSERT_TRUE(smallstack::run([&] { read = chain.tail().getDouble("world.x"); }));
    EXPECT_EQ(read, length + 10.0);
    EXPECT_EQ(chain.computed(), 2 * length);
}

TEST(ElementLinkTest, AnArrayItemFeedingAPlugIsReadAfterItsArraysComputeEvenWhenThatDropsIt)
{
    // "items" holds "count" items i + "bias"; its item 3 feeds another node's "x" and, through an
    // element of its own, that node's "p".y. The compute of "items" runs before either is read,
    // and when it shrinks the array past item 3 the links go with the item.
    TestNode source("Source");
    DataBlock& s = source.block();
    s.addInt(5, 0, 100, "count", true, true);
    s.addDouble(0.0, -1e9, 1e9, "bias", true, true);
    s.addDoubleArray(0, 0.0, "items", false, true);
    s.affects("count", "items");
    s.affects("bias", "items");
    source.onCompute = [&source](Plug* plug) {
        if (plug->name() != "items") return;
        std::vector<double> items(static_cast<std::size_t>(source.getInt("count")));
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = double(i) + source.getDouble("bias");
        plug->setDoubleArray(items);
    };
    TestNode reader("Reader");
    reader.block().addDouble(0.0, -1e9, 1e9, "x", true, true);
    reader.block().addPnt3d(Pnt3d(0, 0, 0), "p", true, true);
    source.getDoubleArray("items");
    ASSERT_TRUE(Plug::connect(s.plug("items[3]"), reader.block().plug("x")));
    ASSERT_TRUE(Plug::connect(s.plug("items[3]"), reader.block().plug("p.y")));
    source.setDouble("bias", 10.0);
    EXPECT_EQ(reader.getDouble("x"), 13.0);
    EXPECT_EQ(reader.getPnt3d("p").y, 13.0);
    source.setInt("count", 2);
    reader.getDouble("x");
    reader.getPnt3d("p");
    EXPECT_EQ(reader.block().plug("x")->input(), nullptr);
    EXPECT_EQ(reader.block().plug("p.y")->input(), nullptr);
    EXPECT_EQ(source.getDoubleArray("items").size(), 2u);
}
