#include "ui/CentralWidget.h"

#include "ui/ClockEditor.h"
#include "ui/CommandEditor.h"
#include "ui/FrameSlider.h"
#include "ui/SceneGLWidget.h"

#include <QVBoxLayout>

CentralWidget::CentralWidget(QWidget* parent) : QWidget(parent) {
    // The playback bar comes first: building it stops the clock at frame 0 and steps the scene
    // once, before the viewport draws anything.
    clockEditor_ = new ClockEditor(this);
    viewport_ = new SceneGLWidget(this);
    auto* layout = new QVBoxLayout(this);
    commandEditor_ = new CommandEditor(this);

    // Direct connections: the playback tick relies on the picture being drawn before its
    // emit returns.
    connect(clockEditor_, &ClockEditor::repaintglwidget, viewport_, &SceneGLWidget::updateGL);
    connect(commandEditor_, &CommandEditor::repaintglwidget, viewport_, &SceneGLWidget::updateGL);
    connect(viewport_, &SceneGLWidget::repaintframeslider, clockEditor_->frameSlider(),
            qOverload<>(&QWidget::update));
    connect(viewport_, &SceneGLWidget::pauseRequested, clockEditor_, &ClockEditor::cmdPause);

    layout->addWidget(viewport_, 10);
    layout->addWidget(clockEditor_, 0, Qt::AlignBottom);
    layout->addWidget(commandEditor_, 0, Qt::AlignBottom);
}
