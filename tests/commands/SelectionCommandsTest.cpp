/*
 * Exercises the select, deselect and translate commands by running command lines through
 * CommandFixture and reading back the scene. The checks look at four things: each node's "sel"
 * number, CmdSelect::selectionCounter, plug selection, and :Gizmo0, both whether it is visible and
 * which nodes its "transform" plug drives. Translate is checked three ways: through the gizmo,
 * through each selected node's Transform, and on points inside a scaled frame.
 */
#include "CommandFixture.h"

#include "commands/CmdSelect.h"
#include "graph/Plug.h"

#include <list>

namespace {

// Every test starts from the same four-node scene built in SetUp, plus the :Gizmo0 and :Clock0
// nodes the fixture provides.
class SelectionCommandsTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // :Transform0 holds :A (Thing0) and :B (Thing1); :Thing2 stands alone under the root.
        run("new -type Transform");
        run("new -type Thing -path :Transform0");
        run("new -type Thing -path :Transform0");
        run("new -type Thing");
    }

    static int sel(const char* path) { return node(path)->getInt("sel"); }
    static bool gizmoVisible() { return node(":Gizmo0")->getBool("visible"); }
    // The gizmo's targets are the nodes its "transform" plug feeds, so an empty result means the
    // gizmo is attached to nothing.
    static std::vector<DagNode*> gizmoTargets() {
        std::vector<DagNode*> targets;
        node(":Gizmo0")->plug("transform")->outputNodes(targets);
        return targets;
    }
    // DagNode::selection lists nodes by falling "sel" number, so the newest pick, numbered 1,
    // comes last.
    static std::list<DagNode*> selection() {
        std::list<DagNode*> nodes;
        DagNode::selection(nodes);
        return nodes;
    }
};

TEST_F(SelectionCommandsTest, PlainSelectReplacesTheSelectionAndShowsTheGizmo) {
    run("select -path :Transform0:Thing0");
    EXPECT_EQ(sel(":Transform0:Thing0"), 1);
    // The counter tracks how many nodes are selected, and the first plain pick sets it to 1.
    EXPECT_EQ(CmdSelect::selectionCounter, 1);
    EXPECT_TRUE(gizmoVisible());
    EXPECT_EQ(gizmoTargets(), std::vector<DagNode*>{node(":Transform0")});

    run("select -path :Thing2");  // no Transform above: the gizmo stays hidden
    EXPECT_EQ(sel(":Transform0:Thing0"), 0);
    EXPECT_EQ(sel(":Thing2"), 1);
    EXPECT_FALSE(gizmoVisible());
    EXPECT_TRUE(gizmoTargets().empty());

    run("select -path :Thing2");  // picking the selected node again empties the selection
    EXPECT_EQ(sel(":Thing2"), 0);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(CmdSelect::selectionCounter, 1);
}

TEST_F(SelectionCommandsTest, PlainSelectInsideASelectedSubtree) {
    run("select -path :Transform0");
    run("select -level 1 -path :Transform0:Thing1.pos");
    EXPECT_TRUE(node(":Transform0:Thing1")->plug("pos")->isSelected());
    run("select -path :Transform0:Thing0");
    EXPECT_EQ(sel(":Transform0"), 0);
    EXPECT_EQ(sel(":Transform0:Thing1"), 0);
    EXPECT_FALSE(node(":Transform0:Thing1")->plug("pos")->isSelected());
    EXPECT_EQ(sel(":Transform0:Thing0"), 1);
    EXPECT_TRUE(gizmoVisible());
}

// A multiple pick gives the newcomer 1 and moves older picks up. For example, picking Thing0 and
// then Thing2 leaves Thing2 at 1, Thing0 at 2 and the counter at 2.
TEST_F(SelectionCommandsTest, MultipleAddsTheNewestLast) {
    run("select -path :Transform0:Thing0");
    run("select -multiple -path :Thing2");
    EXPECT_EQ(sel(":Thing2"), 1);
    EXPECT_EQ(sel(":Transform0:Thing0"), 2);
    EXPECT_EQ(CmdSelect::selectionCounter, 2);
    EXPECT_EQ(selection(), (std::list<DagNode*>{node(":Transform0:Thing0"), node(":Thing2")}));

    run("select -multiple -path :Transform0:Thing1");
    EXPECT_EQ(selection(), (std::list<DagNode*>{node(":Transform0:Thing0"), node(":Thing2"),
                                                 node(":Transform0:Thing1")}));
    // Taking one out renumbers the rest and detaches the gizmo from its Transform, even though
    // another selected node shares it.
    run("select -multiple -path :Transform0:Thing0");
    EXPECT_EQ(selection(), (std::list<DagNode*>{node(":Thing2"), node(":Transform0:Thing1")}));
    EXPECT_EQ(sel(":Thing2"), 2);
    EXPECT_EQ(sel(":Transform0:Thing1"), 1);
    EXPECT_EQ(CmdSelect::selectionCounter, 2);
    EXPECT_TRUE(gizmoTargets().empty());

    // A plain select of an unselected node makes it the only one again.
    run("select -path :Transform0:Thing0");
    EXPECT_EQ(selection(), std::list<DagNode*>{node(":Transform0:Thing0")});
    EXPECT_EQ(sel(":Transform0:Thing0"), 1);
    EXPECT_EQ(CmdSelect::selectionCounter, 1);
}

