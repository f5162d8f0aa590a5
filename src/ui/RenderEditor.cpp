/*
 * Builds the render window around one RenderWidget. Its menu entries call the widget's save,
 * preferences and render slots, while Close only hides the window. Escape cancels, and every show
 * schedules a fit to the camera's picture size after the show completes.
 */
#include "ui/RenderEditor.h"

#include "ui/MenuEntry.h"
#include "ui/RenderWidget.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

RenderEditor::RenderEditor(QWidget* parent) : QMainWindow(parent) {
    renderWidget_ = new RenderWidget(this);
    setCentralWidget(renderWidget_);
    buildMenus();
    setWindowTitle("RenderEditor");
    setBaseSize(320, 240);
    // The base size and the maximum size are both 320 by 240. hide() keeps the window unseen until
    // Render shows it.
    setMaximumSize(320, 240);
    hide();
}

RenderEditor::~RenderEditor() = default;

void RenderEditor::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    addEntry(file, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), renderWidget_, &RenderWidget::saveImage);
    // Close hides the window rather than deleting it, so the widget and its picture remain for the
    // next show.
    addEntry(file, "&Close", QKeySequence(Qt::CTRL | Qt::Key_Q), this, &RenderEditor::hide);
    QMenu* edit = bar->addMenu(tr("&Edit"));
    addEntry(edit, "&Preferences", QKeySequence(Qt::CTRL | Qt::Key_A), renderWidget_, &RenderWidget::editPreferences);
    QMenu* render = bar->addMenu(tr("&Render"));
    addEntry(render, "&Single Frame", QKeySequence(Qt::CTRL | Qt::Key_R), renderWidget_, &RenderWidget::renderFrame);
    addEntry(render, "&All Frames", QKeySequence(), renderWidget_, &RenderWidget::renderAnimation);
}

void RenderEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) renderWidget_->cancel();
    // Every key is accepted, Escape or not, so no key press passes on to the parent.
    e->accept();
}

// The window grows to the rendering camera's picture size when it is shown: once the show is
// over, so that the drawing surface hears of its new size.
void RenderEditor::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    QTimer::singleShot(0, renderWidget_, &RenderWidget::fitToCamera);
}
