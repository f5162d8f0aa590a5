/*
 * Checks how DagNode gathers, orders and clears the selection, in a scene with two shapes under
 * the root, one shape under the first, and a plain node. DagNode::selection collects the nodes
 * whose "sel" is nonzero, highest value first, and rewrites their values to run from the count
 * down to 1. clearSelection zeroes "sel" and deselects plugs within one subtree only. Further
 * tests cover a shape's default plugs, pulling renderOut through connections, and the lookup that
 * turns pick names back into nodes and plugs.
 */
#include "DagNodeTestNodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace testnodes;

namespace {

class SelectionTest : public SceneFixture {
protected:
    // The tree's pre-order is root, a, b, c, plain; the tie-break test below depends on c coming
    // after a.
    void SetUp() override
    {
        SceneFixture::SetUp();
        a = make("TestShape", root);
        b = make("TestShape", a);
        c = make("TestShape", root);
        plain = make("TestPlain", root);
    }
    // Reads back each listed node's "sel" in list order, so a test can check the renumbering.
    std::vector<int> sels(const std::list<DagNode*>& nodes)
    {
        std::vector<int> out;
        for (DagNode* n : nodes)
            out.push_back(n->getInt("sel"));
        return out;
    }
    DagNode* a = nullptr;  // :TestShape0, pre-order a, b, c
    DagNode* b = nullptr;  // :TestShape0:TestShape1
    DagNode* c = nullptr;  // :TestShape2
    DagNode* plain = nullptr;
};

TEST_F(SelectionTest, NothingSelectedLeavesTheListEmpty)
{
    std::list<DagNode*> list;
    DagNode::selection(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SelectionTest, OrderFollowsSelValuesAndRenumbers)
{
    a->setInt("sel", 7);
    b->setInt("sel", 2);
    c->setInt("sel", 5);
    std::list<DagNode*> list;
    DagNode::selection(list);
    // Sorted highest first, 7, 5, 2 gives a, c, b, and the three values are rewritten to 3, 2, 1.
    EXPECT_EQ(list, (std::list<DagNode*>{a, c, b}));
    EXPECT_EQ(sels(list), (std::vector<int>{3, 2, 1}));

    std::list<DagNode*> again;  // stable when values are distinct
    DagNode::selection(again);
    // The renumbered values are distinct, so a second call keeps the same order and the same
    // numbers.
    EXPECT_EQ(again, list);
    EXPECT_EQ(sels(again), (std::vector<int>{3, 2, 1}));
}

TEST_F(SelectionTest, LargeValuesAndTheRootTakePart)
{
    // INT_MAX still sorts first, and with two entries it is renumbered to 2; the root is listed
    // like any other node.
    a->setInt("sel", INT_MAX);
    root->setInt("sel", 1);
    std::list<DagNode*> list;
    DagNode::selection(list);
    EXPECT_EQ(list, (std::list<DagNode*>{a, root}));
    EXPECT_EQ(a->getInt("sel"), 2);
}

TEST_F(SelectionTest, OfEqualValuesTheLastInPreOrderCounts)
{
    a->setInt("sel", 1);
    c->setInt("sel", 1);  // after a in pre-order: counts
    b->setInt("sel", 2);
    std::list<DagNode*> list;
    DagNode::selection(list);
    // a and c tie at 1 and only c is kept, so the list holds two entries, numbered 2 and 1.
    EXPECT_EQ(list, (std::list<DagNode*>{b, c}));
    EXPECT_EQ(sels(list), (std::vector<int>{2, 1}));
    EXPECT_EQ(a->getInt("sel"), 1);  // left out, untouched, still selected
    std::list<DagNode*> selected;
    // collectSelected still finds a in pre-order, because a's "sel" stayed nonzero.
    root->collectSelected(selected);
    EXPECT_EQ(selected, (std::list<DagNode*>{a, b, c}));
}

TEST_F(SelectionTest, ClearSelectionCoversTheSubtreeOnly)
{
    root->setInt("sel", 4);
    a->setInt("sel", 1);
    b->setInt("sel", 2);
    Plug* bp = b->plug(String("p"));
    Plug* bpx = b->plug(String("p.x"));
    bp->setSelected(true);
    bpx->setSelected(true);
    plain->plug(String("in"))->setSelected(true);

    // Clearing a reaches its child b and b's plugs, including the nested p.x, but not the root's
    // value or the plain node's plug.
    DagNode::clearSelection(a);
    EXPECT_EQ(a->getInt("sel"), 0);
    EXPECT_EQ(b->getInt("sel"), 0);
    EXPECT_FALSE(bp->isSelected());
    EXPECT_FALSE(bpx->isSelected());
    EXPECT_EQ(root->getInt("sel"), 4);
    EXPECT_TRUE(plain->plug(String("in"))->isSelected());

    DagNode::clearSelection(root);  // a node without "sel" is skipped, its plugs deselected
    EXPECT_FALSE(plain->plug(String("in"))->isSelected());
}

TEST_F(SelectionTest, ShapesStartUnselectedWithTheirOwnTypeAndDirtyRenderOut)
{
    EXPECT_EQ(a->getInt("sel"), 0);
    EXPECT_EQ(a->getInt("renderIn"), 0);
    Plug* out = a->plug(String("renderOut"));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isDirty());
    // "sel" is stored with the node but is not editable.
    EXPECT_FALSE(a->plug(String("sel"))->isEditable());
    EXPECT_TRUE(a->plug(String("sel"))->isStored());
    EXPECT_EQ(a->typeId(), TestShape::id);
    EXPECT_STREQ(a->typeName().c_str(), "TestShape");
    EXPECT_EQ(DagNode::createByTypeName(String("Shape")), nullptr);  // never made by name
}

TEST_F(SelectionTest, PullingRenderOutUpdatesRenderInAndSignalsDependents)
{
    DagNode::connect(root, String("renderIn"), a, String("renderIn"));
    DagNode::connect(a, String("renderOut"), c, String("renderOut"));
    root->setInt("renderIn", 1);
    // Clearing c's flag first lets the final check show that the update dirtied it again.
    c->plug(String("renderOut"))->clearDirty();
    // Pulling a's renderOut pulls its connected renderIn from the root, then marks the downstream
    // renderOut dirty.
    a->update("renderOut");
    EXPECT_FALSE(a->plug(String("renderOut"))->isDirty());
    EXPECT_FALSE(a->plug(String("renderIn"))->isDirty());
    EXPECT_EQ(a->getInt("renderIn"), 1);
    EXPECT_TRUE(c->plug(String("renderOut"))->isDirty());  // the signal reached downstream
}

TEST_F(SelectionTest, PickNamesLeadBackToNodesAndPlugs)
{
    // What the viewport does with a hit's names: node triples select children by type id and
    // instance number, a plug triple the plug by index below the node reached.
    DagNode* hit = root->findChild(TestShape::id, a->index());
    ASSERT_EQ(hit, a);
    hit = hit->findChild(TestShape::id, b->index());
    ASSERT_EQ(hit, b);
    Plug* p = b->plug(String("p"));
    EXPECT_EQ(DagNode::findPlugByIndex(hit, p->index()), p);
    // Only one TestPlain exists, so the next instance number finds no child and yields null.
    EXPECT_EQ(root->findChild(TestPlain::id, plain->index() + 1), nullptr);
}

}  // namespace
