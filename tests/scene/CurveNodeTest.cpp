/*
 * Tests the Curve scene node, which keeps its keys in the Pnt2d list plug "ci", takes an input "x"
 * and gives an output "y" evaluated from the keys, together with the static helpers NCurve::setKey
 * and NCurve::removeKey. The first fixture builds curves with the scene's "new" command and reads
 * y after setting x. KeyCommands then drives the "setkey" and "remkey" commands, which make a
 * Curve under a transform, connect the clock to the curve's x and the curve to the keyed plug, and
 * are exercised by stepping the clock's "f" plug. It also covers keys at equal x, unsorted lists,
 * connected key lists and a scene without a clock.
 */
#include "SceneTestSupport.h"

#include "graph/Plug.h"
#include "scene/NCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::pair<double, double>>;

class CurveNode : public SceneTest {
protected:
    // Creates the curve at the root path and adds the keys one by one through setKey, so they are
    // placed by setKey's own ordering rather than taken as given.
    DagNode* makeCurve(const Keys& keys) {
        DagNode* curve = run("new -type Curve -path :");
        for (const auto& k : keys) NCurve::setKey(curve, Pnt2d(k.first, k.second));
        return curve;
    }
    // Copies the "ci" list into pairs so whole key lists compare with EXPECT_EQ.
    static Keys keysOf(DagNode* curve) {
        Keys keys;
        for (const Pnt2d& k : curve->getPnt2dList("ci")) keys.emplace_back(k.x, k.y);
        return keys;
    }
    // Writes x and then reads y, so each call returns y for the current x and the current keys.
    static double yAt(DagNode* curve, double x) {
        curve->setDouble("x", x);
        return curve->getDouble("y");
    }
};

TEST_F(CurveNode, ValueFollowsXAndTheKeys) {
    DagNode* curve = makeCurve({{0, 0}, {10, 10}});
    EXPECT_EQ(yAt(curve, -5), 0.0);
    EXPECT_NEAR(yAt(curve, 5), 5.0, 1e-12);
    EXPECT_EQ(yAt(curve, 15), 10.0);
    NCurve::setKey(curve, Pnt2d(20, 0));  // a key added later changes y at once
    // With (20, 0) added, x = 15 lies midway between (10, 10) and (20, 0); the ease value at t =
    // 0.5 is 0.5, giving 10 - 10 * 0.5 = 5.
    EXPECT_NEAR(yAt(curve, 15), 5.0, 1e-12);
}

// Without keys nothing is computed, so y starts at 0 and a value written to it survives later
// changes to x.
TEST_F(CurveNode, WithoutKeysYKeepsItsValue) {
    DagNode* curve = makeCurve({});
    EXPECT_EQ(yAt(curve, 3), 0.0);
    curve->setDouble("y", 4.5);
    EXPECT_EQ(yAt(curve, 8), 4.5);
}

TEST_F(CurveNode, SetKeyOrderAndKeysSharingAnX) {
    DagNode* inner = makeCurve({{0, 0}, {5, 1}, {10, 0}});
    NCurve::setKey(inner, Pnt2d(5, 2));
    // A key at an x already present goes before the existing key here, and y at that x becomes the
    // new key's 2.
    EXPECT_EQ(keysOf(inner), (Keys{{0, 0}, {5, 2}, {5, 1}, {10, 0}}));
    EXPECT_EQ(yAt(inner, 5), 2.0);
    for (double x = -1; x <= 11; x += 0.5) EXPECT_TRUE(std::isfinite(yAt(inner, x))) << x;

    DagNode* last = makeCurve({{0, 0}, {10, 1}});
    NCurve::setKey(last, Pnt2d(10, 4));
    // When the matching key is the last one, the new key goes after it, and y at 10 is then 4,
    // held as the last key.
    EXPECT_EQ(keysOf(last), (Keys{{0, 0}, {10, 1}, {10, 4}}));
    EXPECT_EQ(yAt(last, 10), 4.0);

    DagNode* first = makeCurve({{3, 1}});
    NCurve::setKey(first, Pnt2d(3, 9));
    // With a single key the new one goes first.
    EXPECT_EQ(keysOf(first), (Keys{{3, 9}, {3, 1}}));
}

TEST_F(CurveNode, UnsortedKeysAsAFileMayHoldThemStayFinite) {
    DagNode* curve = makeCurve({});
    // Writing "ci" directly skips setKey's ordering, as a loaded file may, so the list stays out
    // of x order.
    curve->setPnt2dList("ci", std::list<Pnt2d>{{0, 0}, {10, 1}, {0, 2}, {20, 3}});
    for (double x = -2; x <= 22; x += 0.5) EXPECT_TRUE(std::isfinite(yAt(curve, x))) << x;
}

TEST_F(CurveNode, RemoveKeyTakesTheFirstExactMatchOnly) {
    DagNode* curve = makeCurve({{0, 0}, {5, 1}, {5, 2}, {10, 0}});
    // removeKey matches x exactly: 5.0000001 removes nothing.
    NCurve::removeKey(curve, 5.0000001);
    EXPECT_EQ(keysOf(curve).size(), 4u);
    // Of the two keys at 5, only the first, (5, 1), is removed.
    NCurve::removeKey(curve, 5.0);
    EXPECT_EQ(keysOf(curve), (Keys{{0, 0}, {5, 2}, {10, 0}}));
}

