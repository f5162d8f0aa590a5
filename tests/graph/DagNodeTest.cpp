/*
 * Tests for DagNode cover its tree (type-counter names, paths, structure version, adopt limits,
 * pre-order walks, initAll), its connections (dirty propagation, disconnect, deleting nodes inside
 * chains) and typed access by plug name. Every test runs under a SceneFixture that supplies root,
 * make and computeCount. DagNodeTreeTest builds a fixed four-node tree whose names and paths most
 * expectations depend on. DagNodeLinkTest adds plain nodes under root on demand. Errors are
 * captured from stderr and compared as exact text, so a change of wording fails these tests.
 */
#include "DagNodeTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace testnodes;

namespace {

// Copies names into std::string in list order so whole lists compare with EXPECT_EQ.
std::vector<std::string> names(const std::list<DagNode*>& nodes)
{
    std::vector<std::string> out;
    for (DagNode* n : nodes)
        out.push_back(n->name().c_str());
    return out;
}

class DagNodeTreeTest : public SceneFixture {
protected:
    void SetUp() override
    {
        // Runs first so root exists before the nodes below are made under it.
        SceneFixture::SetUp();
        // :TestShape0 (:TestShape0:TestPlain0), :TestShape1, :TestPlain1
        shape0 = make("TestShape", root);
        // Counters are per type, not per parent: the order of these calls alone gives TestPlain1
        // to the node under root.
        plain0 = make("TestPlain", shape0);
        shape1 = make("TestShape", root);
        plain1 = make("TestPlain", root);
    }
    DagNode* shape0 = nullptr;
    DagNode* plain0 = nullptr;
    DagNode* shape1 = nullptr;
    DagNode* plain1 = nullptr;
};

TEST_F(DagNodeTreeTest, EveryChangeOfTheTreeChangesItsStructureVersion)
{
    // True when the edit moved the global structure version.
    auto changes = [](const auto& edit) {
        const unsigned long long before = DagNode::structureVersion();
        edit();
        return DagNode::structureVersion() != before;
    };
    DagNode* detached = nullptr;
    // Creating, adopting, re-parenting and deleting each bump the version; a value change or a
    // lookup does not.
    EXPECT_TRUE(changes([&] { detached = DagNode::createByTypeName(String("TestPlain")); }));
    EXPECT_TRUE(changes([&] { shape1->adopt(detached); }));
    EXPECT_TRUE(changes([&] { shape0->adopt(detached); }));
    EXPECT_TRUE(changes([&] { delete detached; }));
    EXPECT_FALSE(changes([&] { plain1->setDouble("in", 2.0); }));
    EXPECT_FALSE(changes([&] { DagNode::findNodeByPath(String(":TestShape0")); }));
}

TEST_F(DagNodeTreeTest, NamesAndPathsFollowTypeCountersAndTheTree)
{
    EXPECT_STREQ(root->name().c_str(), "TestRoot0");
    // Root's path is empty, so every child path begins with ":".
    EXPECT_STREQ(root->path().c_str(), "");
    EXPECT_STREQ(shape0->name().c_str(), "TestShape0");
    EXPECT_STREQ(shape1->name().c_str(), "TestShape1");
    // The index is the type-counter number that also ends the name.
    EXPECT_EQ(shape1->index(), 1);
    EXPECT_STREQ(plain0->path().c_str(), ":TestShape0:TestPlain0");
    EXPECT_STREQ(plain1->path().c_str(), ":TestPlain1");
    EXPECT_EQ(plain0->parent(), shape0);
    EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(DagNodeTreeTest, CountersOnlyRiseUntilTheSceneIsCleared)
{
    // Deleting does not lower the counter, so the next shape gets number 2.
    delete shape1;
    DagNode* shape2 = make("TestShape", root);
    EXPECT_STREQ(shape2->name().c_str(), "TestShape2");  // number 1 is not reused

    // Clearing empties root's children, drops root's "sel" plug and restarts the counters at 0.
    DagNode::clearScene(root);
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(root->plug(String("sel")), nullptr);
    DagNode* again = make("TestShape", root);
    EXPECT_STREQ(again->name().c_str(), "TestShape0");
}

TEST_F(DagNodeTreeTest, UnregisteredTypeIsNamedByItsNumberAlone)
{
    class Unregistered : public DagNode {
        int typeId() const override { return 999; }
        const String& typeName() const override { static const String n("Nope"); return n; }
    };
    Unregistered a, b;
    // With type 999 unregistered, the name is only the counter number, counting 0, then 1.
    DagNode::assignDefaultName(&a);
    DagNode::assignDefaultName(&b);
    EXPECT_STREQ(a.name().c_str(), "0");
    EXPECT_STREQ(b.name().c_str(), "1");
    EXPECT_EQ(DagNode::createByTypeName(String("Nope")), nullptr);
    EXPECT_EQ(DagNode::typeIdOf(String("Nope")), 0);
}

TEST_F(DagNodeTreeTest, RegisteringAnIdTwiceKeepsTheFirstEntry)
{
    testing::internal::CaptureStderr();
    // shape0 and shape1 from SetUp leave the TestShape counter at 2, and the failed registration
    // keeps it.
    DagNode::registerNode(TestShape::id, String("Impostor"), &TestPlain::create);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: node already exists\n");
    EXPECT_STREQ(DagNode::typeNameRegistry()[TestShape::id].c_str(), "TestShape");
    DagNode* n = DagNode::createByTypeId(TestShape::id);
    EXPECT_EQ(n->typeId(), TestShape::id);
    delete n;
    EXPECT_EQ(DagNode::counterRegistry()[TestShape::id], 2);  // counter kept as well
}

TEST_F(DagNodeTreeTest, AbsolutePathLookups)
{
    struct Case { const char* path; DagNode* expected; };
    // Text before the first colon is ignored when a name follows it ("anything:TestShape0"), yet
    // "x:" and a path with no colon give null. Names are matched by tree position, so
    // ":TestPlain0" fails because that node sits under TestShape0.
    const Case cases[] = {
        {":", root},
        {"", nullptr},
        {"TestShape0", nullptr},
        {"x:", nullptr},
        {":TestShape0", shape0},
        {":TestShape0:", shape0},   // an empty rest names the node reached
        {"anything:TestShape0", shape0},
        {":TestShape0:TestPlain0", plain0},
        {":TestPlain0", nullptr},
        {":TestShape1:TestPlain0", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DagNode::findNodeByPath(String(c.path)), c.expected) << c.path;
}

TEST_F(DagNodeTreeTest, PlugPathLookups)
{
    // The plug part follows the node path after a dot; "p.x" reaches an element plug whose parent
    // is "p".
    EXPECT_EQ(DagNode::findPlugByPath(String(":TestShape0.a")), shape0->plug(String("a")));
    EXPECT_EQ(DagNode::findPlugByPath(String(":TestShape0:TestPlain0.in")), plain0->plug(String("in")));
    Plug* px = DagNode::findPlugByPath(String(":TestShape1.p.x"));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->parent(), shape1->plug(String("p")));
    EXPECT_EQ(DagNode::findPlugByPath(String(":")), nullptr);
    EXPECT_EQ(DagNode::findPlugByPath(String(":TestShape0")), nullptr);
    EXPECT_EQ(DagNode::findPlugByPath(String(":TestShape0.nope")), nullptr);
    // The plug part always belongs to a descendant of the node where the lookup starts.
    EXPECT_EQ(shape0->findPlug(String("a")), nullptr);
    EXPECT_EQ(shape0->findPlug(String("TestPlain0.in")), plain0->plug(String("in")));
}

TEST_F(DagNodeTreeTest, SiblingsWithOneNameResolveToTheFirst)
{
    // name() returns a reference, so this renames shape1 in place and makes two siblings share a
    // name.
    shape1->name() = String("TestShape0");
    EXPECT_EQ(DagNode::findNodeByPath(String(":TestShape0")), shape0);
    // shape1 has no child TestPlain0 and shape0 does: a path through the first that fails
    // below it does not try the second, and vice versa.
    make("TestPlain", shape1)->name() = String("OnlyHere");
    EXPECT_EQ(DagNode::findNodeByPath(String(":TestShape0:OnlyHere")), nullptr);
    std::list<DagNode*> found;
    root->findChildren("TestShape0", found);
    // findChildren returns every match in child order, unlike path lookup.
    EXPECT_EQ(found, (std::list<DagNode*>{shape0, shape1}));
}

TEST_F(DagNodeTreeTest, CollectionsWalkInPreOrder)
{
    std::list<DagNode*> list;
    // Depth 0 gives the node itself. collectBelow(1) gives only its children, while collectTree(1)
    // adds the node ahead of them.
    root->collectBelow(0, list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"TestRoot0"}));
    list.clear();
    root->collectBelow(1, list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"TestShape0", "TestShape1", "TestPlain1"}));
    list.clear();
    root->collectTree(1, list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"TestRoot0", "TestShape0", "TestShape1", "TestPlain1"}));
    list.clear();
    root->collectTree(5, list);
    // Root plus the four SetUp nodes; a depth beyond the tree adds nothing more.
    EXPECT_EQ(list.size(), 5u);

    list.clear();
    root->findDescendantsByType(String("TestPlain"), list);
    // Pre-order puts TestPlain0, under TestShape0, before TestPlain1.
    EXPECT_EQ(names(list), (std::vector<std::string>{"TestPlain0", "TestPlain1"}));
    list.clear();
    root->findChildrenByType(String("TestPlain"), list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"TestPlain1"}));
    list.clear();
    root->findDescendantsByType(String("TestRoot"), list);  // never the node itself
    EXPECT_TRUE(list.empty());

    EXPECT_EQ(plain0->findAncestorByType(String("TestShape")), shape0);
    EXPECT_EQ(plain0->findAncestorByType(String("TestRoot")), root);
    EXPECT_EQ(plain0->findAncestorByType(String("TestPlain")), nullptr);
    // Matches by type id and counter index: index 1 is shape1, and no TestShape has index 7.
    EXPECT_EQ(root->findChild(TestShape::id, 1), shape1);
    EXPECT_EQ(root->findChild(TestShape::id, 7), nullptr);
}

