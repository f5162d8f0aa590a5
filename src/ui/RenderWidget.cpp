#include "ui/RenderWidget.h"
#include "ui/FixedGLState.h"

#include "commands/SafeFileWriter.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/Mat2i.h"
#include "math/Mat4d.h"
#include "math/Stopwatch.h"
#include "scene/AnimationFileName.h"
#include "scene/Frustum.h"
#include "scene/NScene.h"
#include "ui/RenderPreferences.h"
#include "ui/RenderingEye.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QOpenGLContext>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QScreen>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <list>

const char* const RenderWidget::framebufferNoteFile = "logfbo.txt";

// The nodes one render works with; all but the root and the camera may be missing.
struct RenderWidget::SceneNodes {
    DagNode* root = nullptr;
    DagNode* camera = nullptr;
    DagNode* imageLayer = nullptr;
    DagNode* particles = nullptr;
    DagNode* gpuParticles = nullptr;
    DagNode* sky = nullptr;

    static SceneNodes lookUp() {
        SceneNodes nodes;
        nodes.root = DagNode::root();
        if (nodes.root == nullptr) return nodes;
        nodes.camera = renderingCamera();
        nodes.imageLayer = DagNode::findNodeByPath(":ImageLayer0");
        nodes.particles = DagNode::findNodeByPath(":SmokeParticles0");
        nodes.gpuParticles = DagNode::findNodeByPath(":SmokeGPUParticles0");
        nodes.sky = DagNode::findNodeByPath(":Sky0");
        return nodes;
    }
};

