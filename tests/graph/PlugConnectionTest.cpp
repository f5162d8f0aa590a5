// Connections share storage: every plug downstream keeps valid storage and sees its source's
// value whatever order links are made and unmade in (run under AddressSanitizer), and links
// that would break that are refused.

#include "TestNode.h"

#include "graph/Plug.h"
#include "graph/TPlug.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plugtest::TestNode;

namespace {

// Three nodes A, B, C, each with Double "d", Pnt3d "p", IntArray "ia", Mat4d "m", Signal "s".
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (TestNode* n : {a, b, c}) {
            DataBlock& blk = n->block();
            blk.addDouble(0.0, -1e9, 1e9, "d", true, true);
            blk.addPnt3d(Pnt3d(0, 0, 0), "p", true, true);
            blk.addIntArray(0, 0, "ia", true, true);
            blk.addMat4d(Mat4d::identity(), "m", true, true);
            blk.addSignal("s", false, false);
        }
        a->setDouble("d", 1.0);
        b->setDouble("d", 2.0);
        c->setDouble("d", 3.0);
    }
    void TearDown() override
    {
        delete a;
        delete b;
        delete c;
    }
    static Plug* at(TestNode* n, const char* name) { return n->block().plug(name); }

    TestNode* a = new TestNode("A");
    TestNode* b = new TestNode("B");
    TestNode* c = new TestNode("C");
};

TEST_F(ConnectionTest, ChainBuiltDownstreamFirstSharesTheHeadsStorage)
{
    ASSERT_TRUE(Plug::connect(at(b, "d"), at(c, "d")));
    EXPECT_EQ(c->getDouble("d"), 2.0);
    ASSERT_TRUE(Plug::connect(at(a, "d"), at(b, "d")));  // B's old storage is freed here
    EXPECT_EQ(c->getDouble("d"), 1.0);
    c->setDouble("d", 9.0);  // writes into the shared storage
    EXPECT_EQ(a->getDouble("d"), 9.0);
    EXPECT_EQ(*at(a, "d")->dataRef(), *at(c, "d")->dataRef());
}

TEST_F(ConnectionTest, DeletingTheHeadOrDisconnectingTheMiddleLeavesValidStorage)
{
    ASSERT_TRUE(Plug::connect(at(a, "d"), at(b, "d")));
    ASSERT_TRUE(Plug::connect(at(b, "d"), at(c, "d")));
    ASSERT_TRUE(Plug::connect(at(a, "p"), at(b, "p")));
    ASSERT_TRUE(Plug::connect(at(b, "p"), at(c, "p")));
    Plug* cx = c->block().plug("p.x");
    ASSERT_NE(cx, nullptr);
    delete a;
    a = nullptr;
    EXPECT_EQ(at(b, "d")->input(), nullptr);
    EXPECT_EQ(at(c, "d")->input(), at(b, "d"));
    // B owns fresh storage and C follows it.
    EXPECT_EQ(*at(b, "d")->dataRef(), *at(c, "d")->dataRef());
    b->setDouble("d", 4.0);
    EXPECT_EQ(c->getDouble("d"), 4.0);
    b->setPnt3d("p", Pnt3d(5, 6, 7));
    EXPECT_EQ(c->getPnt3d("p"), Pnt3d(5, 6, 7));
    EXPECT_EQ(cx->getDouble(), 5.0);  // C's element plug follows too

    Plug::disconnect(at(b, "p"), at(c, "p"));
    c->setPnt3d("p", Pnt3d(1, 1, 1));
    EXPECT_EQ(b->getPnt3d("p"), Pnt3d(5, 6, 7));
    EXPECT_EQ(cx->getDouble(), 1.0);
}

TEST_F(ConnectionTest, ElementSourcesFollowTheirCompoundsStorage)
{
    // C.d reads A.p.y; when A.p is made to share B.p's storage, C.d follows.
    ASSERT_TRUE(Plug::connect(a->block().plug("p.y"), at(c, "d")));
    a->setPnt3d("p", Pnt3d(0, 8, 0));
    EXPECT_EQ(c->getDouble("d"), 8.0);
    b->setPnt3d("p", Pnt3d(0, 3, 0));
    ASSERT_TRUE(Plug::connect(at(b, "p"), at(a, "p")));
    EXPECT_EQ(c->getDouble("d"), 3.0);
    delete b;
    b = nullptr;
    a->setPnt3d("p", Pnt3d(0, 2, 0));
    EXPECT_EQ(c->getDouble("d"), 2.0);
}

