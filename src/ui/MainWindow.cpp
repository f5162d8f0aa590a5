/*
 * Builds the main window, which owns the scene root, the user-interface bridge and the render
 * editor, and turns most menu entries into command lines for the interpreter. The constructor
 * creates the root and installs the bridge before initialising the root and building any widget,
 * then takes the viewport, clock editor and command editor from the central widget so the menus
 * can be wired to them. Quitting needs a confirmation, and closing the window is turned into that
 * same question.
 */
#include "ui/MainWindow.h"

#include "commands/CmdLoad.h"
#include "commands/CmdSave.h"
#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugBool.h"
#include "scene/NScene.h"
#include "ui/CentralWidget.h"
#include "ui/ClockEditor.h"
#include "ui/CommandEditor.h"
#include "ui/MainWindowUserInterface.h"
#include "ui/MenuEntry.h"
#include "ui/RenderEditor.h"
#include "ui/RenderWidget.h"
#include "ui/SceneGLWidget.h"
#include "ui/SceneRepair.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

const char* const MainWindow::version = "4.17a";

// Set by each constructor and cleared by the destructor of the window it names.
MainWindow* MainWindow::instance_ = nullptr;

MainWindow* MainWindow::instance() { return instance_; }

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    root_ = NScene::create();
    instance_ = this;
    userInterface_ = std::make_unique<MainWindowUserInterface>(this);
    // Installing the bridge before init and the widgets means whatever reaches
    // UserInterface::current() while they are built finds this window's bridge.
    UserInterface::install(userInterface_.get());
    // The title becomes the program name and version with nothing after them.
    setWindowTitle("");
    root_->init();
    DagNode::assignDefaultName(root_);

    auto* central = new CentralWidget(this);
    viewport_ = central->viewport();
    clockEditor_ = central->clockEditor();
    commandEditor_ = central->commandEditor();
    renderEditor_ = std::make_unique<RenderEditor>();
    buildMenus();
    setCentralWidget(central);
    viewport_->setFocus();
}

MainWindow::~MainWindow() {
    // The widgets go before the scene they show; the scene goes before the core forgets it.
    renderEditor_.reset();
    // Taking the contents out lets them be deleted now, while the scene still exists, rather than
    // by QMainWindow's destructor after the root is gone; the pointers into them are cleared
    // before the delete.
    QWidget* central = takeCentralWidget();
    viewport_ = nullptr;
    clockEditor_ = nullptr;
    commandEditor_ = nullptr;
    delete central;
    // The bridge and the root are unhooked only if they are still the ones installed, so another
    // window's stay in place.
    if (UserInterface::current() == userInterface_.get()) UserInterface::install(nullptr);
    if (DagNode::root() == root_) DagNode::root() = nullptr;
    delete root_;
    if (instance_ == this) instance_ = nullptr;
}

