#include "VortexSetFixture.h"

#include <cmath>
#include <list>

namespace {

std::vector<std::string> childNames(DagNode* n) {
    std::vector<std::string> names;
    for (DagNode* child : n->children()) names.push_back(child->name().c_str());
    return names;
}

class VortexSetStepTest : public VortexSetTest {
protected:
    void SetUp() override {
        VortexSetTest::SetUp();
        for (int i = 0; i < 2; ++i) source("VortexRing", ":VortexSet0", Zero, Zero);
        source("CurrentControl", ":VortexSet0", Zero, Zero);
        source("VortexRing", ":VortexSet0:CurrentControl0", Zero, Zero);
        source("RingCheckpoint", ":VortexSet0", Zero, Zero);
        log().clear();
    }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (DagNode* n : *static_cast<std::list<DagNode*>*>(set->data("nodeList"))) names.push_back(n->name().c_str());
        return names;
    }
};

TEST_F(VortexSetStepTest, StepsDirectRingsThenRetiresThemThenControlsAndCheckpoints) {
    node(":VortexSet0:VortexRing0")->setDouble("ttd", 1.0);
    setFrame(1);
    EXPECT_EQ(logged("update "), (std::vector<std::string>{"VortexRing0", "VortexRing1", "CurrentControl0",
                                                            "RingCheckpoint0"}));
    EXPECT_NE(node(":VortexSet0:VortexRing0"), nullptr);  // t == ttd survives
    setFrame(2);
    EXPECT_EQ(node(":VortexSet0:VortexRing0"), nullptr);  // t > ttd: deleted in the step
    EXPECT_EQ(listed(), (std::vector<std::string>{"VortexRing1", "CurrentControl0"}));
    EXPECT_EQ(set->getInt("fPrev"), 2);
    EXPECT_EQ(node(":VortexSet0:CurrentControl0:VortexRing2")->getDouble("t"), 0.0);
}

// An age or an age of death that is not a number cannot keep a ring alive for ever.
TEST_F(VortexSetStepTest, ARingWhoseAgeOrDeathIsNotANumberIsRetired) {
    node(":VortexSet0:VortexRing0")->setDouble("t", std::nan(""));
    node(":VortexSet0:VortexRing1")->setDouble("ttd", std::nan(""));
    setFrame(1);
    EXPECT_EQ(node(":VortexSet0:VortexRing0"), nullptr);
    EXPECT_EQ(node(":VortexSet0:VortexRing1"), nullptr);
    EXPECT_EQ(listed(), (std::vector<std::string>{"CurrentControl0"}));
}

// Rings go when the animation restarts, before anything is stepped at frame 0, so that the
// rings made at frame 0 stay: the set's own step at frame 0 is a step like any other, except
// that where the animation starts afresh the rings the user placed stand as placed. After a
// pre-roll they go on.
TEST_F(VortexSetStepTest, EveryFrameChangeStepsTheSetsRingsAtFrameZeroOnlyTheEmittersOnes) {
    const struct {
        int from, to;
    } cases[] = {{40, 0}, {40, 25}, {-5, 0}, {0, 0}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        DagNode* emitter = run("new -type CurrentGenerator -path :");
        ASSERT_TRUE(DagNode::connect(emitter, "twist", node(":VortexSet0:VortexRing1"), "twist"));
        setFrame(c.from);
        log().clear();
        clock->plug("f")->setDirty();
        setFrame(c.to);
        EXPECT_TRUE(node(":VortexSet0:VortexRing0") && node(":VortexSet0:VortexRing1")) << c.from << " -> " << c.to;
        std::vector<std::string> stepped = {"VortexRing0", "VortexRing1", "CurrentControl0", "RingCheckpoint0"};
        if (c.to == 0 && c.from >= 0) stepped.erase(stepped.begin());
        EXPECT_EQ(logged("update "), stepped) << c.from << " -> " << c.to;
    }
}

// Back from a later frame every direct ring goes; at frame 0 again only the emitters' rings;
// after a pre-roll none.
TEST_F(VortexSetStepTest, ARestartRemovesTheDirectRingsAndRestartsTheControlsOnly) {
    for (int from : {40, 0, -5}) {
        TearDown();
        SetUp();
        DagNode* emitter = run("new -type CurrentGenerator -path :");
        ASSERT_TRUE(DagNode::connect(emitter, "twist", node(":VortexSet0:VortexRing1"), "twist"));
        setFrame(from);
        log().clear();
        // As the scene does: the frame read, the restart offered before anything steps.
        clock->setInt("f", 0);
        set->restartAnimation();
        if (from < 0) {
            EXPECT_TRUE(node(":VortexSet0:VortexRing0") && node(":VortexSet0:VortexRing1"));
            EXPECT_TRUE(log().empty());
            continue;
        }
        EXPECT_EQ(node(":VortexSet0:VortexRing0") != nullptr, from == 0) << from;
        EXPECT_EQ(node(":VortexSet0:VortexRing1"), nullptr) << from;
        EXPECT_EQ(logged("restart "), (std::vector<std::string>{"CurrentControl0"}));
        EXPECT_TRUE(logged("update ").empty());
        const std::vector<std::string> left =
            from == 0 ? std::vector<std::string>{"VortexRing0", "CurrentControl0"} : std::vector<std::string>{"CurrentControl0"};
        EXPECT_EQ(listed(), left) << from;
        EXPECT_EQ(childNames(set).back(), "RingCheckpoint0");
        EXPECT_EQ(childNames(set).size(), left.size() + 1) << from;
    }
}

TEST_F(VortexSetStepTest, ARingSplitOffDuringTheStepIsListedButNotStepped) {
    node(":VortexSet0:VortexRing0")->setBool("split", true);
    setFrame(1);
    DagNode* born = node(":VortexSet0:VortexRing3");
    ASSERT_NE(born, nullptr);
    EXPECT_EQ(born->getDouble("t"), 0.0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"VortexRing0", "VortexRing1", "VortexRing3", "CurrentControl0"}));
}

}  // namespace
