#include "ui/MainWindowUserInterface.h"

#include "ui/AttributeEditor.h"
#include "ui/ClockEditor.h"
#include "ui/CurveEditor.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QProgressDialog>

MainWindowUserInterface::MainWindowUserInterface(MainWindow* window) : window_(window) {}

MainWindowUserInterface::~MainWindowUserInterface() = default;

void MainWindowUserInterface::setWindowTitle(const String& text) {
    window_->setWindowTitle(QString::fromLocal8Bit(text.c_str()));
}

void MainWindowUserInterface::updateFromClock() {
    // A scene read while the window is still being built has no playback bar to refresh yet;
    // the bar reads the clock when it is made.
    if (ClockEditor* bar = window_->clockEditor()) bar->updateFromClock();
}

void MainWindowUserInterface::openAttributeEditor(DagNode* node) { AttributeEditor::open(node); }

void MainWindowUserInterface::openCurveEditor(DagNode* node) { CurveEditor::open(node); }

String MainWindowUserInterface::askSaveFileName(const String& caption, const String& filter) {
    const QString file = QFileDialog::getSaveFileName(window_, QString::fromLocal8Bit(caption.c_str()),
                                                      ".", QString::fromLocal8Bit(filter.c_str()));
    return String(file.toLocal8Bit().constData());
}

void MainWindowUserInterface::showScene() {
    if (window_ != nullptr) window_->showScene();
}

void MainWindowUserInterface::freeze() { window_->freeze(); }

void MainWindowUserInterface::warmup() { window_->warmup(); }

bool MainWindowUserInterface::isFrozen() const { return window_->isFrozen(); }

// Window-modal, so that while pending events are handled between steps nothing but the dialog
// takes input; it shows itself only when the work lasts, and until then the user's input waits.
void MainWindowUserInterface::openProgress(const String& label, const String& cancelText, int maximum) {
    closeProgress();
    progress_ = new QProgressDialog(QString::fromLocal8Bit(label.c_str()), QString::fromLocal8Bit(cancelText.c_str()),
                                    0, maximum, window_);
    progress_->setWindowModality(Qt::WindowModal);
}

bool MainWindowUserInterface::advanceProgress(int value) {
    if (progress_.isNull()) return true;
    progress_->setValue(value);
    QCoreApplication::processEvents(progress_->isVisible() ? QEventLoop::AllEvents
                                                           : QEventLoop::ExcludeUserInputEvents);
    return progress_ && !progress_->wasCanceled();
}

void MainWindowUserInterface::closeProgress() {
    if (progress_.isNull()) return;
    progress_->close();
    delete progress_.data();
}
