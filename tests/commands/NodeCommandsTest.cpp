/*
 * Drives scene commands through CommandFixture: run executes a command line and returns the node
 * it made, errorsOf returns what a line printed, node looks a path up, and sceneText serializes
 * the scene so that a refused line can be shown to change nothing. Paths separate nodes with ':'
 * and plug components with '.', and an index may also be written in brackets. A node's name is its
 * type plus a per-type counter that never goes back, not after a failure and not after a deletion.
 * Errors and warnings are compared with the exact text printed.
 */
#include "CommandFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"

namespace {

using NodeCommandsTest = CommandFixture;

TEST_F(NodeCommandsTest, NewNamesNodesByTypeCounter) {
    // The default scene already holds :Clock0, so the Clock counter gives 1; with no -path the
    // node goes last under the root.
    DagNode* clock = run("new -type Clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->path() == ":Clock1");  // next to the default scene's :Clock0
    EXPECT_EQ(clock->index(), 1);
    EXPECT_EQ(clock->parent(), DagNode::root());
    EXPECT_EQ(DagNode::root()->children().back(), clock);

    // -path names the parent; each type counts on its own, so the first Transform is Transform0
    // even under Clock1.
    DagNode* t = run("new -type Transform -path :Clock1");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->path() == ":Clock1:Transform0");
    // matChild exists only once the node's init has run, so its presence shows that new ran init.
    EXPECT_NE(t->plug("matChild"), nullptr);  // init has run
}

TEST_F(NodeCommandsTest, FailedNewLeavesNothingAndKeepsTheCounter) {
    const std::string before = sceneText();
    EXPECT_EQ(errorsOf("new -type Transform -path :Nowhere"), "Error: invalid path\n");
    // With both the type and the path bad, the type is reported, so it is checked first.
    EXPECT_EQ(errorsOf("new -type Foo -path :Nowhere"), "Error: invalid type\n");
    // Type names match case exactly, and new cannot make a Shape.
    EXPECT_EQ(errorsOf("new -type transform"), "Error: invalid type\n");
    EXPECT_EQ(errorsOf("new -type Shape"), "Error: invalid type\n");
    EXPECT_EQ(sceneText(), before);
    // The four failures used up no Transform number: the next one is still Transform0.
    DagNode* t = run("new -type Transform");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->name() == "Transform0");
}

TEST_F(NodeCommandsTest, NewRefusesASecondSceneRoot) {
    DagNode* root = DagNode::root();
    const std::string before = sceneText();
    EXPECT_EQ(errorsOf("new -type Scene"), "Error: invalid type\n");
    // A second Scene is refused under the root and under another node alike.
    EXPECT_EQ(errorsOf("new -type Scene -path :Clock0"), "Error: invalid type\n");
    EXPECT_EQ(DagNode::root(), root);
    EXPECT_EQ(sceneText(), before);
}

TEST_F(NodeCommandsTest, DeleteRemovesTheSubtreeAndNeverRewindsCounters) {
    run("new -type Transform");
    run("new -type Thing -path :Transform0");
    // Thing0 under Transform0 feeds Clock0.dt, so deleting Transform0 must take its child along
    // and cut that link.
    run("connect -src :Transform0:Thing0.w -dst :Clock0.dt");
    EXPECT_EQ(run("delete -path :Transform0"), nullptr);
    EXPECT_EQ(node(":Transform0"), nullptr);
    // The plug it fed is unconnected and usable.
    Plug* dt = node(":Clock0")->plug("dt");
    EXPECT_EQ(dt->input(), nullptr);
    node(":Clock0")->setDouble("dt", 0.5);
    EXPECT_DOUBLE_EQ(node(":Clock0")->getDouble("dt"), 0.5);

    // Counters never rewind: with Transform0 gone the next Transform is Transform1, and Thing goes
    // on the same way.
    EXPECT_TRUE(run("new -type Transform")->name() == "Transform1");
    EXPECT_TRUE(run("new -type Thing")->name() == "Thing1");
    EXPECT_EQ(errorsOf("delete -path :Transform0"), "Error: invalid path\n");
}

TEST_F(NodeCommandsTest, DeleteRefusesTheRoot) {
    DagNode* root = DagNode::root();
    const std::string before = sceneText();
    // The root's own path and a path ending at it are both refused; rfind(prefix, 0) == 0 checks
    // that the text starts with "Error: ".
    for (const char* line : {"delete -path :", "delete -path any:"}) {
        const std::string errors = errorsOf(line);
        EXPECT_EQ(errors.rfind("Error: ", 0), 0u) << line;
    }
    EXPECT_EQ(DagNode::root(), root);
    EXPECT_EQ(sceneText(), before);
}

