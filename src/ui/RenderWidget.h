#pragma once

#include "ui/RenderFramebuffer.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QString>

#include <memory>

class DagNode;
class RenderPreferences;

// The render window's drawing surface. A requested paint renders the scene through the
// rendering camera (its stored "model" matrix, a fixed 50-degree perspective) into a
// framebuffer object when the driver has them, else into the widget's own buffer, and reads
// the picture back into the held image; every paint then shows the held image. Still frames
// are saved where the user chooses, animations in the working directory under the names of
// AnimationFileName; an animation stops at the first frame whose image cannot be written.
class RenderWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit RenderWidget(QWidget* parent = nullptr);
    ~RenderWidget() override;

    // The camera to render with: the first camera under the root, unless a later one has
    // "rendering" set (then the first such later one); null when the scene has no camera.
    static DagNode* renderingCamera();
    // The note written when framebuffer objects are missing.
    static const char* const framebufferNoteFile;

    // The last picture read back, bottom row first as OpenGL reads it.
    const QImage& heldImage() const { return heldImage_; }
    // Writes the held image upright as JPEG (quality 100), as every file the program saves is
    // written (SafeFileWriter); false, after an "Error: " line, when the file cannot be written.
    bool saveImageTo(const QString& fileName) const;
    // What Save does with the chooser's answer: ".jpg" appended unless the path holds it.
    static QString withImageExtension(QString path);

    // Sets the widget's minimum size to the rendering camera's "width" x "height" and lets the
    // window grow to it, so the picture gets the camera's size. Done when the window is shown
    // and before every render, never while painting.
    void fitToCamera();
    // Deletes the framebuffer's texture and object (the main window's Exit).
    void releaseFramebuffer();
    bool lastFrameRendered() const { return lastFrameRendered_; }
    RenderPreferences* preferences() const { return preferences_.get(); }

public slots:
    void saveImage();
    void editPreferences();
    void renderFrame();
    // Render > All Frames: the clock's frames "sf" to "ef" - 1 into numbered files, the first
    // of them a fresh start of the animation (NScene::startAfreshAt).
    void renderAnimation();
    void cancel();
    bool wasCanceled();

signals:
    // After every frame of an animation has been written (or has failed to be, the last then).
    void animationFrameDone(int frame);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct SceneNodes;

    bool initFramebuffer(int w, int h);
    void writeFramebufferNote();
    void renderScene(bool fbo);
    void writeCamera(DagNode* camera, int w, int h);
    void readBack(bool fbo, bool opaque);
    void showHeldImage(bool fbo);
    static void passPixelsUnchanged();
    // Renders a requested frame at once; the toolkit may put a repaint off, a grab never does.
    void paintNow();
    // Scales the held image to the widget's size in device pixels when they differ.
    void followWidgetSize();
    void printStatistics(int frames, double physics, double rendering) const;

    QImage heldImage_;
    bool renderRequested_ = false;
    bool lastFrameRendered_ = false;
    bool cancel_ = false;
    bool animating_ = false;
    GLint windowDrawBuffer_ = GL_BACK;
    RenderFramebuffer framebuffer_;
    std::unique_ptr<RenderPreferences> preferences_;
};
