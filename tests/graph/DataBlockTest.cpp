// The plug store: declarations, dependencies, editors, lookups by name and the plug-type
// registry.

#include "TestNode.h"

#include "graph/EditorWindow.h"
#include "graph/PlugDouble.h"
#include "graph/PlugNodeList.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugRgb3d.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using plugtest::TestNode;

namespace {

// Stands in for an editor window: closeWindow only counts its calls, so a test can see how many
// times the block closed it.
struct FakeEditor : EditorWindow {
    int closed = 0;
    void closeWindow() override { ++closed; }
};

TEST(DataBlockTest, DeclarationsDependenciesAndTheirWarnings)
{
    TestNode node;
    DataBlock& b = node.block();
    // Declared with value 5 outside its 0..1 range; the read further down shows the value is kept
    // as given.
    b.addDouble(5, 0, 1, "a", true, false);
    b.addRgb3d(Rgb3d(1, 1, 1), "c", false, true);
    b.addDouble(0, 0, 1, "out", false, false);
    // Taken after the three valid declarations; the refused duplicate below must not advance it.
    const int counter = b.plugCounter();
    testing::internal::CaptureStderr();
    // Same name with another type: refused with the first warning, and the first "a" with its
    // value 5 stays.
    b.addInt(3, 0, 9, "a", false, false);
    b.affects("a", "out");
    // A second identical dependency only warns, so "a" still lists one affected plug.
    b.affects("a", "out");
    // An element path and an unknown name are both refused as dependency ends, each with its own
    // "is not a plug" warning.
    b.affects("a.x", "out");
    b.affects("a", "none");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: a exists already, not added.\n"
              "Warning: plugs are already connected.\n"
              "Warning: a.x is not a plug.\n"
              "Warning: none is not a plug.\n");
    EXPECT_EQ(b.plugCounter(), counter);
    EXPECT_EQ(node.getDouble("a"), 5.0);  // first plug, first value, range not enforced
    EXPECT_EQ(b.plug("a")->affected().size(), 1u);
    // An unstored output with a declared dependency starts dirty; the stored input it depends on
    // does not.
    EXPECT_TRUE(b.plug("out")->isDirty());
    EXPECT_FALSE(b.plug("a")->isDirty());
    auto* c = static_cast<PlugRgb3d*>(b.plug("c"));
    // addRgb3d takes no range, yet the colour plug reports 0..1.
    EXPECT_EQ(c->min(), 0.0);
    EXPECT_EQ(c->max(), 1.0);
    // Declared not editable but stored, so Stored is the only flag.
    EXPECT_EQ(b.plug("c")->flags(), unsigned(Plug::Stored));

    std::list<Plug*> doubles;
    b.addPnt3d(Pnt3d(0, 0, 0), "p", false, false);
    // Makes the Double element plug p.x before collecting; the Double list below still holds just
    // the two declared doubles.
    b.plug("p.x");
    b.collectPlugsByType(PlugDouble::id, doubles);
    EXPECT_EQ(doubles, (std::list<Plug*>{b.plug("a"), b.plug("out")}));
    doubles.clear();
    b.collectPlugsByType(PlugPnt3d::id, doubles);
    EXPECT_TRUE(doubles.empty());
}

TEST(DataBlockTest, ClearingKeepsOrRestartsTheNumberingAndClosesEditors)
{
    TestNode node;
    DataBlock& b = node.block();
    FakeEditor one;
    FakeEditor two;
    b.addEditor(&one);
    b.addEditor(&one);
    b.addEditor(&two);
    b.addEditor(nullptr);
    b.removeEditor(&two);
    // Two entries remain: "one" is listed twice, the null was not added and "two" was removed; the
    // close count of 2 below comes from the duplicate.
    EXPECT_EQ(b.editors().size(), 2u);

    b.addDouble(0, 0, 1, "a", false, false);
    b.addDouble(0, 0, 1, "b", false, false);
    // Drops the plugs but keeps the counter: "a" and "b" took 0 and 1, so the next "a" gets index
    // 2 and is found under it.
    b.clear();
    EXPECT_EQ(b.plug("a"), nullptr);
    b.addDouble(0, 0, 1, "a", false, false);
    EXPECT_EQ(b.plug("a")->index(), 2);
    EXPECT_EQ(b.plugByIndex(2), b.plug("a"));
    EXPECT_EQ(one.closed, 0);
    // Closes every listed editor (twice for "one"), empties the list and restarts numbering, so
    // the next "a" gets index 0.
    b.clearAndCloseEditors();
    EXPECT_EQ(one.closed, 2);
    EXPECT_TRUE(b.editors().empty());
    b.addDouble(0, 0, 1, "a", false, false);
    EXPECT_EQ(b.plug("a")->index(), 0);
}

