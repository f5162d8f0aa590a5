/*
 * Drives a real SceneGLWidget with synthetic mouse and key events and checks the scene and view it
 * leaves behind. For each test, ViewportTest installs EditorRecorder as the current UserInterface,
 * so editor requests are logged as strings, and puts the previous one back afterwards. Each test
 * builds its scene, often a UiTestScene plus locators made by command, then calls show. show sizes
 * the widget to 400 by 300, waits until it is exposed and paints once; later paints go through a
 * framebuffer grab. Helpers read the GL polygon mode from the widget's own context and find the
 * dark pixels of the frame-rate text.
 */
#include "UiTestScene.h"

#include "commands/Command.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "ui/SceneGLWidget.h"
#include "ui/ViewFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stands in for the application window. It ignores title, clock and file-name requests, always
// answering the save name with an empty string, and records each editor it is asked to open as
// attr or curve plus the node's path, in call order.
class EditorRecorder : public UserInterface {
public:
    void setWindowTitle(const String&) override {}
    void updateFromClock() override {}
    void openAttributeEditor(DagNode* node) override { opened.push_back(std::string("attr ") + node->path().c_str()); }
    void openCurveEditor(DagNode* node) override { opened.push_back(std::string("curve ") + node->path().c_str()); }
    String askSaveFileName(const String&, const String&) override { return String(""); }

    std::vector<std::string> opened;
};

// A shown viewport of 400 x 300 pixels, painted once.
class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous interface is remembered so TearDown can put it back and the recorder, a
        // member, is not left installed once the fixture is gone.
        previousInterface = UserInterface::current();
        UserInterface::install(&recorder);
    }
    void TearDown() override {
        // Kept, hidden, until the program ends: the software GL driver loses track of some of a
        // context's memory when the context is destroyed.
        if (widget) {
            widget->hide();
            keptWidgets().push_back(std::move(widget));
        }
        UserInterface::install(previousInterface);
    }
    static std::vector<std::unique_ptr<SceneGLWidget>>& keptWidgets() {
        // The vector is made with new and never deleted, so the kept widgets are not destroyed
        // even when statics are torn down at exit.
        static auto* kept = new std::vector<std::unique_ptr<SceneGLWidget>>();
        return *kept;
    }
    void show() {
        // show must run before any paint, click, key or polygon-mode helper, since they all use
        // widget.
        widget = std::make_unique<SceneGLWidget>();
        widget->resize(400, 300);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        paint();
    }
    // Qt may put a repaint off until the next frame; a grab always draws.
    void paint() { widget->grabFramebuffer(); }
    QPoint centre() const { return QPoint(200, 150); }
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The global position is mapped from the widget so that it agrees with the local one
        // wherever the window sits.
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
        QApplication::sendEvent(widget.get(), &event);
    }
    // A click is a press and a release at the same point with no move between, so the widget sees
    // no drag.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(widget.get(), k, modifiers);
    }
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    // Returns the first camera found below the root, or null when the scene has none.
    static DagNode* firstCamera() {
        std::list<DagNode*> cameras;
        DagNode::root()->findDescendantsByType("Camera", cameras);
        return cameras.empty() ? nullptr : cameras.front();
    }
    // A locator at the origin, under its own transform: the middle of the start view.
    static DagNode* newLocator(const char* parent = ":") {
        return Command::execute(String("new -type Locator -path ") + parent);
    }
    GLint frontPolygonMode() {
        // The query reads the current context, so the widget's context is made current first.
        // GL_POLYGON_MODE fills two values, front faces first.
        widget->makeCurrent();
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        widget->doneCurrent();
        return modes[0];
    }

    EditorRecorder recorder;
    UserInterface* previousInterface = nullptr;
    std::unique_ptr<SceneGLWidget> widget;
};

TEST(FrameRateTextTest, TruncatesTowardZero) {
    // Rates are cut, not rounded: 23.9 gives 23fps and 0.4 gives 0fps, while NaN and 1e300 give
    // empty text.
    EXPECT_EQ(SceneGLWidget::frameRateText(24.0).toStdString(), "24fps");
    EXPECT_EQ(SceneGLWidget::frameRateText(23.9).toStdString(), "23fps");
    EXPECT_EQ(SceneGLWidget::frameRateText(0.4).toStdString(), "0fps");
    EXPECT_TRUE(SceneGLWidget::frameRateText(std::nan("")).isEmpty());
    EXPECT_TRUE(SceneGLWidget::frameRateText(1e300).isEmpty());
}

