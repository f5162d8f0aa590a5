#pragma once

#include <QMainWindow>

#include <memory>

class ClockEditor;
class CommandEditor;
class DagNode;
class MainWindowUserInterface;
class QAction;
class QCloseEvent;
class QMenu;
class RenderEditor;
class SceneGLWidget;

// The application's one main window. Building it builds the running system: the root scene
// with its default scene, the viewport, the playback bar and the command line. Its menus hand
// command lines to the command interpreter; a few entries act on the viewport or a plug.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static const char* const version;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one main window, null before it is built and after it is gone.
    static MainWindow* instance();

    SceneGLWidget* viewport() const { return viewport_; }
    ClockEditor* clockEditor() const { return clockEditor_; }
    CommandEditor* commandEditor() const { return commandEditor_; }
    QAction* easyGizmoAction() const { return easyGizmoAction_; }
    DagNode* rootNode() const { return root_; }
    RenderEditor* renderEditor() const { return renderEditor_.get(); }

    // What Open and Save As do with the path the file chooser gave: the whole path reaches the
    // load or save command as one argument, blanks included.
    void openScenePath(QString path);
    void saveScenePath(QString path);

    // The window shows the scene as it now is: the playback bar its frame range, the Easy Gizmo
    // entry the manipulator's state, and the viewport, at the next turn of the event loop, its
    // picture. Whatever changes the scene comes here (command lines, files read, the editors):
    // nothing else would redraw the viewport, not even a dialog over it that closes.
    void showScene();

public slots:
    void newScene();
    void openScene();
    void saveScene();
    void quit();
    void fixScene();
    void render();
    void setKey();
    void remKey();
    void editSmokeParticles();
    void editSmokeGPUParticles();
    void editVortexSet();
    void editSky();
    void editFrontLayer();
    void editBackLayer();
    void bindToControl();
    void attachControls();
    void parent();
    void newCurrentGenerator();
    void newSmokeGenerator();
    void newSmokeGPUGenerator();
    void newNoiseGenerator();
    void newTurbulence();
    void newControlGenerator();
    void newCurrentControl();
    void newRingCheckpoint();
    void newWind();
    void newAimCamera();
    // "Cirrovane 4.17a " followed by text; every title change of the window goes through here.
    void setWindowTitle(const QString& text);
    void createObstacle();
    void bakeObstacle();
    void freeze();
    void warmup();
    bool isFrozen();
    void slotEasyGizmo();

protected:
    // The title-bar button asks as File -> Exit does.
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void showEasyGizmo();
    bool askYesOrCancel(const QString& title, const QString& text);
    void endProgram();
    static void run(const char* line);
    static QString withSceneExtension(QString path);

    static MainWindow* instance_;

    bool frozen_ = false;
    // The user has answered yes to "Exit?": the close events that ending the program sends to
    // every window, this one included, go through without asking again.
    bool exiting_ = false;
    DagNode* root_ = nullptr;
    std::unique_ptr<MainWindowUserInterface> userInterface_;
    SceneGLWidget* viewport_ = nullptr;
    ClockEditor* clockEditor_ = nullptr;
    CommandEditor* commandEditor_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* newMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* shadingMenu_ = nullptr;
    QAction* easyGizmoAction_ = nullptr;
    // A window of its own, hidden until Render shows it.
    std::unique_ptr<RenderEditor> renderEditor_;
};
