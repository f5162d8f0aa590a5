/*
 * Exercises setkey, remkey, edit, editcurve and newscene on a scene that adds :Transform0 with
 * :Transform0:Thing0 below it. setkey puts Curve nodes below the keyed node, feeds each curve's x
 * plug from :Clock0 and its output into the attribute, and adds a (frame, value) key to the
 * curve's ci list; remkey removes one key at the current frame. Without a path both commands act
 * on the selection. The tests also pin the refusal messages, each of which leaves the scene
 * unchanged, and the calls the editors make on the recording interface.
 */
#include "CommandFixture.h"

#include "graph/Plug.h"

#include <list>

namespace {

class KeyCommandsTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        run("new -type Transform");
        run("new -type Thing -path :Transform0");
    }
    // The clock's f attribute is the frame the key commands read.
    static void atFrame(int f) { node(":Clock0")->setInt("f", f); }
    // Answers the curve's ci list, whose points are (frame, value) keys.
    static std::list<Pnt2d> keys(const char* curvePath) {
        return node(curvePath)->getPnt2dList("ci");
    }
};

TEST_F(KeyCommandsTest, SetKeyMakesOneCurveAndAddsKeys) {
    atFrame(3);
    run("set -path :Transform0.tx -value 1.5");
    EXPECT_EQ(outputOf("setkey -path :Transform0.tx"), "Setting key to :Transform0.tx\n");
    DagNode* curve = node(":Transform0:Curve0");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->plug("x")->inputNode(), node(":Clock0"));
    EXPECT_EQ(node(":Transform0")->plug("tx")->inputNode(), curve);
    // Frame 3 and the value 1.5 just set give the single key (3, 1.5).
    EXPECT_EQ(keys(":Transform0:Curve0"), (std::list<Pnt2d>{{3, 1.5}}));

    atFrame(1);
    // With one key the curve gives 1.5 at any frame, so frame 1 reads 1.5.
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 1.5);  // as a redraw would pull it
    run("setkey -path :Transform0.tx");  // same curve; the value is the one shown now
    EXPECT_EQ(node(":Transform0:Curve1"), nullptr);
    // The second key goes before (3, 1.5): the list stays ordered by frame.
    EXPECT_EQ(keys(":Transform0:Curve0"), (std::list<Pnt2d>{{1, 1.5}, {3, 1.5}}));
    atFrame(2);
    run("set -path :Transform0.tx -value 9");  // writes into the curve's output storage
    run("setkey -path :Transform0.tx");
    // The key (2, 9) lands between the other two.
    EXPECT_EQ(keys(":Transform0:Curve0"), (std::list<Pnt2d>{{1, 1.5}, {2, 9}, {3, 1.5}}));
    atFrame(7);
    run("setkey -path :Transform0.tx");
    // Frame 7 comes after every key, so the new key is last.
    EXPECT_EQ(keys(":Transform0:Curve0").back().x, 7.0);
}

TEST_F(KeyCommandsTest, SameFrameTwiceGivesTwoKeysAndRemKeyTakesOneAtATime) {
    atFrame(4);
    run("setkey -path :Transform0.ty");
    run("setkey -path :Transform0.ty");
    // Keys at the same frame are not merged.
    EXPECT_EQ(keys(":Transform0:Curve0").size(), 2u);
    EXPECT_EQ(outputOf("remkey -path :Transform0.ty"), "Deleting key to :Transform0.ty\n");
    EXPECT_EQ(keys(":Transform0:Curve0").size(), 1u);
    atFrame(5);
    run("remkey -path :Transform0.ty");  // no key at frame 5
    EXPECT_EQ(keys(":Transform0:Curve0").size(), 1u);
    atFrame(4);
    run("remkey -path :Transform0.ty");
    // The second remkey at frame 4 takes the last remaining key.
    EXPECT_TRUE(keys(":Transform0:Curve0").empty());
    EXPECT_EQ(node(":Transform0")->plug("ty")->inputNode(), node(":Transform0:Curve0"));  // stays
}

