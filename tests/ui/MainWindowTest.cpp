#include "ui/MainWindow.h"

#include "EditorProbe.h"
#include "PicturesApart.h"

#include "commands/Command.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "ui/AttrDouble.h"
#include "ui/AttributeCentral.h"
#include "ui/AttributeEditor.h"
#include "ui/AttributeName.h"
#include "ui/ClockEditor.h"
#include "ui/CommandEditor.h"
#include "ui/RenderEditor.h"
#include "ui/RenderPreferences.h"
#include "ui/RenderWidget.h"
#include "scene/NScene.h"
#include "smoke/SmokeParticleSystem.h"
#include "ui/SceneGLWidget.h"
#include "math/Stopwatch.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <GL/gl.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <sstream>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // The Edit menu's entries open attribute editors, which nobody deletes while the program runs.
    ~MainWindowTest() override {
        EditorWindows::deleteAll();
        delete window;
        DagNode::counterRegistry().clear();
    }

    // Answers the next question box with the button of that label, from inside its event loop.
    static void answerNextQuestion(const QString& label) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, label] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            timer->stop();
            timer->deleteLater();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == label) button->click();
        });
        timer->start(10);
    }

    static std::string fileText(const QString& path) {
        std::ifstream in(path.toLocal8Bit().constData(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static int nodeCount() {
        std::list<DagNode*> nodes;
        DagNode::root()->collectTree(1 << 30, nodes);
        return static_cast<int>(nodes.size());
    }

    QStringList menuEntries(const QString& title) const {
        QStringList entries;
        for (QAction* menu : window->menuBar()->actions()) {
            if (menu->text() != title) continue;
            for (QAction* entry : menu->menu()->actions())
                entries << (entry->isSeparator() ? QString("--") : entry->text());
        }
        return entries;
    }

    void triggerEntry(const QString& title, const QString& label) const { triggerEntryOf(window, title, label); }

    static void triggerEntryOf(QMainWindow* owner, const QString& title, const QString& label) {
        for (QAction* menu : owner->menuBar()->actions()) {
            if (menu->text() != title) continue;
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == label) entry->trigger();
        }
    }

    static DagNode* firstOfType(const char* type) {
        std::list<DagNode*> found;
        DagNode::root()->findDescendantsByType(type, found);
        return found.empty() ? nullptr : found.front();
    }

    MainWindow* window = new MainWindow;
    QTemporaryDir dir;
};

TEST_F(MainWindowTest, BuildingTheWindowBuildsTheScene) {
    EXPECT_EQ(MainWindow::instance(), window);
    EXPECT_EQ(window->windowTitle(), "Cirrovane 4.17a ");
    ASSERT_NE(DagNode::root(), nullptr);
    EXPECT_EQ(DagNode::root()->name(), "Scene0");
    EXPECT_NE(DagNode::findNodeByPath(":Clock0"), nullptr);
    EXPECT_NE(DagNode::findNodeByPath(":Gizmo0"), nullptr);
    DagNode* gpuParticles = DagNode::findNodeByPath(":SmokeGPUParticles0");
    ASSERT_NE(gpuParticles, nullptr);
    EXPECT_EQ(DagNode::findNodeByPath(":VortexSet0")->plug("spGPU")->inputNode(), gpuParticles);
    EXPECT_EQ(window->clockEditor()->currentFrame(), 0);
    EXPECT_EQ(UserInterface::current() != nullptr, true);
}

TEST_F(MainWindowTest, TheMenusHoldTheirEntriesInOrder) {
    EXPECT_EQ(menuEntries("&File"),
              (QStringList{"&New", "&Open", "--", "&Save As", "&Fix Scene", "--", "&Exit"}));
    EXPECT_EQ(menuEntries("&New").last(), "&Camera");
    EXPECT_TRUE(menuEntries("&New").contains("&Ring Checkpoint "));
    EXPECT_EQ(menuEntries("&Obstacle"), (QStringList{"&New Obstacle", "&Bake"}));
    QStringList titles;
    for (QAction* menu : window->menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&New", "&Edit", "&Shading", "&Obstacle"}));
    EXPECT_EQ(window->easyGizmoAction()->shortcut(), QKeySequence("Ctrl+E"));
}

// Every entry of every menu: its label, then its shortcut after a bar where it has one.
TEST_F(MainWindowTest, EveryEntryHasItsLabelSeparatorAndShortcut) {
    const auto entriesWithShortcuts = [this](const QString& title) {
        QStringList entries;
        for (QAction* menu : window->menuBar()->actions()) {
            if (menu->text() != title) continue;
            for (QAction* entry : menu->menu()->actions()) {
                QString text = entry->isSeparator() ? QString("--") : entry->text();
                if (!entry->shortcut().isEmpty()) text += "|" + entry->shortcut().toString();
                entries << text;
            }
        }
        return entries;
    };
    EXPECT_EQ(entriesWithShortcuts("&File"),
              (QStringList{"&New|Ctrl+N", "&Open|Ctrl+O", "--", "&Save As|Ctrl+S", "&Fix Scene", "--",
                           "&Exit|Ctrl+Q"}));
    EXPECT_EQ(entriesWithShortcuts("&View"), (QStringList{"&Save", "&Load", "--", "&Reset|Ctrl+V"}));
    EXPECT_EQ(entriesWithShortcuts("&New"),
              (QStringList{"&Smoke Generator", "&SmokeGPU Generator", "--", "&Current Generator",
                           "&Noise Generator", "&Turbulence", "&Wind", "--", "&Current Control",
                           "&Ring Checkpoint ", "--", "&Camera"}));
    EXPECT_EQ(entriesWithShortcuts("&Edit"),
              (QStringList{"&Render|Ctrl+R", "--", "&Insert Key|S", "&Delete Key|D", "--", "&Parent",
                           "&Bind to Control", "&Attach Controls", "&Sway CurrentGenerator",
                           "&Easy Gizmo|Ctrl+E", "--", "&Edit SmokeParticles", "&Edit SmokeGPUParticles",
                           "&Edit VortexSet", "--", "&Edit Sky", "&Edit FrontLayer", "&Edit BackLayer"}));
    EXPECT_EQ(entriesWithShortcuts("&Shading"), (QStringList{"&Smooth|Ctrl+G", "&Wires|Ctrl+W"}));
    EXPECT_TRUE(window->easyGizmoAction()->isCheckable());
}

TEST_F(MainWindowTest, SaveAsWritesExactlyThePathChosenBlanksIncluded) {
    const QString path = dir.filePath("my scenes/first try.crv");
    QDir().mkpath(dir.filePath("my scenes"));
    window->saveScenePath(path);
    EXPECT_EQ(fileText(path).rfind("4.17a\n", 0), 0u);
    EXPECT_FALSE(QFile::exists(dir.filePath("my")));
    EXPECT_EQ(window->windowTitle(), "Cirrovane 4.17a : " + path);
}

TEST_F(MainWindowTest, OpenReadsThePathWholeAndAddsTheExtensionOnlyWhenMissing) {
    QDir().mkpath(dir.filePath("a b"));
    window->clockEditor()->endBox()->setValue(42);
    window->saveScenePath(dir.filePath("a b/scene"));
    ASSERT_TRUE(QFile::exists(dir.filePath("a b/scene.crv")));
    window->clockEditor()->endBox()->setValue(7);
    window->setWindowTitle("");

    window->openScenePath(dir.filePath("a b/scene"));
    EXPECT_EQ(window->windowTitle(), "Cirrovane 4.17a : " + dir.filePath("a b/scene.crv"));
    // Loading refreshes the playback bar from the clock it read.
    EXPECT_EQ(window->clockEditor()->endFrame(), 42);

    QFile::copy(dir.filePath("a b/scene.crv"), dir.filePath("a b/scene.crv.bak"));
    window->openScenePath(dir.filePath("a b/scene.crv.bak"));
    EXPECT_EQ(window->windowTitle(), "Cirrovane 4.17a : " + dir.filePath("a b/scene.crv.bak"));
}

TEST_F(MainWindowTest, FixSceneLeavesASoundSceneExactlyAsItWas) {
    Command::execute("new -type Curve -path :");
    Command::execute("new -type Locator -path :Transform0");
    const QString before = dir.filePath("before.crv");
    const QString after = dir.filePath("after.crv");
    window->saveScenePath(before);
    const int nodes = nodeCount();
    window->fixScene();
    EXPECT_EQ(nodeCount(), nodes);
    window->saveScenePath(after);
    EXPECT_EQ(fileText(before), fileText(after));
    EXPECT_EQ(DagNode::findNodeByPath(":Clock1"), nullptr);
}

TEST_F(MainWindowTest, FixSceneGivesANodeThePlugsItsTypeDeclaresAndCreatesNothing) {
    // A node read from an old file: right type and name, none of today's plugs.
    DagNode* bare = DagNode::createByTypeName("Transform");
    DagNode::root()->adopt(bare);
    DagNode::assignDefaultName(bare);
    ASSERT_EQ(bare->plug("tx"), nullptr);
    const int nodes = nodeCount();
    window->fixScene();
    EXPECT_NE(bare->plug("tx"), nullptr);
    EXPECT_EQ(nodeCount(), nodes);
    EXPECT_EQ(DagNode::root(), window->rootNode());
    // The names go on from where they were: nothing was made on the side.
    EXPECT_NE(Command::execute("new -type Clock -path :"), nullptr);
    EXPECT_NE(DagNode::findNodeByPath(":Clock1"), nullptr);
}

TEST_F(MainWindowTest, NewSceneAsksFirstAndRebuildsOnlyOnYesWithoutTheFormerFilesName) {
    Command::execute("new -type Curve -path :");
    window->saveScenePath(dir.filePath("former.crv"));
    window->openScenePath(dir.filePath("former.crv"));
    const std::string named = ("Cirrovane 4.17a : " + dir.filePath("former.crv")).toStdString();
    ASSERT_EQ(window->windowTitle().toStdString(), named);
    answerNextQuestion("&Cancel");
    window->newScene();
    EXPECT_NE(DagNode::findNodeByPath(":Curve0"), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), named);
    answerNextQuestion("&Yes");
    window->newScene();
    EXPECT_EQ(DagNode::findNodeByPath(":Curve0"), nullptr);
    EXPECT_NE(DagNode::findNodeByPath(":Clock0"), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Cirrovane 4.17a ");
}

TEST_F(MainWindowTest, CancellingExitKeepsTheProgramRunningAndTheWindowActive) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    bool quitting = false;
    QObject connection;  // the connection goes with the test's variable
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &connection, [&quitting] { quitting = true; });
    answerNextQuestion("&Cancel");
    window->quit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quitting);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// What closing the main window with its title-bar button led to, inside the program's event
