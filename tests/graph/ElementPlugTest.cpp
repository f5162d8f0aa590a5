// Element plugs: paths into compounds, arrays and the key list.

#include "TestNode.h"

#include "graph/PlugPnt2dList.h"
#include "graph/TPlug.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using plugtest::TestNode;

namespace {

class ElementPlugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataBlock& b = node.block();
        b.addPnt3d(Pnt3d(1, 2, 3), "pos", true, true);
        b.addRgb3d(Rgb3d(0.1, 0.2, 0.3), "col", false, true);
        b.addMat4d(Mat4d::identity(), "m", false, false);
        b.addPnt3dArray(5, Pnt3d(0, 0, 0), "pts", true, true);
        b.addDouble(0, 0, 1, "d", false, false);
        b.addPnt2dList("ci", false, true);
        std::vector<Pnt3d> pts;
        // Item i is (i, 10 + i, 20 + i), so pts[3] is (3, 13, 23) and pts[4].z is 24.
        for (int i = 0; i < 5; ++i) pts.push_back(Pnt3d(i, 10 + i, 20 + i));
        b.setPnt3dArray("pts", pts);
    }
    DataBlock& block() { return node.block(); }

    TestNode node;
};

TEST_F(ElementPlugTest, PathsNameComponentsAndIndexes)
{
    struct Case {
        const char* path;
        double value;
    };
    const std::vector<Case> cases = {
        {"pos.x", 1}, {"pos.z", 3}, {"col.g", 0.2}, {"m.5", 1}, {"m.7", 0},
        {"pts[3].x", 3}, {"pts[3,0]", 3}, {"pts[3][1]", 13}, {"pts[4].z", 24}, {"pos.", 1},
    };
    for (const Case& k : cases) {
        Plug* p = block().plug(k.path);
        ASSERT_NE(p, nullptr) << k.path;
        EXPECT_EQ(p->getDouble(), k.value) << k.path;
    }
    EXPECT_EQ(block().plug("pts[3]")->getPnt3d(), Pnt3d(3, 13, 23));
    EXPECT_EQ(block().plug("nothing.x"), nullptr);
    EXPECT_EQ(block().plug("d.x"), nullptr);  // a plain double has no components
}

TEST_F(ElementPlugTest, ElementPlugIsMadeOnceWithTheCompoundsFlags)
{
    const int counter = block().plugCounter();
    Plug* x = block().plug("pos.x");
    EXPECT_EQ(block().plug("pos.x"), x);
    // A second lookup of the same path reuses the plug, so the counter rose by one only.
    EXPECT_EQ(block().plugCounter(), counter + 1);
    // An element plug is named by its index within the compound, not by the component letter.
    EXPECT_EQ(x->name(), "0");
    // It takes the compound's flags: "pos" is editable and stored, while "col", declared not
    // editable, gives "col.r" Stored alone.
    EXPECT_EQ(x->flags(), unsigned(Plug::Editable | Plug::Stored));
    EXPECT_EQ(x->parent(), block().plug("pos"));
    // It holds an index from the counter, but the block's index table does not list it.
    EXPECT_EQ(block().plugByIndex(x->index()), nullptr);
    EXPECT_EQ(block().plug("col.r")->flags(), unsigned(Plug::Stored));
}

