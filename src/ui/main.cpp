#include "commands/FileSizeLimitSignal.h"
#include "ui/FrontPanel.h"
#include "ui/HeapPolicy.h"
#include "ui/MainWindow.h"
#include "ui/SanitizerSupport.h"
#include "ui/StartupRegistration.h"
#include "ui/ViewportFormat.h"

#include <QApplication>
#include <QScreen>

#include <clocale>

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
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
