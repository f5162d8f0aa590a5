#pragma once

#include "commands/UserInterface.h"

#include <QPointer>

class MainWindow;
class QProgressDialog;

// What the core may ask of the windows (title, playback range, editors, file chooser,
// progress of long computations), answered
// by the one main window. The main window installs it while it lives.
class MainWindowUserInterface : public UserInterface {
public:
    explicit MainWindowUserInterface(MainWindow* window);
    ~MainWindowUserInterface() override;

    void setWindowTitle(const String& text) override;
    void updateFromClock() override;
    void openAttributeEditor(DagNode* node) override;
    void openCurveEditor(DagNode* node) override;
    String askSaveFileName(const String& caption, const String& filter) override;
    void freeze() override;
    void warmup() override;
    bool isFrozen() const override;
    void openProgress(const String& label, const String& cancelText, int maximum) override;
    bool advanceProgress(int value) override;
    void closeProgress() override;
    void showScene() override;

private:
    MainWindow* window_;
    QPointer<QProgressDialog> progress_;
};
