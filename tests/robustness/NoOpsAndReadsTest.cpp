// What a scene saves is what the user made of it: a command that changes nothing, and a read of
// any attribute (a drawing reads them all), leave the saved text as it was to the byte. Reads
// answer what the scene now holds, also through the element plugs of an array or a key list,
// and "newscene" gives a scene that has played nothing.
#include "DefaultSceneTest.h"
#include "support/GLTestContext.h"
#include "support/ScratchPath.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/SceneFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The saved text without the dirty marks of its plugs (the flag 2 of each plug record): a read
// brings what it reads up to date, and the file keeps whether a stored plug was up to date.
std::string withoutDirtyMarks(const std::string& text) {
    static const std::regex header("([\\n{][A-Za-z0-9]+ [0-9]+  [^ \\n]+ [^ \\n]+ )([0-9]+) ");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), header), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.append(last, m[0].first);
        out += m[1].str() + std::to_string(std::stoul(m[2].str()) & ~2ul) + " ";
        last = m[0].second;
    }
    out.append(last, text.cend());
    return out;
}

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class NoOpsAndReads : public DefaultSceneTest {
public:
    static DagNode* run(const std::string& line) { return Command::execute(String(line.c_str())); }
    // Runs one line and answers what it wrote to the error stream.
    static std::string errorsOf(const std::string& line) {
        CaptureStderr();
        run(line);
        return GetCapturedStderr();
    }
    static Plug* plugAt(const std::string& path) { return DagNode::findPlugByPath(String(path.c_str())); }
    std::string savedText() const {
        std::ostringstream out;
        SceneFile::write(out, root_);
        return out.str();
    }
    // The scene saved to a file and loaded from it, without a word.
    static void saveAndLoad(const char* name) {
        const std::string file = scratch::path(name);
        ASSERT_EQ(errorsOf("save -file " + file), "");
        ASSERT_EQ(errorsOf("load -file " + file), "");
        std::remove(file.c_str());
    }
    // The plug at path reads value through a link from a component of an item of the plug at items.
    static void expectLinkedFromAnItemOf(const char* path, const char* items, double value) {
        Plug* plug = plugAt(path);
        ASSERT_NE(plug->input(), nullptr) << path;
        EXPECT_EQ(plug->input()->parent()->parent(), plugAt(items));
        EXPECT_EQ(plug->getDouble(), value);
    }
    // Steps of the playback bar, frame after frame.
    static void play(int from, int to) {
        for (int f = from; f <= to; ++f) NScene::stepToFrame(f);
    }
    // A drawing of the whole scene, as a paint of the viewport (mode 0) or a rendered frame
    // (mode 2) makes it.
    void draw(int mode) {
        GLTestContext::resetMatrices();
        root_->setInt("renderIn", mode);
        root_->setSignal("renderIn");
        DagNode::findNodeByPath(":Transform0:Camera0")->setSignal("signal");
        root_->update("renderOut");
    }
};

TEST_F(NoOpsAndReads, LeaveTheSavedTextAsItWas) {
    struct Case {
        const char* name;
        std::vector<const char*> setUp;
        std::function<void(NoOpsAndReads&)> act;
        // A read: the plugs it brings up to date lose their dirty marks, and nothing else changes.
        bool reads = false;
        bool needsDrawing = false;
    };
    auto lines = [](std::vector<const char*> list) {
        return [list](NoOpsAndReads&) {
            CaptureStdout();
            for (const char* line : list) run(line);
            GetCapturedStdout();
        };
    };
    const Case cases[] = {
        // A remkey on what was never keyed removes nothing, whatever its path names.
        {"remkey of a matrix element", {"new -type Transform -path :"},
         lines({"remkey -path :Transform1.matParent.12", "remkey -path :Transform1.matChild.12"})},
        {"remkey of a point component", {"new -type ConstraintAim -path :"},
         lines({"remkey -path :ConstraintAim0.target.y"})},
        {"remkey of a colour", {}, lines({"remkey -path :Sky0.colorHorizon"})},
        // The path names an item of an array computed from the curve's handles: its lookup reads
        // the array.
        {"remkey of an item of an array", {"new -type Bezier3d -path :"}, lines({"remkey -path :Bezier3d0.ci.2.z"}),
         true},
        {"remkey of a keyed curve's other component",
         {"new -type ConstraintAim -path :", "setkey -path :ConstraintAim0.target.x"},
         lines({"remkey -path :ConstraintAim0.target.z"})},
        // The sky's grids and display lists belong to the drawing in progress, not to the scene.
        {"reads of the sky's lists",
         {},
         [](NoOpsAndReads&) {
             plugAt(":Sky0.listLores")->evaluate();
             plugAt(":Sky0.listHires")->evaluate();
         },
         true},
        {"a paint and a rendered frame",
         {"new -type Transform -path :", "setkey -path :Transform1.ty"},
         [](NoOpsAndReads& t) {
             t.draw(2);
             t.draw(0);  // the viewport's mode again, as the scene was saved in it
         },
         true, true},
    };
    const bool drawing = GLTestContext::makeCurrent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDrawing && !drawing) continue;
        TearDown();
        SetUp();
        CaptureStdout();
        CaptureStderr();
        for (const char* line : c.setUp) run(line);
        GetCapturedStderr();
        GetCapturedStdout();
        const std::string before = savedText();
        CaptureStderr();
        c.act(*this);
        EXPECT_EQ(GetCapturedStderr(), "");
        if (c.reads)
            EXPECT_EQ(withoutDirtyMarks(savedText()), withoutDirtyMarks(before));
        else
            EXPECT_EQ(savedText(), before);
    }
}

