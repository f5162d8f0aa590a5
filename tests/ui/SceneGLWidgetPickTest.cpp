/*
 * Checks the pick-name walk, hit choice, command text and deletion filtering that the scene
 * viewport relies on, without opening any window. PickNamesTest builds a small node tree by hand
 * and feeds walkClick and walkDrag name lists read in groups of three: a kind, a type id and an
 * index. Kind 0 names a child node and kind 1 names a plug, and a gizmo group may be followed by a
 * handle name. chooseHit is fed select-buffer records made of a name count, two depths and that
 * many names. The command tests compare the exact text of select and translate lines.
 */
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "ui/PickCommands.h"
#include "ui/PickNames.h"
#include "ui/SceneGLWidget.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::uint32_t>;

// A node of any type id and type name, enough to walk pick names through.
class PickTestNode : public DagNode {
public:
    // The walk below matches a node group by this type id and index, and the expected paths are
    // made of these names, such as :Transform0:SmokeGenerator1.
    PickTestNode(DagNode* parent, int typeId, const char* typeName, int index, const char* name)
        : DagNode(parent), typeId_(typeId), typeName_(typeName) {
        setIndex(index);
        setName(name);
    }
    int typeId() const override { return typeId_; }
    const String& typeName() const override { return typeName_; }

private:
    int typeId_;
    String typeName_;
};

// Type ids used in the name lists; the root is given 43, which no name list uses.
const int transformId = 52;
const int emitterId = 50;
const int gizmoId = 48;

// :Transform0 with :Transform0:SmokeGenerator0 (plugs "sel", "rate", array "pts") and
// :Transform0:SmokeGenerator1; :Gizmo0.
class PickNamesTest : public ::testing::Test {
protected:
    PickNamesTest()
        : root(std::make_unique<PickTestNode>(nullptr, 43, "Scene", 0, "Scene0")),
          transform(new PickTestNode(root.get(), transformId, "Transform", 0, "Transform0")),
          emitter(new PickTestNode(transform, emitterId, "SmokeGenerator", 0, "SmokeGenerator0")),
          other(new PickTestNode(transform, emitterId, "SmokeGenerator", 1, "SmokeGenerator1")),
          gizmo(new PickTestNode(root.get(), gizmoId, "Gizmo", 0, "Gizmo0")) {
        // Only the first emitter gets plugs: sel, rate and the four-point array pts. The plug
        // tests read their indices back through plugIndex rather than writing them in.
        emitter->dataBlock()->addInt(0, -100, 100, "sel", false, true);
        emitter->dataBlock()->addDouble(1.0, 0.0, 10.0, "rate", true, true);
        emitter->dataBlock()->addPnt3dArray(4, Pnt3d(0, 0, 0), "pts", true, true);
    }
    int plugIndex(DagNode* node, const char* name) { return node->plug(name)->index(); }

    // Hands the names to walkClick from the root; withPlug asks it to go on into plug groups and
    // name the plug in the path.
    PickNames::Target click(const Names& names, bool withPlug = false) {
        return PickNames::walkClick(root.get(), names.data(), static_cast<int>(names.size()), withPlug);
    }
    DagNode* drag(const Names& names) {
        return PickNames::walkDrag(root.get(), names.data(), static_cast<int>(names.size()));
    }

    std::unique_ptr<PickTestNode> root;
    DagNode* transform;
    DagNode* emitter;
    DagNode* other;
    DagNode* gizmo;
};

TEST_F(PickNamesTest, NodeGroupsLeadFromTheRootToThePickedNode) {
    // Trace: group 0 52 0 is Transform0 under the root, then 0 50 1 picks the SmokeGenerator with
    // index 1 under it, so both walks end at other.
    const PickNames::Target t = click({0, transformId, 0, 0, emitterId, 1});
    EXPECT_EQ(t.node, other);
    EXPECT_EQ(std::string(t.path.c_str()), ":Transform0:SmokeGenerator1");
    EXPECT_TRUE(t.selectable());
    EXPECT_EQ(drag({0, transformId, 0, 0, emitterId, 1}), other);
}