// loop: whether "Exit?" was asked (and answered with the given button), and whether the program
// ended (the loop was left with status 0) or went on running until the guard ended the loop.
struct CloseOutcome {
    bool asked = false;
    bool ended = false;
};

CloseOutcome closeByTitleBar(MainWindow* window, const QString& answer) {
    CloseOutcome outcome;
    // Ends a loop that the program would not leave: at length while no question shows, soon
    // once it has been answered (a program that ends does so at once).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->windowTitle() != "Exit?") return;
        outcome.asked = true;
        answering.stop();
        guard.start(1000);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer) button->click();
    });
    answering.start(10);
    // The window system's close request, as the title-bar button sends it.
    QTimer::singleShot(0, window, [window] { window->windowHandle()->close(); });
    outcome.ended = QApplication::exec() == 0;
    return outcome;
}

TEST_F(MainWindowTest, TheTitleBarCloseButtonAsksAsExitDoesAndEndsTheWholeProgram) {
    const struct {
        const char* answer;
        bool renderWindowOpen;
        bool ends;
    } cases[] = {{"&Cancel", true, false}, {"&Yes", true, true}, {"&Yes", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.renderWindowOpen ? " with the render window" : " alone"));
        delete window;
        DagNode::counterRegistry().clear();
        window = new MainWindow;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (c.renderWindowOpen) {
            window->render();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window->renderEditor()));
        }
        const CloseOutcome outcome = closeByTitleBar(window, c.answer);
        EXPECT_TRUE(outcome.asked);
        EXPECT_EQ(outcome.ended, c.ends);
        EXPECT_EQ(window->isVisible(), !c.ends);
        window->renderEditor()->hide();
    }
}

