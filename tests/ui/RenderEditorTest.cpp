/*
 * Tests the render window and its RenderWidget over the default test scene. A fixture shows a
 * RenderEditor in a temporary working directory, so every relative file a render writes lands
 * there. The tests render single frames and animations, then check the held image, the saved
 * files, the printed output and the plugs written back onto camera nodes. Two small shape nodes
 * draw GL squares straight ahead of the camera, one to check depth testing and one to check that
 * the window shows the picture it saves. Several tests run both the off-screen path and the
 * in-window path by toggling RenderFramebuffer::setPretendUnavailable. Writes over FIFOs and under
 * file size limits are bounded by filefaults watchdogs and limits.
 */
#include "PicturesApart.h"
#include "UiTestScene.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "math/Mat2i.h"
#include "math/Mat4d.h"
#include "math/Vec3d.h"
#include "scene/AnimationFileName.h"
#include "ui/MainWindow.h"
#include "ui/RenderEditor.h"
#include "ui/RenderFramebuffer.h"
#include "ui/RenderPreferences.h"
#include "ui/RenderWidget.h"

#include "support/FileFaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>

#include <GL/gl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

// Returns a file's whole contents as raw bytes, so a test can check that a failed save left
// exactly "the older image" or "the older frame" in place.
std::string fileText(const QString& path) {
    std::ifstream in(path.toLocal8Bit().constData(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A node of the test's own that draws straight ahead of an eye at the origin looking down -z
// whenever the scene draws itself.
class DrawingAhead : public NShape {
public:
    // Connecting the parent's renderIn plug to this node's own ties this node into every render of
    // that parent; the tests pass the root, so the squares appear in every frame the scene draws.
    DrawingAhead(DagNode* parent, const char* name, int type) : NShape(parent), type_(type), typeName_(name) {
        setName(name);
        init();
        DagNode::connect(parent, "renderIn", this, "renderIn");
    }
    // Drawing happens only when renderOut is computed, and only after NShape has done its own work
    // for that plug.
    void compute(Plug* plug) override {
        NShape::compute(plug);
        if (plug->name() == "renderOut") draw();
    }
    // The type number and name come from the subclass, so each test shape is a type of its own in
    // the graph.
    int typeId() const override { return type_; }
    const String& typeName() const override { return typeName_; }

protected:
    // Called with whatever matrices the render has set. The tests give the camera an identity
    // model, so -z is straight ahead and the squares sit at the picture's centre.
    virtual void draw() = 0;
    // A square across the line of sight at that distance, facing the eye, of half side `half`.
    static void square(double distance, double half) {
        // The corners run counter-clockwise as seen from an eye at the origin looking down -z, so
        // the quad's front face is towards the camera.
        glBegin(GL_QUADS);
        glVertex3d(-half, -half, -distance);
        glVertex3d(half, -half, -distance);
        glVertex3d(half, half, -distance);
        glVertex3d(-half, half, -distance);
        glEnd();
    }

private:
    int type_;
    String typeName_;
};

// A small red square at distance 5 and a larger blue one at distance 10 behind it, drawn in the
// order asked.
class OverlappingSquares : public DrawingAhead {
public:
    explicit OverlappingSquares(DagNode* parent) : DrawingAhead(parent, "OverlappingSquares", 998) {}

    // Flipped between renders so the depth test, not the drawing order, must decide which square
    // shows.
    bool nearFirst = true;

private:
    void draw() override {
        // Pushing every attribute undoes all of these state changes after drawing. GL_LESS with
        // depth testing keeps the nearer red square over the blue one in either order.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        if (nearFirst) {
            coloured(5, 1, 1, 0, 0);
            coloured(10, 4, 0, 0, 1);
        } else {
            coloured(10, 4, 0, 0, 1);
            coloured(5, 1, 1, 0, 0);
        }
        glPopAttrib();
    }
    // Sets a flat colour, then draws the square; lighting is off, so the colour reaches the pixels
    // unchanged.
    static void coloured(double distance, double half, double r, double g, double b) {
        glColor3d(r, g, b);
        square(distance, half);
    }
};

// A pale yellow square of little coverage at distance 5, blended over what is there; blending
// is left on, as the smoke's splats leave it.
class TranslucentSquare : public DrawingAhead {
public:
    explicit TranslucentSquare(DagNode* parent) : DrawingAhead(parent, "TranslucentSquare", 997) {}

private:
    void draw() override {
        // Only the lighting bit is saved and restored, so blending stays enabled with this blend
        // function after the pop. That is the leftover state the window-versus-saved comparison
        // has to survive.
        glPushAttrib(GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Alpha 0.3 blends the pale yellow over whatever lies behind it, leaving the result partly
        // transparent where nothing opaque was drawn first.
        glColor4d(1.0, 1.0, 0.8, 0.3);
        square(5, 1);
        glPopAttrib();
    }
};

// True when every pixel has alpha 255; an empty image also gives true, since there is nothing to
// check.
bool allOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 255) return false;
    return true;
}

// A shown render window over the default scene, working in a directory of its own.
class RenderEditorTest : public ::testing::Test {
protected:
    // Changing into the temporary directory makes relative outputs such as anim files and the
    // framebuffer note land where the test can count them.
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        previousDirectory = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(directory.path()));
    }
    // Resets the pretend flag so later tests use framebuffer objects again, then hides the
    // preferences window and the editor before keeping it.
    void TearDown() override {
        RenderFramebuffer::setPretendUnavailable(false);
        if (editor) {
            editor->renderWidget()->preferences()->hide();
            editor->hide();
            // Kept until the program ends: the software GL driver loses track of some of a
            // context's memory when the context is destroyed.
            keptEditors().push_back(std::move(editor));
        }
        QDir::setCurrent(previousDirectory);
    }
    // Allocated once and never deleted, so the editors it holds are never destroyed, not even at
    // static destruction.
    static std::vector<std::unique_ptr<RenderEditor>>& keptEditors() {
        static auto* kept = new std::vector<std::unique_ptr<RenderEditor>>();
        return *kept;
    }
    // Keeps any earlier editor instead of destroying it, shows a fresh one, and waits for exposure
    // plus 50 ms of event processing before a test renders.
    void show() {
        if (editor) keptEditors().push_back(std::move(editor));
        editor = std::make_unique<RenderEditor>();
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        QTest::qWait(50);
    }
    RenderWidget* widget() const { return editor->renderWidget(); }
    QString inDirectory(const QString& name) const { return directory.filePath(name); }
    // The first Camera found under the root, or null when the scene has none.
    static DagNode* firstCamera() {
        std::list<DagNode*> cameras;
        DagNode::root()->findDescendantsByType("Camera", cameras);
        return cameras.empty() ? nullptr : cameras.front();
    }
    // Looks for a camera again after each delete and stops once none is left.
    static void removeCameras() {
        while (DagNode* camera = firstCamera()) Command::execute(String("delete -path ") + camera->path());
    }
    // Sets the clock's start and end frames. The animation tests show the end frame is not
    // rendered: a range of 0 to 3 writes frames 0, 1 and 2.
    static void setRange(int sf, int ef) {
        UiTestScene::clock()->setInt("sf", sf);
        UiTestScene::clock()->setInt("ef", ef);
    }
    // Captures only standard output; tests that also want error messages capture standard error
    // around this call themselves.
    std::string renderAnimation() {
        testing::internal::CaptureStdout();
        widget()->renderAnimation();
        return testing::internal::GetCapturedStdout();
    }

    UiTestScene scene;
    QTemporaryDir directory;
    QString previousDirectory;
    std::unique_ptr<RenderEditor> editor;
};

