#include "FuzzProgram.h"

#include "FuzzFiles.h"
#include "commands/CmdLoad.h"
#include "commands/Command.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/SceneFile.h"
#include "ui/ClockEditor.h"
#include "ui/MainWindow.h"
#include "ui/SanitizerSupport.h"
#include "ui/SceneGLWidget.h"
#include "ui/StartupRegistration.h"
#include "ui/ViewportFormat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#ifndef CIRROVANE_DATA_DIR
#error "CIRROVANE_DATA_DIR names the data folder"
#endif

namespace {

// The main window's services, except that a question for a file to write is answered at once
// with a name in the scratch folder: nobody is there to answer a dialog.
class ScratchInterface : public UserInterface {
public:
    explicit ScratchInterface(UserInterface* window) : window_(window) {}
    void setWindowTitle(const String& text) override { window_->setWindowTitle(text); }
    void updateFromClock() override { window_->updateFromClock(); }
    void openAttributeEditor(DagNode* node) override { window_->openAttributeEditor(node); }
    void openCurveEditor(DagNode* node) override { window_->openCurveEditor(node); }
    String askSaveFileName(const String&, const String&) override { return String("chosen"); }
    void freeze() override { window_->freeze(); }
    void warmup() override { window_->warmup(); }
    bool isFrozen() const override { return window_->isFrozen(); }

private:
    UserInterface* window_;
};

struct Program {
    QApplication* application = nullptr;
    MainWindow* window = nullptr;
    ScratchInterface* interface = nullptr;
    std::string scratch;
    bool inScratch = false;
};

Program& program() {
    static Program* p = new Program;
    return *p;
}

// The program ends as the editor's main() ends: window first, then the application object.
void stop() {
    Program& p = program();
    if (UserInterface::current() == p.interface) UserInterface::install(nullptr);
    delete p.window;
    p.window = nullptr;
    delete p.interface;
    p.interface = nullptr;
    delete p.application;
    p.application = nullptr;
}

void removeScratch() {
    const std::string& folder = program().scratch;
    if (folder.empty()) return;
    const int removed = std::system(("rm -rf '" + folder + "'").c_str());
    (void)removed;
}

// The copy takes the original's time of change, so that a change made to it later shows.
void copyFile(const std::string& from, const std::string& to) {
    FuzzFiles::write(to, FuzzFiles::read(from));
    struct stat original {};
    if (stat(from.c_str(), &original) != 0) return;
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
}

bool sameFile(const std::string& original, const std::string& copy) {
    struct stat a {}, b {};
    if (stat(original.c_str(), &a) != 0 || lstat(copy.c_str(), &b) != 0) return false;
    return S_ISREG(b.st_mode) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::string FuzzProgram::dataFolder() { return CIRROVANE_DATA_DIR; }

void FuzzProgram::start() {
    Program& p = program();
    if (p.window != nullptr) return;
    char pattern[] = "/tmp/cirrovane-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no scratch folder");
    p.scratch = pattern;
    std::atexit(removeScratch);

    StartupRegistration::registerAll();
    SanitizerSupport::keepOpenGLDriverLoaded();
    ViewportFormat::install();
    static int argc = 1;
    static char name[] = "cirrovane";
    static char* argv[] = {name, nullptr};
    p.application = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    p.window = new MainWindow;
    p.window->setGeometry(0, 0, 640, 550);
    p.window->show();
    if (!QTest::qWaitForWindowExposed(p.window)) throw std::runtime_error("the main window was not shown");
    p.interface = new ScratchInterface(UserInterface::current());
    UserInterface::install(p.interface);
    std::atexit(stop);
    warmUp();
}

void FuzzProgram::warmUp() {
    // The libraries behind the window keep what they make on first use (fonts, the GL driver's
    // state) for the life of the process: made here, it is not taken for a leak of an input.
    // In the scratch folder with its data files, as every input; then back, as the fuzzer still
    // has to take the paths it was given.
    char* before = getcwd(nullptr, 0);
    if (before == nullptr || chdir(program().scratch.c_str()) != 0) throw std::runtime_error("cannot enter the scratch folder");
    fillScratchFolder();
    // A load that succeeds does all it does to the window.
    std::ostringstream scene;
    SceneFile::write(scene, DagNode::root());
    const std::string text = scene.str();
    CmdLoad::loadText(text.data(), text.size(), String("warm-up.crv"));
    window().viewport()->grabFramebuffer();
    playFrames();
    Command::execute(String("newscene"));
    const bool back = chdir(before) == 0;
    std::free(before);
    if (!back) throw std::runtime_error("cannot leave the scratch folder");
}

MainWindow& FuzzProgram::window() { return *program().window; }

void FuzzProgram::fillScratchFolder() {
    // A data file is copied again only when an input changed it (the default matrix alone is
    // megabytes); anything else an input left is removed.
    const std::string& scratch = program().scratch;
    const std::string data = dataFolder();
    const std::vector<std::string> dataFiles = FuzzFiles::namesIn(data);
    for (const std::string& name : FuzzFiles::namesIn(scratch)) {
        const std::string path = scratch + "/" + name;
        const bool kept = std::find(dataFiles.begin(), dataFiles.end(), name) != dataFiles.end() &&
                          sameFile(data + "/" + name, path);
        if (kept) continue;
        if (unlink(path.c_str()) != 0) {
            const int removed = std::system(("rm -rf '" + path + "'").c_str());
            (void)removed;
        }
    }
    for (const std::string& name : dataFiles) {
        const std::string path = scratch + "/" + name;
        if (access(path.c_str(), F_OK) != 0) copyFile(data + "/" + name, path);
    }
}

void FuzzProgram::reset() {
    start();
    // Only now, once the fuzzer has taken the paths it was given as they were meant.
    if (!program().inScratch) {
        if (chdir(program().scratch.c_str()) != 0) throw std::runtime_error("cannot enter the scratch folder");
        program().inScratch = true;
    }
    Command::execute(String("newscene"));
    // Windows closed with the nodes they showed are deleted once events are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fillScratchFolder();
}

void FuzzProgram::playFrames() {
    ClockEditor* bar = window().clockEditor();
    SceneGLWidget* viewport = window().viewport();
    for (int step = 0; step < 2; ++step) {
        const int frame = bar->currentFrame();
        if (frame == INT_MAX) return;
        bar->setFrame(frame + 1);
        // A grab always draws, where Qt may put a repaint off.
        viewport->grabFramebuffer();
    }
}
