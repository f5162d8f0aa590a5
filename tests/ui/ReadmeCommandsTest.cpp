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
#include <sstream>
#include <string>
#include <vector>

namespace {

// The example of the command language in README.md: the first indented block after its
// heading, one command line a line.
std::vector<std::string> readmeCommandBlock() {
    std::ifstream in(CIRROVANE_README);
    std::vector<std::string> lines;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            if (!lines.empty()) break;
            inSection = line == "### The command language";
            continue;
        }
        if (!inSection) continue;
        if (line.rfind("    ", 0) == 0) lines.push_back(line.substr(4));
        else if (!lines.empty()) break;
    }
    return lines;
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

// Typed in order into a new scene, every line of the example runs without a message and does
// what it says: the nodes it selects and the attributes it sets are the ones that the lines
// before it made.
TEST(ReadmeCommands, TheExampleRunsLineByLineInANewScene) {
    const std::vector<std::string> lines = readmeCommandBlock();
    ASSERT_GE(lines.size(), 4u) << "no command example found in " << CIRROVANE_README;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(directory.path()));
    {
        UiTestScene scene;
        // As File > New leaves it, whatever the tests before made: every type numbered from 0.
        Command::execute("newscene");
        for (const std::string& line : lines) {
            testing::internal::CaptureStderr();
            DagNode* result = Command::execute(line.c_str());
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(errors, "") << line;
            expectDone(line, result, QDir(directory.path()));
        }
    }
    QDir::setCurrent(previous);
}

}  // namespace