TEST_F(ConnectionTest, ArrayWrittenThroughADestinationKeepsElementPlugsInside)
{
    a->block().setIntArray("ia", {1, 2, 3, 4});
    Plug* a3 = a->block().plug("ia[3]");
    ASSERT_NE(a3, nullptr);
    ASSERT_TRUE(Plug::connect(at(a, "ia"), at(b, "ia")));
    EXPECT_EQ(at(b, "ia")->numElements(), 4);
    EXPECT_EQ(b->getIntArray("ia").size(), 4u);
    // Writing one item through B shrinks the shared sequence under A's element plug 3.
    b->setIntArray("ia", {7});
    EXPECT_EQ(at(a, "ia")->numElements(), 1);
    EXPECT_EQ(at(b, "ia")->numElements(), 1);
    EXPECT_EQ(a->block().plug("ia[0]")->getInt(), 7);
    a->setIntArray("ia", std::vector<int>(100, 5));  // reallocates the items
    EXPECT_EQ(a->block().plug("ia[50]")->getInt(), 5);
    EXPECT_EQ(b->getIntArray("ia").size(), 100u);
}

TEST_F(ConnectionTest, RefusesSelfLinksCyclesAndTypeMismatches)
{
    ASSERT_TRUE(Plug::connect(at(a, "d"), at(b, "d")));
    struct Case {
        Plug* src;
        Plug* dst;
        const char* message;
    };
    const std::vector<Case> cases = {
        {at(a, "d"), at(a, "d"), "to itself"},
        {at(b, "d"), at(a, "d"), "cycle"},
        {at(a, "p"), at(b, "m"), "types differ"},
        {at(a, "d"), at(b, "s"), "types differ"},
        {at(a, "p"), a->block().plug("p.x"), "types differ"},
    };
    for (const Case& k : cases) {
        Plug* oldInput = k.dst->input();
        void* oldValue = *k.dst->dataRef();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Plug::connect(k.src, k.dst));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
        EXPECT_EQ(k.dst->input(), oldInput);
        EXPECT_EQ(*k.dst->dataRef(), oldValue);
    }
    // Through element plugs: Q is read from pts, so pts[0] may not read from Q.
    a->block().addPnt3dArray(2, Pnt3d(1, 1, 1), "pts", true, true);
    ASSERT_TRUE(Plug::connect(a->block().plug("pts[0]"), at(c, "p")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Plug::connect(at(c, "p"), a->block().plug("pts[0]")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cycle"), std::string::npos);
}

// A node's declared dependencies make its values depend on each other as its inputs do: a
// link from a plug back into what it is computed from is refused like any other cycle.
TEST_F(ConnectionTest, RefusesCyclesThroughDeclaredDependencies)
{
    for (TestNode* n : {a, b, c}) {
        n->block().addDouble(0.0, -1e9, 1e9, "e", true, true);
        n->block().affects("d", "e");
    }
    ASSERT_TRUE(Plug::connect(at(a, "e"), at(b, "d")));
    const std::vector<Plug::Link> cases = {
        {at(a, "e"), at(a, "d")},  // into what it is computed from
        {at(b, "e"), at(a, "d")},  // the same through a second node
    };
    for (const Plug::Link& k : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Plug::connect(k.source, k.destination));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
        EXPECT_NE(err.find("would close a cycle"), std::string::npos) << err;
        EXPECT_EQ(k.destination->input(), nullptr);
    }
    EXPECT_TRUE(at(b, "e")->outputs().empty());
    EXPECT_EQ(at(a, "e")->outputs().size(), 1u);
}

// A plug read without dirtying: a change of it leaves the output clean (the next change of what
// affects the output brings it in), while the cycle test follows it like any dependency.
TEST_F(ConnectionTest, ReadsWithoutDirtyingAreFollowedByTheCycleTestNotByDirtying)
{
    for (TestNode* n : {a, b}) {
        n->block().addDouble(0.0, -1e9, 1e9, "e", true, true);
        n->block().addDouble(0.0, -1e9, 1e9, "k", true, true);
        n->block().affects("d", "e");
        n->block().readsWithoutDirtying({"k", "k"}, "e");  // entered once
        n->onCompute = [n](Plug* plug) {
            if (plug->name() == "e") plug->setDouble(n->getDouble("d") * n->getDouble("k"));
        };
    }
    EXPECT_EQ(at(a, "k")->quietlyAffected(), std::vector<Plug*>{at(a, "e")});
    a->setDouble("k", 2.0);
    EXPECT_EQ(a->getDouble("e"), 2.0);
    a->setDouble("k", 3.0);
    EXPECT_FALSE(at(a, "e")->isDirty());
    EXPECT_EQ(a->getDouble("e"), 2.0);
    a->setDouble("d", 2.0);
    EXPECT_EQ(a->getDouble("e"), 6.0);

    ASSERT_TRUE(Plug::connect(at(a, "e"), at(b, "d")));
    const std::vector<Plug::Link> cases = {
        {at(a, "e"), at(a, "k")},  // into what it reads
        {at(b, "e"), at(a, "k")},  // the same through a second node
    };
    for (const Plug::Link& k : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Plug::connect(k.source, k.destination));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("would close a cycle"), std::string::npos) << err;
        EXPECT_EQ(k.destination->input(), nullptr);
    }
    EXPECT_TRUE(Plug::connect(at(a, "e"), at(b, "k")));
}