TEST_F(MainWindowTest, EasyGizmoWritesTheCheckMarkIntoTheManipulator) {
    DagNode* gizmo = DagNode::findNodeByPath(":Gizmo0");
    ASSERT_NE(gizmo, nullptr);
    ASSERT_TRUE(gizmo->getBool("isEasy"));
    window->easyGizmoAction()->trigger();
    EXPECT_FALSE(gizmo->getBool("isEasy"));
    window->easyGizmoAction()->trigger();
    EXPECT_TRUE(gizmo->getBool("isEasy"));
}

// The check mark shows the manipulator's state, whatever set it: the new manipulator's at start
// and after File > New, a file's after File > Open.
TEST_F(MainWindowTest, TheEasyGizmoCheckMarkShowsTheManipulatorsState) {
    QAction* easy = window->easyGizmoAction();
    const auto gizmoIsEasy = [] { return DagNode::findNodeByPath(":Gizmo0")->getBool("isEasy"); };
    ASSERT_TRUE(gizmoIsEasy());
    EXPECT_TRUE(easy->isChecked()) << "at start";

    DagNode::findNodeByPath(":Gizmo0")->setBool("isEasy", false);
    const QString path = dir.filePath("every-handle.crv");
    window->saveScenePath(path);
    answerNextQuestion("&Yes");
    window->newScene();
    ASSERT_TRUE(gizmoIsEasy());
    EXPECT_TRUE(easy->isChecked()) << "after File > New";
    window->openScenePath(path);
    ASSERT_FALSE(gizmoIsEasy());
    EXPECT_FALSE(easy->isChecked()) << "after File > Open";

    easy->trigger();
    EXPECT_TRUE(gizmoIsEasy());
    EXPECT_TRUE(easy->isChecked());
}