namespace {

const int initialWidth = 320;
const int initialHeight = 240;
// A camera asking for more than this would make the window and its picture unreasonably large.
const int largestPictureSide = 4096;

bool flag(DagNode* node, const char* name) {
    return node != nullptr && node->plug(name) != nullptr && node->getBool(name);
}

int pictureSide(int requested) { return std::clamp(requested, 0, largestPictureSide); }

QSize cameraPictureSize(DagNode* camera) {
    return QSize(pictureSide(camera->getInt("width")), pictureSide(camera->getInt("height")));
}

// The sky and the front image layer follow the camera the picture is taken with.
void rewireCameraInput(DagNode* node, DagNode* camera) {
    Plug* input = node->plug("camera");
    if (input == nullptr) return;
    if (input->input() != nullptr && input->inputNode() != nullptr)
        DagNode::disconnect(input->inputNode(), input->input()->name(), node, "camera");
    DagNode::wire(camera, "signal", node, "camera");
}

// Grown where the window manager placed it, a window may reach past the screen's edges: it moves
// onto the screen's free area (without panels and docks), its frame included, as far as it fits.
void keepOnScreen(QWidget* top) {
    const QScreen* screen = top->screen();
    if (screen == nullptr) return;
    const QRect free = screen->availableGeometry();
    const QRect frame = top->frameGeometry();
    const int x = std::max(free.left(), std::min(frame.left(), free.right() + 1 - frame.width()));
    const int y = std::max(free.top(), std::min(frame.top(), free.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) top->move(x, y);
}

}  // namespace

RenderWidget::RenderWidget(QWidget* parent)
    : QOpenGLWidget(parent), heldImage_(initialWidth, initialHeight, QImage::Format_ARGB32),
      preferences_(std::make_unique<RenderPreferences>()) {
    setFocusPolicy(Qt::StrongFocus);
    heldImage_.fill(0);
}

RenderWidget::~RenderWidget() = default;

DagNode* RenderWidget::renderingCamera() {
    DagNode* root = DagNode::root();
    if (root == nullptr) return nullptr;
    std::list<DagNode*> cameras;
    root->findDescendantsByType("Camera", cameras);
    if (cameras.empty()) return nullptr;
    // The first camera's own flag is not looked at: a later flagged camera wins over it.
    for (auto it = std::next(cameras.begin()); it != cameras.end(); ++it)
        if (flag(*it, "rendering")) return *it;
    return cameras.front();
}

QString RenderWidget::withImageExtension(QString path) {
    if (!path.contains(".jpg")) path += ".jpg";
    return path;
}

bool RenderWidget::saveImageTo(const QString& fileName) const {
    // Encoded whole in memory first, then written as every file the program saves is.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    std::string error = "the image cannot be encoded";
    const bool encoded = buffer.open(QIODevice::WriteOnly) && heldImage_.mirrored(false, true).save(&buffer, "JPG", 100);
    if (encoded && SafeFileWriter::write(fileName.toLocal8Bit().toStdString(), jpeg.toStdString(), error)) return true;
    std::cerr << "Error: cannot write the image " << fileName.toLocal8Bit().constData() << ": " << error << std::endl;
    return false;
}

// ---- OpenGL -------------------------------------------------------------------------------

void RenderWidget::initializeGL() {
    QOpenGLContext* own = context();
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (own != nullptr && shared != nullptr && QOpenGLContext::areSharing(own, shared))
        std::cout << "Sharing context" << std::endl;

    FixedGLState::apply();
}

void RenderWidget::resizeGL(int, int) { followWidgetSize(); }

// The size follows the rendering camera before each render and when the window is shown
// (fitToCamera), never from here: a widget that changes its geometry while it paints makes
// the toolkit replace its framebuffer behind the window, which then shows black.
void RenderWidget::paintEvent(QPaintEvent* e) {
    QOpenGLWidget::paintEvent(e);
    renderRequested_ = false;
}

bool RenderWidget::initFramebuffer(int w, int h) { return framebuffer_.setUp(w, h, defaultFramebufferObject()); }

void RenderWidget::paintGL() {
    followWidgetSize();
    glGetIntegerv(GL_DRAW_BUFFER, &windowDrawBuffer_);
    const bool fbo = initFramebuffer(heldImage_.width(), heldImage_.height());
    if (renderRequested_) {
        renderScene(fbo);
        renderRequested_ = false;
    }
    showHeldImage(fbo);
}

void RenderWidget::writeFramebufferNote() {
    std::string error;
    if (!SafeFileWriter::write(framebufferNoteFile,
                               "To get logs on Fbo, delete this file before running CRV.\n"
                               "Fbo are not available: please install more recent drivers.\n",
                               error))
        std::cerr << "Error: cannot write " << framebufferNoteFile << ": " << error << std::endl;
}

void RenderWidget::renderScene(bool fbo) {
    const SceneNodes nodes = SceneNodes::lookUp();
    if (nodes.root == nullptr) return;
    if (nodes.camera == nullptr) {
        std::cerr << "Error: no camera defined." << std::endl;
        return;
    }
    DagNode* camera = nodes.camera;
    if (fbo) framebuffer_.bindAsTarget();
    else writeFramebufferNote();

    const bool renderAll = flag(nodes.root, "renderAll");
    const bool noSky = flag(nodes.sky, "noSky");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (noSky && nodes.particles != nullptr) {
        std::list<DagNode*> generators;
        nodes.root->findDescendantsByType("SmokeGenerator", generators);
        if (!generators.empty() && generators.front()->plug("color") != nullptr) {
            const Rgb3d color = generators.front()->getRgb3d("color");
            glClearColor(static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g), static_cast<GLfloat>(color.b), 0.0f);
        }
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4d model = camera->getMat4d("model");
    const double ratio = devicePixelRatioF();
    const int w = static_cast<int>(std::lround(width() * ratio));
    const int h = static_cast<int>(std::lround(height() * ratio));
    glViewport(0, 0, w, h);

    const int camWidth = camera->getInt("width");
    const int camHeight = camera->getInt("height");
    // A camera without a sound size takes the picture's proportions.
    const double aspect = camWidth > 0 && camHeight > 0 ? static_cast<double>(camWidth) / camHeight
                                                        : static_cast<double>(std::max(w, 1)) / std::max(h, 1);
    glPushAttrib(GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, aspect, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat positions[4][4] = {{-0.5f, 0.5f, -1.0f, 0.0f},
                                     {1.2f, 0.0f, 1.0f, 0.0f},
                                     {-1.2f, 0.0f, 1.0f, 0.0f},
                                     {0.0f, 0.0f, 1.0f, 0.0f}};
    const GLenum lights[] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};
    for (int i = 0; i < 4; ++i) glLightfv(lights[i], GL_POSITION, positions[i]);
    glLoadMatrixd(model.data());
    glPopAttrib();

    writeCamera(camera, w, h);
    if (nodes.sky != nullptr) rewireCameraInput(nodes.sky, camera);
    if (nodes.imageLayer != nullptr) rewireCameraInput(nodes.imageLayer, camera);
    // The splats are sorted from the rendering camera for this picture only.
    const RenderingEye particlesEye(nodes.particles, camera);
    const RenderingEye gpuParticlesEye(nodes.gpuParticles, camera);

    nodes.root->setInt("renderIn", renderAll ? 0 : 2);
    nodes.root->setSignal("renderIn");
    nodes.root->update("renderOut");
    camera->setBool("isVisible", true);
    glFlush();

    readBack(fbo, !noSky);
    lastFrameRendered_ = true;
}

void RenderWidget::writeCamera(DagNode* camera, int w, int h) {
    Mat4d modelview, projection;
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    Mat4d inverse;
    if (modelview.tryInverse(inverse)) {
        // The eye looks down its -z axis with +y up: those columns of the inverse, in world space.
        camera->setVec3d("up", Vec3d(inverse[4], inverse[5], inverse[6]));
        camera->setVec3d("dir", Vec3d(-inverse[8], -inverse[9], -inverse[10]));
    }
    const Frustum frustum = Frustum::fromMatrices(projection, modelview);
    camera->setData("frustum", &frustum);
    camera->setMat2i("view", Mat2i(0, 0, w, h));
    camera->setBool("isVisible", false);
}

void RenderWidget::readBack(bool fbo, bool opaque) {
    if (heldImage_.isNull()) return;
    glReadBuffer(fbo ? RenderFramebuffer::colourAttachment : static_cast<GLenum>(windowDrawBuffer_));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, heldImage_.width(), heldImage_.height(), GL_BGRA, GL_UNSIGNED_BYTE, heldImage_.bits());
    if (!opaque) return;
    // Without the sky the rendered transparency is kept; with it, every pixel is opaque.
    for (int y = 0; y < heldImage_.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(heldImage_.scanLine(y));
        for (int x = 0; x < heldImage_.width(); ++x) row[x] |= 0xff000000u;
    }
}