TEST_F(SelectionCommandsTest, LevelOneSelectsAttributes) {
    run("select -path :Thing2");
    // Selecting an attribute here gives its node the number 2 and raises the counter to 2, while
    // :Thing2 stays selected.
    run("select -level 1 -path :Transform0:Thing0.pos");
    EXPECT_EQ(sel(":Transform0:Thing0"), 2);
    EXPECT_EQ(CmdSelect::selectionCounter, 2);
    EXPECT_TRUE(node(":Transform0:Thing0")->plug("pos")->isSelected());
    run("select -level 1 -path :Transform0:Thing0.w");
    EXPECT_EQ(sel(":Transform0:Thing0"), 2);  // keeps its number
    EXPECT_TRUE(node(":Transform0:Thing0")->plug("w")->isSelected());
    run("select -level 1 -path :Transform0:Thing0.pts[1]");
    EXPECT_TRUE(node(":Transform0:Thing0")->plug("pts[1]")->isSelected());
    EXPECT_FALSE(gizmoVisible());  // a level-1 selection never touches the gizmo

    // A path without an attribute part, or with an empty one, is refused before any node is
    // touched.
    EXPECT_EQ(errorsOf("select -level 1 -path :Transform0:Thing1"), "Error: data expected as parameter\n");
    EXPECT_EQ(errorsOf("select -level 1 -path :Transform0:Thing1."), "Error: data expected as parameter\n");
    EXPECT_EQ(sel(":Transform0:Thing1"), 0);
    // An attribute that is missing, or an index past the end, selects nothing.
    for (const char* attribute : {"nope", "pts.9"}) {
        // The index past the end yields two error lines, the index error and then the missing-data
        // error. A plain missing name yields only the second.
        EXPECT_EQ(errorsOf(std::string("select -level 1 -path :Transform0:Thing1.") + attribute),
                  std::string(std::string(attribute) == "nope" ? "" : "Error: index over-estimates array capacity \n")
                      + "Error: no such data as " + attribute + "\n");
        EXPECT_EQ(sel(":Transform0:Thing1"), 0);
        EXPECT_EQ(CmdSelect::selectionCounter, 2);
    }
}

TEST_F(SelectionCommandsTest, UncountedSelectionNeverLeadsToANonPositiveNumber) {
    // Selected as a scene file leaves nodes: "sel" set, the counter still 0.
    run("set -path :Thing2.sel -value 1");
    run("set -path :Transform0:Thing1.sel -value 2");
    run("select -multiple -path :Thing2");
    // The counter is not raised by these "set" calls or by re-picking an already numbered node. So
    // the next level-1 pick below must still hand out a positive number.
    EXPECT_EQ(CmdSelect::selectionCounter, 0);
    run("select -level 1 -path :Transform0:Thing0.pos");
    EXPECT_GT(sel(":Transform0:Thing0"), 0);
}

// Gizmo and clock nodes, their attributes, a missing path and level 2 are all passed over
// silently, leaving the scene and the counter untouched.
TEST_F(SelectionCommandsTest, IgnoredTargets) {
    const std::string before = sceneText();
    for (const char* line : {"select -path :Gizmo0", "select -level 1 -path :Gizmo0.p0",
                             "select -path :Clock0", "select -path :Nowhere",
                             "select -level 2 -path :Thing2", "select -level 1 -path :Clock0.f"}) {
        EXPECT_EQ(errorsOf(line), "") << line;
    }
    EXPECT_EQ(sceneText(), before);
    EXPECT_EQ(CmdSelect::selectionCounter, 0);
}

TEST_F(SelectionCommandsTest, RootCanBeSelected) {
    run("select -path :");
    EXPECT_EQ(DagNode::root()->getInt("sel"), 1);
    EXPECT_FALSE(gizmoVisible());
}

TEST_F(SelectionCommandsTest, DeselectClearsEverythingAndIgnoresWords) {
    run("select -path :Transform0:Thing0");
    run("select -multiple -path :Thing2");
    run("select -level 1 -path :Thing2.pos");
    // Extra words and a path are ignored. Deselect clears node numbers, plug selection, the
    // counter and the gizmo's targets.
    EXPECT_EQ(errorsOf("deselect -path :Whatever and more"), "");
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(node(":Thing2")->plug("pos")->isSelected());
    EXPECT_FALSE(gizmoVisible());
    EXPECT_TRUE(gizmoTargets().empty());
    EXPECT_EQ(CmdSelect::selectionCounter, 0);
}

