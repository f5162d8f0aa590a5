#include "ui/SceneGLWidget.h"
#include "ui/FixedGLState.h"

#include "commands/Command.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "scene/Frustum.h"
#include "ui/PickCommands.h"
#include "ui/PickNames.h"
#include "ui/ViewFile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

// The nodes one paint works with; any of them may be missing from the scene.
struct SceneGLWidget::SceneNodes {
    DagNode* root = nullptr;
    DagNode* camera = nullptr;
    DagNode* imageLayer = nullptr;
    DagNode* clock = nullptr;
    DagNode* sky = nullptr;

    static SceneNodes lookUp() {
        SceneNodes nodes;
        nodes.root = DagNode::root();
        if (nodes.root == nullptr) return nodes;
        std::list<DagNode*> cameras;
        nodes.root->findDescendantsByType("Camera", cameras);
        if (!cameras.empty()) nodes.camera = cameras.front();
        nodes.imageLayer = DagNode::findNodeByPath(":ImageLayer0");
        nodes.clock = DagNode::findNodeByPath(":Clock0");
        nodes.sky = DagNode::findNodeByPath(":Sky0");
        return nodes;
    }
};

namespace {

const double maxDepth = 4294967295.0;

}  // namespace

SceneGLWidget::SceneGLWidget(QWidget* parent) : QOpenGLWidget(parent), trackball_(&glState_)
{
    setFocusPolicy(Qt::StrongFocus);
}

SceneGLWidget::~SceneGLWidget() = default;

PointerState SceneGLWidget::pointer(const QMouseEvent* e) const
{
    // OpenGL counts device pixels; Qt's positions are in device-independent ones.
    PointerState p = PointerState::of(e);
    const double ratio = devicePixelRatioF();
    p.x *= ratio;
    p.y *= ratio;
    return p;
}

// ---- drawing ------------------------------------------------------------------------------

// A window holding an OpenGL widget is composed and presented as a whole, and Qt turns a
// repaint() that comes within a display frame of the last presentation into a later update:
// the picture would be drawn after the caller (the playback tick, which times it) has gone on,
// and the window presented twice. The window's pending update is delivered here and now
// instead: everything marked in it is drawn and the window presented once.
void SceneGLWidget::updateGL()
{
    update();
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void SceneGLWidget::initializeGL()
{
    FixedGLState::apply();
}

void SceneGLWidget::resizeGL(int w, int h)
{
    const double ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(std::lround(w * ratio)), static_cast<GLsizei>(std::lround(h * ratio)));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) glState_.viewport[i] = viewport[i];
    glGetDoublev(GL_MODELVIEW_MATRIX, glState_.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, glState_.projection.data());
    trackball_.updateAspect();
}

void SceneGLWidget::setGouraud()
{
    pendingFrontMode_ = GL_FILL;
    update();
}

void SceneGLWidget::setWireframe()
{
    pendingFrontMode_ = GL_LINE;
    update();
}

// The shading slots may run before the widget has a context; their change waits for the paint.
void SceneGLWidget::applyPendingPolygonMode()
{
    if (pendingFrontMode_ == 0) return;
    glPolygonMode(GL_FRONT, pendingFrontMode_);
    glEnable(GL_CULL_FACE);
    pendingFrontMode_ = 0;
}

void SceneGLWidget::resetView()
{
    trackball_.reset();
    update();
}

void SceneGLWidget::paintGL()
{
    applyPendingPolygonMode();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    trackball_.applyViewWithLights();
    if (cameraMode_) trackball_.drawOverlay();

    const SceneNodes nodes = SceneNodes::lookUp();
    if (nodes.camera != nullptr) {
        writeCamera(nodes.camera);
        if (nodes.sky != nullptr) rewireCameraInput(nodes.sky, nodes.camera);
        if (nodes.imageLayer != nullptr) rewireCameraInput(nodes.imageLayer, nodes.camera);
    }
    drawGrid();
    if (nodes.root != nullptr) drawScene(nodes.root, nodes.camera);
    if (nodes.clock != nullptr) drawFrameRate(nodes.clock);
    glFlush();
}