TEST_F(PickNamesTest, PlugGroupsNameThePlugOnlyWhenPlugsAreAskedFor) {
    const std::uint32_t rate = plugIndex(emitter, "rate");
    const std::uint32_t pts = plugIndex(emitter, "pts");
    // Group 1 999 rate is a plug group; the expected path still ends in .rate, so the middle name
    // 999 plays no part in finding the plug.
    const Names onRate = {0, transformId, 0, 0, emitterId, 0, 1, 999, rate};
    EXPECT_EQ(std::string(click(onRate, true).path.c_str()), ":Transform0:SmokeGenerator0.rate");
    EXPECT_EQ(std::string(click(onRate, false).path.c_str()), ":Transform0:SmokeGenerator0");
    // An array plug takes its element index from the name after its group.
    const Names onPoint = {0, transformId, 0, 0, emitterId, 0, 1, 999, pts, 2};
    EXPECT_EQ(std::string(click(onPoint, true).path.c_str()), ":Transform0:SmokeGenerator0.pts[2]");
    // Without the element name the plug is named alone.
    const Names cut = {0, transformId, 0, 0, emitterId, 0, 1, 999, pts};
    EXPECT_EQ(std::string(click(cut, true).path.c_str()), ":Transform0:SmokeGenerator0.pts");
    // A plug index the node does not have leaves the node's path.
    const Names unknownPlug = {0, transformId, 0, 0, emitterId, 0, 1, 999, 4000};
    EXPECT_EQ(std::string(click(unknownPlug, true).path.c_str()), ":Transform0:SmokeGenerator0");
    // The drag never follows plugs: it stops at the node that holds them.
    EXPECT_EQ(drag(onPoint), emitter);
}

TEST_F(PickNamesTest, TheGizmoTakesTheNameAfterItsGroupAsTheHandle) {
    // Group 0 48 0 finds the gizmo and the trailing 12 becomes its handle; a gizmo target is not
    // selectable even though it has a node.
    const PickNames::Target t = click({0, gizmoId, 0, 12});
    EXPECT_EQ(t.node, gizmo);
    EXPECT_TRUE(t.gizmo);
    EXPECT_TRUE(t.hasHandle);
    EXPECT_EQ(t.handle, 12);
    EXPECT_FALSE(t.selectable());
    // A gizmo group with no handle after it names no handle.
    const PickNames::Target bare = click({0, gizmoId, 0});
    EXPECT_TRUE(bare.gizmo);
    EXPECT_FALSE(bare.hasHandle);
    EXPECT_EQ(drag({0, gizmoId, 0, 12}), gizmo);
}

TEST_F(PickNamesTest, NamesThatLeadNowhereSelectNothing) {
    struct Case {
        Names names;
        const char* error;
    };
    // Each case pairs names with the exact text expected on stderr: an unknown node group prints
    // its type id and index, while the other dead ends print nothing.
    const Case cases[] = {
        {{0, transformId, 0, 0, emitterId, 7}, "Error: no such node id as 50 7\n"},
        {{0, 99, 0}, "Error: no such node id as 99 0\n"},
        {{1, 999, 0}, ""},            // a plug group straight below the root
        {{5, 1, 2}, ""},              // a group of no known kind
        {{0, transformId}, ""},       // a group cut short
        {{}, ""},
    };
    for (const Case& c : cases) {
        // Stderr is captured around both walks so the test can check that each prints its error
        // exactly once.
        testing::internal::CaptureStderr();
        const PickNames::Target t = click(c.names, true);
        const DagNode* dragged = drag(c.names);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(t.selectable()) << t.path;
        EXPECT_EQ(dragged, nullptr);
        // The click and the drag each report it once.
        EXPECT_EQ(err, std::string(c.error) + c.error);
    }
    // With a null root both walks give nothing, whatever the names.
    EXPECT_FALSE(PickNames::walkClick(nullptr, nullptr, 0, false).selectable());
    const Names names = {0, transformId, 0};
    EXPECT_EQ(PickNames::walkDrag(nullptr, names.data(), 3), nullptr);
}

TEST_F(PickNamesTest, TheDragPassesOverGroupsOfUnknownKind) {
    // The 7 7 7 group is of no known kind; the drag skips those three names and goes on to find
    // the emitter through 0 50 0.
    EXPECT_EQ(drag({0, transformId, 0, 7, 7, 7, 0, emitterId, 0}), emitter);
    // The click stops at them and keeps what it found so far.
    EXPECT_EQ(click({0, transformId, 0, 7, 7, 7, 0, emitterId, 0}).node, transform);
}

