#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "RingSceneFixture.h"
#include "support/TwistExpect.h"
#include "WindSceneFixture.h"

#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "graph/SceneFile.h"
#include "math/TwistLog.h"
#include "sources/NControl.h"
#include "sources/NWind.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

class WindTest : public WindSceneTest {
protected:
    void SetUp() override {
        WindSceneTest::SetUp();
        wind = run("new -type Wind -path :");
        ASSERT_NE(wind, nullptr);
    }
    DagNode* wind = nullptr;
};

TEST_F(WindTest, IsPlacedUnderANewTransformWithoutClockLinks) {
    DagNode* transform = wind->parent();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->typeName(), String("Transform"));
    EXPECT_EQ(transform->parent(), root);
    EXPECT_EQ(wind->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(wind->plug("f"), nullptr);
}

// The same pure translation dst - src at every point; only src and dst dirty it.
TEST_F(WindTest, FieldIsTheUniformTranslationFromSrcToDst) {
    expectTwistNear(wind->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 0, 1), 1e-12, "defaults");
    wind->setPnt3d("p", Pnt3d(5, -3, 2));
    EXPECT_FALSE(wind->plug("rlog")->isDirty());
    wind->setPnt3d("src", Pnt3d(1, 1, 1));
    EXPECT_TRUE(wind->plug("rlog")->isDirty());
    wind->setPnt3d("dst", Pnt3d(3, 0, 1));
    expectTwistNear(wind->getTwistLog("rlog"), TwistLog(0, 0, 0, 2, -1, 0), 1e-12, "moved");
    wind->setPnt3d("dst", Pnt3d(1, 1, 1));
    expectTwistNear(wind->getTwistLog("rlog"), TwistLog::zero(), 1e-12, "src = dst");
}

TEST_F(WindTest, RotatedParentTurnsTheArrowButNotTheBlowing) {
    wind->parent()->setDouble("rz", 90.0);
    expectTwistNear(wind->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 0, 1), 1e-12, "after rz");
    wind->parent()->setDouble("rx", 90.0);
    EXPECT_NE(wind->getMat4d("matParent")[10], 1.0);
    expectTwistNear(wind->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 0, 1), 1e-12, "after rx");
}

// Winds anywhere in the tree, not only below the set, are summed by the set's direct query.
TEST_F(WindTest, VortexSetSumsEveryWindOfTheScene) {
    DagNode* set = node(":VortexSet0");
    set->setPnt3d("p", Pnt3d(0.5, 0.5, 0.5));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 0, 1), 1e-12, "one wind");

    DagNode* nested = run("new -type Wind -path " + std::string(wind->parent()->path().c_str()));
    ASSERT_NE(nested, nullptr);
    nested->setPnt3d("dst", Pnt3d(2, 0, 0));
    set->setPnt3d("p", Pnt3d(-4, 1, 9));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog(0, 0, 0, 2, 0, 1), 1e-12, "two winds");

    run("delete -path " + std::string(wind->parent()->path().c_str()));
    set->setPnt3d("p", Pnt3d(0, 0, 0));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog::zero(), 1e-12, "none left");
}

// A wind whose "src" or "dst" has a component that is not finite ("set" stores it as given) has
// no finite field: the vortex set leaves it out of every sum and names it once, and the rest of
// the field moves as without it. Here a ring that a sound wind carries 0.5 a frame, through the
// field cache, goes on bit for bit as without the broken wind, and the direct sum is the sound
// wind's alone.
class BrokenWindTest : public RingSceneTest {
protected:
    // The ring's centres over three frames, with the broken wind's setting made before them
    // (none: no broken wind); what was said meanwhile and the direct sum at the end.
    std::vector<Pnt3d> play(const std::string& setting, std::string& said, TwistLog& sum) {
        TearDown();
        SetUp();
        DagNode* ring = ringAt(node(":VortexSet0"), Pnt3d(0, 0, 0));
        windOf(Vec3d(0, 0, 12));
        ::testing::internal::CaptureStderr();
        if (!setting.empty()) {
            DagNode* broken = run("new -type Wind -path :");
            brokenPath = broken->path().c_str();
            run("set -path " + brokenPath + "." + setting);
        }
        std::vector<Pnt3d> centres;
        for (int f = 1; f <= 3; ++f) {
            stepTo(f);
            centres.push_back(ring->getPnt3d("center"));
        }
        node(":VortexSet0")->setPnt3d("p", Pnt3d(3, -2, 7));
        sum = node(":VortexSet0")->getTwistLog("rlog");
        said = ::testing::internal::GetCapturedStderr();
        return centres;
    }
    std::string brokenPath;
};

TEST_F(BrokenWindTest, AWindThatIsNotFiniteIsLeftOutOfTheFieldAndNamedOnce) {
    std::string said;
    TwistLog sum;
    const std::vector<Pnt3d> without = play("", said, sum);
    EXPECT_NEAR(without.back().z, 1.5, 1e-12);
    EXPECT_EQ(sum, TwistLog(0, 0, 0, 0, 0, 12));
    for (const char* end : {"src", "dst"})
        for (const char* component : {"x", "y", "z"})
            for (const char* value : {"nan", "inf", "-inf"}) {
                const std::string setting = std::string(end) + "." + component + " -value " + value;
                SCOPED_TRACE(setting);
                const std::vector<Pnt3d> broken = play(setting, said, sum);
                EXPECT_FALSE(std::isfinite(node(brokenPath.c_str())->getPnt3d(end)[component[0] - 'x']));
                EXPECT_TRUE(broken == without);
                EXPECT_EQ(sum, TwistLog(0, 0, 0, 0, 0, 12));
                EXPECT_EQ(said, "Warning: " + brokenPath + ": its field is not finite; the vortex set leaves it out of the sum.\n");
            }
}