TEST(RenderNames, SavedStillsGetTheExtensionOnlyWhenThePathLacksIt) {
    EXPECT_EQ(RenderWidget::withImageExtension("shot").toStdString(), "shot.jpg");
    EXPECT_EQ(RenderWidget::withImageExtension("shot.jpg").toStdString(), "shot.jpg");
    EXPECT_EQ(RenderWidget::withImageExtension("a.jpg.d/shot").toStdString(), "a.jpg.d/shot");
    // An upper-case ".JPG" does not count as the extension, so ".jpg" is still appended; the match
    // is case sensitive.
    EXPECT_EQ(RenderWidget::withImageExtension("shot.JPG").toStdString(), "shot.JPG.jpg");
}

// With no flag set, the first camera renders. With the third and second both flagged, the earlier
// of them wins. With no cameras at all, the result is null.
TEST_F(RenderEditorTest, TheRenderingCameraIsTheFirstUnlessALaterOneIsFlagged) {
    DagNode* first = firstCamera();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RenderWidget::renderingCamera(), first);
    DagNode* second = Command::execute("new -type Camera -path :");
    DagNode* third = Command::execute("new -type Camera -path :");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(RenderWidget::renderingCamera(), first);
    third->setBool("rendering", true);
    second->setBool("rendering", true);
    EXPECT_EQ(RenderWidget::renderingCamera(), second);
    removeCameras();
    EXPECT_EQ(RenderWidget::renderingCamera(), nullptr);
}

