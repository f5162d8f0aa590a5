#pragma once

#include "TestNodes.h"

#include "commands/Command.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Records what the core asks of the windows.
class RecordingInterface : public UserInterface {
public:
    void setWindowTitle(const String& text) override { calls.push_back(std::string("title") + text.c_str()); }
    void updateFromClock() override { calls.push_back("clock"); }
    void openAttributeEditor(DagNode* node) override { calls.push_back("attr " + path(node)); }
    void openCurveEditor(DagNode* node) override { calls.push_back("curve " + path(node)); }
    String askSaveFileName(const String&, const String&) override { return String(""); }

    std::vector<std::string> calls;

private:
    static std::string path(DagNode* node) { return node->path().c_str(); }
};

// A fresh default scene (root, :Clock0, :Gizmo0) for every test, the commands registered, a
// recording user interface installed and the selection counter back at 0.
class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one line and answers what it wrote to the error stream.
    static std::string errorsOf(const std::string& line);
    // Runs one line and answers what it wrote to the standard output.
    static std::string outputOf(const std::string& line);
    static DagNode* run(const std::string& line) { return Command::execute(line.c_str()); }
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    // The scene below the root as text, for comparing whole scenes.
    static std::string sceneText();
    // Runs each line (first) and checks that it writes exactly those errors (second) and leaves
    // the scene as it was.
    static void expectRefused(const std::vector<std::pair<std::string, std::string>>& lines);
    // Switches LC_NUMERIC to a locale with a decimal comma (an installed one, or one compiled
    // for the test when the system has the locale sources); null when there is none.
    static const char* useDecimalCommaLocale();

    RecordingInterface ui;
};