// Every plug of both nodes is stored: a loaded scene blows, sways and sums as the saved one.
TEST_F(WindTest, WindAndAimControlComeBackFromASceneFileWithTheirLinks) {
    Plug::registerType(PlugBBox3d::staticTypeName(), PlugBBox3d::create);
    Plug::registerType(PlugNodeList::staticTypeName(), PlugNodeList::create);
    wind->setPnt3d("src", Pnt3d(1, 2, 3));
    wind->setPnt3d("dst", Pnt3d(1, 4, 3));
    wind->setDouble("radius", 0.3);
    DagNode* control = run("new -type Control");
    ASSERT_NE(control, nullptr);
    DagNode::connect(node(":Clock0"), "f", control, "f");
    DagNode::connect(node(":Clock0"), "dt", control, "dt");
    control->setDouble("flatness", 0.25);
    std::ostringstream out;
    SceneFile::write(out, root);
    std::istringstream in(out.str());
    ::testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << errors;

    std::list<DagNode*> winds, controls;
    root->findDescendantsByType("Wind", winds);
    root->findDescendantsByType("Control", controls);
    ASSERT_EQ(winds.size(), 1u);
    ASSERT_EQ(controls.size(), 1u);
    DagNode* w = winds.front();
    EXPECT_DOUBLE_EQ(w->getDouble("radius"), 0.3);
    EXPECT_EQ(w->plug("matParent")->inputNode(), w->parent());
    DagNode* set = node(":VortexSet0");
    set->setPnt3d("p", Pnt3d(7, 7, 7));
    expectTwistNear(set->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 2, 0), 1e-12, "loaded wind");
    DagNode* c = controls.front();
    EXPECT_DOUBLE_EQ(c->getDouble("flatness"), 0.25);
    // The file keeps the clock step to the digits it writes: the loaded one drives the aim.
    const double dt = node(":Clock0")->getDouble("dt");
    node(":Clock0")->setInt("f", 4);
    const Pnt3d expected = NControl::aimPoint(4, dt, Pnt3d(0, 0, 0), Vec3d(0, 0, 1), 0.125, 0.25, 3.0);
    EXPECT_NEAR((c->getPnt3d("dst") - expected).length(), 0.0, 1e-12);
}

class WindDrawTest : public WindTest {
protected:
    void SetUp() override {
        WindTest::SetUp();
        wind->setPnt3d("src", Pnt3d(-0.5, 0, 0));
        wind->setPnt3d("dst", Pnt3d(0.5, 0, 0));
    }
    // Draws again even when nothing that the drawing depends on changed ("sel" does not dirty it).
    void redraw() {
        wind->plug("renderOut")->markDirty();
        wind->update("renderOut");
    }
    GLFeedback draw() {
        return GLFeedback::capture([this] { redraw(); });
    }
};

TEST_F(WindDrawTest, LineRunsFromSrcToDstInTheSelectionColourAndFollowsTheParent) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    struct Case { int sel; Rgb3d colour; };
    for (const Case& c : {Case{0, Rgb3d(0, 0, 1)}, Case{1, Rgb3d(1, 0, 0.5)}, Case{2, Rgb3d(1, 0, 0)}}) {
        wind->setInt("sel", c.sel);
        const GLFeedback fb = draw();
        ASSERT_EQ(fb.lines.size(), 1u) << "sel " << c.sel;
        EXPECT_NEAR(fb.lines[0][0].x, -0.5, 1e-6);
        EXPECT_NEAR(fb.lines[0][1].x, 0.5, 1e-6);
        EXPECT_NEAR(fb.lineColours[0].r, c.colour.r, 1e-2) << "sel " << c.sel;
        EXPECT_NEAR(fb.lineColours[0].g, c.colour.g, 1e-2) << "sel " << c.sel;
        EXPECT_NEAR(fb.lineColours[0].b, c.colour.b, 1e-2) << "sel " << c.sel;
    }
    // The parent's rotation about z carries the arrow onto the y axis.
    wind->parent()->setDouble("rz", 90.0);
    const GLFeedback turned = draw();
    ASSERT_EQ(turned.lines.size(), 1u);
    EXPECT_NEAR(turned.lines[0][0].x, 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(turned.lines[0][0].y), 0.5, 1e-6);
}

TEST_F(WindDrawTest, HandlesCarryTheirPlugNamesUnderTheNodeAndFinalRenderDrawsNothing) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    const auto hits = GLTestContext::pickHits([this] { redraw(); });
    const std::vector<unsigned> node{0u, 58u, 0u};
    const int src = wind->plug("src")->index(), dst = wind->plug("dst")->index();
    bool sawSrc = false, sawDst = false, sawLine = false;
    for (const auto& hit : hits) {
        ASSERT_GE(hit.size(), 3u);
        EXPECT_EQ(std::vector<unsigned>(hit.begin(), hit.begin() + 3), node);
        if (hit.size() == 3) sawLine = true;
        if (hit.size() == 6 && hit[3] == 1u && hit[5] == static_cast<unsigned>(src)) sawSrc = true;
        if (hit.size() == 6 && hit[3] == 1u && hit[5] == static_cast<unsigned>(dst)) sawDst = true;
    }
    EXPECT_TRUE(sawSrc && sawDst && sawLine);

    root->setInt("renderIn", 2);
    const auto none = GLTestContext::pickHits([this] { redraw(); });
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(wind->plug("renderOut")->isDirty());
}

}  // namespace