TEST_F(NodeCommandsTest, SetWritesIntAndDoubleAttributes) {
    run("new -type Thing");
    DagNode* thing = node(":Thing0");
    run("set -path :Clock0.f -value 12");
    EXPECT_EQ(node(":Clock0")->getInt("f"), 12);
    // fd follows f, 12 giving 12.0, so setting f dirtied its dependents.
    EXPECT_DOUBLE_EQ(node(":Clock0")->getDouble("fd"), 12.0);  // dependents were dirtied
    run("set -path :Clock0.f -value -5");
    EXPECT_EQ(node(":Clock0")->getInt("f"), -5);
    // Integers read only their leading digits and print no error: "abc" gives 0 and "42xyz" gives
    // 42.
    run("set -path :Clock0.f -value abc");
    EXPECT_EQ(node(":Clock0")->getInt("f"), 0);
    run("set -path :Clock0.f -value 42xyz");
    EXPECT_EQ(node(":Clock0")->getInt("f"), 42);
    run("set -path :Thing0.w -value 2.5e-3");
    EXPECT_DOUBLE_EQ(thing->getDouble("w"), 0.0025);
    // Only y changes; the point's other components stay 1 and 3.
    run("set -path :Thing0.pos.y -value -7.25");  // an element of a point
    EXPECT_EQ(thing->getPnt3d("pos"), Pnt3d(1, -7.25, 3));
    run("set -path :Thing0.col.b -value 1");
    EXPECT_DOUBLE_EQ(thing->getRgb3d("col").b, 1.0);
    // The bracket form and the dot form of an index name the same element.
    run("set -path :Thing0.pts[1].z -value 4");
    EXPECT_DOUBLE_EQ(thing->getPnt3dArray("pts")[1].z, 4.0);
}

TEST_F(NodeCommandsTest, SetErrors) {
    run("new -type Thing");
    // Bools, strings and whole points cannot be set, and Int values beyond 32 bits are refused
    // with the text they were given.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"set -path :Nowhere.f -value 1", "Error: node :Nowhere does not exists\n"},
        {"set -path :Clock0 -value 1", "Error:  unknown data attribute\n"},
        {"set -path :Clock0.nope -value 1", "Error: nope unknown data attribute\n"},
        {"set -path :Thing0.b -value 1", "Error: data type cannot be set.\n"},
        {"set -path :Thing0.label -value x", "Error: data type cannot be set.\n"},
        {"set -path :Thing0.pos -value 1", "Error: data type cannot be set.\n"},
        {"set -path :Thing0.n -value 2147483648", "Error: 2147483648 does not fit an Int.\n"},
        {"set -path :Thing0.n -value -99999999999", "Error: -99999999999 does not fit an Int.\n"},
    };
    const std::string before = sceneText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(errorsOf(c.first), c.second);
    }
    EXPECT_EQ(sceneText(), before);
    // Both ends of a 32-bit int are accepted; the minimum is written -2147483647 - 1 because the
    // literal 2147483648 does not fit an int.
    run("set -path :Thing0.n -value -2147483648");
    EXPECT_EQ(node(":Thing0")->getInt("n"), -2147483647 - 1);
    run("set -path :Thing0.n -value 2147483647");
    EXPECT_EQ(node(":Thing0")->getInt("n"), 2147483647);
}

TEST_F(NodeCommandsTest, ConnectSharesTheSourceValue) {
    run("new -type Thing");
    run("new -type Thing");
    // Thing1.w now reads Thing0.w, so a value set at the source shows at the destination.
    run("connect -src :Thing0.w -dst :Thing1.w");
    Plug* dst = node(":Thing1")->plug("w");
    EXPECT_EQ(dst->inputNode(), node(":Thing0"));
    run("set -path :Thing0.w -value 3");
    EXPECT_DOUBLE_EQ(node(":Thing1")->getDouble("w"), 3.0);

    // A missing node is passed over without a word; a missing attribute is reported.
    EXPECT_EQ(errorsOf("connect -src :Nowhere.f -dst :Thing1.w"), "");
    EXPECT_EQ(dst->inputNode(), node(":Thing0"));
    EXPECT_EQ(errorsOf("connect -src :Thing0.nope -dst :Thing1.w"),
              "Error: nope is not a data attribute of node Thing\n");
    EXPECT_EQ(dst->inputNode(), node(":Thing0"));

    // A new source replaces the old one with a warning.
    const std::string warning = errorsOf("connect -src :Clock0.dt -dst :Thing1.w");
    EXPECT_NE(warning.find("Warning: input of :Thing1.w was replaced."), std::string::npos);
    EXPECT_EQ(dst->inputNode(), node(":Clock0"));
}