TEST_F(MainWindowTest, MenuEntriesForMissingNodesOrCommandsChangeNothing) {
    const int nodes = nodeCount();
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() != "&New" && menu->text() != "&Edit" && menu->text() != "&Obstacle") continue;
        for (QAction* entry : menu->menu()->actions()) {
            // The camera rig's command exists: its entry builds nodes (checked below).
            if (entry->isSeparator() || entry->text() == "&Easy Gizmo" || entry->text() == "&Camera" ||
                entry->text() == "&Wind" || entry->text() == "&Current Generator" ||
                entry->text() == "&Current Control" || entry->text() == "&Smoke Generator" ||
                entry->text() == "&SmokeGPU Generator" ||
                entry->text() == "&Ring Checkpoint " ||
                entry->text() == "&Turbulence" ||
                entry->text() == "&Noise Generator" ||
                entry->text() == "&New Obstacle")
                continue;
            entry->trigger();
        }
    }
    EXPECT_EQ(nodeCount(), nodes);
}

TEST_F(MainWindowTest, TheRingCheckpointEntryMakesAGateUnderTheVortexSet) {
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() != "&New") continue;
        for (QAction* entry : menu->menu()->actions())
            if (entry->text() == "&Ring Checkpoint ") entry->trigger();
    }
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    ASSERT_NE(set, nullptr);
    std::list<DagNode*> gates;
    set->findDescendantsByType("RingCheckpoint", gates);
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates.front()->parent()->typeName(), "Transform");
}

TEST_F(MainWindowTest, TheTurbulenceEntryMakesABoxUnderItsOwnTransform) {
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() != "&New") continue;
        for (QAction* entry : menu->menu()->actions())
            if (entry->text() == "&Turbulence") entry->trigger();
    }
    std::list<DagNode*> boxes;
    DagNode::root()->findDescendantsByType("Turbulence", boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front()->parent()->typeName(), "Transform");
}

TEST_F(MainWindowTest, TheWindEntryMakesAWindUnderItsOwnTransform) {
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() != "&New") continue;
        for (QAction* entry : menu->menu()->actions())
            if (entry->text() == "&Wind") entry->trigger();
    }
    std::list<DagNode*> winds;
    DagNode::root()->findDescendantsByType("Wind", winds);
    ASSERT_EQ(winds.size(), 1u);
    EXPECT_EQ(winds.front()->parent()->typeName(), "Transform");
    EXPECT_EQ(winds.front()->parent()->parent(), DagNode::root());
}

// Each smoke entry of the New menu and the particle system its emitter feeds.
const struct SmokeEntry {
    const char* label;
    const char* emitterType;
    const char* particlesPath;
} smokeEntries[] = {{"&Smoke Generator", "SmokeGenerator", ":SmokeParticles0"},
                    {"&SmokeGPU Generator", "SmokeGPUGenerator", ":SmokeGPUParticles0"}};

TEST_F(MainWindowTest, TheSmokeEntriesMakeEmittersFeedingTheirParticles) {
    for (const SmokeEntry& entry : smokeEntries) {
        triggerEntry("&New", entry.label);
        std::list<DagNode*> emitters;
        DagNode::root()->findDescendantsByType(entry.emitterType, emitters);
        ASSERT_EQ(emitters.size(), 1u) << entry.label;
        EXPECT_EQ(emitters.front()->parent()->typeName(), "Transform");
        EXPECT_EQ(emitters.front()->parent()->parent(), DagNode::root());
        EXPECT_EQ(emitters.front()->plug("size")->inputNode(), DagNode::findNodeByPath(entry.particlesPath));
    }
}