// What a compute writes besides its own plug (a step's state) holds what the compute made of
// what it read: the cycle test follows the write as a dependency, so a link from a written plug
// into what the step reads is refused. A step writes its plugs whatever their inputs, through
// the storage a link shares into the link's source: no link may feed a written plug. Dirtying
// does not follow writes.
TEST_F(ConnectionTest, WritesOfAComputeAreFollowedByTheCycleTest)
{
    for (TestNode* n : {a, b}) {
        n->block().addSignal("step", true, true);
        for (const char* name : {"k", "w", "v"}) n->block().addDouble(0.0, -1e9, 1e9, name, true, true);
        n->block().affects("d", "step");
        n->block().readsWithoutDirtying({"k", "w"}, "step");
        n->block().computeWrites("step", {"w", "v", "w"});  // entered once
    }
    EXPECT_EQ(at(a, "step")->written(), (std::vector<Plug*>{at(a, "w"), at(a, "v")}));
    a->update("step");
    a->setDouble("w", 1.0);
    EXPECT_FALSE(at(a, "step")->isDirty());
    EXPECT_FALSE(at(a, "v")->isDirty());
    struct Case {
        const char* what;
        Plug::Link link;
        const char* why;  // null for a link made
    };
    const char* const cycle = "the connection would close a cycle";
    const char* const written = ".v is written by its node's step";
    const std::vector<Case> cases = {
        {"a written plug into what the step reads", {at(a, "v"), at(a, "k")}, cycle},
        {"into what drives the step", {at(a, "w"), at(a, "d")}, cycle},
        {"what the step reads into a written plug", {at(a, "k"), at(a, "v")}, written},
        {"what drives the step into a written plug", {at(a, "d"), at(a, "v")}, written},
        {"another node's written plug into its own", {at(b, "v"), at(a, "v")}, written},
        {"another node's plug into a written plug", {at(b, "k"), at(a, "v")}, written},
        {"a written plug into another node's", {at(a, "v"), at(b, "k")}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Plug::connect(k.link.source, k.link.destination), k.why == nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        if (k.why != nullptr) {
            EXPECT_EQ(err, "Error: cannot connect " + std::string(k.link.source->describe().c_str()) + " to " +
                               k.link.destination->describe().c_str() + ": " + k.why + ".\n");
            EXPECT_EQ(k.link.destination->input(), nullptr);
        } else {
            EXPECT_EQ(err, "");
            Plug::disconnect(k.link.source, k.link.destination);
        }
    }
}

// The test hook on reads: each compute is told as it begins and ends, and each plug read in
// between, raw reads included; reads outside a compute are told too.
TEST_F(ConnectionTest, AReadObserverIsToldOfEveryComputeAndEveryReadInIt)
{
    struct Recorder : Plug::ReadObserver {
        std::vector<std::string> told;
        void computeBegins(const Plug* plug) override { told.push_back(std::string("begin ") + plug->name().c_str()); }
        void computeEnds(const Plug* plug) override { told.push_back(std::string("end ") + plug->name().c_str()); }
        void plugRead(const Plug* plug) override { told.push_back(plug->name().c_str()); }
    } recorder;
    a->block().addDouble(0.0, -1e9, 1e9, "e", true, true);
    a->block().affects("d", "e");
    a->onCompute = [this](Plug* plug) {
        if (plug->name() == "e") plug->setDouble(a->getDouble("d") + at(a, "d")->rawDouble() + a->getPnt3d("p").x);
    };
    Plug::observeReads(&recorder);
    a->getDouble("e");
    a->getDouble("e");
    Plug::observeReads(nullptr);
    a->setDouble("d", 5.0);
    a->getDouble("e");
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"e", "begin e", "d", "d", "p", "end e", "e"}));
}

