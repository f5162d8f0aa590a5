#include "CommandFixture.h"

#include "commands/CmdConstraintCurves.h"
#include "commands/CmdNewCamera.h"
#include "commands/CmdNewCoonsPatch.h"
#include "commands/CmdNewMesh.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Stand-ins with only the plugs the assembly commands wire. They are entered under test ids and
// lent the real type names for the length of one test, so stand-ins that other tests of this
// program give the same names are left as they were.

class StandInMesh : public NShape {
public:
    static const int id = 9301;
    static DagNode* create() { return new StandInMesh; }
    void init() override {
        NShape::init();
        // The default differs from every file the tests pass, so reading the passed name back
        // shows that newmesh set it.
        dataBlock()->addString(String("./cigarette.obs"), "meshFile", true, true);
    }
    int typeId() const override { return id; }
    const String& typeName() const override {
        static const String name("Mesh");
        return name;
    }
};

class StandInCoonsPatch : public NShape {
public:
    static const int id = 9302;
    static DagNode* create() { return new StandInCoonsPatch; }
    void init() override {
        NShape::init();
        // newcoonspatch connects a curve's "signal" plug to each of these four inputs.
        for (const char* curve : {"curve0", "curve1", "curve2", "curve3"}) dataBlock()->addSignal(curve, false, false);
    }
    int typeId() const override { return id; }
    const String& typeName() const override {
        static const String name("CoonsPatch");
        return name;
    }
};

class StandInCurveConstraint : public DagNode {
public:
    static const int id = 9303;
    static DagNode* create() { return new StandInCurveConstraint; }
    void init() override {
        DataBlock* b = dataBlock();
        b->addSignal("curve0", false, false);
        b->addSignal("curve1", false, false);
        // Both ends start at the front; the tests expect -back0 and -back1 to turn them false.
        b->addBool(true, "front0", true, true);
        b->addBool(true, "front1", true, true);
    }
    int typeId() const override { return id; }
    const String& typeName() const override {
        static const String name("CurveConstraint");
        return name;
    }
};

class StandInBezier : public NShape {
public:
    static const int id = 9304;
    static DagNode* create() { return new StandInBezier; }
    void init() override {
        NShape::init();
        // The output that the assembly commands connect from; a node without it is refused.
        dataBlock()->addSignal("signal", false, false);
    }
    int typeId() const override { return id; }
    const String& typeName() const override {
        static const String name("Bezier3d");
        return name;
    }
};

struct StandIn {
    const char* name;
    int id;
    DagNode::Creator creator;
};

const StandIn standIns[] = {
    {"Mesh", StandInMesh::id, &StandInMesh::create},
    {"CoonsPatch", StandInCoonsPatch::id, &StandInCoonsPatch::create},
    {"CurveConstraint", StandInCurveConstraint::id, &StandInCurveConstraint::create},
    {"Bezier3d", StandInBezier::id, &StandInBezier::create},
};

class AssemblyCommandsTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        auto& ids = DagNode::typeIdRegistry();
        for (const StandIn& s : standIns) {
            const auto found = ids.find(String(s.name));
            // The real name's id is kept before it is overwritten; a name that had no id keeps
            // nothing, and TearDown leaves it without one.
            if (found != ids.end()) lent_.insert(*found);
            // These entries under the test ids stay after TearDown; the next SetUp writes them
            // again.
            DagNode::creatorRegistry()[s.id] = s.creator;
            DagNode::typeNameRegistry()[s.id] = String(s.name);
            ids[String(s.name)] = s.id;
        }
    }
    void TearDown() override {
        auto& ids = DagNode::typeIdRegistry();
        // Erasing first also covers a test that has already erased a name, as the
        // unregistered-type test does.
        for (const StandIn& s : standIns) ids.erase(String(s.name));
        for (const auto& entry : lent_) ids[entry.first] = entry.second;
        CommandFixture::TearDown();
    }

    // A new stand-in curve under the root, with its path.
    static std::string newCurve() { return run("new -type Bezier3d")->path().c_str(); }
    static DagNode* sourceOf(DagNode* node, const char* plugName) { return node->plug(plugName)->inputNode(); }
    // Null unless exactly one direct child of the root has the type, so an extra node made by
    // mistake also fails the test.
    static DagNode* onlyChildOfType(const char* typeName) {
        std::list<DagNode*> found;
        DagNode::root()->findChildrenByType(String(typeName), found);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Counts descendants at every depth, not only the root's children.
    static std::size_t countOfType(const char* typeName) {
        std::list<DagNode*> found;
        DagNode::root()->findDescendantsByType(String(typeName), found);
        return found.size();
    }

private:
    // Ids that the real names had before this test, put back by TearDown.
    std::map<String, int> lent_;
};