// Shown near the bottom of the screen, as a window manager may place it, the window grows to
// the camera's picture and moves up so that all of it, frame included, stays on the screen.
TEST_F(RenderEditorTest, TheWindowGrownToThePictureStaysOnTheScreen) {
    editor = std::make_unique<RenderEditor>();
    const QRect free = editor->screen()->availableGeometry();
    // Places the window 241 pixels above the bottom of the available area, which is less room than
    // the grown window needs.
    editor->move(free.left() + 100, free.bottom() - 241);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    // The picture and the menu bar together are taller than the room left below that place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->frameGeometry().height() > 241; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->frameGeometry().bottom() <= free.bottom(); }, 5000));
    const QRect frame = editor->frameGeometry();
    EXPECT_GE(frame.top(), free.top());
    EXPECT_GE(frame.left(), free.left());
    EXPECT_LE(frame.right(), free.right());
}

TEST_F(RenderEditorTest, ASingleFrameIsReadBackAtTheCameraSizeAndSavedUpright) {
    show();
    EXPECT_EQ(editor->windowTitle().toStdString(), "RenderEditor");
    widget()->renderFrame();
    ASSERT_TRUE(widget()->lastFrameRendered());
    const QImage& held = widget()->heldImage();
    // The default camera renders at 320 by 240. No framebuffer note is written while framebuffer
    // objects are available.
    EXPECT_EQ(held.size(), QSize(320, 240));
    EXPECT_TRUE(allOpaque(held));
    EXPECT_FALSE(QFile::exists(inDirectory(RenderWidget::framebufferNoteFile)));

    // Under any name, up to the longest a file may have.
    for (const std::string& name : {std::string("still.jpg"), filefaults::longestName(".jpg")}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const QString path = inDirectory(QString::fromStdString(name));
        // Each save is read back as an image and must have the held image's size.
        ASSERT_TRUE(widget()->saveImageTo(path));
        QImage saved(path);
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.size(), held.size());
    }
}

TEST_F(RenderEditorTest, TheFrameIsTakenThroughTheCamerasStoredModelAndWrittenBack) {
    show();
    DagNode* camera = firstCamera();
    // A quarter turn about y: the camera then looks along +x.
    Mat4d model = Mat4d::identity();
    model[0] = 0.0;
    model[2] = -1.0;
    model[8] = 1.0;
    model[10] = 0.0;
    // The checks after the render read what the render wrote back onto the camera node: its
    // direction, up vector, viewport and visibility, and the root's renderIn value.
    camera->update("model");
    camera->setMat4d("model", model);
    widget()->renderFrame();
    ASSERT_TRUE(widget()->lastFrameRendered());
    const Vec3d dir = camera->getVec3d("dir");
    const Vec3d up = camera->getVec3d("up");
    EXPECT_NEAR(dir.x, 1.0, 1e-9);
    EXPECT_NEAR(dir.z, 0.0, 1e-9);
    EXPECT_NEAR(up.y, 1.0, 1e-9);
    EXPECT_EQ(camera->getMat2i("view"), Mat2i(0, 0, 320, 240));
    EXPECT_TRUE(camera->getBool("isVisible"));
    EXPECT_EQ(DagNode::root()->getInt("renderIn"), 2);
}

// Runs the same check through both the off-screen path and the in-window path, and with both
// drawing orders in each.
TEST_F(RenderEditorTest, TheNearerOfTwoOverlappingObjectsIsSeenWhateverTheDrawingOrder) {
    auto* squares = new OverlappingSquares(DagNode::root());
    DagNode* camera = firstCamera();
    camera->update("model");
    camera->setMat4d("model", Mat4d::identity());
    for (bool framebufferObjects : {true, false}) {
        RenderFramebuffer::setPretendUnavailable(!framebufferObjects);
        show();
        for (bool nearFirst : {true, false}) {
            squares->nearFirst = nearFirst;
            widget()->renderFrame();
            ASSERT_TRUE(widget()->lastFrameRendered());
            const QImage& held = widget()->heldImage();
            // The centre falls inside the small near red square. A fifth of the width to the right
            // falls outside it but still inside the larger blue square behind.
            const QRgb centre = held.pixel(held.width() / 2, held.height() / 2);
            const QRgb beside = held.pixel(held.width() / 2 + held.width() / 5, held.height() / 2);
            const std::string label = std::string(framebufferObjects ? "off screen" : "in the window") +
                                      (nearFirst ? ", near first" : ", far first");
            EXPECT_EQ(centre, qRgb(255, 0, 0)) << label;
            EXPECT_EQ(beside, qRgb(0, 0, 255)) << label;
        }
    }
}

