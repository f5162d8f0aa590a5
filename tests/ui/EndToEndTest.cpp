// Drives the real editor from outside, the way a person at the keyboard does: X mouse and key
// events sent through the XTEST extension (xdotool) click into the command line, type lines and
// Return, save the scene and leave through File > Exit, answering the question with "&Yes";
// they render a frame in the render window, whose pixels are then read back from the X server.
//
// The editor gets an X server of its own: keyboard focus is one per display, and the other
// user-interface tests, run side by side with this one, show and activate windows of their own.
#include "PicturesApart.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

#ifdef CIRROVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef CIRROVANE_EXECUTABLE

// Generous: the sanitizer build starts, draws and leaves slowly.
const int appearTimeoutMs = 90000;
const int toolTimeoutMs = 30000;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.hasExpired(timeoutMs)) return false;
        QThread::msleep(50);
    }
    return true;
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(file.readAll());
}

// Whether the process ignores the signal, as the system tells of it.
bool ignores(qint64 process, int signal) {
    const QString status = readText(QString("/proc/%1/status").arg(process));
    for (const QString& line : status.split('\n'))
        if (line.startsWith("SigIgn:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (process.waitForFinished(5000)) return;
    process.kill();
    process.waitForFinished();
}

// An Xvfb server on the first free display number, stopped again when the object goes. It never
// resets: by default it starts afresh whenever its last client leaves (an xdotool call before the
// editor connects), and refuses the client that connects meanwhile.
class PrivateDisplay {
public:
    ~PrivateDisplay() { stop(server_); }

    bool start(const QString& xvfb) {
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        if (!server_.waitForStarted(toolTimeoutMs)) return false;
        QByteArray number;
        const bool announced = waitUntil(
            [&] {
                server_.waitForReadyRead(50);
                number += server_.readAllStandardOutput();
                return number.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            toolTimeoutMs);
        if (!announced || !number.contains('\n')) return false;
        name_ = ":" + QString::fromLatin1(number.trimmed());
        return true;
    }

    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// xdotool on the private display.
class Xdotool {
public:
    Xdotool(const QString& program, const QString& display) : program_(program), display_(display) {}

    // True when the command ran and succeeded; its standard output, trimmed, goes to output.
    bool run(const QStringList& arguments, QString* output = nullptr) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display_);
        tool.setProcessEnvironment(environment);
        tool.start(program_, arguments);
        if (!tool.waitForFinished(toolTimeoutMs)) {
            stop(tool);
            return false;
        }
        if (output != nullptr) *output = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // The first shown window whose title matches the pattern, or an empty string.
    QString shownWindow(const QString& titlePattern) const {
        QString found;
        if (!run({"search", "--onlyvisible", "--name", titlePattern}, &found)) return QString();
        return found.section('\n', 0, 0);
    }

    QString waitForShownWindow(const QString& titlePattern) const {
        QString window;
        waitUntil([&] { return !(window = shownWindow(titlePattern)).isEmpty(); }, appearTimeoutMs);
        return window;
    }

    bool waitUntilGone(const QString& titlePattern) const {
        return waitUntil([&] { return shownWindow(titlePattern).isEmpty(); }, appearTimeoutMs);
    }

    QString title(const QString& window) const {
        QString name;
        run({"getwindowname", window}, &name);
        return name;
    }

    bool waitForTitle(const QString& window, const QString& expected) const {
        return waitUntil([&] { return title(window) == expected; }, appearTimeoutMs);
    }

    // The window's width and height from "getwindowgeometry --shell" (WIDTH=..., HEIGHT=...).
    QSize size(const QString& window) const {
        QString shell;
        if (!run({"getwindowgeometry", "--shell", window}, &shell)) return QSize();
        QSize size;
        for (const QString& line : shell.split('\n')) {
            if (line.startsWith("WIDTH=")) size.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT=")) size.setHeight(line.mid(7).toInt());
        }
        return size;
    }

    bool focus(const QString& window) const { return run({"windowfocus", "--sync", window}); }

    bool click(const QString& window, const QPoint& at) const {
        return run({"mousemove", "--window", window, "--sync", QString::number(at.x()),
                    QString::number(at.y()), "click", "1"});
    }

    // Typed into whatever has the keyboard focus, key by key, then entered with Return.
    bool typeLine(const QString& line) const {
        return run({"type", "--delay", "20", "--", line}) && run({"key", "Return"});
    }

    bool key(const QString& keys) const { return run({"key", keys}); }

private:
    QString program_;
    QString display_;
};

// Where a click lands in the command line: it is the main window's bottom widget, as high as a
// line edit wants to be, above the bottom margin of the layout that holds it. This process runs
// the same Qt with the same style and fonts as the editor, so it measures the same.
QPoint commandLinePoint(const QSize& window) {
    const int margin = QLineEdit().style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
    const int height = QLineEdit().sizeHint().height();
    return QPoint(window.width() / 4, window.height() - margin - height / 2);
}

const QString mainWindowTitle = "^Cirrovane 4\\.17a";
const QString splashTitle = "^Cirrovane$";
const QString exitQuestionTitle = "^Exit\\?$";

// The pixels a window shows, as the X server holds them, read over a connection of this
// process's own to the editor's display.
class ScreenReader {
public:
    explicit ScreenReader(const QString& display) {
#ifdef CIRROVANE_HAVE_XCB
        connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
#else
        (void)display;
#endif
    }
    ~ScreenReader() {
#ifdef CIRROVANE_HAVE_XCB
        if (connection_ != nullptr) xcb_disconnect(connection_);
#endif
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    static bool available() {
#ifdef CIRROVANE_HAVE_XCB
        return true;
#else
        return false;
#endif
    }
    bool connected() const { return connection_ != nullptr; }

    // The window's rectangle (x, y, w, h) in its own coordinates, or a null image.
    QImage grab(const QString& window, const QRect& rect) const {
        QImage image;
#ifdef CIRROVANE_HAVE_XCB
        if (connection_ == nullptr) return image;
        const auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window.toUInt(),
                                          static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                                          static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()),
                                          ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (reply == nullptr) return image;
        // Depth 24 and 32 are both stored as 32-bit words, blue in the lowest byte.
        const int length = xcb_get_image_data_length(reply);
        if ((reply->depth == 24 || reply->depth == 32) && length == rect.width() * rect.height() * 4) {
            const QImage pixels(xcb_get_image_data(reply), rect.width(), rect.height(), QImage::Format_RGB32);
            image = pixels.copy();
        }
        free(reply);
#else
        (void)window;
        (void)rect;
#endif
        return image;
    }

private:
#ifdef CIRROVANE_HAVE_XCB
    xcb_connection_t* connection_ = nullptr;
#else
    void* connection_ = nullptr;
#endif
};

// The editor started in a scratch folder on a display of its own, its main window shown with
// the keyboard focus and the splash gone.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString xdotoolProgram = QStandardPaths::findExecutable("xdotool");
        if (xdotoolProgram.isEmpty())
            GTEST_SKIP() << "xdotool is not installed (Debian package \"xdotool\", see scripts/install-deps.sh): "
                            "the editor cannot be driven with X input";
        const QString xvfbProgram = QStandardPaths::findExecutable("Xvfb");
        if (xvfbProgram.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (Debian package \"xvfb\"): no display of the test's own";

        ASSERT_TRUE(display.start(xvfbProgram)) << "Xvfb did not start";
        user = std::make_unique<Xdotool>(xdotoolProgram, display.name());
        ASSERT_TRUE(dir.isValid());
        errorsPath = dir.filePath("stderr.txt");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display.name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        editor.setProcessEnvironment(environment);
        editor.setWorkingDirectory(dir.path());
        editor.setStandardOutputFile(dir.filePath("stdout.txt"));
        editor.setStandardErrorFile(errorsPath);
        // As from a shell: what this program ignores, the editor has to ignore of its own accord.
        editor.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
        editor.start(CIRROVANE_EXECUTABLE, {});
        ASSERT_TRUE(editor.waitForStarted(toolTimeoutMs));

        window = user->waitForShownWindow(mainWindowTitle);
        ASSERT_FALSE(window.isEmpty()) << "no main window; stderr:\n" << errors().toStdString();
        // The splash is shown above the main window until its timer closes it.
        ASSERT_TRUE(user->waitUntilGone(splashTitle)) << "the splash stays";
        ASSERT_TRUE(user->focus(window));
        size = user->size(window);
        ASSERT_FALSE(size.isEmpty());
    }
    void TearDown() override { stop(editor); }

    QString errors() const { return readText(errorsPath); }

    PrivateDisplay display;
    std::unique_ptr<Xdotool> user;
    QTemporaryDir dir;
    QString errorsPath;
    QProcess editor;
    QString window;
    QSize size;
};

TEST_F(EndToEndTest, TypedLinesBuildAndSaveASceneAndExitAsksAndLeaves) {
    // A save beyond the file size limit fails with an error line instead of ending the editor.
    EXPECT_TRUE(ignores(editor.processId(), SIGXFSZ));
    const QString scene = dir.filePath("typed.crv");
    ASSERT_TRUE(user->click(window, commandLinePoint(size)));

    // A bad line first: its message shows that the typed keys reach the command line.
    ASSERT_TRUE(user->typeLine("nosuchcommand"));
    ASSERT_TRUE(waitUntil([&] { return errors().contains("Error: unknown command nosuchcommand\n"); },
                          appearTimeoutMs))
        << "stderr:\n" << errors().toStdString();

    for (const QString& line : {QString("new -type Curve -path :"), QString("new -type Locator -path :Transform0"),
                                QString("set -path :Clock0.ef -value 48"), "save -file " + scene})
        ASSERT_TRUE(user->typeLine(line)) << line.toStdString();
    // Saving names the file in the title once the file is written.
    const QString expectedTitle = "Cirrovane 4.17a : " + scene;
    EXPECT_TRUE(user->waitForTitle(window, expectedTitle))
        << "title \"" << user->title(window).toStdString() << "\"; stderr:\n" << errors().toStdString();

    const QString text = readText(scene);
    EXPECT_TRUE(text.startsWith("4.17a\n")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(" Curve0 "));
    EXPECT_TRUE(text.contains(" Locator0 "));
    EXPECT_TRUE(text.contains(" Clock0 "));
    EXPECT_TRUE(text.contains(QRegularExpression(" ef ef \\d+ \\d+ 48 "))) << "end frame not set";

    // A click into the viewport picks: the OpenGL driver's selection pass must not keep the
    // editor from leaving cleanly (the sanitizer build fails the exit on a leak report).
    ASSERT_TRUE(user->click(window, QPoint(size.width() / 2, size.height() / 3)));

    // File > Exit asks first; "&Yes" leaves.
    ASSERT_TRUE(user->key("ctrl+q"));
    const QString question = user->waitForShownWindow(exitQuestionTitle);
    ASSERT_FALSE(question.isEmpty()) << "no exit question";
    ASSERT_TRUE(user->focus(question));
    ASSERT_TRUE(user->key("alt+y"));
    ASSERT_TRUE(editor.waitForFinished(appearTimeoutMs)) << "the editor did not leave";
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0) << errors().toStdString();
}

// The largest difference between the picture on screen and the saved one, over a grid of points.
int pictureDifference(const QImage& onScreen, const QImage& saved) {
    int worst = 0;
    for (int j = 1; j < 8; ++j)
        for (int i = 1; i < 8; ++i) {
            const int x = saved.width() * i / 8, y = saved.height() * j / 8;
            worst = std::max(worst, colourDistance(onScreen.pixel(x, y), saved.pixel(x, y)));
        }
    return worst;
}

TEST_F(EndToEndTest, TheRenderWindowShowsTheFrameItRendered) {
    if (!ScreenReader::available()) GTEST_SKIP() << "built without xcb: the screen cannot be read";
    const ScreenReader screen(display.name());
    ASSERT_TRUE(screen.connected());

    // Edit > Render shows the render window; there Render > Single Frame, then File > Save.
    ASSERT_TRUE(user->key("ctrl+r"));
    const QString renderWindow = user->waitForShownWindow("^RenderEditor$");
    ASSERT_FALSE(renderWindow.isEmpty()) << "no render window; stderr:\n" << errors().toStdString();
    ASSERT_TRUE(user->focus(renderWindow));
    ASSERT_TRUE(user->key("ctrl+r"));
    ASSERT_TRUE(user->key("ctrl+s"));
    const QString dialog = user->waitForShownWindow("^save file dialog$");
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog";
    ASSERT_TRUE(user->focus(dialog));
    const QString still = dir.filePath("still.jpg");
    ASSERT_TRUE(user->typeLine(still));
    QImage saved;
    ASSERT_TRUE(waitUntil([&] { return saved.load(still); }, appearTimeoutMs))
        << "no picture saved; stderr:\n" << errors().toStdString();
    ASSERT_TRUE(user->waitUntilGone("^save file dialog$"));

    // The picture fills the window below its menu bar.
    const QSize windowSize = user->size(renderWindow);
    ASSERT_GE(windowSize.height(), saved.height());
    const QRect picture(0, windowSize.height() - saved.height(), saved.width(), saved.height());
    QImage shown;
    int difference = 255;
    waitUntil(
        [&] {
            shown = screen.grab(renderWindow, picture);
            difference = shown.isNull() ? 255 : pictureDifference(shown, saved);
            return difference <= 12;
        },
        toolTimeoutMs);
    ASSERT_FALSE(shown.isNull()) << "the window's pixels cannot be read";
    EXPECT_LE(difference, 12) << "the window shows another picture than the one it saved: at the middle "
                              << std::hex << shown.pixel(shown.width() / 2, shown.height() / 2) << " for "
                              << saved.pixel(saved.width() / 2, saved.height() / 2);
}

#endif

}  // namespace