TEST_F(AssemblyCommandsTest, RegisteredUnderTheirIdsWithUsageBuiltFromTheParameters) {
    // In the expected usage, each parameter appears as its flag with " <string>" after a string
    // value, or with nothing after a flag, and then a space. That is why back0 and back1 are each
    // followed by two spaces.
    const struct {
        const char* name;
        int id;
        const char* usage;
    } table[] = {
        {"newcamera", 79, "newcamera "},
        {"newmesh", 81, "newmesh -file <string> "},
        {"constraintcurves", 77, "constraintcurves -back0  -back1  -curve1 <string> -curve2 <string> "},
        {"newcoonspatch", 78, "newcoonspatch -curve0 <string> -curve1 <string> -curve2 <string> -curve3 <string> "},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.name);
        // Stops at a missing name rather than go on to call a creator under whatever id the lookup
        // gave.
        ASSERT_EQ(Command::idRegistry()[entry.name], entry.id);
        EXPECT_TRUE(Command::nameRegistry()[entry.id] == entry.name);
        // Each creator makes a new command, which the test deletes after checking it.
        Command* made = Command::creatorRegistry()[entry.id]();
        EXPECT_EQ(made->typeId(), entry.id);
        EXPECT_TRUE(made->typeName() == entry.name);
        EXPECT_EQ(std::string(made->usage().c_str()), entry.usage);
        delete made;
    }
}

TEST_F(AssemblyCommandsTest, ParseFailuresCreateNothing) {
    run("new -type Bezier3d");
    run("select -path :Bezier3d0");  // one node selected: not enough for any curve pair
    // The scene text from before the failing lines; none of them may change it.
    const std::string before = sceneText();
    const char* const meshUsage = "newmesh -file <string> ";
    const char* const patchUsage = "newcoonspatch -curve0 <string> -curve1 <string> -curve2 <string> -curve3 <string> ";
    const char* const constraintUsage = "constraintcurves -back0  -back1  -curve1 <string> -curve2 <string> ";
    // The one selected curve fills the first curve input, so the error names the next empty one.
    // For a bare newcoonspatch that is curve1; with curve1 and curve2 given it is curve3; for
    // constraintcurves it is curve2. A flag given without a value counts as missing.
    const struct {
        const char* line;
        const char* missing;
        const char* usage;
    } cases[] = {
        {"newmesh", "file", meshUsage},
        {"newmesh -file", "file", meshUsage},
        {"newcoonspatch", "curve1", patchUsage},
        {"newcoonspatch -curve1 :A -curve2 :B", "curve3", patchUsage},
        {"constraintcurves -back0", "curve2", constraintUsage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string expected =
            std::string("Error: Parameter \"") + c.missing + "\" needs to be specified\nUsage: " + c.usage + "\n";
        EXPECT_EQ(errorsOf(c.line), expected);
        // Parsed a second time by run, which answers no node on failure.
        EXPECT_EQ(run(c.line), nullptr);
    }
    EXPECT_EQ(sceneText(), before);
}

TEST_F(AssemblyCommandsTest, NewMeshAnswersTheMeshReadingTheFile) {
    DagNode* mesh = run("newmesh -file ./teapot.obs");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->typeName() == "Mesh");
    // The first node of a type under the root takes the type's name with 0 after it.
    EXPECT_TRUE(mesh->path() == ":Mesh0");
    EXPECT_TRUE(mesh->getString("meshFile") == "./teapot.obs");
    // A value may begin with a dash, as every String value may.
    EXPECT_TRUE(run("newmesh -file -odd.obs")->getString("meshFile") == "-odd.obs");
}

TEST_F(AssemblyCommandsTest, CoonsPatchTakesTheCurvesInSelectionOrder) {
    std::vector<std::string> curves;
    for (int i = 0; i < 4; ++i) curves.push_back(newCurve());
    // Selected in the order 2, 0, 3, 1.
    run("select -path " + curves[2]);
    // -multiple adds to the selection; the first select replaces it.
    for (int i : {0, 3, 1}) run("select -multiple -path " + curves[i]);
    EXPECT_EQ(errorsOf("newcoonspatch"), "");
    DagNode* patch = onlyChildOfType("CoonsPatch");
    ASSERT_NE(patch, nullptr);
    // Selection order 2, 0, 3, 1 maps onto curve0 to curve3 in turn.
    const char* expected[] = {curves[2].c_str(), curves[0].c_str(), curves[3].c_str(), curves[1].c_str()};
    const char* inputs[] = {"curve0", "curve1", "curve2", "curve3"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(inputs[i]);
        ASSERT_NE(sourceOf(patch, inputs[i]), nullptr);
        EXPECT_TRUE(sourceOf(patch, inputs[i])->path() == expected[i]);
        EXPECT_EQ(patch->plug(inputs[i])->input(), node(expected[i])->plug("signal"));
    }

    // Named curves win over the selection, one for one.
    run("newcoonspatch -curve3 " + curves[0]);
    std::list<DagNode*> patches;
    DagNode::root()->findChildrenByType("CoonsPatch", patches);
    ASSERT_EQ(patches.size(), 2u);
    // The new patch's curve3 comes from the flag, while curve0 still comes from the first selected
    // curve, curves[2].
    EXPECT_TRUE(sourceOf(patches.back(), "curve3")->path() == curves[0].c_str());
    EXPECT_TRUE(sourceOf(patches.back(), "curve0")->path() == curves[2].c_str());
}