TEST_F(NodeCommandsTest, AnIndexPastTheEndNamesNothingAndTheLineChangesNothing) {
    run("new -type Transform");
    run("new -type Transform");
    run("new -type Thing");
    // The trailing space is part of the printed text.
    const std::string pastTheEnd = "Error: index over-estimates array capacity \n";
    // pos.9 is past the end, so y must not then be looked up on the whole pos plug as if there
    // were no index.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"connect -src :Transform0.matChild.99 -dst :Transform1.matParent",
         pastTheEnd + "Error: matChild.99 is not a data attribute of node Transform\n"},
        {"connect -src :Transform0.matChild -dst :Transform1.matParent.16",
         pastTheEnd + "Error: matParent.16 is not a data attribute of node Transform\n"},
        {"connect -src :Thing0.pts.1.7 -dst :Thing0.w",
         pastTheEnd + "Error: pts.1.7 is not a data attribute of node Thing\n"},
        // Past the end, then a component: the walk must not go on from the whole plug.
        {"set -path :Thing0.pos.9.y -value 3", pastTheEnd + "Error: pos.9.y unknown data attribute\n"},
        {"set -path :Thing0.pts.2.x -value 3", pastTheEnd + "Error: pts.2.x unknown data attribute\n"},
    };
    // Each case goes to expectRefused with the exact text it must print.
    expectRefused(cases);
}

// Looking an element path up makes the element plugs it names, which a stored compound saves: a
// refused line takes back the ones its lookups made, with the plug indexes they took, and the
// saved scene stays as it was to the byte. None of these element plugs exist beforehand.
TEST_F(NodeCommandsTest, ARefusedLineLeavesTheSavedSceneAsItWas) {
    run("new -type Transform");
    run("new -type Thing");
    const std::string cycle = ": the connection would close a cycle.\n";
    // A Transform's matChild element into its own matParent element closes a cycle, whatever the
    // indexes; pos.x prints as pos.0, as messages give components by number, and pts[1].z is
    // pts.1.2, so that line connects a plug to itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"connect -src :Transform0.matChild.12 -dst :Transform0.matParent.12",
         "Error: cannot connect :Transform0.matChild.12 to :Transform0.matParent.12" + cycle},
        {"connect -src :Transform0.matChild.13 -dst :Transform0.matParent.12",
         "Error: cannot connect :Transform0.matChild.13 to :Transform0.matParent.12" + cycle},
        {"connect -src :Thing0.pts.1 -dst :Thing0.pos.x",
         "Error: cannot connect :Thing0.pts.1 (Pnt3d) to :Thing0.pos.0 (Double): the plug types differ.\n"},
        {"connect -src :Thing0.pts[1].z -dst :Thing0.pts.1.2", "Error: cannot connect :Thing0.pts.1.2 to itself.\n"},
        {"connect -src :Thing0.pts.0.x -dst :Thing0.pts.1.y",
         "Error: cannot connect :Thing0.pts.0.0 to :Thing0.pts.1.1: the connection would close a cycle.\n"},
        {"connect -src :Thing0.pts.0.x -dst :Thing0.nope", "Error: nope is not a data attribute of node Thing\n"},
        {"connect -src :Thing0.pos.x -dst :Thing0.pts.1.7",
         "Error: index over-estimates array capacity \nError: pts.1.7 is not a data attribute of node Thing\n"},
        {"set -path :Thing0.pts.1 -value 3", "Error: data type cannot be set.\n"},
        {"set -path :Thing0.pts.0.9 -value 3",
         "Error: index over-estimates array capacity \nError: pts.0.9 unknown data attribute\n"},
        {"setkey -path :Thing0.pts.1", "Error: :Thing0.pts.1 is neither a Double nor a Rgb3d attribute.\n"},
        {"setkey -path :Transform0.matChild.12",
         "Error: :Transform0.matChild.12 cannot be keyed: :Transform0.matChild is computed by its node.\n"},
    };
    expectRefused(cases);
    // Nothing is left of them: the next element plug made takes the index the first one took.
    const int counter = node(":Thing0")->dataBlock()->plugCounter();
    // plugCounter is the next plug index; looking pts.1.2 up now makes the element pts.1, which
    // takes exactly that index, so the refused lines gave back every index they took.
    EXPECT_EQ(node(":Thing0")->plug("pts.1.2")->parent()->index(), counter);
}