TEST_F(KeyCommandsTest, RemKeyOnAnUnkeyedAttributeChangesNothing) {
    const std::string before = sceneText();
    // remkey prints its line even when there is no curve to change.
    EXPECT_EQ(outputOf("remkey -path :Transform0.tz"), "Deleting key to :Transform0.tz\n");
    EXPECT_EQ(sceneText(), before);
}

// A colour gets one curve per component, Curve0 to Curve2 for r, g and b.
TEST_F(KeyCommandsTest, ColourIsKeyedPerComponent) {
    EXPECT_EQ(outputOf("setkey -path :Transform0:Thing0.col"), "Setting key to :Transform0:Thing0.col\n");
    DagNode* thing = node(":Transform0:Thing0");
    EXPECT_EQ(thing->plug("col.r")->inputNode(), node(":Transform0:Thing0:Curve0"));
    EXPECT_EQ(thing->plug("col.g")->inputNode(), node(":Transform0:Thing0:Curve1"));
    EXPECT_EQ(thing->plug("col.b")->inputNode(), node(":Transform0:Thing0:Curve2"));
    // No frame was set, so the key sits at the clock's frame 0 with the colour's current green
    // value, 0.2.
    EXPECT_EQ(keys(":Transform0:Thing0:Curve1"), (std::list<Pnt2d>{{0, 0.2}}));
}

TEST_F(KeyCommandsTest, WithoutPathTheTransformAboveTheSelectionIsKeyed) {
    run("select -path :Transform0:Thing0");
    // With the Thing selected, tx, ty and tz of the Transform above it are keyed and nothing is
    // printed.
    EXPECT_EQ(outputOf("setkey"), "");
    EXPECT_NE(node(":Transform0:Curve0"), nullptr);
    EXPECT_NE(node(":Transform0:Curve2"), nullptr);
    EXPECT_EQ(node(":Transform0")->plug("tz")->inputNode(), node(":Transform0:Curve2"));
    EXPECT_EQ(outputOf("remkey -path"), "");  // a flag without value also means the selection
    // remkey removes the keys at the current frame from the same curves.
    EXPECT_TRUE(keys(":Transform0:Curve0").empty());
}

TEST_F(KeyCommandsTest, WithoutPathSelectedPointsAreKeyed) {
    // Selecting at level 1 on pos picks the point rather than the node.
    run("select -level 1 -path :Transform0:Thing0.pos");
    run("setkey");
    DagNode* thing = node(":Transform0:Thing0");
    EXPECT_EQ(thing->plug("pos.x")->inputNode(), node(":Transform0:Thing0:Curve0"));
    EXPECT_EQ(thing->plug("pos.z")->inputNode(), node(":Transform0:Thing0:Curve2"));
    // The point's x, y and z get curves, and the Transform stays unkeyed.
    EXPECT_EQ(node(":Transform0")->plug("tx")->inputNode(), nullptr);
}

TEST_F(KeyCommandsTest, NothingSelectedNothingKeyed) {
    const std::string before = sceneText();
    // An empty selection keys nothing and reports no error.
    EXPECT_EQ(errorsOf("setkey"), "");
    EXPECT_EQ(sceneText(), before);
}