TEST_F(CurveNode, KeysSetOnCurvesSharingOneKeyListLandInOrder) {
    // A key list fed by a connection shares its source's keys but counts none of its own:
    // keys set through either curve go into the one list in time order, none overwritten.
    DagNode* source = makeCurve({{0, 7}});
    DagNode* fed = makeCurve({});
    // After this, "ci" on fed follows source's list.
    ASSERT_TRUE(DagNode::connect(source, "ci", fed, "ci"));
    NCurve::setKey(fed, Pnt2d(10, 3));
    NCurve::setKey(fed, Pnt2d(5, 4));
    NCurve::setKey(source, Pnt2d(-5, 1));
    NCurve::removeKey(fed, 5.0);
    // Traced: (0, 7), then (10, 3) and (5, 4) through fed, (-5, 1) through source, then (5, 4)
    // removed through fed leaves these three keys in x order in the one list.
    EXPECT_EQ(keysOf(source), (Keys{{-5, 1}, {0, 7}, {10, 3}}));
    EXPECT_EQ(keysOf(fed), keysOf(source));
    EXPECT_EQ(yAt(fed, 0), 7.0);
    EXPECT_EQ(yAt(fed, 10), 3.0);
}

// Keying from the command line: the curve is made once, fed by the clock and driving the plug.
class KeyCommands : public SceneTest {
protected:
    // Frames are set on the scene's clock, whose "f" plug the made curve follows.
    void atFrame(int f) { node(":Clock0")->setInt("f", f); }
};

TEST_F(KeyCommands, SetKeyMakesACurveAndAnimatesThePlug) {
    DagNode* t = run("new -type Transform -path :");
    atFrame(0);
    ::testing::internal::CaptureStdout();
    // At frame 0 with tx = 0 the first key is (0, 0); the second call, at frame 10 with tx = 5,
    // adds (10, 5).
    run("setkey -path :Transform1.tx");
    atFrame(10);
    t->setDouble("tx", 5);
    run("setkey -path :Transform1.tx");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Setting key to :Transform1.tx\nSetting key to :Transform1.tx\n");

    std::list<DagNode*> curves;
    t->findChildrenByType("Curve", curves);
    ASSERT_EQ(curves.size(), 1u);
    DagNode* curve = curves.front();
    EXPECT_EQ(curve->plug("x")->inputNode(), node(":Clock0"));
    EXPECT_EQ(t->plug("tx")->inputNode(), curve);

    atFrame(5);
    // Frame 5 lies midway between the keys, so tx eases to 2.5.
    EXPECT_NEAR(t->getDouble("tx"), 2.5, 1e-12);
    atFrame(20);
    EXPECT_EQ(t->getDouble("tx"), 5.0);
    // The transform's matChild matrix takes the curve's value too, in element 12.
    EXPECT_EQ(t->getMat4d("matChild")[12], 5.0);
}

TEST_F(KeyCommands, TwoKeysAtOneFrameAndRemKey) {
    DagNode* t = run("new -type Transform -path :");
    atFrame(3);
    // Two setkey calls at one frame leave two keys sharing x = 3 on the one curve, as the next
    // check shows.
    run("setkey -path :Transform1.ty");
    run("setkey -path :Transform1.ty");
    std::list<DagNode*> curves;
    t->findChildrenByType("Curve", curves);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves.front()->getPnt2dList("ci").size(), 2u);
    for (int f : {0, 3, 6}) {
        atFrame(f);
        EXPECT_TRUE(std::isfinite(t->getDouble("ty")));
    }
    atFrame(3);
    ::testing::internal::CaptureStdout();
    // remkey at frame 3 removes one of the two keys at that x.
    run("remkey -path :Transform1.ty");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Deleting key to :Transform1.ty\n");
    EXPECT_EQ(curves.front()->getPnt2dList("ci").size(), 1u);
}

TEST_F(KeyCommands, SelectedNodeKeysItsTransform) {
    DagNode* locator = run("new -type Locator -path :");
    const std::string path(locator->path().c_str());
    run("select -path " + path);
    atFrame(2);
    ::testing::internal::CaptureStdout();
    // With no path, setkey keys the selected locator's parent transform; its printed lines are
    // captured and discarded.
    run("setkey");
    ::testing::internal::GetCapturedStdout();
    DagNode* t = locator->parent();
    for (const char* plug : {"tx", "ty", "tz"}) {
        ASSERT_NE(t->plug(plug)->inputNode(), nullptr) << plug;
        EXPECT_EQ(std::string(t->plug(plug)->inputNode()->typeName().c_str()), "Curve");
    }
}

TEST_F(KeyCommands, KeyingWithoutAClockChangesNothing) {
    DagNode* t = run("new -type Transform -path :");
    // Deleting the clock leaves setkey nothing to feed the curve's x.
    run("delete -path :Clock0");
    ::testing::internal::CaptureStdout();
    run("setkey -path :Transform1.tx");
    // lastErrors, kept by SceneTest, collects the command's error text.
    EXPECT_NE(lastErrors.find("Error: "), std::string::npos);
    run("remkey -path :Transform1.tx");
    ::testing::internal::GetCapturedStdout();
    // tx still has no input connection after both commands.
    EXPECT_EQ(t->plug("tx")->input(), nullptr);
}

}  // namespace
