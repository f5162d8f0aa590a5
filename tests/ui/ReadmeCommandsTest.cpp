#include "UiTestScene.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugInt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The indented blocks of the command language's section of README.md, in order, each one command
// line a line: the example first, then the lines that print nothing.
std::vector<std::vector<std::string>> readmeCommandBlocks() {
    std::ifstream in(CIRROVANE_README);
    std::vector<std::vector<std::string>> blocks;
    std::string line;
    bool inSection = false;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            if (inSection) break;
            inSection = line == "### The command language";
            continue;
        }
        if (!inSection) continue;
        const bool indented = line.rfind("    ", 0) == 0;
        if (indented && !inBlock) blocks.emplace_back();
        if (indented) blocks.back().push_back(line.substr(4));
        inBlock = indented;
    }
    return blocks;
}

std::vector<std::string> readmeCommandBlock(std::size_t index) {
    const std::vector<std::vector<std::string>> blocks = readmeCommandBlocks();
    return index < blocks.size() ? blocks[index] : std::vector<std::string>{};
}

// The value of "-name" on a command line, or "" when the line has none.
std::string argument(const std::string& line, const std::string& name) {
    std::istringstream words(line);
    std::string word;
    while (words >> word)
        if (word == "-" + name && words >> word) return word;
    return "";
}

std::string commandWord(const std::string& line) { return line.substr(0, line.find(' ')); }

// What the README says each kind of line does, checked once the line has run.
void expectDone(const std::string& line, DagNode* result, const QDir& directory) {
    const std::string command = commandWord(line);
    if (command == "new") {
        EXPECT_NE(result, nullptr) << line;
    } else if (command == "select") {
        DagNode* node = DagNode::findNodeByPath(argument(line, "path").c_str());
        ASSERT_NE(node, nullptr) << line << ": names no node";
        EXPECT_NE(node->getInt("sel"), 0) << line << ": the node is not selected";
    } else if (command == "set") {
        Plug* plug = DagNode::findPlugByPath(argument(line, "path").c_str());
        ASSERT_NE(plug, nullptr) << line << ": names no attribute";
        const double wanted = std::strtod(argument(line, "value").c_str(), nullptr);
        const double held = plug->typeId() == PlugInt::id ? plug->getInt() : plug->getDouble();
        EXPECT_EQ(held, wanted) << line;
    } else if (command == "save") {
        EXPECT_TRUE(QFile::exists(directory.filePath(QString::fromStdString(argument(line, "file"))))) << line;
    }
}

// What a test looks at after each line it types: the line, the node the line made, what it
// printed on the standard output and error, and the working directory.
using LineCheck =
    std::function<void(const std::string& line, DagNode* result, const std::string& printed, const QDir& directory)>;

// Types lines in order into a new scene, as File > New leaves it whatever the tests before made
// (every type numbered from 0), in a working directory of its own.
void typeIntoNewScene(const std::vector<std::string>& lines, const LineCheck& check) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(directory.path()));
    {
        UiTestScene scene;
        Command::execute("newscene");
        for (const std::string& line : lines) {
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            DagNode* result = Command::execute(line.c_str());
            const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            check(line, result, printed, QDir(directory.path()));
        }
    }
    QDir::setCurrent(previous);
}

// Typed in order into a new scene, every line of the example runs without a message and does
// what it says: the nodes it selects and the attributes it sets are the ones that the lines
// before it made.
TEST(ReadmeCommands, TheExampleRunsLineByLineInANewScene) {
    const std::vector<std::string> lines = readmeCommandBlock(0);
    ASSERT_GE(lines.size(), 4u) << "no command example found in " << CIRROVANE_README;
    typeIntoNewScene(lines,
                     [](const std::string& line, DagNode* result, const std::string& printed, const QDir& directory) {
                         EXPECT_EQ(printed, "") << line;
                         expectDone(line, result, directory);
                     });
}

// The README shows a line of each kind that prints nothing, and each does print nothing when typed
// into a new scene; a "set" with a value that is not a number sets the number it begins with.
TEST(ReadmeCommands, EveryLineItSaysPrintsNothingPrintsNothing) {
    const std::vector<std::string> lines = readmeCommandBlock(1);
    ASSERT_FALSE(lines.empty()) << "no lines that print nothing found in " << CIRROVANE_README;
    std::set<std::string> shown;
    for (const std::string& line : lines) shown.insert(commandWord(line));
    for (const char* command : {"set", "select", "connect", "deformer", "constraintcurves", "newcoonspatch", "setkey",
                                "remkey", "translate", "deselect"})
        EXPECT_EQ(shown.count(command), 1u) << "the README shows no \"" << command << "\" line that prints nothing";
    typeIntoNewScene(lines, [](const std::string& line, DagNode*, const std::string& printed, const QDir& directory) {
        EXPECT_EQ(printed, "") << line;
        if (commandWord(line) == "set") expectDone(line, nullptr, directory);
    });
}

}  // namespace