TEST_F(KeyCommandsTest, Refusals) {
    run("new -type Thing");
    // Thing1.w is now driven by the clock rather than by a curve.
    run("connect -src :Clock0.dt -dst :Thing1.w");
    // A colour with one component keyed and one driven by something else: a line that names
    // the colour is refused whole, before any of its components is keyed or loses a key.
    run("setkey -path :Thing1.col.r");
    run("connect -src :Clock0.dt -dst :Thing1.col.g");
    // The element plugs a lookup makes on its way are made beforehand: they are no change.
    ASSERT_NE(node(":Thing1")->plug("col.b"), nullptr);
    // Every line is refused without changing the scene. For the colour the first component not
    // driven by a curve is named by index (col.1 is g), and pos.9 gives two errors: one from the
    // lookup and one for the missing plug.
    expectRefused({
        {"setkey -path :Transform0.nope", "Error: :Transform0.nope is not a plug.\n"},
        {"remkey -path :Nowhere.tx", "Error: :Nowhere.tx is not a plug.\n"},
        {"setkey -path :Clock0.f", "Error: :Clock0.f is neither a Double nor a Rgb3d attribute.\n"},
        {"setkey -path :Thing1.pos", "Error: :Thing1.pos is neither a Double nor a Rgb3d attribute.\n"},
        {"remkey -path :Thing1.label", "Error: :Thing1.label is neither a Double nor a Rgb3d attribute.\n"},
        {"setkey -path :Thing1.w", "Error: :Thing1.w is not driven by a curve.\n"},
        {"remkey -path :Thing1.w", "Error: :Thing1.w is not driven by a curve.\n"},
        {"setkey -path :Clock0.fd", "Error: :Clock0.fd cannot be keyed.\n"},  // would feed itself
        {"setkey -path :Thing1.col", "Error: :Thing1.col.1 is not driven by a curve.\n"},
        {"remkey -path :Thing1.col", "Error: :Thing1.col.1 is not driven by a curve.\n"},
        {"setkey -path :Thing1.pos.9",
         "Error: index over-estimates array capacity \nError: :Thing1.pos.9 is not a plug.\n"},
    });
}

TEST_F(KeyCommandsTest, APlugTheClocksTimeFollowsIsNotKeyed) {
    // A curve on tx would read its time from its own output. Named alone or through the
    // selection (tx, ty and tz of the Transform above it), nothing is keyed.
    run("connect -src :Transform0.tx -dst :Clock0.fd");
    run("select -path :Transform0:Thing0");
    // The element plugs the search of the selection makes on its way are made beforehand.
    for (const char* item : {"pts.0", "pts.1"}) ASSERT_NE(node(":Transform0:Thing0")->plug(item), nullptr);
    expectRefused({{"setkey -path :Transform0.tx", "Error: :Transform0.tx cannot be keyed.\n"},
                   {"setkey", "Error: :Transform0.tx cannot be keyed.\n"}});
}

TEST_F(KeyCommandsTest, NoClockNoKey) {
    // Key curves read their time from :Clock0, so without it no key can be made.
    run("delete -path :Clock0");
    const std::string before = sceneText();
    EXPECT_EQ(errorsOf("setkey -path :Transform0.tx"), "Error: :Clock0 does not exist.\n");
    EXPECT_EQ(sceneText(), before);
}

TEST_F(KeyCommandsTest, EditorsOpenOnTheNode) {
    run("edit -path :Clock0.f");
    run("editcurve -path :Transform0");
    run("edit -path :Clock0");
    // A plug path opens the editor on its node, and each command adds one call.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"attr :Clock0", "curve :Transform0", "attr :Clock0"}));
    EXPECT_EQ(errorsOf("edit -path :Nowhere"), "Error: :Nowhere does not exist.\n");
    EXPECT_EQ(errorsOf("editcurve -path :Nowhere.f"), "Error: :Nowhere.f does not exist.\n");
    // Paths that name no node report an error and call no editor.
    EXPECT_EQ(ui.calls.size(), 3u);
}

TEST_F(KeyCommandsTest, EditorsWithoutAWindowDoNothing) {
    // With no interface installed the editors do nothing and report no error.
    UserInterface::install(nullptr);
    EXPECT_EQ(errorsOf("edit -path :Clock0"), "");
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(KeyCommandsTest, NewSceneRebuildsTheDefaultSceneAndRestartsCounters) {
    DagNode* root = DagNode::root();
    run("new -type Clock");
    run("new -type Thing");
    EXPECT_EQ(run("newscene"), nullptr);
    // newscene keeps the same root object and renames it Scene0.
    EXPECT_EQ(DagNode::root(), root);
    EXPECT_TRUE(root->name() == "Scene0");
    EXPECT_EQ(root->children().size(), 2u);  // :Clock0 and :Gizmo0 again
    EXPECT_EQ(node(":Transform0"), nullptr);
    // Clock1, because the rebuilt scene holds Clock0 again.
    EXPECT_TRUE(run("new -type Clock")->name() == "Clock1");
    // Thing0 shows that the numbering of Things started over.
    EXPECT_TRUE(run("new -type Thing")->name() == "Thing0");
}

}  // namespace
