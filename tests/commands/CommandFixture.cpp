/*
 * Gives each command test a known starting scene and helpers around Command::execute. SetUp
 * empties and re-initialises the existing root when there is one, or creates a TestScene; it then
 * resets CmdSelect's selection counter and TestGizmo's update count and installs the fixture's
 * RecordingInterface, which TearDown removes. errorsOf and outputOf capture the error and standard
 * streams around one run, and sceneText serialises the scene so expectRefused can compare it
 * before and after each refused line. useDecimalCommaLocale switches LC_NUMERIC for tests that
 * depend on the number format.
 */
#include "CommandFixture.h"

#include "commands/CmdSelect.h"
#include "commands/CommandRegistration.h"
#include "graph/SceneFile.h"
#include "support/ScratchPath.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

void CommandFixture::SetUp() {
    registerTestNodes();
    CommandRegistration::registerAll();
    // The root outlives each test, so when it exists it is cleared and re-initialised in place
    // rather than replaced; the reference lets the check read the current root.
    DagNode*& root = DagNode::root();
    if (root == nullptr) {
        DagNode* scene = TestScene::create();
        scene->init();
        DagNode::assignDefaultName(scene);
    } else {
        DagNode::clearScene(root);
        root->init();
        DagNode::assignDefaultName(root);
    }
    // Both counters are static and would otherwise carry over from the previous test, shifting the
    // names and counts that tests expect.
    CmdSelect::selectionCounter = 0;
    TestGizmo::updates = 0;
    UserInterface::install(&ui);
}

void CommandFixture::TearDown() { UserInterface::install(nullptr); }

std::string CommandFixture::errorsOf(const std::string& line) {
    testing::internal::CaptureStderr();
    run(line);
    // Flushed before the capture ends so that text the command has buffered is part of the answer.
    std::cerr.flush();
    return testing::internal::GetCapturedStderr();
}

std::string CommandFixture::outputOf(const std::string& line) {
    testing::internal::CaptureStdout();
    run(line);
    std::cout.flush();
    // Both the C++ stream and C stdio are flushed, so text written through either ends up in the
    // capture.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string CommandFixture::sceneText() {
    std::ostringstream out;
    SceneFile::write(out, DagNode::root());
    return out.str();
}

void CommandFixture::expectRefused(const std::vector<std::pair<std::string, std::string>>& lines) {
    // One snapshot for the whole list: each line is compared against it, so a refused line that
    // changed the scene also fails every later comparison.
    const std::string before = sceneText();
    for (const auto& line : lines) {
        SCOPED_TRACE(line.first.substr(0, 80));
        EXPECT_EQ(errorsOf(line.first), line.second);
        EXPECT_EQ(sceneText(), before);
    }
}

const char* CommandFixture::useDecimalCommaLocale() {
    const char* installed[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    for (const char* name : installed) {
        // setlocale answers null for a locale the system lacks; the first one it accepts is kept.
        if (std::setlocale(LC_NUMERIC, name) != nullptr) return name;
    }
    // setlocale reads the locale whole, so the folder it was built in goes once it is set.
    const std::string dir = scratch::path("crv-locales");
    const std::string build = "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir +
                              "/de_DE.UTF-8 >/dev/null 2>&1";
    const bool built = std::system(build.c_str()) == 0;
    // LOCPATH makes the C library look in the freshly compiled folder; it is unset right after so
    // later locale lookups go back to the system's.
    setenv("LOCPATH", dir.c_str(), 1);
    // When localedef failed the setlocale call is skipped and the answer is null.
    const bool set = built && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    return set ? "de_DE.UTF-8" : nullptr;
}