TEST_F(ElementPlugTest, IndexPastTheCountReportsAndNamesNothing)
{
    // Answering the compound instead would hand a caller all of it, or a component of it that
    // the path does not name (pos.9.y would be pos.y), right after the error.
    for (const char* path : {"pts[7]", "pos.9", "pos.9.y", "pts[7].x", "pts[1].5"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(block().plug(path), nullptr) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: index over-estimates array capacity \n") << path;
    }
    testing::internal::CaptureStderr();
    // A write through an out-of-range path reports and changes nothing in "pos".
    node.setDouble("pos.9.y", 7.0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(node.getPnt3d("pos"), Pnt3d(1, 2, 3));
}

TEST_F(ElementPlugTest, ResizeAndWholeWritesKeepElementPlugsInsideTheItems)
{
    DataBlock& b = block();
    b.addIntArray(3, 0, "ia", false, false);
    b.setIntArray("ia", {1, 2, 3});
    // Growing with no fill value keeps the first items and sets the new ones to 0.
    b.plug("ia")->resize(5, nullptr);
    EXPECT_EQ(node.getIntArray("ia"), (std::vector<int>{1, 2, 3, 0, 0}));
    const int nine = 9;
    // With a fill value every item becomes 9, not only the added ones, giving {9, 9, 9, 9}.
    b.plug("ia")->resize(4, &nine);
    EXPECT_EQ(node.getIntArray("ia"), (std::vector<int>{9, 9, 9, 9}));

    Plug* last = b.plug("pts[4].y");
    ASSERT_NE(last, nullptr);
    // A whole write of 2 items removes element plugs for items past the new count.
    b.setPnt3dArray("pts", std::vector<Pnt3d>(2, Pnt3d(1, 1, 1)));
    EXPECT_EQ(b.plug("pts")->numElements(), 2);
    EXPECT_EQ(static_cast<TPlug*>(b.plug("pts"))->element(4), nullptr);  // gone with its item
    // Growing to 1000 items gives new storage; a fresh element path still reads the written value.
    b.setPnt3dArray("pts", std::vector<Pnt3d>(1000, Pnt3d(2, 2, 2)));
    EXPECT_EQ(b.plug("pts[1].y")->getDouble(), 2.0);
    b.setPnt3dArrayAt("pts", 1, Pnt3d(5, 5, 5));
    EXPECT_EQ(node.getPnt3dArray("pts")[1], Pnt3d(5, 5, 5));
    testing::internal::CaptureStderr();
    // A negative count is refused with an error and "ia" keeps its 4 items.
    b.plug("ia")->resize(-1, nullptr);
    // A read past the count answers the zero point and reports, adding to the captured errors.
    EXPECT_EQ(node.getPnt3dArrayAt("pts", 5000), Pnt3d(0, 0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: "), std::string::npos);
    EXPECT_EQ(node.getIntArray("ia").size(), 4u);
}

// A write of as many items as there were copies over them in place: the element plugs, and
// what they feed, read the new items; a write of another count still drops or adds its items.
TEST_F(ElementPlugTest, WholeWritesOfTheSameCountReadThroughTheSameElementPlugs)
{
    DataBlock& b = block();
    b.addPnt3d(Pnt3d(0, 0, 0), "copy", false, false);
    Plug* third = b.plug("pts[3]");
    Plug* thirdY = b.plug("pts[3].y");
    // "copy" reads item 3 through its element plug, so each round below also checks what that plug
    // feeds.
    ASSERT_TRUE(Plug::connect(third, b.plug("copy")));
    for (int round = 0; round < 3; ++round) {
        std::vector<Pnt3d> pts(5, Pnt3d(round, round, round));
        pts[3] = Pnt3d(100 + round, 200 + round, 300 + round);
        b.setPnt3dArray("pts", pts);
        // With 5 items written each round, the element plugs made before the loop are the ones
        // found again.
        EXPECT_EQ(b.plug("pts[3]"), third);
        EXPECT_EQ(third->getPnt3d(), pts[3]);
        EXPECT_EQ(thirdY->getDouble(), 200 + round);
        EXPECT_EQ(node.getPnt3d("copy"), pts[3]);
        EXPECT_EQ(node.getPnt3dArrayAt("pts", 4), Pnt3d(round, round, round));
    }
    // Three items drop element plug 3; a second write of 3 items then still reads through element
    // 2.
    b.setPnt3dArray("pts", std::vector<Pnt3d>(3, Pnt3d(7, 7, 7)));
    EXPECT_EQ(static_cast<TPlug*>(b.plug("pts"))->element(3), nullptr);
    b.setPnt3dArray("pts", std::vector<Pnt3d>(3, Pnt3d(8, 8, 8)));
    EXPECT_EQ(b.plug("pts[2].z")->getDouble(), 8.0);
}

TEST_F(ElementPlugTest, SelectionAndCollectionMakeElementPlugsWhereTheySay)
{
    EXPECT_FALSE(block().plug("pts")->isElementSelected(2));
    // The selection query on item 2 made its element plug.
    EXPECT_NE(static_cast<TPlug*>(block().plug("pts"))->element(2), nullptr);
    testing::internal::CaptureStderr();
    // "pos" is a compound but not an array, so the query reports and answers false.
    EXPECT_FALSE(block().plug("pos")->isElementSelected(0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Plug cannot be treated as an array.\n");

    std::list<Plug*> found;
    block().plug("pts")->collectByType(8, found);  // Pnt3d: every item
    EXPECT_EQ(found.size(), 5u);
    found.clear();
    block().addVec3d(Vec3d(1, 2, 3), "v", false, false);
    block().plug("v")->collectByType(4, found);  // Double in a Vec3d: only existing elements
    EXPECT_TRUE(found.empty());

    block().plug("pts[1].x")->setSelected(true);
    block().plug("pts[2]")->setSelected(true);
    // Clears selection on element plugs at any depth, an item's component as well as an item.
    block().deselectAll();
    EXPECT_FALSE(block().plug("pts[1].x")->isSelected());
    EXPECT_FALSE(block().plug("pts")->isElementSelected(2));
}

TEST_F(ElementPlugTest, KeyListOperationsKeepOnePlugPerKey)
{
    auto* ci = static_cast<PlugPnt2dList*>(block().plug("ci"));
    ci->pushBack(Pnt2d(0, 1));
    ci->pushBack(Pnt2d(5, 2));
    ci->pushBack(Pnt2d(10, 3));
    ASSERT_EQ(ci->numElements(), 3);
    Plug* third = ci->element(2);
    TPlug::ElementIterator it = ci->iteratorBegin();
    ++it;
    // Erasing the second key moves the third key's plug down to index 1, renames it "1" and leaves
    // no element 2.
    ci->erase(it);
    EXPECT_EQ(ci->numElements(), 2);
    EXPECT_EQ(ci->element(1), third);
    EXPECT_EQ(third->name(), "1");
    EXPECT_EQ(third->getPnt2d(), Pnt2d(10, 3));
    EXPECT_EQ(ci->element(2), nullptr);

    ci->pushFront(Pnt2d(-1, 1));
    it = ci->iteratorBegin();
    ++it;
    ++it;
    // Inserts before the third position: after the pushFront the order is (-1,1), (0,1), (10,3),
    // so (7,7) goes before (10,3).
    ci->insert(it, Pnt2d(7, 7));
    std::vector<Pnt2d> keys;
    std::vector<std::string> names;
    for (TPlug::ElementIterator i = ci->iteratorBegin(); i != ci->iteratorEnd(); ++i) {
        keys.push_back(i.plug()->getPnt2d());
        names.push_back(i.plug()->name().c_str());
        // The iterator's key pointer and its plug read the same key.
        EXPECT_EQ(*i.key, keys.back());
    }
    EXPECT_EQ(keys, (std::vector<Pnt2d>{{-1, 1}, {0, 1}, {7, 7}, {10, 3}}));
    // Names are renumbered after each insertion to match positions.
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3"}));

    // After this resize, index 5 cannot be reached: its lookup reports an overflow and answers
    // null.
    ci->resize(6, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(block().plug("ci[5]"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  index overflows data.\n");
}

TEST_F(ElementPlugTest, KeyListNotifiesOnlyThroughChangedKeys)
{
    block().addDouble(0, 0, 1, "y", false, false);
    block().affects("ci", "y");
    // Computes "y" so it starts clean before the key-list changes below.
    node.getDouble("y");
    auto* ci = static_cast<PlugPnt2dList*>(block().plug("ci"));
    ci->pushBack(Pnt2d(0, 0));
    // Appending the first key to the empty list leaves "y" clean.
    EXPECT_FALSE(block().plug("y")->isDirty());
    ci->pushFront(Pnt2d(1, 1));
    // Adding a key in front of the existing one makes "y" dirty.
    EXPECT_TRUE(block().plug("y")->isDirty());
    node.getDouble("y");
    ci->erase(ci->iteratorBegin());
    // After a recompute, erasing the front key leaves "y" clean.
    EXPECT_FALSE(block().plug("y")->isDirty());
}


// A connected key list shares its source's keys; element plugs made on it designate those keys.
// Erasing a key through the source must not leave them on the freed key.
TEST_F(ElementPlugTest, ErasingASharedKeyMovesTheSharersElementPlugsOff)
{
    block().addPnt2dList("copy", false, true);
    auto* ci = static_cast<PlugPnt2dList*>(block().plug("ci"));
    Plug* copy = block().plug("copy");
    ci->pushBack(Pnt2d(0, 1));
    ci->pushBack(Pnt2d(5, 2));
    ci->pushBack(Pnt2d(10, 3));
    // From here "copy" shares the source's three keys.
    ASSERT_TRUE(Plug::connect(ci, copy));
    // Element plugs 1 and 2 on "copy" are made after this resize, each designating one of the
    // shared keys.
    copy->resize(3, nullptr);
    Plug* second = block().plug("copy[1]");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(block().plug("copy[2]"), nullptr);

    TPlug::ElementIterator it = ci->iteratorBegin();
    ++it;
    ci->erase(it);
    EXPECT_EQ(copy->getPnt2dList(), (std::list<Pnt2d>{{0, 1}, {10, 3}}));
    // The plug that designated the erased key now reads the key that followed it, (10, 3), and
    // element 2 of "copy" is gone.
    EXPECT_EQ(second->getPnt2d(), Pnt2d(10, 3));
    EXPECT_EQ(static_cast<TPlug*>(copy)->element(2), nullptr);
}

}  // namespace