// Whatever the scene's drawing leaves on, the window shows the picture it saves: off screen and
// in the window, with the sky and with the rendered transparency kept.
TEST_F(RenderEditorTest, TheWindowShowsThePictureItSavesWhateverTheDrawingLeftOn) {
    // The translucent square is drawn with blending left on, which the check must tolerate.
    new TranslucentSquare(DagNode::root());
    DagNode* camera = firstCamera();
    camera->update("model");
    camera->setMat4d("model", Mat4d::identity());
    DagNode* sky = DagNode::findNodeByPath(":Sky0");
    ASSERT_NE(sky, nullptr);
    for (bool framebufferObjects : {true, false}) {
        RenderFramebuffer::setPretendUnavailable(!framebufferObjects);
        show();
        for (bool noSky : {false, true}) {
            const std::string label = std::string(framebufferObjects ? "off screen" : "in the window") +
                                      (noSky ? ", without the sky" : ", with the sky");
            // The sky is turned off for the second render, so the transparency rendered where
            // nothing opaque lies is kept in the picture.
            sky->setBool("noSky", noSky);
            widget()->renderFrame();
            ASSERT_TRUE(widget()->lastFrameRendered()) << label;
            // The picture as it is saved: its colours, upright (the file has no room for alpha).
            const QImage saved = widget()->heldImage().mirrored(false, true);
            const QImage shown = widget()->grabFramebuffer();
            EXPECT_EQ(picturesApart(shown, saved), 0) << label;
        }
    }
}

TEST_F(RenderEditorTest, ASavedImageIsUpsideDownOfTheHeldOne) {
    show();
    widget()->renderFrame();
    // Mark the held image's first row (the picture's bottom) white, the rest stays as rendered.
    QImage& held = const_cast<QImage&>(widget()->heldImage());
    held.fill(qRgb(0, 0, 0));
    for (int x = 0; x < held.width(); ++x) held.setPixel(x, 0, qRgb(255, 255, 255));
    ASSERT_TRUE(widget()->saveImageTo(inDirectory("upright.jpg")));
    QImage saved(inDirectory("upright.jpg"));
    ASSERT_FALSE(saved.isNull());
    // After the save flips the picture, the white row must be the file's last row. The thresholds
    // of 200 and 50 leave room for JPEG error.
    EXPECT_GT(qGray(saved.pixel(10, saved.height() - 1)), 200);
    EXPECT_LT(qGray(saved.pixel(10, 0)), 50);
}

TEST_F(RenderEditorTest, AFailedWriteSaysSoInsteadOfSucceeding) {
    show();
    widget()->renderFrame();
    testing::internal::CaptureStderr();
    // A path inside a directory that does not exist makes the save return false and print an error
    // instead of succeeding.
    EXPECT_FALSE(widget()->saveImageTo(inDirectory("missing/dir/still.jpg")));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Error: "));
}