// A link that names components or elements is judged as the link between the plugs they lie
// in, and so are the links already made between components: each of A, B and C computes "q"
// from "p".
TEST_F(ConnectionTest, ComponentLinksCloseACycleExactlyWhenTheirWholePlugsWould)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> made;  // "A.q.x" -> "B.p.x", ...
        std::pair<const char*, const char*> closing;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"into what it is computed from", {}, {"A.q.x", "A.p.x"}, true},
        {"another component of it", {}, {"A.q.z", "A.p.x"}, true},
        {"two parts of one plug", {}, {"A.p.x", "A.p.y"}, true},
        {"a circle of two nodes", {{"A.q.x", "B.p.x"}}, {"B.q.x", "A.p.x"}, true},
        {"a whole link over a component link", {{"A.q.x", "B.p.x"}}, {"B.q", "A.p"}, true},
        {"a circle of three nodes", {{"A.q.y", "B.p.y"}, {"B.q", "C.p"}}, {"C.q.z", "A.p.z"}, true},
        {"downstream", {{"A.q.x", "B.p.x"}}, {"B.q.x", "C.p.y"}, false},
        {"between inputs", {}, {"A.p.x", "B.p.y"}, false},
    };
    auto find = [this](const char* path) -> Plug* {
        TestNode* n = path[0] == 'A' ? a : path[0] == 'B' ? b : c;
        return n->block().plug(path + 2);
    };
    for (TestNode* n : {a, b, c}) {
        n->block().addPnt3d(Pnt3d(0, 0, 0), "q", true, true);
        n->block().affects("p", "q");
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (TestNode* n : {a, b, c}) n->block().disconnectAll();
        for (const auto& link : k.made) ASSERT_TRUE(Plug::connect(find(link.first), find(link.second)));
        Plug* source = find(k.closing.first);
        Plug* destination = find(k.closing.second);
        ASSERT_EQ(source->typeId(), destination->typeId());
        testing::internal::CaptureStderr();
        EXPECT_EQ(Plug::connect(source, destination), !k.refused);
        const std::string err = testing::internal::GetCapturedStderr();
        if (k.refused) {
            EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
            EXPECT_NE(err.find("would close a cycle"), std::string::npos) << err;
            EXPECT_EQ(destination->input(), nullptr);
            EXPECT_TRUE(source->outputs().empty());
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(destination->input(), source);
        }
    }
    // A component of the computed plug takes no link: the compute would overwrite it.
    for (TestNode* n : {a, b, c}) n->block().disconnectAll();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Plug::connect(find("A.p.x"), find("A.q.y")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot connect .p.0 to .q.1: .q is computed by its node.\n");  // a node without parent has an empty path
}

