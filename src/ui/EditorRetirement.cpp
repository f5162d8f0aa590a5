/*
 * Carries out the two ways an editor window ends: deletion hooked to the application's quit, and
 * retirement, which silences and disables the contents before hiding the window.
 */
#include "ui/EditorRetirement.h"

#include <QCoreApplication>
#include <QMainWindow>

void EditorRetirement::deleteAtQuit(QMainWindow* window) {
    // Without an application object nothing is connected and the window is not deleted at quit.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
}

void EditorRetirement::retire(QMainWindow* window, QWidget* contents) {
    if (contents != nullptr) {
        contents->blockSignals(true);
        for (QObject* child : contents->findChildren<QObject*>()) child->blockSignals(true);
        contents->setEnabled(false);
    }
    window->close();
    if (contents != nullptr) contents->deleteLater();
}