TEST_F(ViewportTest, WithoutAnySceneItDrawsAndIgnoresTheMouseAndKeys) {
    // The test requires that no scene is left over from earlier tests.
    ASSERT_EQ(DagNode::root(), nullptr);
    show();
    click(centre());
    // A full drag and the Delete and Ctrl+A keys are sent as well. With no root none of them may
    // open an editor, and the widget must still draw.
    send(QEvent::MouseButtonPress, centre(), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, centre() + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre() + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
    key(Qt::Key_Delete);
    key(Qt::Key_A, Qt::ControlModifier);
    paint();
    EXPECT_TRUE(recorder.opened.empty());
    EXPECT_FALSE(widget->grabFramebuffer().isNull());
}

TEST_F(ViewportTest, APaintWritesTheFirstCameraAndLeavesItVisible) {
    UiTestScene scene;
    DagNode* camera = firstCamera();
    ASSERT_NE(camera, nullptr);
    // Hidden first, so the check below shows the paint turning it visible again.
    camera->setBool("isVisible", false);
    show();
    const GLViewState& state = widget->viewState();
    EXPECT_TRUE(camera->getBool("isVisible"));
    // The camera's view and the GL viewport both hold 0 0 400 300, the widget's size.
    EXPECT_EQ(camera->getMat2i("view"), Mat2i(0, 0, 400, 300));
    EXPECT_EQ(state.viewport, Mat2i(0, 0, 400, 300));
    EXPECT_TRUE(camera->getMat4d("model") == state.modelview);
    EXPECT_TRUE(camera->getMat4d("proj") == state.projection);
    EXPECT_EQ(camera->getDouble("zNear"), widget->trackball().zNear);
    EXPECT_EQ(camera->getDouble("zFar"), widget->trackball().zFar);
    // The start view looks down the world's -z with y up.
    const Vec3d dir = camera->getVec3d("dir"), up = camera->getVec3d("up");
    EXPECT_NEAR(dir.z, -1.0, 1e-6);
    EXPECT_NEAR(up.y, 1.0, 1e-6);
    // The model-view read back from OpenGL is the orbit camera's view.
    const Mat4d expected = widget->trackball().viewMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(state.modelview[i], expected[i], 1e-5) << i;

    // A camera made later does not take the viewport over.
    DagNode* later = Command::execute("new -type Camera -path :");
    ASSERT_NE(later, nullptr);
    // Changing the distance makes the next paint produce a new model-view. Equality below then
    // shows that the first camera was rewritten and the later one was not.
    widget->trackball().distance = 20;
    paint();
    EXPECT_TRUE(camera->getMat4d("model") == widget->viewState().modelview);
    EXPECT_FALSE(later->getMat4d("model") == widget->viewState().modelview);
}

TEST_F(ViewportTest, NodesTheSceneLacksAreSkipped) {
    UiTestScene scene;
    // The camera and the optional nodes are deleted so that painting, clicking and the Space key
    // run with each of them absent.
    Command::execute(String("delete -path ") + firstCamera()->path());
    for (const char* path : {":Clock0", ":Gizmo0", ":Sky0", ":ImageLayer0"})
        if (node(path) != nullptr) Command::execute(String("delete -path ") + path);
    ASSERT_EQ(firstCamera(), nullptr);
    ASSERT_EQ(node(":Gizmo0"), nullptr);
    show();
    // A locator is added after the first paint so the next paint and the clicks have something to
    // hit.
    DagNode* locator = newLocator();
    ASSERT_NE(locator, nullptr);
    paint();
    click(centre());
    click(QPoint(5, 5));
    key(Qt::Key_Space);
    paint();
    key(Qt::Key_Space);
    EXPECT_FALSE(widget->grabFramebuffer().isNull());
}

TEST_F(ViewportTest, AClickSelectsWhatItHitsAndOnNothingDeselects) {
    UiTestScene scene;
    DagNode* locator = newLocator();
    ASSERT_NE(locator, nullptr);
    show();
    // The first click hits the locator at the centre: it is selected, the gizmo becomes visible
    // and the pick records at least one hit.
    click(centre());
    EXPECT_NE(locator->getInt("sel"), 0);
    EXPECT_TRUE(node(":Gizmo0")->getBool("visible"));
    EXPECT_GT(widget->viewState().hitCount, 0);

    // With the manipulator shown over the locator, its handle wins: the selection stays.
    QSignalSpy repaints(widget.get(), &SceneGLWidget::repaintframeslider);
    click(centre());
    EXPECT_NE(locator->getInt("sel"), 0);
    // repaintframeslider fires once per click: once here, then a second time for the click on
    // empty space.
    EXPECT_EQ(repaints.count(), 1);

    // Near the corner nothing is hit, so the locator is deselected and the gizmo hidden.
    click(QPoint(10, 10));
    EXPECT_EQ(locator->getInt("sel"), 0);
    EXPECT_FALSE(node(":Gizmo0")->getBool("visible"));
    EXPECT_EQ(repaints.count(), 2);
}

TEST_F(ViewportTest, ADragFirstSelectsThenMovesAndItsReleaseKeepsTheSelection) {
    UiTestScene scene;
    DagNode* locator = newLocator();
    ASSERT_NE(locator, nullptr);
    DagNode* transform = locator->parent();
    show();
    QPoint at = centre();
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Four moves of 10 pixels right, each followed by a paint, so every move works against a
    // freshly drawn frame.
    for (int step = 0; step < 4; ++step) {
        at += QPoint(10, 0);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        paint();
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(locator->getInt("sel"), 0);
    // The pointer moved only along x, so the transform moves along x and its ty stays at zero.
    EXPECT_GT(transform->getDouble("tx"), 0.1);
    EXPECT_NEAR(transform->getDouble("ty"), 0.0, 1e-6);
}

TEST_F(ViewportTest, AShiftDragOverAnUnselectedNodeNeitherSelectsNorMovesIt) {
    UiTestScene scene;
    DagNode* locator = newLocator();
    ASSERT_NE(locator, nullptr);
    show();
    QPoint at = centre();
    // Shift is held on the press and on every move.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    for (int step = 0; step < 3; ++step) {
        at += QPoint(10, 0);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    }
    EXPECT_EQ(locator->getInt("sel"), 0);
    EXPECT_EQ(locator->parent()->getDouble("tx"), 0.0);
}

TEST_F(ViewportTest, ADragOverEmptySpaceIssuesNothingAndItsReleaseDeselects) {
    UiTestScene scene;
    DagNode* locator = newLocator();
    ASSERT_NE(locator, nullptr);
    // The locator is selected beforehand so the test can see the drag leave the selection alone
    // and the release clear it.
    Command::execute(String("select -level 0 -path ") + locator->path());
    show();
    QPoint at(20, 20);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int step = 0; step < 3; ++step) {
        // Each step moves 10 right and 5 down, staying in the empty top-left area.
        at += QPoint(10, 5);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        EXPECT_NE(locator->getInt("sel"), 0);
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(locator->getInt("sel"), 0);
    EXPECT_EQ(locator->parent()->getDouble("tx"), 0.0);
}

TEST_F(ViewportTest, DeleteWithANodeAndItsDescendantSelectedRemovesBothOnce) {
    UiTestScene scene;
    DagNode* outer = newLocator();
    ASSERT_NE(outer, nullptr);
    const String outerPath = outer->path();
    DagNode* inner = newLocator(outerPath.c_str());
    ASSERT_NE(inner, nullptr);
    const String innerPath = inner->path();
    DagNode* bystander = newLocator();
    // The inner locator is selected first and the outer one is added with -multiple, so both are
    // selected, the inner one below the outer.
    Command::execute(String("select -level 0 -path ") + innerPath);
    Command::execute(String("select -level 0 -multiple -path ") + outerPath);
    show();
    // Capturing stderr checks that removing the outer locator does not make the inner one's
    // deletion report an error.
    testing::internal::CaptureStderr();
    key(Qt::Key_Delete);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(node(outerPath.c_str()), nullptr);
    EXPECT_EQ(node(innerPath.c_str()), nullptr);
    EXPECT_EQ(node(bystander->path().c_str()), bystander);
}

TEST_F(ViewportTest, KeysToggleTheModeOpenEditorsAndPause) {
    UiTestScene scene;
    DagNode* a = newLocator();
    DagNode* b = newLocator();
    show();
    QSignalSpy pauses(widget.get(), &SceneGLWidget::pauseRequested);
    // Space turns camera mode on and then off; Escape only asks for a pause through
    // pauseRequested.
    key(Qt::Key_Space);
    EXPECT_TRUE(widget->cameraMode());
    key(Qt::Key_Space);
    EXPECT_FALSE(widget->cameraMode());
    key(Qt::Key_Escape);
    EXPECT_EQ(pauses.count(), 1);

    // Ctrl+A with nothing selected opens nothing, and the unmodified A and C below open nothing
    // either.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(recorder.opened.empty());
    Command::execute(String("select -level 0 -path ") + b->path());
    Command::execute(String("select -level 0 -multiple -path ") + a->path());
    key(Qt::Key_A);
    key(Qt::Key_C);
    EXPECT_TRUE(recorder.opened.empty());
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    // Each editor opens once per selected node in selection order, b before a, and Ctrl+A's
    // attribute editors come before Ctrl+C's curve editors.
    const std::vector<std::string> expected = {
        std::string("attr ") + b->path().c_str(), std::string("attr ") + a->path().c_str(),
        std::string("curve ") + b->path().c_str(), std::string("curve ") + a->path().c_str()};
    EXPECT_EQ(recorder.opened, expected);
}

TEST_F(ViewportTest, CameraModeTurnsTheViewAndPickModeDoesNot) {
    UiTestScene scene;
    show();
    const Quaternion start = widget->trackball().orientation;
    // In the default pick mode a drag across the centre leaves the orbit orientation as it was.
    send(QEvent::MouseButtonPress, centre(), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, centre() + QPoint(20, 5), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre() + QPoint(20, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(widget->trackball().orientation.w, start.w);

    // After Space the same kind of drag rotates the view; the paint between the moves lets the
    // widget draw mid-drag.
    key(Qt::Key_Space);
    send(QEvent::MouseButtonPress, centre(), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, centre() + QPoint(20, 5), Qt::NoButton, Qt::LeftButton);
    paint();
    send(QEvent::MouseMove, centre() + QPoint(40, 10), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre() + QPoint(40, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(widget->trackball().dragMode, Trackball::Rotate);
    EXPECT_NE(widget->trackball().orientation.w, start.w);
    paint();

    // resetView brings the orientation back to one whose w is 1.
    widget->resetView();
    EXPECT_EQ(widget->trackball().orientation.w, 1.0);
}

TEST_F(ViewportTest, ShadingSlotsSwitchFrontFacesBetweenLinesAndFill) {
    UiTestScene scene;
    show();
    // Each slot takes effect in the paint that follows; the mode is read back from GL, not from
    // the widget.
    widget->setWireframe();
    paint();
    EXPECT_EQ(frontPolygonMode(), GL_LINE);
    widget->setGouraud();
    paint();
    EXPECT_EQ(frontPolygonMode(), GL_FILL);
}

// The dark pixels of the frame-rate text, in the top left corner of the picture.
std::vector<QPoint> textPixels(const QImage& picture) {
    // Scans the 80 by 40 pixel block at the top left and keeps pixels whose brightest channel is
    // under 80.
    std::vector<QPoint> dark;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 80) dark.emplace_back(x, y);
        }
    return dark;
}

// The glyphs are filled whatever the shading; only their blended edges may differ, as the
// background behind them changes (the sky is drawn as lines too).
TEST_F(ViewportTest, TheFrameRateTextStaysFilledUnderWires) {
    UiTestScene scene;
    show();
    const std::vector<QPoint> text = textPixels(widget->grabFramebuffer());
    // At least 31 dark pixels are needed, so a frame without the text cannot pass by having
    // nothing to compare.
    ASSERT_GT(text.size(), 30u) << "no text to compare";
    widget->setWireframe();
    const QImage wires = widget->grabFramebuffer();
    EXPECT_EQ(frontPolygonMode(), GL_LINE);
    int lost = 0;
    // A text pixel counts as lost when its brightest channel reaches 80 in the wireframe picture.
    for (const QPoint& p : text) lost += std::max({qRed(wires.pixel(p)), qGreen(wires.pixel(p)), qBlue(wires.pixel(p))}) >= 80;
    EXPECT_EQ(lost, 0) << "of " << text.size() << " text pixels";
}

TEST_F(ViewportTest, ViewFilesAreSavedWithTheirExtensionAndRefusedOnesKeepTheView) {
    // The process id in the directory name keeps concurrent runs from sharing files.
    const fs::path dir = fs::path(testing::TempDir()) / ("crv-viewport-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    show();
    Trackball& view = widget->trackball();
    view.distance = 12.5;
    // The name is given without an extension and the file appears as myview.vu.
    ASSERT_TRUE(widget->saveViewTo(QString::fromStdString((dir / "myview").string())));
    ASSERT_TRUE(fs::exists(dir / "myview.vu"));

    // Reset first, so a distance of 12.5 after loading can only come from the file.
    view.reset();
    ASSERT_TRUE(widget->loadViewFrom(QString::fromStdString((dir / "myview.vu").string())));
    EXPECT_EQ(view.distance, 12.5);

    // Writes a view file that loadViewFrom refuses.
    std::ofstream(dir / "bad.vu") << "0 0 0 1 0 0 0 0 3 1 1 1 1 1 0";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(widget->loadViewFrom(QString::fromStdString((dir / "bad.vu").string())));
    // rfind from position 0 returning 0 means the captured text starts with Error: and a space.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error: ", 0), 0u);
    // A refused file leaves the view as the earlier load set it.
    EXPECT_EQ(view.distance, 12.5);
    fs::remove_all(dir);
}

}  // namespace