// A plug with an input reads its input whole: a link into one of its elements would never be
// read (or would write into the source's value), and a plug linked whole over elements with
// links of their own would leave those links dead. Either is refused, whichever came first, down
// to an element's own components; an array or a key list linked whole gives its element plugs
// up with their links, as it does when it is linked at all.
TEST_F(ConnectionTest, ALinkThatReadingWouldNeverFollowIsRefused)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> made;
        std::pair<const char*, const char*> link;
        const char* refusal;  // the line, or empty when the link is made
    };
    const std::vector<Case> cases = {
        {"an element of a linked plug", {{"A.m", "B.m"}}, {"C.d", "B.m.12"},
         "Error: cannot connect .d to .m.12: .m is linked as a whole.\n"},
        {"a plug over a linked element", {{"C.d", "B.m.12"}}, {"A.m", "B.m"},
         "Error: cannot connect .m to .m: .m.12 is linked on its own.\n"},
        {"a component of a linked item", {{"C.p", "B.pa.0"}}, {"C.d", "B.pa.0.1"},
         "Error: cannot connect .d to .pa.0.1: .pa.0 is linked as a whole.\n"},
        {"an item over a linked component", {{"C.d", "B.pa.0.1"}}, {"C.p", "B.pa.0"},
         "Error: cannot connect .p to .pa.0: .pa.0.1 is linked on its own.\n"},
        {"an item of a linked array", {{"A.pa", "B.pa"}}, {"C.p", "B.pa.1"},
         "Error: cannot connect .p to .pa.1: .pa is linked as a whole.\n"},
        {"an element of a plug without input", {{"C.d", "B.m.13"}}, {"C.d", "B.m.12"}, ""},
        {"an array over a linked item", {{"C.p", "B.pa.1"}}, {"A.pa", "B.pa"}, ""},
    };
    auto find = [this](const char* path) -> Plug* {
        TestNode* n = path[0] == 'A' ? a : path[0] == 'B' ? b : c;
        return n->block().plug(path + 2);
    };
    for (TestNode* n : {a, b, c}) n->block().addPnt3dArray(3, Pnt3d(1, 2, 3), "pa", true, true);
    const std::vector<Pnt3d> items(3, Pnt3d(1, 2, 3));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (TestNode* n : {a, b, c}) {
            n->block().disconnectAll();
            n->setPnt3dArray("pa", items);
        }
        for (const auto& link : k.made) ASSERT_TRUE(Plug::connect(find(link.first), find(link.second)));
        Plug* source = find(k.link.first);
        Plug* destination = find(k.link.second);
        ASSERT_TRUE(source && destination);
        const std::vector<Plug*> outputsBefore = source->outputs();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Plug::connect(source, destination), *k.refusal == '\0');
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.refusal);
        if (*k.refusal != '\0') {
            EXPECT_EQ(destination->input(), nullptr);
            EXPECT_EQ(source->outputs(), outputsBefore);
        }
    }
    // The array linked whole reads its source's items; the item's link went with its plug.
    EXPECT_TRUE(find("C.p")->outputs().empty());
    a->block().plug("pa")->setPnt3dArrayAt(1, Pnt3d(4, 5, 6));
    EXPECT_EQ(b->getPnt3dArray("pa")[1], Pnt3d(4, 5, 6));
}

// Two links made together (as "parent" makes them) are tested as one change.
TEST_F(ConnectionTest, ALinkIsTestedWithTheLinkMadeAlongWithIt)
{
    for (TestNode* n : {a, b, c}) {
        n->block().addDouble(0.0, -1e9, 1e9, "e", true, true);
        n->block().affects("d", "e");
    }
    ASSERT_TRUE(Plug::connect(at(b, "e"), at(c, "d")));
    struct Case {
        Plug::Link link;
        Plug::Link alongWith;
        bool refused;
    };
    const std::vector<Case> cases = {
        // Each alone is sound; together A.e -> B.d -> B.e -> A.d -> A.e.
        {{at(b, "e"), at(a, "d")}, {}, false},
        {{at(b, "e"), at(a, "d")}, {at(a, "e"), at(b, "d")}, true},
        // C.e depends on B.d through C.d's input, unless the other link replaces that input.
        {{at(c, "e"), at(b, "d")}, {}, true},
        {{at(c, "e"), at(b, "d")}, {at(a, "d"), at(c, "d")}, false},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        const bool refused =
            Plug::refuses(k.link, k.alongWith.source != nullptr ? &k.alongWith : nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, k.refused) << k.link.source->node()->name() << "."
                                      << k.link.source->name() << " -> "
                                      << k.link.destination->node()->name() << "."
                                      << k.link.destination->name();
        EXPECT_EQ(err.empty(), !k.refused) << err;
        EXPECT_EQ(k.link.destination->input(), k.link.destination == at(c, "d") ? at(b, "e") : nullptr);
    }
}

