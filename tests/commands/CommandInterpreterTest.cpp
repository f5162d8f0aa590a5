/*
 * Checks the command interpreter through the fixture. The registry must map names, ids and
 * creators consistently, and registering again replaces an entry. Unknown first words and parse
 * failures are reported on the error stream, the latter with the usage text, and leave both the
 * scene and the recording interface untouched. Further tests show that run answers the node that
 * new created, that a command may call Command::execute while it runs, and that asking for an
 * undeclared parameter ends the process.
 */
#include "CommandFixture.h"

#include "commands/CmdDeselect.h"
#include "commands/CmdNew.h"
#include "commands/CmdSelect.h"
#include "commands/CommandRegistration.h"

#include <vector>

namespace {

using InterpreterTest = CommandFixture;

// Each registered name must map to its id and back, and the creator under that id must build a
// command that reports the same id and name.
TEST_F(InterpreterTest, RegistryHoldsTheCommandsWithTheirIds) {
    const std::vector<std::pair<const char*, int>> table = {
        {"deselect", 61}, {"select", 56}, {"new", 59},       {"delete", 64},   {"translate", 58},
        {"set", 62},      {"connect", 63}, {"save", 65},     {"load", 66},     {"newscene", 67},
        {"setkey", 68},   {"remkey", 69},  {"edit", 70},     {"editcurve", 82}, {"parent", 71},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(Command::idRegistry()[entry.first], entry.second);
        EXPECT_TRUE(Command::nameRegistry()[entry.second] == entry.first);
        ASSERT_NE(Command::creatorRegistry()[entry.second], nullptr);
        // Each creator builds a new command, which the test deletes after checking it.
        Command* made = Command::creatorRegistry()[entry.second]();
        EXPECT_EQ(made->typeId(), entry.second);
        EXPECT_TRUE(made->typeName() == entry.first);
        delete made;
    }
    // Only commands that exist are entered: the ids 57 and 60 belong to none.
    EXPECT_EQ(Command::creatorRegistry().count(57), 0u);
    EXPECT_EQ(Command::creatorRegistry().count(60), 0u);
}

TEST_F(InterpreterTest, RegisteringAgainOverwritesTheEntry) {
    // Puts deselect's creator under the id and name of new, so the line below runs deselect
    // instead.
    Command::registerCommand(CmdNew::id, "new", &CmdDeselect::create);
    EXPECT_EQ(run("new -type Clock"), nullptr);  // now runs deselect, which creates nothing
    EXPECT_EQ(node(":Clock1"), nullptr);
    // Restores the normal entries, so new creates a Clock again; the next SetUp would do the same
    // for the following test.
    CommandRegistration::registerAll();
    EXPECT_NE(run("new -type Clock"), nullptr);
}

TEST_F(InterpreterTest, UnknownCommandWords) {
    // The command word runs up to the first space only: case matters, a tab or newline stays part
    // of the word (so "  new\n-type Clock" asks for "new\n-type"), and a blank line gives an empty
    // word.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Error: unknown command \n"},
        {"   ", "Error: unknown command \n"},
        {"Deselect", "Error: unknown command Deselect\n"},
        {"deselect\t", "Error: unknown command deselect\t\n"},
        {"frobnicate -path :", "Error: unknown command frobnicate\n"},
        {"  new\n-type Clock", "Error: unknown command new\n-type\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(errorsOf(c.first), c.second);
        // Every unknown word also makes run answer null.
        EXPECT_EQ(run(c.first), nullptr);
    }
}

TEST_F(InterpreterTest, LeadingBlanksAndTrailingBlankAreIgnored) {
    // Leading blanks are skipped; the new clock is Clock1 because the default scene already holds
    // Clock0.
    DagNode* clock = run("   new -type Clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->path() == ":Clock1");
    // A single trailing space gives no error, the same as no space at all.
    EXPECT_EQ(errorsOf("deselect "), "");
    EXPECT_EQ(errorsOf("deselect"), "");
}

TEST_F(InterpreterTest, ResultIsTheNodeThatNewCreated) {
    // The path ":" names the root as the parent.
    DagNode* made = run("new -type Clock -path :");
    EXPECT_EQ(made, node(":Clock1"));
    // delete answers null even when it succeeds.
    EXPECT_EQ(run("delete -path :Clock1"), nullptr);
    EXPECT_EQ(node(":Clock1"), nullptr);
}

// The usages list parameters by name, not by the order they were declared: new shows -path before
// -type, and a flag without a value such as -multiple is followed by two spaces.
TEST_F(InterpreterTest, UsageTextsListParametersInNameOrder) {
    const std::vector<std::pair<std::string, std::string>> usages = {
        {"new", "new -path <string> -type <string> "},
        {"select", "select -level <int> -multiple  -path <string> "},
        {"translate", "translate -p0 <x, y, z> -p1 <x, y, z> "},
        {"delete", "delete -path <string> "},
        {"set", "set -path <string> -value <string> "},
        {"connect", "connect -dst <string> -src <string> "},
        {"parent", "parent -child <string> -parent <string> "},
        {"save", "save -file <string> "},
        {"load", "load -file <string> "},
        {"edit", "edit -path <string> "},
        {"editcurve", "editcurve -path <string> "},
        {"setkey", "setkey -path <string> "},
        {"remkey", "remkey -path <string> "},
        {"deselect", "deselect "},
        {"newscene", "newscene "},
    };
    for (const auto& u : usages) {
        SCOPED_TRACE(u.first);
        // Looks up the id by name and builds a command from its creator to read its usage.
        const int id = Command::idRegistry()[u.first.c_str()];
        Command* command = Command::creatorRegistry()[id]();
        EXPECT_EQ(std::string(command->usage().c_str()), u.second);
        delete command;
    }
}

TEST_F(InterpreterTest, ParseFailuresAreReportedWithTheUsage) {
    // A missing parameter, or a flag written without a value, is reported by name; a value the
    // parser rejects, such as a level of -3 or 99999999999 or a coordinate of 1e5, gives an empty
    // message. A newline inside a value stays in it, so "-path :A\n-type Clock" has no type.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"new", "Error: Parameter \"type\" needs to be specified\nUsage: new -path <string> -type <string> \n"},
        {"new -path :", "Error: Parameter \"type\" needs to be specified\nUsage: new -path <string> -type <string> \n"},
        {"new -type Clock -path", "Error: Parameter \"path\" needs to be specified\nUsage: new -path <string> -type <string> \n"},
        {"new -path :A\n-type Clock", "Error: Parameter \"type\" needs to be specified\nUsage: new -path <string> -type <string> \n"},
        {"select -level -3 -path :", "Error: \nUsage: select -level <int> -multiple  -path <string> \n"},
        {"select -level 99999999999 -path :", "Error: \nUsage: select -level <int> -multiple  -path <string> \n"},
        {"translate -p0 1e5 0 0 -p1 0 0 0", "Error: \nUsage: translate -p0 <x, y, z> -p1 <x, y, z> \n"},
        {"translate -p0 0 0 0", "Error: Parameter \"p1\" needs to be specified\nUsage: translate -p0 <x, y, z> -p1 <x, y, z> \n"},
        {"delete", "Error: Parameter \"path\" needs to be specified\nUsage: delete -path <string> \n"},
        {"set -path :Clock0.f", "Error: Parameter \"value\" needs to be specified\nUsage: set -path <string> -value <string> \n"},
        {"connect -src :Clock0.f", "Error: Parameter \"dst\" needs to be specified\nUsage: connect -dst <string> -src <string> \n"},
        {"save", "Error: Parameter \"file\" needs to be specified\nUsage: save -file <string> \n"},
        {"load -file", "Error: Parameter \"file\" needs to be specified\nUsage: load -file <string> \n"},
        {"edit", "Error: Parameter \"path\" needs to be specified\nUsage: edit -path <string> \n"},
        {"editcurve -path", "Error: Parameter \"path\" needs to be specified\nUsage: editcurve -path <string> \n"},
        {"parent", "Error: Parameter \"child\" needs to be specified\nUsage: parent -child <string> -parent <string> \n"},
    };
    const std::string before = sceneText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(errorsOf(c.first), c.second);
    }
    // No parse failure may change the scene.
    EXPECT_EQ(sceneText(), before);
    // Nor may it call the user interface.
    EXPECT_TRUE(ui.calls.empty());
}