// Plays twelve frames after the New menu's entry made an emitter; how many pixels in the middle
// of the viewport changed.
int changedAfterPlaying(MainWindow* window, const std::function<void()>& addEmitter) {
    window->setGeometry(0, 0, 640, 550);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return -1;
    addEmitter();
    SceneGLWidget* viewport = window->viewport();
    viewport->repaint();
    const QImage before = viewport->grabFramebuffer();
    ClockEditor* bar = window->clockEditor();
    bar->cmdPlay();
    if (bar->playbackTimerId() == 0) return -1;
    for (int i = 0; i < 12; ++i) {
        QTimerEvent tick(bar->playbackTimerId());
        QCoreApplication::sendEvent(bar, &tick);
    }
    bar->cmdPause();
    const QImage after = viewport->grabFramebuffer();
    if (before.size() != after.size()) return -1;
    // The emitter stands at the origin, in the middle of the start view; the frame rate's text
    // in the corner changes too, so only the middle is compared.
    int changed = 0;
    const int cx = after.width() / 2, cy = after.height() / 2;
    for (int y = cy - 40; y < cy + 40; ++y)
        for (int x = cx - 40; x < cx + 40; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

TEST_F(MainWindowTest, PlayingAfterAddingASmokeGeneratorShowsSmokeInTheViewport) {
    EXPECT_GT(changedAfterPlaying(window, [this] { triggerEntry("&New", "&Smoke Generator"); }), 100);
    EXPECT_GT(DagNode::findNodeByPath(":SmokeParticles0")->getInt("nbParticles"), 0);
}

TEST_F(MainWindowTest, PlayingAfterAddingASmokeGPUGeneratorShowsItsSmokeInTheViewport) {
    EXPECT_GT(changedAfterPlaying(window, [this] { triggerEntry("&New", "&SmokeGPU Generator"); }), 100);
    auto* particles = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(":SmokeGPUParticles0"));
    ASSERT_NE(particles, nullptr);
    EXPECT_FALSE(particles->particles()->empty());
}

// Whether the list is in the order a splat pass sorting from the eye leaves it: farthest first.
bool sortedFrom(const SmokeParticleList& particles, const Pnt3d& eye) {
    for (std::size_t i = 1; i < particles.size(); ++i)
        if ((particles[i - 1].position - eye).length2() < (particles[i].position - eye).length2()) return false;
    return true;
}

// The default scene links the particles' eye to the viewport's camera, and a link shares one
// value: the render's copy of the rendering camera's position must not stay in it.
TEST_F(MainWindowTest, ARenderThroughAnotherCameraLeavesEveryCameraWhereItWas) {
    triggerEntry("&New", "&Smoke Generator");
    triggerEntry("&New", "&Current Generator");
    triggerEntry("&New", "&Camera");
    std::list<DagNode*> cameras;
    DagNode::root()->findDescendantsByType("Camera", cameras);
    ASSERT_EQ(cameras.size(), 2u);
    DagNode* viewing = cameras.front();
    DagNode* other = cameras.back();
    auto* particles = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(":SmokeParticles0"));
    ASSERT_NE(particles, nullptr);
    particles->setBool("shaded", true);
    for (int frame = 1; frame <= 12; ++frame) NScene::stepToFrame(frame);
    ASSERT_GE(particles->particles()->size(), 2u);

    SceneGLWidget* viewport = window->viewport();
    viewport->grabFramebuffer();
    const Pnt3d viewportEye = viewing->getPnt3d("eye");
    const Pnt3d renderingEye = other->getPnt3d("eye");
    ASSERT_GT((viewportEye - renderingEye).length(), 1.0);

    RenderWidget* renderer = window->renderEditor()->renderWidget();
    renderer->editPreferences();
    renderer->preferences()->buttons()[1]->click();
    renderer->preferences()->hide();
    ASSERT_EQ(RenderWidget::renderingCamera(), other);
    renderer->renderFrame();
    ASSERT_TRUE(renderer->lastFrameRendered());

    EXPECT_EQ((viewing->getPnt3d("eye") - viewportEye).length(), 0.0) << "the viewport's camera moved";
    EXPECT_EQ((particles->getPnt3d("eye") - viewportEye).length(), 0.0) << "the particles' eye moved";
    EXPECT_EQ((other->getPnt3d("eye") - renderingEye).length(), 0.0) << "the rendering camera moved";
    EXPECT_TRUE(sortedFrom(*particles->particles(), renderingEye)) << "the picture's splats, from the rendering camera";
    viewport->grabFramebuffer();
    EXPECT_TRUE(sortedFrom(*particles->particles(), viewportEye)) << "the viewport's splats, from its camera";
}

TEST_F(MainWindowTest, TheCameraEntryBuildsACameraRig) {
    const int nodes = nodeCount();
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() != "&New") continue;
        for (QAction* entry : menu->menu()->actions())
            if (entry->text() == "&Camera") entry->trigger();
    }
    EXPECT_GT(nodeCount(), nodes);
    EXPECT_NE(DagNode::findNodeByPath(":Transform1:Camera1"), nullptr);
}

TEST_F(MainWindowTest, TicksDoNothingWhileTheWindowIsFrozen) {
    ClockEditor* bar = window->clockEditor();
    bar->cmdPlay();
    auto tick = [bar] {
        QTimerEvent event(bar->playbackTimerId());
        QCoreApplication::sendEvent(bar, &event);
    };
    UserInterface::freezeWindow();
    EXPECT_TRUE(window->isFrozen());
    EXPECT_TRUE(UserInterface::windowFrozen());
    tick();
    EXPECT_EQ(bar->currentFrame(), 0);
    UserInterface::warmupWindow();
    tick();
    EXPECT_EQ(bar->currentFrame(), 1);
}