TEST_F(SelectionCommandsTest, SelectionCommandsWorkWithoutAGizmo) {
    run("delete -path :Gizmo0");
    EXPECT_EQ(errorsOf("select -path :Transform0:Thing0"), "");
    EXPECT_EQ(sel(":Transform0:Thing0"), 1);
    EXPECT_EQ(errorsOf("select -multiple -path :Transform0:Thing0"), "");
    EXPECT_EQ(errorsOf("deselect"), "");
    run("select -path :Transform0:Thing0");
    // With no gizmo to carry it, the move reaches :Transform0 directly: the displacement from p0
    // to p1 is (1,0,0), so tx becomes 1.
    EXPECT_EQ(errorsOf("translate -p0 0 0 0 -p1 1 0 0"), "");
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 1.0);
}

TEST_F(SelectionCommandsTest, TranslateThroughTheVisibleGizmo) {
    run("select -path :Transform0:Thing0");
    ASSERT_TRUE(gizmoVisible());
    run("translate -p0 1 1 1 -p1 2 3 4");
    // The gizmo is updated once and moves the Transform once. The displacement (1,2,3) from p0 to
    // p1 gives tx 1 and tz 3.
    EXPECT_EQ(TestGizmo::updates, 1);
    EXPECT_EQ(node(":Gizmo0")->getPnt3d("p0"), Pnt3d(1, 1, 1));
    EXPECT_EQ(node(":Gizmo0")->getPnt3d("p1"), Pnt3d(2, 3, 4));
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 1.0);  // moved by the gizmo once
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tz"), 3.0);
}

TEST_F(SelectionCommandsTest, TranslateWithoutSelectionChangesNothing) {
    const std::string before = sceneText();
    run("translate -p0 0 0 0 -p1 1 1 1");
    EXPECT_EQ(sceneText(), before);
}

TEST_F(SelectionCommandsTest, TranslateMovesEachSelectedNodesTransform) {
    run("select -level 1 -path :Transform0:Thing0.w");  // selected, gizmo hidden, no point
    run("select -level 1 -path :Transform0:Thing1.w");
    // Both selected nodes sit under :Transform0, and each moves it by (0.5,-1,2). Twice that gives
    // (1,-2,4).
    run("translate -p0 0 0 0 -p1 0.5 -1 2");
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 1.0);
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("ty"), -2.0);
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tz"), 4.0);
}

TEST_F(SelectionCommandsTest, TranslateMovesSelectedPointsInTheirFrame) {
    run("set -path :Transform0.s -value 2");
    run("set -path :Transform0.tx -value 10");
    run("select -level 1 -path :Transform0:Thing0.pos");
    run("select -level 1 -path :Thing2.w");
    // With scale 2 the world displacement (4,-2,6) becomes (2,-1,3) in the frame, and "pos" goes
    // from (1,2,3) to (3,1,6). A moved point leaves its Transform's tx at 10.
    run("translate -p0 0 0 0 -p1 4 -2 6");
    // The world displacement is halved by the scale of the frame the point lives in.
    EXPECT_EQ(node(":Transform0:Thing0")->getPnt3d("pos"), Pnt3d(3, 1, 6));
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 10.0);
    // A node without point and without Transform stays where it is.
    EXPECT_EQ(node(":Thing2")->getPnt3d("pos"), Pnt3d(1, 2, 3));

    run("select -level 1 -path :Thing2.pos");  // no Transform: moved by d unchanged
    // Both selected points move. :Thing2.pos, with no Transform, takes (1,1,1) whole, while
    // :Transform0:Thing0.pos takes the halved (0.5,0.5,0.5).
    run("translate -p0 0 0 0 -p1 1 1 1");
    EXPECT_EQ(node(":Thing2")->getPnt3d("pos"), Pnt3d(2, 3, 4));
    EXPECT_EQ(node(":Transform0:Thing0")->getPnt3d("pos"), Pnt3d(3.5, 1.5, 6.5));
}

TEST_F(SelectionCommandsTest, TranslateUnderASingularFrameSkipsThePoint) {
    run("set -path :Transform0.s -value 0");
    run("select -level 1 -path :Transform0:Thing0.pos");
    // Scale 0 leaves the frame without an inverse. A message is printed, the point keeps (1,2,3),
    // and its Transform is not moved in its place.
    EXPECT_EQ(errorsOf("translate -p0 0 0 0 -p1 1 1 1"), "Singular matrix\n");
    EXPECT_EQ(node(":Transform0:Thing0")->getPnt3d("pos"), Pnt3d(1, 2, 3));
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 0.0);
}

}  // namespace