void SceneGLWidget::writeCamera(DagNode* camera)
{
    const Mat4d& model = glState_.modelview;
    Mat4d inverse;
    if (model.tryInverse(inverse)) {
        // The eye looks down its -z axis with +y up: those columns of the inverse, in world space.
        camera->setVec3d("up", Vec3d(inverse[4], inverse[5], inverse[6]));
        camera->setVec3d("dir", Vec3d(-inverse[8], -inverse[9], -inverse[10]));
    }
    const Frustum frustum = Frustum::fromMatrices(glState_.projection, model);
    camera->setData("frustum", &frustum);
    camera->setDouble("zNear", trackball_.zNear);
    camera->setDouble("zFar", trackball_.zFar);
    // A camera also derives "model" from its transform; bring that plug up to date first, so
    // the viewport's matrix is what later reads find instead of a pending recomputation.
    camera->update("model");
    camera->setMat4d("model", glState_.modelview);
    camera->setMat4d("proj", glState_.projection);
    camera->setMat2i("view", glState_.viewport);
}

// The sky and the front image layer follow the camera the viewport draws with.
void SceneGLWidget::rewireCameraInput(DagNode* node, DagNode* camera)
{
    Plug* input = node->plug("camera");
    if (input != nullptr && input->input() != nullptr && input->inputNode() != nullptr)
        DagNode::disconnect(input->inputNode(), input->input()->name(), node, "camera");
    DagNode::wire(camera, "signal", node, "camera");
}

void SceneGLWidget::drawGrid()
{
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);

    glPushAttrib(GL_LINE_BIT);
    glLineWidth(2.0f);
    glColor3d(0.0, 0.0, 0.0);
    glBegin(GL_LINES);
    glVertex3d(-5.0, 0.0, 0.0);
    glVertex3d(5.0, 0.0, 0.0);
    glVertex3d(0.0, -5.0, 0.0);
    glVertex3d(0.0, 5.0, 0.0);
    glEnd();
    glPopAttrib();

    glColor3d(0.5, 0.5, 0.5);
    glBegin(GL_LINES);
    for (int i = -8; i <= 8; ++i) {
        const double x = i * 5.0 * 0.125;
        glVertex3d(x, -5.0, 0.0);
        glVertex3d(x, 5.0, 0.0);
        glVertex3d(-5.0, x, 0.0);
        glVertex3d(5.0, x, 0.0);
    }
    glEnd();
    glPopAttrib();
}

void SceneGLWidget::drawScene(DagNode* root, DagNode* camera)
{
    // The camera being looked through does not draw its own glyph.
    if (camera != nullptr) camera->setBool("isVisible", false);
    root->setInt("renderIn", 0);
    root->setSignal("renderIn");
    root->update("renderOut");
    if (camera != nullptr) camera->setBool("isVisible", true);
}

QString SceneGLWidget::frameRateText(double framesPerSecond)
{
    const double rate = std::trunc(framesPerSecond);
    if (!std::isfinite(rate) || std::fabs(rate) > 1e15) return QString();
    return QString::number(static_cast<qlonglong>(rate)) + "fps";
}

void SceneGLWidget::drawFrameRate(DagNode* clock)
{
    const QString text = frameRateText(clock->getDouble("efps"));
    if (text.isEmpty()) return;
    const int y = fontMetrics().height() + 5;

    // The painter brings its own OpenGL state; the scene's fixed state must outlive it.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The painter's glyphs are filled polygons: under the Wires shading they would come out as
    // outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setFont(QFont());
        painter.drawText(5, y, text);
    }
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) context->functions()->glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

// ---- view files ---------------------------------------------------------------------------

bool SceneGLWidget::saveViewTo(const QString& fileName)
{
    return ViewFile::save(ViewFile::withExtension(fileName.toLocal8Bit().toStdString()), trackball_);
}

bool SceneGLWidget::loadViewFrom(const QString& fileName)
{
    if (!ViewFile::load(fileName.toLocal8Bit().toStdString(), trackball_)) return false;
    update();
    return true;
}