// From a fresh start the New menu's emitter sheds a ring once playback reaches its period and
// the ring travels; the Edit menu then wires the selected nodes: the emitter sways, its rings
// go to a new ring path, and two paths are chained.
TEST_F(MainWindowTest, TheRingEntriesMakeAnEmitterThatShedsRingsWhilePlayingAndWireIt) {
    triggerEntry("&New", "&Current Generator");
    DagNode* emitter = firstOfType("CurrentGenerator");
    ASSERT_NE(emitter, nullptr);
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    ClockEditor* bar = window->clockEditor();
    auto tick = [bar] {
        QTimerEvent event(bar->playbackTimerId());
        QCoreApplication::sendEvent(bar, &event);
    };
    auto rings = [set] {
        std::list<DagNode*> found;
        set->findChildrenByType("VortexRing", found);
        return found.size();
    };
    // Playing starts at frame 0, where the emitter sheds its first ring; the next comes at 12.
    bar->cmdPlay();
    DagNode* ring = firstOfType("VortexRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parent(), set);
    for (int i = 0; i < 11; ++i) tick();
    EXPECT_EQ(rings(), 1u);
    tick();
    EXPECT_EQ(rings(), 2u);
    const double z = ring->getPnt3d("center").z;
    tick();
    EXPECT_GT(ring->getPnt3d("center").z, z);
    bar->cmdStop();

    Command::execute("select -path " + emitter->path());
    triggerEntry("&Edit", "&Sway CurrentGenerator");
    DagNode* sway = firstOfType("Control");
    ASSERT_NE(sway, nullptr);
    EXPECT_EQ(emitter->plug("dst")->inputNode(), sway);

    triggerEntry("&New", "&Current Control");
    triggerEntry("&New", "&Current Control");
    std::list<DagNode*> controls, curves;
    set->findDescendantsByType("CurrentControl", controls);
    ASSERT_EQ(controls.size(), 2u);
    for (DagNode* control : controls) control->findChildrenByType("Bezier3d", curves);
    ASSERT_EQ(curves.size(), 2u);
    Command::execute("deselect");
    Command::execute("select -path " + emitter->path());
    Command::execute("select -multiple -path " + curves.front()->path());
    triggerEntry("&Edit", "&Bind to Control");
    EXPECT_EQ(emitter->parent()->parent(), controls.front());
    Command::execute("deselect");
    Command::execute("select -path " + curves.front()->path());
    Command::execute("select -multiple -path " + curves.back()->path());
    triggerEntry("&Edit", "&Attach Controls");
    EXPECT_EQ(controls.back()->plug("prev")->inputNode(), controls.front());
}

TEST_F(MainWindowTest, TheCommandLineRunsTypedLines) {
    window->commandEditor()->setFocus();
    QTest::keyClicks(window->commandEditor(), "new -type Curve -path :");
    QTest::keyClick(window->commandEditor(), Qt::Key_Return);
    EXPECT_NE(DagNode::findNodeByPath(":Curve0"), nullptr);
}

// The end-frame box after each way the clock's range changes; the box never writes a value
// it cannot hold back into the clock.
TEST_F(MainWindowTest, TheEndFrameBoxShowsTheClocksEndFrame) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QSpinBox* endBox = window->clockEditor()->endBox();
    const auto clockEnd = [] { return DagNode::findNodeByPath(":Clock0")->getInt("ef"); };
    const auto typeLine = [this](const QString& line) {
        window->commandEditor()->setFocus();
        QTest::keyClicks(window->commandEditor(), line);
        QTest::keyClick(window->commandEditor(), Qt::Key_Return);
    };

    endBox->setValue(200);
    answerNextQuestion("&Yes");
    triggerEntry("&File", "&New");
    EXPECT_EQ(clockEnd(), 100);
    EXPECT_EQ(endBox->value(), 100) << "after File > New";

    typeLine("set -path :Clock0.ef -value 37");
    EXPECT_EQ(endBox->value(), 37) << "after set";

    endBox->setValue(250);
    typeLine("newscene");
    EXPECT_EQ(endBox->value(), 100) << "after a typed newscene";

    typeLine("set -path :Clock0.ef -value -5");
    EXPECT_EQ(endBox->value(), -5);
    EXPECT_EQ(clockEnd(), -5);

    // Changed from another window (an attribute editor on the clock): shown when the main
    // window is activated again. The event is sent as the activation delivers it; the display's
    // focus is shared with the other test programs.
    DagNode::findNodeByPath(":Clock0")->setInt("ef", 64);
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activation);
    EXPECT_EQ(endBox->value(), 64) << "after the window came back";
}

// Counts what the viewport does during one playback tick: its paints, which take 100 ms of
// the stopwatch's clock each, and the presentations of the window.
long long paintTime = 0;
long long readPaintTime() { return paintTime; }

class PaintClock : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintTime += 100;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(MainWindowTest, APlaybackTickDrawsThePictureAndPresentsTheWindowOnceAndTimesBoth) {
    window->setGeometry(0, 0, 640, 550);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    SceneGLWidget* viewport = window->viewport();
    ClockEditor* bar = window->clockEditor();
    bar->cmdPlay();
    QCoreApplication::processEvents();

    ClockEditor::restartPlaybackStatistics();
    paintTime = 0;
    Stopwatch::setRealTimeSource(&readPaintTime);
    PaintClock paintClock;
    viewport->installEventFilter(&paintClock);
    int swaps = 0;
    QObject counting;
    QObject::connect(viewport, &QOpenGLWidget::frameSwapped, &counting, [&swaps] { ++swaps; });

    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        paintClock.paints = 0;
        swaps = 0;
        QTimerEvent event(bar->playbackTimerId());
        QCoreApplication::sendEvent(bar, &event);
        EXPECT_EQ(paintClock.paints, 1) << "the picture is drawn within the tick";
        EXPECT_EQ(swaps, 1) << "the window is presented within the tick";
        // The step and the drawing took 0.1 s: 10 frames a second, as the viewport shows next.
        EXPECT_NEAR(DagNode::findNodeByPath(":Clock0")->getDouble("efps"), 10.0, 1e-9);
        // Only what the tick left waiting; the playback timer's own ticks stay out.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(swaps, 1) << "nothing of the tick is left for later";
    }
    viewport->removeEventFilter(&paintClock);
    Stopwatch::setRealTimeSource(nullptr);
    bar->cmdStop();
}