TEST(PickHitTest, TheNearestRecordWinsAndTheLaterOfEquals) {
    // Records: name count, z-min, z-max, names.
    const std::uint32_t buffer[] = {
        1, 500, 600, 11,
        2, 300, 900, 21, 22,
        0, 0xFFFFFFF0u, 0xFFFFFFF0u,
        1, 300, 400, 41,
    };
    const int size = sizeof(buffer) / sizeof(buffer[0]);
    // Trace: the first record has z-min 500, and the second and fourth both have 300, with the
    // nameless third larger. The fourth ties the second and, being later, wins, so its first name
    // 41 sits at hit[3].
    const std::uint32_t* hit = PickNames::chooseHit(buffer, size, 4);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit[3], 41u);
    // Only the records the count names are read.
    hit = PickNames::chooseHit(buffer, size, 1);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit[3], 11u);
    EXPECT_EQ(PickNames::chooseHit(buffer, size, 0), nullptr);
    EXPECT_EQ(PickNames::chooseHit(buffer, size, -1), nullptr);
}

TEST(PickHitTest, ARecordRunningPastTheBufferIsNotRead) {
    // The second record claims 50 names but only three words follow its header, so chooseHit does
    // not read it and keeps the first record.
    const std::uint32_t buffer[] = {1, 500, 600, 11, 50, 1, 1, 1};
    const std::uint32_t* hit = PickNames::chooseHit(buffer, 8, 2);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, buffer);
    // Two words cannot hold even the first record's count, depths and name, so there is no hit.
    EXPECT_EQ(PickNames::chooseHit(buffer, 2, 1), nullptr);
}

TEST(PickCommandsTest, SelectLinesCarryLevelAndMultiple) {
    // The first flag sets -level to 1 or 0 and the second adds -multiple; selectNodeLine gives the
    // single, level 0 form.
    EXPECT_STREQ(PickCommands::selectLine(false, false, ":Transform0:SmokeGenerator0").c_str(),
                 "select -level 0 -path :Transform0:SmokeGenerator0");
    EXPECT_STREQ(PickCommands::selectLine(true, true, ":Wind0.pts[2]").c_str(),
                 "select -level 1 -multiple -path :Wind0.pts[2]");
    EXPECT_STREQ(PickCommands::selectNodeLine(":Locator0").c_str(), "select -level 0 -path :Locator0");
}

TEST(PickCommandsTest, TranslateNumbersAreWrittenAsPercentEInAnyLocale) {
    const Pnt3d p0(1.5, -0.000123456789, 0.0), p1(1e300, -2.0, 123456.789);
    // Each coordinate is written in %e style with six digits after the point, so 1.5 becomes
    // 1.500000e+00 and 123456.789 becomes 1.234568e+05.
    EXPECT_STREQ(PickCommands::translateLine(p0, p1).c_str(),
                 "translate -p0 1.500000e+00 -1.234568e-04 0.000000e+00 -p1 1.000000e+300 -2.000000e+00 "
                 "1.234568e+05");
    // The current numeric locale is saved and restored, so the switch below cannot leak into later
    // tests.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    // The first comma-decimal locale the system has is used and the loop stops there; if none is
    // installed the check is skipped without failing.
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
        EXPECT_STREQ(PickCommands::exponent(0.5).c_str(), "5.000000e-01") << name;
        break;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Delete: a selected node below another selected node goes with its ancestor.
TEST_F(PickNamesTest, DeletionPathsLeaveOutNodesBelowAnotherSelectedNode) {
    // emitter and other sit below the selected transform and are dropped. The survivors keep their
    // selection order, gizmo before transform.
    const std::list<DagNode*> selection = {emitter, gizmo, transform, other};
    const std::vector<String> paths = SceneGLWidget::deletionPaths(selection);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_STREQ(paths[0].c_str(), ":Gizmo0");
    EXPECT_STREQ(paths[1].c_str(), ":Transform0");
    // Neither sibling is above the other, so both stay, in the given order.
    const std::vector<String> siblings = SceneGLWidget::deletionPaths({other, emitter});
    ASSERT_EQ(siblings.size(), 2u);
    EXPECT_STREQ(siblings[0].c_str(), ":Transform0:SmokeGenerator1");
    EXPECT_STREQ(siblings[1].c_str(), ":Transform0:SmokeGenerator0");
}

}  // namespace