bool SceneGLWidget::saveView()
{
    const QString name = QFileDialog::getSaveFileName(this, "save file dialog", ".", "View (*.vu)");
    if (name.isEmpty()) return false;
    return saveViewTo(name);
}

bool SceneGLWidget::loadView()
{
    const QString name = QFileDialog::getOpenFileName(this, "open file dialog", ".", "View (*.vu)");
    if (name.isEmpty()) return false;
    return loadViewFrom(name);
}

// ---- picking ------------------------------------------------------------------------------

void SceneGLWidget::beginPick(double x, double y)
{
    glSelectBuffer(GLViewState::bufferSize, glState_.selectBuffer);
    glRenderMode(GL_SELECT);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPushAttrib(GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLint viewport[4] = {glState_.viewport[0], glState_.viewport[1], glState_.viewport[2],
                         glState_.viewport[3]};
    gluPickMatrix(x, y, 5.0, 5.0, viewport);
    glPopAttrib();
    glInitNames();
}

const std::uint32_t* SceneGLWidget::endPick()
{
    glFlush();
    const int hits = glRenderMode(GL_RENDER);
    glState_.hitCount = hits;
    if (hits <= 0) return nullptr;
    const std::uint32_t* record = PickNames::chooseHit(glState_.selectBuffer, GLViewState::bufferSize, hits);
    if (record == nullptr) return nullptr;
    const std::uint32_t words = record[0] + 3;
    std::copy(record, record + words, glState_.hit);
    return glState_.hit;
}

const std::uint32_t* SceneGLWidget::pickPass(DagNode* node, double x, double y)
{
    beginPick(x, y);
    trackball_.applyView();
    // The render mode is the scene's, which every drawn node follows through its links: a
    // node's own "renderIn" may be linked to anything.
    DagNode* root = DagNode::root();
    root->setInt("renderIn", 1);
    root->setSignal("renderIn");
    node->update("renderOut");
    return endPick();
}

// The manipulator is picked on its own first, so that its handles win over what they cover.
const std::uint32_t* SceneGLWidget::pickAt(double x, double y)
{
    if (context() == nullptr || !isValid()) return nullptr;
    makeCurrent();
    const double windowY = glState_.height() - y;
    const std::uint32_t* hit = nullptr;
    DagNode* gizmo = DagNode::findNodeByPath(":Gizmo0");
    if (gizmo != nullptr && gizmo->getBool("visible")) hit = pickPass(gizmo, x, windowY);
    if (hit == nullptr && DagNode::root() != nullptr) hit = pickPass(DagNode::root(), x, windowY);
    doneCurrent();
    return hit;
}

void SceneGLWidget::click(const PointerState& e)
{
    if (DagNode::root() == nullptr) return;
    const std::uint32_t* hit = pickAt(e.x, e.y);
    if (hit != nullptr && hit[0] > 0) {
        pickDepth_ = hit[1];
        const PickNames::Target target =
            PickNames::walkClick(DagNode::root(), hit + 3, static_cast<int>(hit[0]), e.has(Qt::ControlModifier));
        if (target.gizmo && target.hasHandle) target.node->setInt("axis", target.handle);
        if (target.selectable())
            Command::execute(PickCommands::selectLine(e.has(Qt::ControlModifier), e.has(Qt::ShiftModifier), target.path));
    } else {
        Command::execute("deselect");
    }
    Q_EMIT repaintframeslider();
    update();
}

void SceneGLWidget::dragStep(const PointerState& e)
{
    if (DagNode::root() == nullptr) return;
    // The pick replaces the matrices with ones holding the pick matrix; the drag unprojects
    // with those of the last paint.
    const GLViewState viewing = glState_;
    const std::uint32_t* hit = pickAt(lastEvent_.x, lastEvent_.y);
    DagNode* node = nullptr;
    if (hit != nullptr && hit[0] > 0)
        node = PickNames::walkDrag(DagNode::root(), hit + 3, static_cast<int>(hit[0]));
    const bool selected = node != nullptr && node->plug("sel") != nullptr && node->getInt("sel") != 0;

    if (node != nullptr && node->getInt("sel") == 0 && !dragged_ && !lastEvent_.has(Qt::ShiftModifier)) {
        // The first move over an unselected node only selects it; the next ones move it.
        Command::execute(PickCommands::selectNodeLine(node->path()));
    }
    if (!dragged_) {
        const bool onGizmo = node != nullptr && node->typeName() == "Gizmo";
        if (!selected && !onGizmo) return;
        pickDepth_ = hit[1];
    }
    translateSelection(lastEvent_, e, viewing);
}

void SceneGLWidget::translateSelection(const PointerState& from, const PointerState& to,
                                       const GLViewState& viewing)
{
    const double z = pickDepth_ / maxDepth;
    const double h = viewing.height();
    const GLint viewport[4] = {viewing.viewport[0], viewing.viewport[1], viewing.viewport[2],
                               viewing.viewport[3]};
    Pnt3d p0, p1;
    if (gluUnProject(from.x, h - from.y, z, viewing.modelview.data(), viewing.projection.data(),
                     viewport, &p0.x, &p0.y, &p0.z) != GL_TRUE ||
        gluUnProject(to.x, h - to.y, z, viewing.modelview.data(), viewing.projection.data(),
                     viewport, &p1.x, &p1.y, &p1.z) != GL_TRUE)
        return;
    Command::execute(PickCommands::translateLine(p0, p1));
    dragged_ = true;
}

// ---- mouse and keys -----------------------------------------------------------------------

void SceneGLWidget::mousePressEvent(QMouseEvent* e)
{
    const PointerState p = pointer(e);
    dragged_ = false;
    if (cameraMode_) {
        trackball_.mousePress(p);
        update();
    }
    lastEvent_ = p;
}

void SceneGLWidget::mouseMoveEvent(QMouseEvent* e)
{
    const PointerState p = pointer(e);
    if (cameraMode_) trackball_.mouseMove(lastEvent_, p);
    else if (p.buttons.testFlag(Qt::LeftButton)) dragStep(p);
    lastEvent_ = p;
    update();
}

void SceneGLWidget::mouseReleaseEvent(QMouseEvent* e)
{
    const PointerState p = pointer(e);
    if (!cameraMode_ && !dragged_) click(p);
    update();
    dragged_ = false;
    lastEvent_ = p;
}

void SceneGLWidget::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    switch (e->key()) {
    case Qt::Key_Space:
        cameraMode_ = !cameraMode_;
        update();
        break;
    case Qt::Key_A:
        if (ctrl) openEditors(false);
        break;
    case Qt::Key_C:
        if (ctrl) openEditors(true);
        break;
    case Qt::Key_Delete:
        deleteSelection();
        update();
        break;
    case Qt::Key_Escape:
        Q_EMIT pauseRequested();
        break;
    default:
        QOpenGLWidget::keyPressEvent(e);
        break;
    }
}

void SceneGLWidget::openEditors(bool curves)
{
    if (DagNode::root() == nullptr) return;
    std::list<DagNode*> selection;
    DagNode::selection(selection);
    for (DagNode* node : selection) {
        if (curves) UserInterface::editCurves(node);
        else UserInterface::editAttributes(node);
    }
}

std::vector<String> SceneGLWidget::deletionPaths(const std::list<DagNode*>& selection)
{
    std::vector<String> paths;
    for (DagNode* node : selection) {
        bool underAnother = false;
        for (DagNode* other : selection)
            if (other != node && node->isInSubtreeOf(other)) underAnother = true;
        if (!underAnother) paths.push_back(node->path());
    }
    return paths;
}

void SceneGLWidget::deleteSelection()
{
    if (DagNode::root() == nullptr) return;
    std::list<DagNode*> selection;
    DagNode::selection(selection);
    // Paths first: a delete takes a selected node's selected descendants with it.
    for (const String& path : deletionPaths(selection)) Command::execute(String("delete -path ") + path);
}