// The picture a viewport or render window shows: the one it drew last, read back without
// drawing anew, bottom row first.
QImage shownPicture(QOpenGLWidget* widget) {
    widget->makeCurrent();
    const double ratio = widget->devicePixelRatioF();
    QImage picture(static_cast<int>(std::lround(widget->width() * ratio)),
                   static_cast<int>(std::lround(widget->height() * ratio)), QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, picture.width(), picture.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
    widget->doneCurrent();
    return picture;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// Each action starts from a shown window whose viewport shows what the scene holds, a wind made
// first unless the scene was made anew since, and is followed by what the event loop does next. A compositing desktop sends no repaint when a dialog over the window
// closes: the action itself must have the viewport redrawn.
TEST_F(MainWindowTest, EveryActionThatChangesTheSceneRedrawsTheViewport) {
    const QString emptyScene = dir.filePath("empty.crv");
    window->saveScenePath(emptyScene);
    const std::function<void()> nothing = [] {};
    const std::function<void()> newScene = [this] {
        answerNextQuestion("&Yes");
        triggerEntry("&File", "&New");
    };
    const struct {
        const char* action;
        std::function<void()> before;
        std::function<void()> act;
    } cases[] = {
        {"File > New", nothing, newScene},
        {"File > Open", nothing, [this, &emptyScene] { window->openScenePath(emptyScene); }},
        {"New > Wind after File > New", newScene, [this] { triggerEntry("&New", "&Wind"); }},
        {"the attribute editor's radius", nothing,
         [] {
             AttributeEditor* editor = AttributeEditor::open(firstOfType("Wind"));
             QGridLayout* grid = editor->central()->grid();
             for (int row = 1; row < grid->rowCount(); ++row) {
                 QLayoutItem* name = grid->itemAtPosition(row, 1);
                 auto* label = name != nullptr ? qobject_cast<AttributeName*>(name->widget()) : nullptr;
                 if (label == nullptr || label->text() != String("radius")) continue;
                 qobject_cast<AttrDouble*>(grid->itemAtPosition(row, 2)->widget())->spinBox()->setValue(0.5);
             }
             editor->hide();
         }},
    };
    window->setGeometry(0, 0, 640, 550);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    SceneGLWidget* viewport = window->viewport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Command::execute("newscene");
        Command::execute("new -type Wind -path :");
        c.before();
        viewport->grabFramebuffer();
        const QImage before = shownPicture(viewport);

        c.act();
        QCoreApplication::processEvents();
        const QImage shown = shownPicture(viewport);
        viewport->grabFramebuffer();
        const QImage now = shownPicture(viewport);
        EXPECT_GT(differingPixels(before, now), 20) << "the action changes the picture";
        EXPECT_EQ(differingPixels(shown, now), 0) << "the viewport shows the scene as it is";
    }
}

// The sky is light blue, nowhere near full red; the smoke in front of it, white or pale yellow, is.
int smokyPixels(const QImage& picture) {
    int smoky = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) smoky += qRed(picture.pixel(x, y)) > 235;
    return smoky;
}

struct SmokeSystem {
    const char* entry;
    const char* particles;
};

// Named by the particle node, without the root's colon: ctest takes the name for the test's.
void PrintTo(const SmokeSystem& system, std::ostream* out) { *out << system.particles + 1; }

class RenderedSmokeTest : public MainWindowTest, public ::testing::WithParamInterface<SmokeSystem> {};