// The image is written as every file is: over a FIFO it is refused (the FIFO stays), and on a
// file size limit the save fails like one on a full disk, the older image kept whole and the
// program not ended by the limit.
TEST_F(RenderEditorTest, AFailedSaveKeepsWhatWasThereAndSaysSo) {
    show();
    widget()->renderFrame();
    const QString fifo = inDirectory("fifo.jpg");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    {
        // The watchdog bounds the attempt, so a save that opened the FIFO and blocked would fail
        // the test instead of hanging.
        const filefaults::Watchdog watchdog(60, "saving an image over a FIFO");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(widget()->saveImageTo(fifo));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error: cannot write the image " + fifo.toStdString() + ": not a regular file\n");
    }
    struct stat st;
    // lstat confirms the FIFO is still there and was neither replaced nor followed.
    ASSERT_EQ(lstat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const QString older = inDirectory("still.jpg");
    {
        std::ofstream(older.toLocal8Bit().constData()) << "the older image";
    }
    // A 1024-byte limit is smaller than the image. end() ends the limit and returns what was
    // printed while it held.
    filefaults::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.active());
    const bool saved = widget()->saveImageTo(older);
    const std::string output = limit.end();
    EXPECT_FALSE(saved);
    EXPECT_EQ(output, "Error: cannot write the image " + older.toStdString() + ": File too large\n");
    EXPECT_EQ(fileText(older), "the older image");
    // Counting files together with system entries, which include the FIFO, must give exactly the
    // FIFO and still.jpg; no other file may be left behind.
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

// All Frames stops at the first frame whose image cannot be written and names it; the frames
// before it are written, none after it, and an older image in its place is kept.
TEST_F(RenderEditorTest, AnAnimationStopsAtTheFirstFrameThatCannotBeWritten) {
    show();
    setRange(0, 4);
    // The FIFO takes the name of frame 1, so frame 0 is written and the run must stop at the next
    // frame.
    ASSERT_EQ(mkfifo(inDirectory("anim0001.jpg").toLocal8Bit().constData(), 0600), 0);
    std::string out;
    std::string err;
    {
        const filefaults::Watchdog watchdog(120, "an animation writing over a FIFO");
        testing::internal::CaptureStderr();
        out = renderAnimation();
        err = testing::internal::GetCapturedStderr();
    }
    EXPECT_THAT(err, HasSubstr("Error: cannot write the image anim0001.jpg: not a regular file\n"));
    EXPECT_THAT(err, HasSubstr("Error: the animation stops at frame 1, whose image anim0001.jpg could not be written.\n"));
    EXPECT_FALSE(QImage(inDirectory("anim0000.jpg")).isNull());
    EXPECT_FALSE(QFile::exists(inDirectory("anim0002.jpg")));
    // The clock is left on the frame that failed, and no later frame's name is printed.
    EXPECT_EQ(UiTestScene::clock()->getInt("f"), 1);
    EXPECT_THAT(out, Not(HasSubstr("anim0002.jpg")));

    // A size limit from the first frame on: nothing is cut, the older first frame is kept.
    QFile::remove(inDirectory("anim0000.jpg"));
    {
        // The older frame is written where the removed frame-0 image was, so the size limit
        // applies from the very first frame and the file must survive unchanged.
        std::ofstream(inDirectory("anim0000.jpg").toLocal8Bit().constData()) << "the older frame";
    }
    filefaults::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.active());
    widget()->renderAnimation();
    const std::string limited = limit.end();
    EXPECT_THAT(limited, HasSubstr("Error: cannot write the image anim0000.jpg: File too large\n"));
    EXPECT_THAT(limited, HasSubstr("Error: the animation stops at frame 0, whose image anim0000.jpg could not be written.\n"));
    EXPECT_EQ(fileText(inDirectory("anim0000.jpg")), "the older frame");
    EXPECT_EQ(UiTestScene::clock()->getInt("f"), 0);
}

TEST_F(RenderEditorTest, AnAnimationWritesTheRangeWithoutItsEndFrame) {
    show();
    setRange(0, 3);
    const std::string out = renderAnimation();
    // Frames 0 to 2 exist at the held image's size, and the end frame 3 does not.
    for (int frame = 0; frame < 3; ++frame) {
        const QString name = QString::fromStdString(AnimationFileName::forFrame(frame));
        QImage image(inDirectory(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), widget()->heldImage().size());
    }
    EXPECT_FALSE(QFile::exists(inDirectory("anim0003.jpg")));
    EXPECT_THAT(out, HasSubstr("rendering frame 0 to 3\nTime is CPU:\nanim0000.jpg "));
    EXPECT_THAT(out, HasSubstr("Average = "));
    EXPECT_THAT(out, HasSubstr("% physics\n"));
    EXPECT_THAT(out, HasSubstr("% rendering\n"));
    // After the run the clock stays on the last written frame, and the window title names that
    // frame's file.
    EXPECT_EQ(UiTestScene::clock()->getInt("f"), 2);
    EXPECT_EQ(editor->windowTitle().toStdString(), "RenderEditor: anim0002.jpg");
}