// The scene's drawing may leave blending, tests, texturing or masks on (the splats leave
// blending on). The picture must reach the window as it was read back: the framebuffer's texture
// keeps the rendered alpha, and blending it over the cleared window would darken the picture
// wherever the smoke covers little.
void RenderWidget::passPixelsUnchanged() {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_DITHER);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void RenderWidget::showHeldImage(bool fbo) {
    const GLenum windowBuffer = static_cast<GLenum>(windowDrawBuffer_);
    const int w = heldImage_.width();
    const int h = heldImage_.height();
    if (fbo) framebuffer_.bindWindow(defaultFramebufferObject());
    glDrawBuffer(windowBuffer);
    glReadBuffer(windowBuffer);
    glPushAttrib(GL_TRANSFORM_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    passPixelsUnchanged();
    if (!fbo) glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (fbo) {
        glEnable(RenderFramebuffer::textureTarget);
        glBindTexture(RenderFramebuffer::textureTarget, framebuffer_.texture());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBegin(GL_QUADS);
        glTexCoord2d(0.0, 0.0);
        glVertex2d(-1.0, -1.0);
        glTexCoord2d(w, 0.0);
        glVertex2d(1.0, -1.0);
        glTexCoord2d(w, h);
        glVertex2d(1.0, 1.0);
        glTexCoord2d(0.0, h);
        glVertex2d(-1.0, 1.0);
        glEnd();
        glDisable(RenderFramebuffer::textureTarget);
        glBindTexture(RenderFramebuffer::textureTarget, 0);
    } else if (!heldImage_.isNull()) {
        // From the lower left corner, whatever matrices the last render left.
        glRasterPos2d(-1.0, -1.0);
        glDrawPixels(w, h, GL_BGRA, GL_UNSIGNED_BYTE, heldImage_.constBits());
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glFlush();
}

void RenderWidget::releaseFramebuffer() {
    if (!isValid()) return;
    makeCurrent();
    framebuffer_.release();
    doneCurrent();
}

// ---- window size --------------------------------------------------------------------------

void RenderWidget::fitToCamera() {
    DagNode* camera = renderingCamera();
    if (camera == nullptr) return;
    setMinimumSize(cameraPictureSize(camera));
    QWidget* top = window();
    if (top == this) return;
    // The window's own maximum must not keep the picture smaller than the camera's size.
    if (QLayout* layout = top->layout()) layout->activate();
    const QSize needed = top->minimumSizeHint();
    top->setMaximumSize(top->maximumSize().expandedTo(needed));
    top->resize(top->size().expandedTo(needed));
    keepOnScreen(top);
}

// ---- slots --------------------------------------------------------------------------------

// The held image takes the widget's size in device pixels, its old picture scaled to it.
void RenderWidget::followWidgetSize() {
    const double ratio = devicePixelRatioF();
    const QSize device(std::max(1, static_cast<int>(std::lround(width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(height() * ratio))));
    if (device == heldImage_.size()) return;
    QImage scaled = heldImage_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scaled.isNull()) heldImage_ = scaled.convertToFormat(QImage::Format_ARGB32);
}

void RenderWidget::paintNow() {
    lastFrameRendered_ = false;
    repaint();
    if (renderRequested_) grabFramebuffer();
    renderRequested_ = false;
}

void RenderWidget::saveImage() {
    const QString name = QFileDialog::getSaveFileName(this, "save file dialog", ".", "Image (*.jpg)");
    if (name.isEmpty()) return;
    saveImageTo(withImageExtension(name));
}

void RenderWidget::editPreferences() {
    preferences_->rebuild();
    preferences_->show();
    preferences_->raise();
    preferences_->setFocus();
    preferences_->activateWindow();
}

void RenderWidget::renderFrame() {
    fitToCamera();
    renderRequested_ = true;
    paintNow();
    update();
}

void RenderWidget::cancel() { cancel_ = true; }

bool RenderWidget::wasCanceled() { return cancel_; }

void RenderWidget::renderAnimation() {
    DagNode* clock = DagNode::root() != nullptr ? DagNode::findNodeByPath(":Clock0") : nullptr;
    if (clock == nullptr) {
        std::cerr << "Error: no clock to render the frames of." << std::endl;
        return;
    }
    if (renderingCamera() == nullptr) {
        std::cerr << "Error: no camera defined." << std::endl;
        return;
    }
    // The frames process events, the All Frames entry among them: one animation at a time.
    if (animating_) {
        std::cerr << "Error: an animation is already being rendered." << std::endl;
        return;
    }
    const QScopedValueRollback<bool> animating(animating_, true);
    const int sf = clock->getInt("sf");
    const int ef = clock->getInt("ef");
    Stopwatch watch(Stopwatch::ProcessorTime);
    double physics = 0.0;
    double rendering = 0.0;
    std::cout << "rendering frame " << sf << " to " << ef << std::endl << "Time is CPU:" << std::endl;
    cancel_ = false;

    QProgressDialog progress("Rendering", "Cancel", sf, std::max(sf, ef), this);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    connect(&progress, &QProgressDialog::canceled, this, &RenderWidget::cancel);
    if (ef > sf) progress.show();

    int frames = 0;
    for (int i = sf; i < ef; ++i) {
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) cancel_ = true;
        if (cancel_) break;
        // The events may have changed the scene: nothing found before them is trusted.
        DagNode* root = DagNode::root();
        clock = root != nullptr ? DagNode::findNodeByPath(":Clock0") : nullptr;
        if (clock == nullptr) {
            std::cerr << "Error: the clock is gone, the animation stops." << std::endl;
            break;
        }
        const QString name = QString::fromStdString(AnimationFileName::forFrame(i));
        std::cout << name.toLocal8Bit().constData() << std::flush;
        window()->setWindowTitle("RenderEditor: " + name);
        progress.setLabelText(name);
        progress.setValue(i);

        fitToCamera();
        watch.lap();
        double frameTime = 0.0;
        // The shot starts the animation afresh, whatever was played or rendered before: every
        // run gives the same frames. The frames after it go on as playback does.
        if (i == sf)
            NScene::startAfreshAt(i);
        else
            NScene::stepToFrame(i);
        const double shading = root->getDouble("shadingTime");
        renderRequested_ = true;
        const double step = watch.lap();
        frameTime += step;
        physics += step - shading;
        paintNow();
        const double render = watch.lap();
        frameTime += render;
        rendering += render + shading;
        std::cout << " " << frameTime << "s" << std::endl;

        if (!lastFrameRendered_) {
            std::cerr << "Error: " << name.toLocal8Bit().constData() << " could not be rendered." << std::endl;
            break;
        }
        const bool saved = saveImageTo(name);
        setFocus();
        Q_EMIT animationFrameDone(i);
        if (!saved) {
            std::cerr << "Error: the animation stops at frame " << i << ", whose image "
                      << name.toLocal8Bit().constData() << " could not be written." << std::endl;
            break;
        }
        ++frames;
    }
    // Closing the dialog reports a cancel of its own: the animation is over by then.
    disconnect(&progress, &QProgressDialog::canceled, this, &RenderWidget::cancel);
    progress.close();
    if (cancel_) std::cout << "Canceled" << std::endl;
    else printStatistics(frames, physics, rendering);
    // The frames stepped the scene on: the other windows show where it stands now.
    UserInterface::sceneChanged();
}

void RenderWidget::printStatistics(int frames, double physics, double rendering) const {
    const double total = physics + rendering;
    // Nothing rendered, or too fast to measure: there is no average to give.
    if (frames <= 0 || !(total > 0.0)) return;
    std::cout << "Average = " << total / frames << "s/frame = " << frames / total << "fps" << std::endl;
    std::cout << std::lround(physics * 100.0 / total) << "% physics" << std::endl;
    std::cout << std::lround(rendering * 100.0 / total) << "% rendering" << std::endl;
}