namespace {

// An empty key sequence: the entry gets no shortcut.
const QKeySequence none;

QKeySequence ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }

}  // namespace

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    addEntry(file, "&New", ctrl(Qt::Key_N), this, &MainWindow::newScene);
    addEntry(file, "&Open", ctrl(Qt::Key_O), this, &MainWindow::openScene);
    addEntry(file, "&Save As", ctrl(Qt::Key_S), this, &MainWindow::saveScene, true);
    addEntry(file, "&Fix Scene", none, this, &MainWindow::fixScene);
    addEntry(file, "&Exit", ctrl(Qt::Key_Q), this, &MainWindow::quit, true);

    viewMenu_ = bar->addMenu(tr("&View"));
    addEntry(viewMenu_, "&Save", none, viewport_, &SceneGLWidget::saveView);
    addEntry(viewMenu_, "&Load", none, viewport_, &SceneGLWidget::loadView);
    addEntry(viewMenu_, "&Reset", ctrl(Qt::Key_V), viewport_, &SceneGLWidget::resetView, true);

    newMenu_ = bar->addMenu(tr("&New"));
    addEntry(newMenu_, "&Smoke Generator", none, this, &MainWindow::newSmokeGenerator);
    addEntry(newMenu_, "&SmokeGPU Generator", none, this, &MainWindow::newSmokeGPUGenerator);
    addEntry(newMenu_, "&Current Generator", none, this, &MainWindow::newCurrentGenerator, true);
    addEntry(newMenu_, "&Noise Generator", none, this, &MainWindow::newNoiseGenerator);
    addEntry(newMenu_, "&Turbulence", none, this, &MainWindow::newTurbulence);
    addEntry(newMenu_, "&Wind", none, this, &MainWindow::newWind);
    addEntry(newMenu_, "&Current Control", none, this, &MainWindow::newCurrentControl, true);
    addEntry(newMenu_, "&Ring Checkpoint ", none, this, &MainWindow::newRingCheckpoint);
    addEntry(newMenu_, "&Camera", none, this, &MainWindow::newAimCamera, true);

    editMenu_ = bar->addMenu(tr("&Edit"));
    addEntry(editMenu_, "&Render", ctrl(Qt::Key_R), this, &MainWindow::render);
    addEntry(editMenu_, "&Insert Key", QKeySequence(Qt::Key_S), this, &MainWindow::setKey, true);
    addEntry(editMenu_, "&Delete Key", QKeySequence(Qt::Key_D), this, &MainWindow::remKey);
    addEntry(editMenu_, "&Parent", none, this, &MainWindow::parent, true);
    addEntry(editMenu_, "&Bind to Control", none, this, &MainWindow::bindToControl);
    addEntry(editMenu_, "&Attach Controls", none, this, &MainWindow::attachControls);
    addEntry(editMenu_, "&Sway CurrentGenerator", none, this, &MainWindow::newControlGenerator);
    easyGizmoAction_ = addEntry(editMenu_, "&Easy Gizmo", ctrl(Qt::Key_E), this, &MainWindow::slotEasyGizmo);
    // The mark is set from the Gizmo node straight after, so the entry starts out showing the
    // scene's value.
    easyGizmoAction_->setCheckable(true);
    showEasyGizmo();
    addEntry(editMenu_, "&Edit SmokeParticles", none, this, &MainWindow::editSmokeParticles, true);
    addEntry(editMenu_, "&Edit SmokeGPUParticles", none, this, &MainWindow::editSmokeGPUParticles);
    addEntry(editMenu_, "&Edit VortexSet", none, this, &MainWindow::editVortexSet);
    addEntry(editMenu_, "&Edit Sky", none, this, &MainWindow::editSky, true);
    addEntry(editMenu_, "&Edit FrontLayer", none, this, &MainWindow::editFrontLayer);
    addEntry(editMenu_, "&Edit BackLayer", none, this, &MainWindow::editBackLayer);

    shadingMenu_ = bar->addMenu(tr("&Shading"));
    addEntry(shadingMenu_, "&Smooth", ctrl(Qt::Key_G), viewport_, &SceneGLWidget::setGouraud);
    addEntry(shadingMenu_, "&Wires", ctrl(Qt::Key_W), viewport_, &SceneGLWidget::setWireframe);

    QMenu* obstacle = bar->addMenu(tr("&Obstacle"));
    addEntry(obstacle, "&New Obstacle", none, this, &MainWindow::createObstacle);
    addEntry(obstacle, "&Bake", none, this, &MainWindow::bakeObstacle);
}

// Menu entries run their commands here, as if typed, but without entering the command editor's
// history.
void MainWindow::run(const char* line) { Command::execute(String(line)); }

void MainWindow::showScene() {
    // Each step is skipped while its widget pointer is null.
    if (clockEditor_ != nullptr) clockEditor_->updateFromClock();
    showEasyGizmo();
    if (viewport_ != nullptr) viewport_->update();
}

// Only the mark changes: the entry's action, which writes the manipulator, is not triggered.
void MainWindow::showEasyGizmo() {
    // Without a root, or without a Bool isEasy plug on :Gizmo0, the mark stays as it is.
    if (easyGizmoAction_ == nullptr || DagNode::root() == nullptr) return;
    DagNode* gizmo = DagNode::findNodeByPath(":Gizmo0");
    Plug* easy = gizmo != nullptr ? gizmo->plug("isEasy") : nullptr;
    if (easy != nullptr && easy->typeId() == PlugBool::id) easyGizmoAction_->setChecked(easy->getBool());
}