// A command that runs further lines while it runs: the interpreter keeps no state across run.
class CmdNested : public Command {
public:
    static Command* create() { return new CmdNested; }
    // Declares the one string parameter the run below reads.
    CmdNested() { addStringParameter("path", 0); }
    // An id apart from those the registry holds, so registering it adds an entry rather than
    // replacing one.
    int typeId() const override { return 1000; }
    const String& typeName() const override {
        static const String name("nested");
        return name;
    }
    DagNode* run(const String& args) override {
        // On a bad line parseOrReport has already written the error and usage, so the command only
        // answers null.
        if (!parseOrReport(args)) return nullptr;
        // The inner line is executed while this command is still running; its result is the new
        // Transform.
        DagNode* outer = Command::execute(String("new -type Transform -path ") + stringParameter("path"));
        if (outer == nullptr) return nullptr;
        // The Thing goes below the Transform the inner line just made.
        Command::execute(String("new -type Thing -path ") + outer->path());
        return outer;
    }
};

TEST_F(InterpreterTest, CommandsMayExecuteFurtherLines) {
    Command::registerCommand(1000, "nested", &CmdNested::create);
    DagNode* outer = run("nested -path :");
    ASSERT_NE(outer, nullptr);
    // Transform0, because the default scene holds no transform.
    EXPECT_TRUE(outer->path() == ":Transform0");
    EXPECT_NE(node(":Transform0:Thing0"), nullptr);
}

TEST_F(InterpreterTest, UndeclaredParameterRequestEndsTheProgram) {
    // Declares no parameters, so its intParameter("level") asks for one the command never
    // declared.
    class CmdBroken : public Command {
    public:
        int typeId() const override { return 1001; }
        const String& typeName() const override {
            static const String name("broken");
            return name;
        }
        DagNode* run(const String&) override {
            intParameter("level");
            return nullptr;
        }
    };
    // EXPECT_EXIT runs the call in a child process and expects exit code 1 with that message on
    // the error stream.
    EXPECT_EXIT(CmdBroken().run(""), ::testing::ExitedWithCode(1), "Invalid parameter request.");
}

}  // namespace