TEST(DataBlockTest, AccessByMissingNameReportsTheOwnerPathAndAnswersZero)
{
    // The child's error path below is ":Clock0" while the parentless root reports an empty path,
    // so the root's name is not part of a path.
    TestNode root("Root");
    TestNode* child = new TestNode("Clock0", &root);
    child->block().addDouble(1, 0, 2, "f", false, false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(root.getDouble("nope"), 0.0);
    // A missing name still yields a usable reference: the matrix read back here has all 16 entries
    // at 0.
    const Mat4d& m = child->getMat4d("nope");
    const Pnt3d& p1 = root.getPnt3d("nope");
    const Pnt3d& p2 = child->getPnt3d("nope");
    // A write to a missing name only reports; the existing "f" keeps 1.
    child->setDouble("nope", 3.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: plug nope does not exist in \n"
              "Error: plug nope does not exist in :Clock0\n"
              "Error: plug nope does not exist in \n"
              "Error: plug nope does not exist in :Clock0\n"
              "Error: plug nope does not exist in :Clock0\n");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], 0.0);
    // Missing Pnt3d reads on two different nodes hand back the very same object.
    EXPECT_EQ(&p1, &p2);
    EXPECT_EQ(child->getDouble("f"), 1.0);
}

// Names that share prefixes or lengths, declared out of order: each finds its own plug, and
// a prefix, an extension or a name of the same length finds none.
TEST(DataBlockTest, LookUpByNameAmongNamesOfEqualLengthAndSharedPrefixes)
{
    TestNode node;
    DataBlock& b = node.block();
    // Declared out of order, with shared prefixes ("p", "pnoisy", "ptotal", "poctree") and equal
    // lengths ("cx", "cy", "z").
    const char* const names[] = {"pnoisy", "p", "cy", "rlogTotal", "cx", "ptotal", "rlog", "z",
                                 "poctree", "rlogNoisy", "bboxRings", "bbox"};
    for (const char* name : names) b.addDouble(0, 0, 1, name, false, false);
    for (const char* name : names) {
        Plug* plug = b.plug(name);
        ASSERT_NE(plug, nullptr) << name;
        EXPECT_EQ(plug->name(), name);
        // The node's lookup by string_view must find the same plug as the block's.
        EXPECT_EQ(node.plug(std::string_view(name)), plug) << name;
    }
    // The empty name, prefixes, extensions and "P" all give null, so lookup matches whole names
    // and is case-sensitive.
    for (const char* absent : {"", "pn", "rlogs", "cz", "a", "bboxRing", "rlogTotals", "P"})
        EXPECT_EQ(b.plug(absent), nullptr) << absent;
}

TEST(DataBlockTest, RegistryHoldsTheBuiltInTypesAndLetsThemBeReplaced)
{
    ASSERT_NE(Plug::creatorFor("Pnt2dList"), nullptr);
    // At least 20 plug types are registered before any test adds one.
    EXPECT_EQ(Plug::typeRegistry().size() >= 20u, true);
    EXPECT_EQ(Plug::creatorFor("NoSuchType"), nullptr);
    const Plug::Creator builtIn = Plug::creatorFor("Double");
    // Registering an existing name replaces its creator instead of being refused.
    Plug::registerType(String("Double"), &PlugNodeList::create);
    EXPECT_EQ(Plug::creatorFor("Double"), &PlugNodeList::create);
    // Puts the built-in creator back so tests run after this one create real Double plugs.
    Plug::registerType(String("Double"), builtIn);

    TestNode node;
    // Made directly through the creator and handed to the block with addPlug rather than a typed
    // add call.
    auto* list = static_cast<PlugNodeList*>(PlugNodeList::create(&node.block()));
    node.block().addPlug(list, String("nodes"), false, false);
    TestNode a("A"), b("B"), c("C");
    // The stored list may repeat nodes; setData below replaces it whole.
    list->value() = {&a, &b, &c, &a, &b};
    const std::list<DagNode*> three{&c, &b, &a};
    // setData takes a pointer to a node list and the plug then holds an equal list, read back
    // through data().
    node.setData("nodes", &three);
    EXPECT_EQ(*static_cast<std::list<DagNode*>*>(node.data("nodes")), three);
    testing::internal::CaptureStderr();
    // Reading a node list as a double is not supported: it answers 0 and writes an error.
    EXPECT_EQ(list->getDouble(), 0.0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

}  // namespace