// With its grid and list kept by the drawing, the sky still draws: a paint of the default scene
// fills the viewport with its light gradient.
TEST_F(NoOpsAndReads, TheSkyStillDrawsItsGradient) {
    if (!GLTestContext::makeCurrent()) GTEST_SKIP() << "no OpenGL display";
    const float clear[4] = {0, 0, 0, 1};
    const std::vector<unsigned char> pixels = GLTestContext::drawnPixels(8, 8, clear, [this] { draw(0); });
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    // The default gradient is light blue everywhere: no pixel is left black.
    for (std::size_t k = 0; k < pixels.size(); k += 4) ASSERT_GT(pixels[k + 2], 150) << k / 4;
}

TEST_F(NoOpsAndReads, AKeyListLinkedWholeShowsItsSourcesKeys) {
    CaptureStdout();
    run("new -type Transform -path :");
    run("new -type Curve -path :");
    run("set -path :Clock0.f -value 4");
    run("set -path :Transform1.ty -value 2.5");
    run("setkey -path :Transform1.ty");
    GetCapturedStdout();
    ASSERT_EQ(errorsOf("connect -src :Transform1:Curve1.ci -dst :Curve0.ci"), "");
    Plug* keys = plugAt(":Curve0.ci");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->numElements(), 1);
    EXPECT_EQ(keys->getPnt2dList().size(), 1u);
    // An element of the destination is the source's key, and a link from it is followed.
    ASSERT_EQ(errorsOf("connect -src :Curve0.ci.0.y -dst :Transform1.tz"), "");
    EXPECT_EQ(plugAt(":Transform1.tz")->getDouble(), 2.5);
    EXPECT_EQ(plugAt(":Curve0.ci.0.x")->getDouble(), 4.0);
    // A key added at the source is counted by the destination at once, and saved with it.
    CaptureStdout();
    run("set -path :Clock0.f -value 9");
    run("setkey -path :Transform1.ty");
    GetCapturedStdout();
    EXPECT_EQ(keys->numElements(), 2);
    saveAndLoad("linked-keys.crv");
    EXPECT_EQ(plugAt(":Curve0.ci")->numElements(), 2);
    expectLinkedFromAnItemOf(":Transform1.tz", ":Curve0.ci", 2.5);
}

// An array linked whole shows its source's items, and a link from one of them is kept through a
// save and a load, as the key list's above.
TEST_F(NoOpsAndReads, AnItemOfAnArrayLinkedWholeKeepsItsLinkThroughALoad) {
    run("new -type Transform -path :");
    run("new -type Bezier3d -path :");
    run("new -type Bezier3d -path :");
    ASSERT_EQ(errorsOf("connect -src :Bezier3d1.ci -dst :Bezier3d0.ci"), "");
    ASSERT_EQ(errorsOf("connect -src :Bezier3d0.ci.4.z -dst :Transform1.tx"), "");
    EXPECT_EQ(plugAt(":Transform1.tx")->getDouble(), 10.0);  // the curve's last point is (0, 0, 10)
    saveAndLoad("linked-array.crv");
    expectLinkedFromAnItemOf(":Transform1.tx", ":Bezier3d0.ci", 10.0);
}

// An element of an array read by its path answers what the array holds now, also while the array
// is out of date: the element read brings it up to date first.
TEST_F(NoOpsAndReads, AnElementOfAnArrayReadsTheArrayAsItIsNow) {
    run("new -type Bezier3d -path :");
    // Its item read once, as a paint reads the curve's points.
    ASSERT_EQ(plugAt(":Bezier3d0.ci.0.x")->getDouble(), 0.0);
    run("set -path :Bezier3d0.front.x -value 3");
    EXPECT_EQ(plugAt(":Bezier3d0.ci.0.x")->getDouble(), 3.0);
    run("set -path :Bezier3d0.back.y -value -2");
    EXPECT_EQ(plugAt(":Bezier3d0.ci.4")->getPnt3d().y, -2.0);
    // An index that the array's new count no longer holds is refused as any other past its end.
    run("set -path :Bezier3d0.n -value 4");
    EXPECT_EQ(errorsOf("set -path :Bezier3d0.ci.4.x -value 1"),
              "Error: index over-estimates array capacity \nError: ci.4.x unknown data attribute\n");
    EXPECT_EQ(plugAt(":Bezier3d0.ci.3")->getPnt3d().y, -2.0);
}

// A component set on a curve that nothing has read yet is kept: the handle is derived from the
// curve's points before the component is written, not over it at the next read.
TEST_F(NoOpsAndReads, AComponentSetBeforeAnyReadIsKept) {
    run("new -type Bezier3d -path :");
    run("set -path :Bezier3d0.front.x -value 3");
    run("set -path :Bezier3d0.back.y -value -2");
    EXPECT_EQ(plugAt(":Bezier3d0.ci.0.x")->getDouble(), 3.0);
    EXPECT_EQ(plugAt(":Bezier3d0.ci.4")->getPnt3d(), Pnt3d(0, -2, 10));
    EXPECT_EQ(plugAt(":Bezier3d0.front")->getPnt3d(), Pnt3d(3, 0, 0));
}

// A new scene has played nothing: a ring placed by hand in it stays at its first step, as in a
// scene just started.
TEST_F(NoOpsAndReads, ANewSceneHasPlayedNothing) {
    play(0, 3);
    run("newscene");
    ASSERT_NE(run("new -type VortexRing -path :VortexSet0"), nullptr);
    play(0, 0);
    EXPECT_NE(DagNode::findNodeByPath(":VortexSet0:VortexRing0"), nullptr);
    // After a play in it, a rewind to frame 0 takes the hand-placed ring away, as in any scene.
    play(1, 2);
    play(0, 0);
    EXPECT_EQ(DagNode::findNodeByPath(":VortexSet0:VortexRing0"), nullptr);
}

}  // namespace
