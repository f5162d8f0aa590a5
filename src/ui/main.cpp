#include "ui/FrontPanel.h"
#include "ui/MainWindow.h"
#include "ui/SanitizerSupport.h"
#include "ui/StartupRegistration.h"

#include <QApplication>
#include <QScreen>
#include <QSurfaceFormat>

#include <clocale>

namespace {

// The viewport draws with the fixed-function pipeline (immediate mode, display lists, selection
// picking): it needs a compatibility context, and the viewport and the renderer share one
// another's textures.
void chooseOpenGL() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace

int main(int argc, char** argv) {
    StartupRegistration::registerAll();
    SanitizerSupport::keepOpenGLDriverLoaded();
    chooseOpenGL();
    QApplication application(argc, argv);
    // The application object takes the locale from the environment; numbers are read and
    // written with a decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

    FrontPanel splash;
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    splash.move(FrontPanel::centredOn(desktop, splash.picture().size()));
    splash.setWindowTitle("Cirrovane");
    splash.startTimer(2000);
    splash.show();
    splash.raise();

    MainWindow window;
    window.setGeometry(0, 0, 640, 550);
    window.move(10, 10);
    window.show();
    window.activateWindow();
    splash.raise();

    return application.exec();
}