// A pre-roll's images carry the sign of their frames once, before the digits of the magnitude.
TEST_F(RenderEditorTest, APreRollsImagesAreNamedByTheirSignedFrames) {
    show();
    setRange(-2, 1);
    const std::string out = renderAnimation();
    // Negative frames put the sign before the zero-padded magnitude, so -2 gives anim-0002.jpg.
    // The file count rules out any extra image.
    for (const char* name : {"anim-0002.jpg", "anim-0001.jpg", "anim0000.jpg"})
        EXPECT_FALSE(QImage(inDirectory(name)).isNull()) << name;
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files).size(), 3);
    EXPECT_THAT(out, HasSubstr("rendering frame -2 to 1\nTime is CPU:\nanim-0002.jpg "));
}

TEST_F(RenderEditorTest, AnEmptyRangeRendersNothing) {
    show();
    // An equal start and end, and an end before the start, each still print the heading but render
    // no frame and write no file.
    for (auto range : {std::pair<int, int>(5, 5), std::pair<int, int>(7, 2)}) {
        setRange(range.first, range.second);
        const std::string out = renderAnimation();
        EXPECT_THAT(out, HasSubstr("rendering frame "));
        EXPECT_THAT(out, Not(HasSubstr("Average")));
        EXPECT_THAT(out, Not(HasSubstr("anim")));
    }
    EXPECT_TRUE(QDir(directory.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderEditorTest, CancellingStopsBeforeTheNextFrame) {
    show();
    // Two ways to cancel: clicking the progress dialog's button, and pressing Escape on the
    // editor.
    const std::vector<std::function<void(RenderEditor*)>> ways = {
        [](RenderEditor* e) {
            auto* progress = e->renderWidget()->findChild<QProgressDialog*>();
            ASSERT_NE(progress, nullptr);
            auto* button = progress->findChild<QPushButton*>();
            ASSERT_NE(button, nullptr);
            button->click();
        },
        [](RenderEditor* e) { QTest::keyClick(e, Qt::Key_Escape); },
    };
    for (const auto& cancel : ways) {
        // Files from the previous way are removed first, so its images cannot satisfy this way's
        // checks.
        for (const QString& file : QDir(directory.path()).entryList(QDir::Files)) QFile::remove(inDirectory(file));
        setRange(0, 5);
        QMetaObject::Connection connection =
            QObject::connect(widget(), &RenderWidget::animationFrameDone, [&](int frame) {
                // Cancelling after frame 1 is done must still leave anim0001.jpg written, and must
                // stop before frame 2 is started.
                if (frame == 1) cancel(editor.get());
            });
        const std::string out = renderAnimation();
        QObject::disconnect(connection);
        EXPECT_TRUE(widget()->wasCanceled());
        EXPECT_TRUE(QFile::exists(inDirectory("anim0001.jpg")));
        EXPECT_FALSE(QFile::exists(inDirectory("anim0002.jpg")));
        EXPECT_THAT(out, HasSubstr("Canceled\n"));
        EXPECT_THAT(out, Not(HasSubstr("Average")));
    }
}

TEST_F(RenderEditorTest, AnAnimationStartedDuringAnotherIsRefused) {
    show();
    setRange(0, 2);
    std::string nested;
    // Starts a second animation from inside the first one's frame-0 signal and captures its error
    // output.
    QMetaObject::Connection connection = QObject::connect(widget(), &RenderWidget::animationFrameDone, [&](int frame) {
        if (frame != 0) return;
        testing::internal::CaptureStderr();
        widget()->renderAnimation();
        nested = testing::internal::GetCapturedStderr();
    });
    const std::string out = renderAnimation();
    QObject::disconnect(connection);
    EXPECT_THAT(nested, HasSubstr("Error: an animation is already being rendered."));
    // A fixed count of seven lines shows that the outer run printed only its own output: the
    // refused nested call added no lines to it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7) << out;
    EXPECT_THAT(out, HasSubstr("Average = "));
}

TEST_F(RenderEditorTest, WithoutACameraNothingIsRenderedAndTheProgramGoesOn) {
    show();
    // With every camera deleted, both a single frame and an animation print "no camera defined",
    // and neither writes a file.
    removeCameras();
    testing::internal::CaptureStderr();
    widget()->renderFrame();
    EXPECT_FALSE(widget()->lastFrameRendered());
    setRange(0, 2);
    const std::string out = renderAnimation();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("Error: no camera defined.\n"));
    EXPECT_THAT(out, Not(HasSubstr("anim")));
    EXPECT_TRUE(QDir(directory.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderEditorTest, WithoutFramebufferObjectsTheWindowBufferIsUsedAndANoteWritten) {
    RenderFramebuffer::setPretendUnavailable(true);
    show();
    widget()->renderFrame();
    ASSERT_TRUE(widget()->lastFrameRendered());
    // The note is written into the working directory with this exact text, and the window-buffer
    // path still gives an opaque 320 by 240 picture.
    EXPECT_EQ(fileText(inDirectory(RenderWidget::framebufferNoteFile)),
              "To get logs on Fbo, delete this file before running CRV.\n"
              "Fbo are not available: please install more recent drivers.\n");
    EXPECT_EQ(widget()->heldImage().size(), QSize(320, 240));
    EXPECT_TRUE(allOpaque(widget()->heldImage()));
}

TEST_F(RenderEditorTest, ThePreferencesChooseTheRenderingCameraAgainAfterReopening) {
    show();
    DagNode* first = firstCamera();
    DagNode* second = Command::execute("new -type Camera -path :");
    ASSERT_NE(second, nullptr);
    const std::string firstPath = first->path().c_str();
    const std::string secondPath = second->path().c_str();
    RenderPreferences* preferences = widget()->preferences();
    // Reads the checked state of each radio button in order, one button per camera.
    const auto checkedButtons = [&] {
        std::vector<bool> checked;
        for (QRadioButton* button : preferences->buttons()) checked.push_back(button->isChecked());
        return checked;
    };

    testing::internal::CaptureStdout();
    widget()->editPreferences();
    EXPECT_EQ(preferences->windowTitle().toStdString(), "RenderPreferences");
    ASSERT_EQ(preferences->buttons().size(), 2u);
    EXPECT_EQ(preferences->buttons()[0]->text().toStdString(), "Camera 0");
    EXPECT_EQ(preferences->buttons()[1]->text().toStdString(), "Camera 1");
    EXPECT_EQ(checkedButtons(), (std::vector<bool>{true, false}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // showing the choice writes nothing

    testing::internal::CaptureStdout();
    // Clicking the second camera's button prints one line for each camera whose rendering flag
    // changed, clearing the first camera's flag before setting the second's.
    preferences->buttons()[1]->click();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              firstPath + ".rendering = 0\n" + secondPath + ".rendering = 1\n");
    EXPECT_EQ(RenderWidget::renderingCamera(), second);

    widget()->editPreferences();
    EXPECT_EQ(checkedButtons(), (std::vector<bool>{false, true}));
    preferences->buttons()[0]->click();
    EXPECT_EQ(RenderWidget::renderingCamera(), first);
    EXPECT_FALSE(second->getBool("rendering"));

    // Flags set elsewhere on two later cameras: the one that renders is shown, and choosing
    // the first clears both.
    DagNode* third = Command::execute("new -type Camera -path :");
    // With both later cameras flagged, the second renders because it comes first, so only its
    // button is shown checked.
    second->setBool("rendering", true);
    third->setBool("rendering", true);
    widget()->editPreferences();
    EXPECT_EQ(checkedButtons(), (std::vector<bool>{false, true, false}));
    preferences->buttons()[0]->click();
    EXPECT_EQ(RenderWidget::renderingCamera(), first);
    EXPECT_FALSE(third->getBool("rendering"));

    // A button whose camera has gone touches nothing; a rebuild drops it.
    QRadioButton* gone = preferences->buttons()[2];
    Command::execute(String("delete -path ") + third->path());
    testing::internal::CaptureStderr();
    gone->setChecked(true);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Error: "));
    // Reopening the preferences rebuilds the buttons from the cameras now present, so the deleted
    // camera's button is dropped.
    widget()->editPreferences();
    EXPECT_EQ(preferences->buttons().size(), 2u);
}

TEST(RenderEntry, TheMainWindowsRenderEntryShowsTheHiddenRenderWindow) {
    // MainWindow creates the render editor hidden; render() shows it.
    auto* window = new MainWindow;
    RenderEditor* editor = window->renderEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isVisible());
    window->render();
    EXPECT_TRUE(editor->isVisible());
    editor->hide();
    delete window;
    // Clears DagNode's counter registry after the window is deleted, so later tests start from an
    // empty registry.
    DagNode::counterRegistry().clear();
}

}  // namespace
