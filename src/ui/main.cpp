#include "ui/FrontPanel.h"
#include "ui/HeapPolicy.h"
#include "ui/MainWindow.h"
#include "ui/SanitizerSupport.h"
#include "ui/StartupRegistration.h"
#include "ui/ViewportFormat.h"

#include <QApplication>
#include <QScreen>

#include <clocale>
#include <csignal>

int main(int argc, char** argv) {
    // A file size limit fails a write like a full disk (an "Error: " line, the old file kept)
    // instead of ending the program with the user's unsaved scene.
    std::signal(SIGXFSZ, SIG_IGN);
    HeapPolicy::install();
    StartupRegistration::registerAll();
    SanitizerSupport::keepOpenGLDriverLoaded();
    ViewportFormat::install();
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
