#pragma once

#include "math/String.h"
#include "ui/GLViewState.h"
#include "ui/PointerState.h"
#include "ui/Trackball.h"

#include <QOpenGLWidget>

#include <cstdint>
#include <list>
#include <vector>

class DagNode;

// The interactive 3-D viewport. Every paint turns the orbit camera into OpenGL matrices,
// copies them into the scene's first camera (so the sky, the image layers, the manipulator and
// the smoke draw with the viewport's view), draws a ground grid and then the scene, and shows
// the measured frame rate. In pick mode (the start mode) the left button selects and drags the
// selection or the manipulator; in camera mode the mouse drives the orbit camera. Space
// switches between them.
//
// Nodes the scene lacks (no root, no camera, no sky, no clock, ...) are skipped: the viewport
// draws what is there.
class SceneGLWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit SceneGLWidget(QWidget* parent = nullptr);
    ~SceneGLWidget() override;

    Trackball& trackball() { return trackball_; }
    const GLViewState& viewState() const { return glState_; }
    bool cameraMode() const { return cameraMode_; }

    // The view files without a dialog: false, after an "Error: " line, when the file cannot be
    // written, or cannot be read as a sound view (the view then stays as it was). A file that
    // cannot be opened for reading returns false without a message, as the dialog slot does.
    bool saveViewTo(const QString& fileName);
    bool loadViewFrom(const QString& fileName);

    // The paths that Delete removes, one command each: the selection in order, less every node
    // that lies below another selected node (it goes with its ancestor). Collected before
    // anything is deleted, so no deleted node is touched afterwards.
    static std::vector<String> deletionPaths(const std::list<DagNode*>& selection);
    // The frame-rate text for a measured rate: truncated toward zero, then "fps" ("23fps" for
    // 23.9); empty for a rate that is no number.
    static QString frameRateText(double framesPerSecond);

public slots:
    // Redraws at once (the playback tick and the command line rely on the picture being done
    // when the call returns).
    void updateGL();
    void setGouraud();
    void setWireframe();
    void resetView();
    // Ask for a file with a dialog; true when the view was written / read.
    bool saveView();
    bool loadView();

signals:
    // After every click pick: the frame slider redraws the key marks of the new selection.
    void repaintframeslider();
    // Escape: the playback bar's pause toggle.
    void pauseRequested();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct SceneNodes;

    PointerState pointer(const QMouseEvent* e) const;
    void applyPendingPolygonMode();
    void drawGrid();
    void writeCamera(DagNode* camera);
    void rewireCameraInput(DagNode* node, DagNode* camera);
    void drawScene(DagNode* root, DagNode* camera);
    void drawFrameRate(DagNode* clock);

    // Picking (the context must be current).
    void beginPick(double x, double y);
    const std::uint32_t* endPick();
    const std::uint32_t* pickAt(double x, double y);
    const std::uint32_t* pickPass(DagNode* node, double x, double y);
    void click(const PointerState& e);
    void dragStep(const PointerState& e);
    void translateSelection(const PointerState& from, const PointerState& to,
                            const GLViewState& viewing);

    void deleteSelection();
    void openEditors(bool curves);

    // Members in this order: the orbit camera keeps a pointer to the state and reads it.
    GLViewState glState_;
    Trackball trackball_;
    bool cameraMode_ = false;
    PointerState lastEvent_;
    bool dragged_ = false;
    std::uint32_t pickDepth_ = 0;
    // A shading change asked for before the next paint (0: none).
    unsigned pendingFrontMode_ = 0;
};