// Smoke of either particle system, played, rendered and saved as a user does it: the render window
// shows the picture it saves, also when the picture keeps the rendered transparency, and the
// frames of All Frames too.
TEST_P(RenderedSmokeTest, TheRenderWindowShowsThePictureItSaves) {
    window->setGeometry(0, 0, 640, 550);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    triggerEntry("&New", GetParam().entry);
    triggerEntry("&New", "&Current Generator");
    ClockEditor* bar = window->clockEditor();
    bar->cmdPlay();
    ASSERT_NE(bar->playbackTimerId(), 0);
    for (int i = 0; i < 24; ++i) {
        QTimerEvent tick(bar->playbackTimerId());
        QCoreApplication::sendEvent(bar, &tick);
    }
    bar->cmdPause();
    auto* particles = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(GetParam().particles));
    ASSERT_NE(particles, nullptr);
    ASSERT_FALSE(particles->particles()->empty());

    triggerEntry("&Edit", "&Render");
    RenderEditor* editor = window->renderEditor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    RenderWidget* renderer = editor->renderWidget();
    const auto shownAfter = [&](const char* entry) {
        triggerEntryOf(editor, "&Render", entry);
        QCoreApplication::processEvents();
        return shownPicture(renderer).mirrored(false, true);
    };
    // What File > Save writes with the name chosen.
    const auto savedAs = [&](const QString& name) {
        EXPECT_TRUE(renderer->saveImageTo(dir.filePath(name)));
        return QImage(dir.filePath(name));
    };

    const QImage shown = shownAfter("&Single Frame");
    const QImage saved = savedAs("still.jpg");
    EXPECT_GT(smokyPixels(saved), 100) << "the smoke is in the picture";
    EXPECT_EQ(picturesApart(shown, saved), 0);

    DagNode::findNodeByPath(":Sky0")->setBool("noSky", true);
    const QImage clearShown = shownAfter("&Single Frame");
    EXPECT_EQ(picturesApart(clearShown, savedAs("clear.jpg")), 0) << "without the sky";
    DagNode::findNodeByPath(":Sky0")->setBool("noSky", false);

    // The animation starts afresh at its first frame: half a second in, there is smoke.
    DagNode* clock = DagNode::findNodeByPath(":Clock0");
    clock->setInt("sf", 0);
    clock->setInt("ef", 13);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QImage lastShown = shownAfter("&All Frames");
    QDir::setCurrent(previous);
    const QImage lastSaved(dir.filePath("anim0012.jpg"));
    EXPECT_GT(smokyPixels(lastSaved), 20) << "the smoke is in the last frame";
    EXPECT_EQ(picturesApart(lastShown, lastSaved), 0) << "the last frame of All Frames";
    editor->hide();
}

INSTANTIATE_TEST_SUITE_P(BothParticleSystems, RenderedSmokeTest,
                         ::testing::Values(SmokeSystem{"&Smoke Generator", ":SmokeParticles0"},
                                           SmokeSystem{"&SmokeGPU Generator", ":SmokeGPUParticles0"}));

TEST_F(MainWindowTest, TheWindowGoesAwayCleanly) {
    delete window;
    window = nullptr;
    EXPECT_EQ(MainWindow::instance(), nullptr);
    EXPECT_EQ(DagNode::root(), nullptr);
    EXPECT_EQ(UserInterface::current(), nullptr);
}

}  // namespace

namespace {

// The entries of the New and Obstacle menus and the type each makes; every other type is made
// as "new -type <type> -path :" makes it.
const struct MenuMade {
    const char* menu;
    const char* label;
    const char* type;
} menuMade[] = {{"&New", "&Smoke Generator", "SmokeGenerator"},
                {"&New", "&SmokeGPU Generator", "SmokeGPUGenerator"},
                {"&New", "&Current Generator", "CurrentGenerator"},
                {"&New", "&Noise Generator", "Noise"},
                {"&New", "&Turbulence", "Turbulence"},
                {"&New", "&Wind", "Wind"},
                {"&New", "&Current Control", "CurrentControl"},
                {"&New", "&Ring Checkpoint ", "RingCheckpoint"},
                {"&New", "&Camera", "Camera"},
                {"&New", "&Camera", "Locator"},
                {"&New", "&Camera", "ConstraintAim"},
                {"&Obstacle", "&New Obstacle", "Obstacle"}};

TEST_F(MainWindowTest, EveryNodeTypeMadeAsItsMenuMakesItPrintsOnlyWhatItsTypeSays) {
    // The lines each type's making prints: the ring path's control and the extruded shape link
    // inputs that their initialisation linked already, and say so.
    const std::map<std::string, std::string> expected = {
        {"CurrentControl", "Warning: input of :VortexSet0:Transform1:CurrentControl0:Bezier3d0.renderIn was replaced.\n"},
        {"ExtrudedShape",
         "Warning: input of :ExtrudedShape0:Bezier3d0.renderIn was replaced.\n"
         "Warning: input of :ExtrudedShape0:Bezier3d1.renderIn was replaced.\n"
         "Warning: input of :ExtrudedShape0:Bezier3d2.renderIn was replaced.\n"
         "Warning: input of :ExtrudedShape0:Bezier3d3.renderIn was replaced.\n"},
    };
    for (const auto& entry : DagNode::typeIdRegistry()) {
        const std::string type = entry.first.c_str();
        if (type == "Scene") continue;
        SCOPED_TRACE(type);
        Command::execute(String("newscene"));
        const MenuMade* made = nullptr;
        for (const MenuMade& m : menuMade)
            if (type == m.type) made = &m;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (made != nullptr)
            triggerEntry(made->menu, made->label);
        else
            Command::execute(String(("new -type " + type + " -path :").c_str()));
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(firstOfType(type.c_str()), nullptr);
        const auto lines = expected.find(type);
        EXPECT_EQ(said, lines != expected.end() ? lines->second : "");
    }
}

}  // namespace
