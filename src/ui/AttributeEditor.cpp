/*
 * A window that edits one node's plugs. It registers the node's data block, builds File and Edit
 * menus, and fills itself with an AttributeCentral grid sized by the count of editable plugs. An
 * event filter on every widget in the grid lets menu shortcuts win over a focused row. closeWindow
 * releases the registration, clears the node and hands the grid to EditorRetirement; after that
 * the Edit entries do nothing.
 */
#include "ui/AttributeEditor.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "ui/AttributeCentral.h"
#include "ui/CurveEditor.h"
#include "ui/EditorRetirement.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

AttributeEditor::AttributeEditor(DagNode* node, QWidget* parent)
    : QMainWindow(parent), node_(node), registration_(this) {
    registration_.add(node_->dataBlock());
    setWindowTitle("Attribute Editor");
    buildMenus();
    // editableCount applies the same isEditable test as the grid's loop, so Close lands just below
    // the last plug row.
    central_ = new AttributeCentral(node_, editableCount(node_), this);
    setCentralWidget(central_);
    // Must follow building the grid, since only the widgets that exist now get the filter.
    giveShortcutsPriorityOverRows();
    setFocusPolicy(Qt::ClickFocus);
    EditorRetirement::deleteAtQuit(this);
}

AttributeEditor::~AttributeEditor() = default;

AttributeEditor* AttributeEditor::open(DagNode* node) {
    // Opened without a parent, so each editor is a top-level window, and opening the same node
    // twice gives two windows.
    auto* editor = new AttributeEditor(node, nullptr);
    editor->show();
    return editor;
}

int AttributeEditor::editableCount(DagNode* node) {
    int count = 0;
    for (Plug* plug : node->dataBlock()->plugs())
        if (plug->isEditable()) ++count;
    return count;
}

void AttributeEditor::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Close"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(tr("&Parent"), QKeySequence(Qt::CTRL | Qt::Key_P), this,
                    &AttributeEditor::editParent);
    edit->addAction(tr("&Curves"), QKeySequence(Qt::CTRL | Qt::Key_C), this,
                    &AttributeEditor::editCurves);
}

// A spin box or text field with the focus claims Ctrl+C as Copy before the window's shortcuts
// are looked at, and the rows have the focus whenever the window is active: without this the
// Curves entry's key would never reach the menu.
void AttributeEditor::giveShortcutsPriorityOverRows() {
    for (QWidget* row : central_->findChildren<QWidget*>()) row->installEventFilter(this);
}

bool AttributeEditor::isMenuShortcut(const QKeyEvent* event) const {
    // The key and modifiers form one sequence, compared with every menu action's shortcut; actions
    // with no shortcut are skipped. For example, Ctrl+C matches the Curves entry.
    const QKeySequence pressed(event->keyCombination());
    for (const QAction* action : menuBar()->findChildren<QAction*>())
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
    return false;
}

bool AttributeEditor::eventFilter(QObject* watched, QEvent* event) {
    // Only the ShortcutOverride of a menu key is taken. Returning true keeps the focused row from
    // claiming the key.
    if (event->type() == QEvent::ShortcutOverride && isMenuShortcut(static_cast<QKeyEvent*>(event))) {
        // Left unaccepted, the key goes on to the shortcut.
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void AttributeEditor::closeWindow() {
    registration_.releaseAll();
    node_ = nullptr;
    EditorRetirement::retire(this, central_);
    central_ = nullptr;
}

void AttributeEditor::editParent() {
    // Does nothing once closeWindow has cleared the node, or when the node has no parent to open.
    if (node_ == nullptr || node_->parent() == nullptr) return;
    AttributeEditor::open(node_->parent());
}

void AttributeEditor::editCurves() {
    if (node_ == nullptr) return;
    CurveEditor::open(node_);
}

void AttributeEditor::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window and still passes the key on to the base class.
    if (event->key() == Qt::Key_Escape) close();
    QMainWindow::keyPressEvent(event);
}
