// Drives the real editor from outside, the way a person at the keyboard does: X mouse and key
// events sent through the XTEST extension (xdotool) click into the command line, type lines and
// Return, save the scene and leave through File > Exit, answering the question with "&Yes".
//
// The editor gets an X server of its own: keyboard focus is one per display, and the other
// user-interface tests, run side by side with this one, show and activate windows of their own.
#include <gtest/gtest.h>

#include <QByteArray>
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

#include <functional>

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

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (process.waitForFinished(5000)) return;
    process.kill();
    process.waitForFinished();
}

// An Xvfb server on the first free display number, stopped again when the object goes.
class PrivateDisplay {
public:
    ~PrivateDisplay() { stop(server_); }

    bool start(const QString& xvfb) {
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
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

TEST(EndToEndTest, TypedLinesBuildAndSaveASceneAndExitAsksAndLeaves) {
    const QString xdotoolProgram = QStandardPaths::findExecutable("xdotool");
    if (xdotoolProgram.isEmpty())
        GTEST_SKIP() << "xdotool is not installed (Debian package \"xdotool\", see scripts/install-deps.sh): "
                        "the editor cannot be driven with X input";
    const QString xvfbProgram = QStandardPaths::findExecutable("Xvfb");
    if (xvfbProgram.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package \"xvfb\"): no display of the test's own";

    PrivateDisplay display;
    ASSERT_TRUE(display.start(xvfbProgram)) << "Xvfb did not start";
    const Xdotool user(xdotoolProgram, display.name());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scene = dir.filePath("typed.crv");
    const QString errorsPath = dir.filePath("stderr.txt");

    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(dir.path());
    editor.setStandardOutputFile(dir.filePath("stdout.txt"));
    editor.setStandardErrorFile(errorsPath);
    editor.start(CIRROVANE_EXECUTABLE, {});
    ASSERT_TRUE(editor.waitForStarted(toolTimeoutMs));
    const auto errors = [&] { return readText(errorsPath); };

    const QString window = user.waitForShownWindow(mainWindowTitle);
    ASSERT_FALSE(window.isEmpty()) << "no main window; stderr:\n" << errors().toStdString();
    // The splash is shown above the main window until its timer closes it.
    ASSERT_TRUE(user.waitUntilGone(splashTitle)) << "the splash stays";
    ASSERT_TRUE(user.focus(window));
    const QSize size = user.size(window);
    ASSERT_FALSE(size.isEmpty());
    ASSERT_TRUE(user.click(window, commandLinePoint(size)));

    // A bad line first: its message shows that the typed keys reach the command line.
    ASSERT_TRUE(user.typeLine("nosuchcommand"));
    ASSERT_TRUE(waitUntil([&] { return errors().contains("Error: unknown command nosuchcommand\n"); },
                          appearTimeoutMs))
        << "stderr:\n" << errors().toStdString();

    for (const QString& line : {QString("new -type Curve -path :"), QString("new -type Locator -path :Transform0"),
                                QString("set -path :Clock0.ef -value 48"), "save -file " + scene})
        ASSERT_TRUE(user.typeLine(line)) << line.toStdString();
    // Saving names the file in the title once the file is written.
    const QString expectedTitle = "Cirrovane 4.17a : " + scene;
    EXPECT_TRUE(user.waitForTitle(window, expectedTitle))
        << "title \"" << user.title(window).toStdString() << "\"; stderr:\n" << errors().toStdString();

    const QString text = readText(scene);
    EXPECT_TRUE(text.startsWith("4.17a\n")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(" Curve0 "));
    EXPECT_TRUE(text.contains(" Locator0 "));
    EXPECT_TRUE(text.contains(" Clock0 "));
    EXPECT_TRUE(text.contains(QRegularExpression(" ef ef \\d+ \\d+ 48 "))) << "end frame not set";

    // A click into the viewport picks: the OpenGL driver's selection pass must not keep the
    // editor from leaving cleanly (the sanitizer build fails the exit on a leak report).
    ASSERT_TRUE(user.click(window, QPoint(size.width() / 2, size.height() / 3)));

    // File > Exit asks first; "&Yes" leaves.
    ASSERT_TRUE(user.key("ctrl+q"));
    const QString question = user.waitForShownWindow(exitQuestionTitle);
    ASSERT_FALSE(question.isEmpty()) << "no exit question";
    ASSERT_TRUE(user.focus(question));
    ASSERT_TRUE(user.key("alt+y"));
    ASSERT_TRUE(editor.waitForFinished(appearTimeoutMs)) << "the editor did not leave";
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0) << errors().toStdString();
}

#endif

}  // namespace
