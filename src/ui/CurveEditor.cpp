/*
 * Assembles the curve editor window and ties its life to the data blocks it shows. The constructor
 * registers with the node's block and then with the block of each listed curve. closeWindow, run
 * when a registered block closes the window, leaves every block, drops the node, makes the plot
 * forget its curve and retires the contents. An ordinary close only hides the window, which is
 * deleted when the application quits.
 */
#include "ui/CurveEditor.h"

#include "graph/DagNode.h"
#include "ui/CECurveView.h"
#include "ui/CEDataItem.h"
#include "ui/CEDataView.h"
#include "ui/CurveCentralWidget.h"
#include "ui/EditorRetirement.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

CurveEditor::CurveEditor(DagNode* node, QWidget* parent)
    : QMainWindow(parent), node_(node), registration_(this) {
    setWindowTitle("Curve Editor");
    // add skips null and already-joined blocks, so curves sharing a block join it once.
    registration_.add(node_->dataBlock());
    central_ = new CurveCentralWidget(node_, this);
    setCentralWidget(central_);
    // The entries and the plot hold the listed curves: deleting any of them closes the window.
    for (CEDataItem* item : central_->dataView()->items()) registration_.add(item->node()->dataBlock());
    buildMenus();
    setFocusPolicy(Qt::ClickFocus);
    resize(600, 400);
    EditorRetirement::deleteAtQuit(this);
}

CurveEditor::~CurveEditor() = default;

CurveEditor* CurveEditor::open(DagNode* node) {
    auto* editor = new CurveEditor(node, nullptr);
    editor->show();
    return editor;
}

void CurveEditor::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Close"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    CECurveView* view = central_->curveView();
    edit->addAction(tr("&Frame"), QKeySequence(Qt::Key_Space), view, &CECurveView::frameView);
}

void CurveEditor::closeWindow() {
    registration_.releaseAll();
    node_ = nullptr;
    // The plot lets go of its curve before the contents are silenced and scheduled for deletion.
    if (central_ != nullptr) central_->curveView()->forgetCurve();
    EditorRetirement::retire(this, central_);
    central_ = nullptr;
}

void CurveEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
    QMainWindow::keyPressEvent(event);
}