TEST_F(NodeCommandsTest, LinkMessagesNameElementsByTheirWholePath) {
    run("new -type Transform");
    run("new -type Thing");
    run("new -type Thing");
    // Connecting w to pos.y a second time from the same source still counts as a replacement and
    // warns.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"connect -src :Transform0.matChild.12 -dst :Transform0.matParent.12",
         "Error: cannot connect :Transform0.matChild.12 to :Transform0.matParent.12: the connection would "
         "close a cycle.\n"},
        {"connect -src :Thing0.pts.1 -dst :Thing0.pos.x",
         "Error: cannot connect :Thing0.pts.1 (Pnt3d) to :Thing0.pos.0 (Double): the plug types differ.\n"},
        {"connect -src :Thing0.pts[1].z -dst :Thing0.pts.1.2", "Error: cannot connect :Thing0.pts.1.2 to itself.\n"},
        {"connect -src :Thing0.w -dst :Thing1.pos.y", ""},
        {"connect -src :Thing0.w -dst :Thing1.pos.y", "Warning: input of :Thing1.pos.1 was replaced.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(errorsOf(c.first), c.second);
    }
}

TEST_F(NodeCommandsTest, ParentMovesAndRewires) {
    run("new -type Transform");
    run("new -type Transform");
    run("new -type Thing -path :Transform0");
    // The move rewires Thing0's renderIn to its new parent, Transform1.
    run("parent -child :Transform0:Thing0 -parent :Transform1");
    DagNode* thing = node(":Transform1:Thing0");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(node(":Transform0:Thing0"), nullptr);
    EXPECT_EQ(thing->plug("renderIn")->inputNode(), node(":Transform1"));

    // A Transform under a Transform also gets its parent frame.
    run("parent -child :Transform1 -parent :Transform0");
    // A Transform moved under a Transform also has its matParent fed by the new parent.
    EXPECT_EQ(node(":Transform0:Transform1")->plug("matParent")->inputNode(), node(":Transform0"));

    EXPECT_EQ(errorsOf("parent -child :Transform0 -parent :Nowhere"), "Error: :Nowhere is not a valid path.\n");
    // With both paths bad, the parent's is reported, so it is checked before the child's.
    EXPECT_EQ(errorsOf("parent -child :Nowhere -parent :Nope"), "Error: :Nope is not a valid path.\n");
    EXPECT_EQ(errorsOf("parent -child :Nowhere -parent :Transform0"), "Error: :Nowhere is not a valid path.\n");
}

TEST_F(NodeCommandsTest, ParentDefaultsToTheSelectionOrder) {
    run("new -type Thing");
    run("new -type Transform");
    run("select -path :Thing0");
    run("select -multiple -path :Transform0");
    // With no flags, the first selected node is the child and the second is the parent.
    run("parent");
    EXPECT_NE(node(":Transform0:Thing0"), nullptr);
}

TEST_F(NodeCommandsTest, ParentUnderItsCurrentParentMovesToTheEnd) {
    run("new -type Transform");
    run("new -type Thing -path :Transform0");
    run("new -type Thing -path :Transform0");
    // Parenting under the current parent moves the node to the end of the children and replaces
    // its renderIn link, with a warning.
    const std::string errors = errorsOf("parent -child :Transform0:Thing0 -parent :Transform0");
    EXPECT_NE(errors.find("Warning: input of :Transform0:Thing0.renderIn was replaced."), std::string::npos);
    EXPECT_TRUE(node(":Transform0")->children().back()->name() == "Thing0");
}

TEST_F(NodeCommandsTest, ParentRefusesCycles) {
    run("new -type Transform");
    run("new -type Transform -path :Transform0");
    run("new -type Thing -path :Transform0:Transform1");
    const std::string before = sceneText();
    // Refused: a node under itself, under a descendant at two depths, and the root under anything.
    for (const char* line : {"parent -child :Transform0 -parent :Transform0",
                             "parent -child :Transform0 -parent :Transform0:Transform1",
                             "parent -child :Transform0 -parent :Transform0:Transform1:Thing0",
                             "parent -child : -parent :Clock0"}) {
        SCOPED_TRACE(line);
        const std::string errors = errorsOf(line);
        EXPECT_EQ(errors.rfind("Error: ", 0), 0u);
        // No warning means nothing was rewired before the refusal.
        EXPECT_EQ(errors.find("Warning"), std::string::npos);  // nothing was rewired either
    }
    EXPECT_EQ(sceneText(), before);
}

}  // namespace