TEST_F(AssemblyCommandsTest, CoonsPatchPassesOverMissingCurvesAndRefusesNodesThatAreNone) {
    const std::string a = newCurve();
    const std::string b = newCurve();
    run("new -type Thing");  // a node without "signal"
    // A node that is no curve is refused before anything is made: the line changes nothing.
    for (const char* command : {"newcoonspatch", "constraintcurves"}) {
        SCOPED_TRACE(command);
        // Each line names a real curve as well as :Thing0, so the refusal comes from the node
        // without "signal" and not from a shortage of curves.
        const std::string twoCurves = std::string(command) == "newcoonspatch"
            ? " -curve0 " + a + " -curve1 :Nowhere -curve2 :Thing0 -curve3 " + b
            : " -curve1 :Thing0 -curve2 " + b;
        EXPECT_EQ(errorsOf(command + twoCurves), "Error: signal is not a data attribute of node Thing\n");
        // Neither command leaves a node of either type behind after the refusal.
        EXPECT_EQ(countOfType("CoonsPatch") + countOfType("CurveConstraint"), 0u);
    }
    // A path that names no node is passed over silently.
    EXPECT_EQ(errorsOf("newcoonspatch -curve0 " + a + " -curve1 :Nowhere -curve2 :Nowhere -curve3 " + b), "");
    DagNode* patch = onlyChildOfType("CoonsPatch");
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(sourceOf(patch, "curve0")->path() == a.c_str());
    EXPECT_EQ(sourceOf(patch, "curve1"), nullptr);
    EXPECT_EQ(sourceOf(patch, "curve2"), nullptr);
    EXPECT_TRUE(sourceOf(patch, "curve3")->path() == b.c_str());
}

TEST_F(AssemblyCommandsTest, ConstraintCurvesTiesTheChosenEnds) {
    const std::string source = newCurve();
    const std::string target = newCurve();
    const struct {
        const char* flags;
        bool front0;
        bool front1;
    } cases[] = {
        {"", true, true}, {" -back0", false, true}, {" -back1", true, false}, {" -back1 -back0", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(countOfType("CurveConstraint"), 0u);
        EXPECT_EQ(errorsOf("constraintcurves -curve1 " + source + " -curve2 " + target + c.flags), "");
        DagNode* constraint = onlyChildOfType("CurveConstraint");
        ASSERT_NE(constraint, nullptr);
        EXPECT_EQ(constraint->getBool("front0"), c.front0);
        EXPECT_EQ(constraint->getBool("front1"), c.front1);
        EXPECT_TRUE(sourceOf(constraint, "curve0")->path() == source.c_str());
        EXPECT_TRUE(sourceOf(constraint, "curve1")->path() == target.c_str());
        // Deleted so that the next case again finds no constraint before it runs.
        run("delete -path " + std::string(constraint->path().c_str()));
    }

    // By default the first selected curve is the source, the second the target.
    run("select -path " + target);
    run("select -multiple -path " + source);
    run("constraintcurves");
    DagNode* constraint = onlyChildOfType("CurveConstraint");
    ASSERT_NE(constraint, nullptr);
    EXPECT_TRUE(sourceOf(constraint, "curve0")->path() == target.c_str());
    EXPECT_TRUE(sourceOf(constraint, "curve1")->path() == source.c_str());
}

TEST_F(AssemblyCommandsTest, ConstraintWithAMissingCurveStaysInTheScene) {
    const std::string target = newCurve();
    // An unresolved source path is passed over: the constraint is still made, with curve0
    // unconnected.
    EXPECT_EQ(errorsOf("constraintcurves -curve1 :Nowhere -curve2 " + target), "");
    DagNode* constraint = onlyChildOfType("CurveConstraint");
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(sourceOf(constraint, "curve0"), nullptr);
    EXPECT_TRUE(sourceOf(constraint, "curve1")->path() == target.c_str());
}

TEST_F(AssemblyCommandsTest, AnUnregisteredTypeEndsTheAssemblyWithNothingBuilt) {
    const std::string a = newCurve();
    const std::string b = newCurve();
    // With the names gone, the commands cannot look up the types they build, and each line reports
    // an invalid type.
    DagNode::typeIdRegistry().erase(String("Mesh"));
    DagNode::typeIdRegistry().erase(String("CoonsPatch"));
    DagNode::typeIdRegistry().erase(String("CurveConstraint"));
    const std::string before = sceneText();
    const std::string curveArgs = " -curve0 " + a + " -curve1 " + b + " -curve2 " + a + " -curve3 " + b;
    const std::string lines[] = {"newmesh -file x.obs", "newcoonspatch" + curveArgs,
                                 "constraintcurves -curve1 " + a + " -curve2 " + b,
                                 "newcamera"};  // Camera is no type of this test program
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(errorsOf(line), "Error: invalid type\n");
        EXPECT_EQ(run(line), nullptr);
    }
    EXPECT_EQ(sceneText(), before);
    // No connection from a curve outlives the failed lines.
    EXPECT_TRUE(node(a.c_str())->plug("signal")->outputs().empty());
}

}  // namespace
