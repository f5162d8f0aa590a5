#pragma once

#include <QWidget>

class ClockEditor;
class CommandEditor;
class SceneGLWidget;

// The main window's column: the viewport on top, the playback bar, the command line.
class CentralWidget : public QWidget {
public:
    explicit CentralWidget(QWidget* parent);

    SceneGLWidget* viewport() const { return viewport_; }
    ClockEditor* clockEditor() const { return clockEditor_; }
    CommandEditor* commandEditor() const { return commandEditor_; }

private:
    ClockEditor* clockEditor_;
    SceneGLWidget* viewport_;
    CommandEditor* commandEditor_;
};