TEST_F(DagNodeTreeTest, AdoptMovesANodeAndRefusesToMakeACycle)
{
    // Adopt removes the node from its old parent's children and its path follows the new parent.
    EXPECT_TRUE(shape1->adopt(plain0));
    EXPECT_EQ(plain0->parent(), shape1);
    EXPECT_TRUE(shape0->children().empty());
    EXPECT_STREQ(plain0->path().c_str(), ":TestShape1:TestPlain0");

    testing::internal::CaptureStderr();
    // Adopting an ancestor or oneself is refused with an "Error: " line and leaves both parents as
    // they were.
    EXPECT_FALSE(plain0->adopt(shape1));
    EXPECT_FALSE(shape1->adopt(shape1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_EQ(shape1->parent(), root);
    EXPECT_EQ(plain0->parent(), shape1);
}

TEST_F(DagNodeTreeTest, AdoptKeepsEveryNodeWithinTheDeepestLevel)
{
    auto under = [](DagNode* parent) {
        DagNode* n = new TestPlain;
        EXPECT_TRUE(parent->adopt(n));
        return n;
    };
    // A line of plain nodes below plain0 down to level MaxDepth, a leaf and a pair aside.
    DagNode* deepest = plain0;
    while (deepest->depth() < DagNode::MaxDepth) deepest = under(deepest);
    DagNode* leaf = under(root);
    DagNode* pair = under(root);
    under(pair);
    EXPECT_EQ(pair->height(), 1);
    EXPECT_EQ(root->height(), DagNode::MaxDepth);
    DagNode* aboveDeepest = deepest->parent();
    // aboveDeepest is at MaxDepth - 1, so leaf lands exactly on MaxDepth, which is allowed.
    EXPECT_TRUE(aboveDeepest->adopt(leaf));  // to level MaxDepth
    // Owned here because the refused adopt leaves it without a parent to delete it.
    const std::unique_ptr<DagNode> loose(new TestPlain);
    testing::internal::CaptureStderr();
    // pair has height 1, so under aboveDeepest its child would be at MaxDepth + 1, and under
    // deepest both would be too deep.
    EXPECT_FALSE(deepest->adopt(pair));
    EXPECT_FALSE(aboveDeepest->adopt(pair));
    EXPECT_FALSE(leaf->adopt(loose.get()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("would nest nodes more than 511 levels below the root."), std::string::npos) << err;
    EXPECT_EQ(pair->parent(), root);
    EXPECT_EQ(loose->parent(), nullptr);
    EXPECT_EQ(root->height(), DagNode::MaxDepth);
}

TEST_F(DagNodeTreeTest, InitAllRunsPreOrderAndPlugIndexSearchGoesDepthFirst)
{
    // Every plug of shape0 exists already: initAll declares nothing twice, only warns.
    testing::internal::CaptureStderr();
    // shape0 and plain0 already hold all their plugs, so initAll only warns; "sel" warned before
    // "in" shows shape0 is initialised before its child.
    DagNode::initAll(shape0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: sel exists already, not added."), std::string::npos);
    EXPECT_NE(err.find("Warning: in exists already, not added."), std::string::npos);
    EXPECT_LT(err.find("sel exists"), err.find("in exists"));

    Plug* in = plain0->plug(String("in"));
    // shape0's own plugs come first; an index it lacks is searched in its subtree.
    EXPECT_EQ(DagNode::findPlugByIndex(shape0, 0), shape0->plug(String("sel")));
    // An index past every plug of shape0 and its subtree gives null.
    const int beyond = shape0->dataBlock()->plugCounter() + 50;
    EXPECT_EQ(DagNode::findPlugByIndex(shape0, beyond), nullptr);
    EXPECT_EQ(DagNode::findPlugByIndex(plain0, in->index()), in);
}

// Initialisations that place their node under a new node of their own (as emitters do with
// their transform) move it out of the child list that initAll is walking.
class SelfWrapping : public DagNode {
public:
    int typeId() const override { return 904; }
    const String& typeName() const override { static const String n("SelfWrapping"); return n; }
    // Changes its parent's child list while initAll is walking it.
    void init() override
    {
        ++inits;
        DagNode* wrapper = new TestPlain;
        parent()->adopt(wrapper);
        // Must come after the first adopt: once this moves, parent() is the wrapper.
        wrapper->adopt(this);
    }
    int inits = 0;
};

TEST_F(DagNodeTreeTest, InitAllSurvivesInitialisationsThatMoveTheirNode)
{
    auto* first = new SelfWrapping;
    auto* second = new SelfWrapping;
    root->adopt(first);
    root->adopt(second);
    // Four SetUp nodes plus the two wrappers-to-be; each SelfWrapping is replaced by its wrapper,
    // so the count holds.
    const std::size_t before = root->children().size();
    testing::internal::CaptureStderr();
    DagNode::initAll(root);
    testing::internal::GetCapturedStderr();
    // One init each shows the walk does not initialise a moved node a second time when it reaches
    // the wrapper.
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(second->inits, 1);
    EXPECT_EQ(root->children().size(), before);  // each moved into its own new wrapper
    EXPECT_EQ(first->parent()->parent(), root);
    EXPECT_EQ(second->parent()->parent(), root);
}

// ---- connections between nodes ---------------------------------------------------------

class DagNodeLinkTest : public SceneFixture {
protected:
    // Defaults to a child of root.
    DagNode* plain(DagNode* parent = nullptr) { return make("TestPlain", parent ? parent : root); }
};

TEST_F(DagNodeLinkTest, DirtinessCrossesConnectionsAndPullsComputeOnce)
{
    DagNode* a = plain();
    DagNode* b = plain();
    // With a.in = 1, a.out is 2, which flows into b.in, and b.out is 3; "out" is computed once per
    // node, two in all.
    ASSERT_TRUE(DagNode::connect(a, String("out"), b, String("in")));
    a->setDouble("in", 1.0);
    EXPECT_DOUBLE_EQ(b->getDouble("out"), 3.0);  // (1 + 1) + 1
    EXPECT_EQ(computeCount()["out"], 2);
    EXPECT_DOUBLE_EQ(b->getDouble("out"), 3.0);  // clean: no recompute
    EXPECT_EQ(computeCount()["out"], 2);

    // Writing an equal value dirties nothing downstream.
    a->setDouble("in", 1.0);  // unchanged value: nothing dirtied
    EXPECT_FALSE(b->plug(String("out"))->isDirty());
    a->setDouble("in", 5.0);
    EXPECT_TRUE(b->plug(String("in"))->isDirty());
    EXPECT_TRUE(b->plug(String("out"))->isDirty());
    EXPECT_DOUBLE_EQ(b->getDouble("out"), 7.0);
    EXPECT_EQ(computeCount()["out"], 4);

    // NaN never equals itself, so every write of it is a change.
    a->setDouble("in", NAN);  // NaN always counts as a change
    EXPECT_TRUE(b->plug(String("out"))->isDirty());
    EXPECT_TRUE(std::isnan(b->getDouble("out")));
}

TEST_F(DagNodeLinkTest, ConnectWithAMissingPlugReportsAndGoesOn)
{
    DagNode* a = plain();
    DagNode* b = plain();
    testing::internal::CaptureStderr();
    // The source plug is checked first; only the first missing name is reported, with the node's
    // type name.
    EXPECT_FALSE(DagNode::connect(a, String("nope"), b, String("gone")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: nope is not a data attribute of node TestPlain\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DagNode::connect(a, String("out"), b, String("gone")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: gone is not a data attribute of node TestPlain\n");
    EXPECT_EQ(b->plug(String("in"))->input(), nullptr);
    EXPECT_TRUE(a->plug(String("out"))->outputs().empty());
}

TEST_F(DagNodeLinkTest, DisconnectByNameGivesTheDestinationItsOwnStorage)
{
    DagNode* a = plain();
    DagNode* b = plain();
    // Linking in to in lets b read a's value.
    DagNode::connect(a, String("in"), b, String("in"));
    a->setDouble("in", 4.0);
    EXPECT_DOUBLE_EQ(b->getDouble("in"), 4.0);
    DagNode::disconnect(a, String("in"), b, String("in"));
    EXPECT_EQ(b->plug(String("in"))->input(), nullptr);
    b->setDouble("in", 9.0);
    EXPECT_DOUBLE_EQ(a->getDouble("in"), 4.0);

    testing::internal::CaptureStderr();  // a pair that is not connected changes nothing
    // The reversed pair was never linked, so it only prints an error.
    DagNode::disconnect(b, String("in"), a, String("in"));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error: ", 0), 0u);
}

// The chains of the storage-sharing fault: every plug downstream keeps valid storage and sees
// its (new) source's value, whatever order links are made and nodes deleted in. Run under ASan.
TEST_F(DagNodeLinkTest, DeletingTheHeadOfAChainLeavesTheRestSound)
{
    DagNode* a = plain();
    DagNode* b = plain();
    DagNode* c = plain();
    DagNode::connect(a, String("in"), b, String("in"));
    DagNode::connect(b, String("in"), c, String("in"));
    a->setDouble("in", 2.0);
    EXPECT_DOUBLE_EQ(c->getDouble("in"), 2.0);

    // Deleting the head cuts only its own link; c is still fed by b, and c.out = 6 + 1 = 7.
    delete a;
    EXPECT_EQ(b->plug(String("in"))->input(), nullptr);
    EXPECT_EQ(c->plug(String("in"))->input(), b->plug(String("in")));
    b->setDouble("in", 6.0);
    EXPECT_DOUBLE_EQ(c->getDouble("in"), 6.0);
    EXPECT_DOUBLE_EQ(c->getDouble("out"), 7.0);
}

TEST_F(DagNodeLinkTest, LinkingAboveAnExistingLinkReachesTheWholeChain)
{
    DagNode* a = plain();
    DagNode* b = plain();
    DagNode* c = plain();
    // The lower link is made first, so linking a afterwards must still reach c.
    DagNode::connect(b, String("in"), c, String("in"));
    DagNode::connect(a, String("in"), b, String("in"));
    a->setDouble("in", 3.0);
    EXPECT_DOUBLE_EQ(b->getDouble("in"), 3.0);
    EXPECT_DOUBLE_EQ(c->getDouble("in"), 3.0);
    delete b;  // the middle goes: c keeps storage of its own
    EXPECT_EQ(c->plug(String("in"))->input(), nullptr);
    c->setDouble("in", 8.0);
    EXPECT_DOUBLE_EQ(c->getDouble("in"), 8.0);
    EXPECT_DOUBLE_EQ(a->getDouble("in"), 3.0);
    EXPECT_TRUE(a->plug(String("in"))->outputs().empty());
}

TEST_F(DagNodeLinkTest, DeletingASubtreeDisconnectsLinksIntoAndOutOfIt)
{
    DagNode* parent = make("TestShape", root);
    DagNode* child = make("TestShape", parent);
    DagNode* outside = plain();
    // Links run root to parent to child on "renderIn", and between child.a and outside in both
    // directions.
    DagNode::connect(root, String("renderIn"), parent, String("renderIn"));
    DagNode::connect(parent, String("renderIn"), child, String("renderIn"));
    DagNode::connect(child, String("a"), outside, String("in"));
    DagNode::connect(outside, String("out"), child, String("a"));  // child.a has an input too
    root->setInt("renderIn", 2);
    EXPECT_EQ(child->getInt("renderIn"), 2);

    // Deleting parent takes child with it and clears every link on both sides; outside then
    // computes alone: 1.5 + 1 = 2.5.
    delete parent;
    EXPECT_TRUE(root->dataBlock()->plug("renderIn")->outputs().empty());
    EXPECT_EQ(outside->plug(String("in"))->input(), nullptr);
    EXPECT_TRUE(outside->plug(String("out"))->outputs().empty());
    outside->setDouble("in", 1.5);
    EXPECT_DOUBLE_EQ(outside->getDouble("out"), 2.5);
    root->setInt("renderIn", 0);
    EXPECT_EQ(root->getInt("renderIn"), 0);
}

// ---- typed access by name ----------------------------------------------------------------

TEST_F(DagNodeLinkTest, TypedAccessByNameReportsMissingPlugsWithTheNodePath)
{
    DagNode* n = plain();
    testing::internal::CaptureStderr();
    // A missing plug returns 0 and names the node path; root's empty path leaves nothing after "in
    // ".
    EXPECT_EQ(n->getDouble("nope"), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: plug nope does not exist in :TestPlain0\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(root->getDouble("nope"), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: plug nope does not exist in \n");

    testing::internal::CaptureStderr();
    const Pnt3d& z1 = n->getPnt3d("nope");
    const Pnt3d& z2 = root->getPnt3d("gone");
    const Mat4d& m = n->getMat4d("nope");
    n->setDouble("nope", 1.0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(&z1, &z2);  // one zero value for every failed call
    EXPECT_EQ(z1.x, 0.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0) << i;  // the zero matrix, not the identity
}

TEST_F(DagNodeLinkTest, TypedAccessReachesElementsAndComputedPlugs)
{
    DagNode* s = make("TestShape", root);
    s->setPnt3d("p", Pnt3d(1, 2, 3));
    // Writing the element plug changes only p.y inside the stored point.
    s->setDouble("p.y", 5.0);
    const Pnt3d& p = s->getPnt3d("p");
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.y, 5.0);
    EXPECT_EQ(p.z, 3.0);
    const TwistLog& t = s->getTwistLog("rlog");
    // The expected values match p.x and p.y as set above.
    EXPECT_EQ(t[3], 1.0);
    EXPECT_EQ(t[4], 5.0);
    // Computed once; the second read finds the plug clean.
    EXPECT_EQ(computeCount()["rlog"], 1);
    s->getTwistLog("rlog");
    EXPECT_EQ(computeCount()["rlog"], 1);
    EXPECT_DOUBLE_EQ(s->rawDouble("a"), 1.0);
    // update computes "b", so the later raw read sees 2.0.
    s->update("b");
    EXPECT_DOUBLE_EQ(s->rawDouble("b"), 2.0);
    EXPECT_STREQ(s->getString("label").c_str(), "shape");
}

}  // namespace