bool MainWindow::askYesOrCancel(const QString& title, const QString& text) {
    // Buttons added by hand make Yes the default and Escape pick Cancel; anything but a click on
    // Yes, closing the box included, counts as cancel.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton("&Yes", QMessageBox::YesRole);
    QPushButton* cancel = box.addButton("&Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

void MainWindow::newScene() {
    if (askYesOrCancel("New Scene?", "Do you want to create a new scene?")) run("newscene");
}

QString MainWindow::withSceneExtension(QString path) {
    // Any path containing ".crv" anywhere is kept: "scene" becomes "scene.crv", while "a.crv.bak"
    // gets no suffix.
    if (!path.contains(".crv")) path += ".crv";
    return path;
}

void MainWindow::openScene() {
    const QString path = QFileDialog::getOpenFileName(this, "Open", ".", "scene (*.crv)");
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    openScenePath(path);
}

void MainWindow::saveScene() {
    const QString path = QFileDialog::getSaveFileName(this, "Save As", ".", "scene (*.crv)");
    if (path.isEmpty()) return;
    saveScenePath(path);
}

// The command line "load -file " + path would split a path at its blanks; the load and save
// work is therefore called with the path as one whole argument.
void MainWindow::openScenePath(QString path) {
    // The path goes to the core in the local 8-bit encoding.
    CmdLoad::loadFile(String(withSceneExtension(path).toLocal8Bit().constData()));
}

void MainWindow::saveScenePath(QString path) {
    CmdSave::saveFile(String(withSceneExtension(path).toLocal8Bit().constData()));
}

void MainWindow::quit() {
    if (askYesOrCancel("Exit?", "Do you really want to exit?")) endProgram();
    // Focus and activation come back to this window whether or not the user quits.
    setFocus();
    activateWindow();
}

void MainWindow::endProgram() {
    // Set first, so a close event arriving while the program ends is accepted instead of asking
    // again.
    exiting_ = true;
    // The framebuffer is released before the event loop ends, while the render editor and its
    // widget still exist.
    renderEditor_->renderWidget()->releaseFramebuffer();
    QApplication::quit();
}

// Closing the window alone would leave the process running behind the render window or the
// editors, with no way back to this window; or, with nothing else open, end it without asking.
void MainWindow::closeEvent(QCloseEvent* e) {
    if (!exiting_) quit();
    // quit sets exiting_, through endProgram, only when the user answers Yes, so the close is
    // accepted exactly then.
    if (exiting_)
        e->accept();
    else
        e->ignore();
}

void MainWindow::fixScene() {
    // Repairs the whole scene from the root, then refreshes the clock, the gizmo mark and the
    // view.
    SceneRepair::repair(DagNode::root());
    showScene();
}

void MainWindow::render() {
    // Showing, raising and activating bring the one render editor to the front whether it was
    // hidden or behind other windows.
    renderEditor_->show();
    renderEditor_->raise();
    renderEditor_->activateWindow();
}

void MainWindow::setKey() { run("setkey"); }
void MainWindow::remKey() { run("remkey"); }
// These entries name nodes by fixed paths; when nothing is at the path, the edit command decides
// what happens.
void MainWindow::editSmokeParticles() { run("edit -path :SmokeParticles0"); }
void MainWindow::editSmokeGPUParticles() { run("edit -path :SmokeGPUParticles0"); }
void MainWindow::editVortexSet() { run("edit -path :VortexSet0"); }
void MainWindow::editSky() { run("edit -path :Sky0"); }
void MainWindow::editFrontLayer() { run("edit -path :ImageLayer0"); }
void MainWindow::editBackLayer() { run("edit -path :ImageLayer1"); }
void MainWindow::bindToControl() { run("bindvortexgenerator"); }
void MainWindow::attachControls() { run("attachcontrol"); }
void MainWindow::parent() { run("parent"); }
// Generators and Wind are made at the root path ":", controls and checkpoints under ":VortexSet0",
// and Noise, Turbulence and Obstacle with no path given.
void MainWindow::newCurrentGenerator() { run("new -type CurrentGenerator -path :"); }
void MainWindow::newSmokeGenerator() { run("new -type SmokeGenerator -path :"); }
void MainWindow::newSmokeGPUGenerator() { run("new -type SmokeGPUGenerator -path :"); }
void MainWindow::newNoiseGenerator() { run("new -type Noise"); }
void MainWindow::newTurbulence() { run("new -type Turbulence"); }
void MainWindow::newControlGenerator() { run("controlgenerator"); }
void MainWindow::newCurrentControl() { run("new -type CurrentControl -path :VortexSet0"); }
void MainWindow::newRingCheckpoint() { run("new -type RingCheckpoint -path :VortexSet0"); }
void MainWindow::newWind() { run("new -type Wind -path :"); }
void MainWindow::newAimCamera() { run("newcamera"); }
void MainWindow::createObstacle() { run("new -type Obstacle"); }
void MainWindow::bakeObstacle() { run("bakeobstacle"); }

void MainWindow::setWindowTitle(const QString& text) {
    // Every title starts with the program name and version, then a blank, then text.
    QMainWindow::setWindowTitle(QString("Cirrovane ") + version + " " + text);
}

// Freezing and warming up only flip the flag that isFrozen reports.
void MainWindow::freeze() { frozen_ = true; }
void MainWindow::warmup() { frozen_ = false; }
bool MainWindow::isFrozen() { return frozen_; }

void MainWindow::slotEasyGizmo() {
    // The gizmo is looked up afresh each time and skipped when there is no root or no :Gizmo0; the
    // view is redrawn either way.
    if (DagNode* gizmo = DagNode::root() != nullptr ? DagNode::findNodeByPath(":Gizmo0") : nullptr)
        gizmo->setBool("isEasy", easyGizmoAction_->isChecked());
    if (viewport_ != nullptr) viewport_->updateGL();
}