TEST_F(ConnectionTest, ReplacingAnInputWarnsAndReadsTheNewSource)
{
    ASSERT_TRUE(Plug::connect(at(a, "d"), at(c, "d")));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Plug::connect(at(b, "d"), at(c, "d")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: input of .d was replaced.\n");
    EXPECT_TRUE(at(a, "d")->outputs().empty());
    EXPECT_EQ(c->getDouble("d"), 2.0);
    EXPECT_EQ(at(c, "d")->inputNode(), b);
    // The same source again is a replacement too: one link, listed once.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Plug::connect(at(b, "d"), at(c, "d")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: input of .d was replaced.\n");
    EXPECT_EQ(at(b, "d")->outputs().size(), 1u);
    EXPECT_EQ(c->getDouble("d"), 2.0);
}

// A node remembers that one of its plugs fed another; the owners of the outputs are listed with
// runs of one node collapsed.
TEST_F(ConnectionTest, OutputNodesCollapseRunsOfOneNode)
{
    TestNode* extra = new TestNode("E");
    extra->block().addDouble(0, 0, 1, "d", false, false);
    extra->block().addDouble(0, 0, 1, "e", false, false);
    b->block().addDouble(0, 0, 1, "e", false, false);
    EXPECT_FALSE(a->hasFedAPlug());
    Plug::connect(at(a, "d"), at(b, "d"));
    EXPECT_TRUE(a->hasFedAPlug());
    EXPECT_FALSE(b->hasFedAPlug());
    Plug::connect(at(a, "d"), at(b, "e"));
    Plug::connect(at(a, "d"), at(extra, "d"));
    Plug::connect(at(a, "d"), at(extra, "e"));
    std::vector<DagNode*> nodes;
    at(a, "d")->outputNodes(nodes);
    EXPECT_EQ(nodes, (std::vector<DagNode*>{b, extra}));
    Plug::disconnect(at(a, "d"), at(extra, "e"));
    Plug::connect(at(a, "d"), at(c, "d"));
    Plug::connect(at(a, "d"), at(extra, "e"));
    at(a, "d")->outputNodes(nodes);
    EXPECT_EQ(nodes, (std::vector<DagNode*>{b, extra, c, extra}));
    delete extra;
}

TEST_F(ConnectionTest, ConnectingCompoundsSharesElementByElement)
{
    Plug::connect(at(a, "p"), at(b, "p"));
    TPlug* pa = static_cast<TPlug*>(at(a, "p"));
    TPlug* pb = static_cast<TPlug*>(at(b, "p"));
    ASSERT_NE(pa->element(2), nullptr);
    ASSERT_NE(pb->element(1), nullptr);
    EXPECT_EQ(*pb->element(1)->dataRef(), *pa->element(1)->dataRef());
    // An array destination gives up its element plugs and shows its source's items.
    a->block().setIntArray("ia", {1, 2, 3});
    b->block().setIntArray("ia", {4, 5});
    ASSERT_NE(b->block().plug("ia[1]"), nullptr);
    Plug::connect(at(a, "ia"), at(b, "ia"));
    EXPECT_EQ(at(b, "ia")->numElements(), 3);
    EXPECT_TRUE(static_cast<TPlug*>(at(b, "ia"))->elements().empty());
    EXPECT_EQ(b->getIntArray("ia"), (std::vector<int>{1, 2, 3}));
}

// An array linked into another is one sequence with one count, seen from both: the destination
// shows its source's items and count as they change, through element paths too, down a chain
// of links, and gets a count of its own again when the link goes.
TEST_F(ConnectionTest, ALinkedArrayShowsItsSourcesItemsAndCount)
{
    a->block().setIntArray("ia", {1, 2, 3});
    ASSERT_TRUE(Plug::connect(at(a, "ia"), at(b, "ia")));
    ASSERT_TRUE(Plug::connect(at(b, "ia"), at(c, "ia")));
    for (TestNode* n : {b, c}) {
        EXPECT_EQ(at(n, "ia")->numElements(), 3);
        EXPECT_EQ(n->getIntArray("ia"), (std::vector<int>{1, 2, 3}));
        ASSERT_NE(n->block().plug("ia[2]"), nullptr);
        EXPECT_EQ(n->block().plug("ia[2]")->getInt(), 3);
    }
    a->block().setIntArray("ia", {4, 5, 6, 7, 8});
    for (TestNode* n : {b, c}) {
        EXPECT_EQ(at(n, "ia")->numElements(), 5);
        EXPECT_EQ(n->block().plug("ia[4]")->getInt(), 8);
    }
    at(c, "ia")->resize(2, nullptr);  // through the end of the chain: one count for all
    for (TestNode* n : {a, b, c}) {
        EXPECT_EQ(at(n, "ia")->numElements(), 2);
        EXPECT_EQ(n->getIntArray("ia"), (std::vector<int>{4, 5}));
    }
    EXPECT_EQ(c->block().plug("ia[4]"), nullptr);
    Plug::disconnect(at(b, "ia"), at(c, "ia"));
    EXPECT_EQ(at(c, "ia")->numElements(), 0);
    EXPECT_EQ(at(b, "ia")->numElements(), 2);
}

}  // namespace
