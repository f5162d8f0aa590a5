#pragma once

#include "graph/EditorWindow.h"
#include "ui/EditorRegistration.h"

#include <QMainWindow>

class AttributeCentral;
class DagNode;

// A window on one node listing its editable plugs, each with a widget that writes straight into
// the plug. Closing it only hides it. It stays registered with the node's block until the block
// closes it (its plugs go away) or the window is destroyed; once the block has closed it, the
// window lets go of the node and its plugs for good.
class AttributeEditor : public QMainWindow, public EditorWindow {
    Q_OBJECT

public:
    AttributeEditor(DagNode* node, QWidget* parent);
    ~AttributeEditor() override;

    // A new window on node with no parent, shown.
    static AttributeEditor* open(DagNode* node);

    // The edited node; null once the block has closed the window.
    DagNode* node() const { return node_; }
    // The grid; null once the block has closed the window.
    AttributeCentral* central() const { return central_; }

    void closeWindow() override;

public slots:
    void editParent();
    void editCurves();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void giveShortcutsPriorityOverRows();
    bool isMenuShortcut(const QKeyEvent* event) const;
    static int editableCount(DagNode* node);

    DagNode* node_;
    AttributeCentral* central_ = nullptr;
    EditorRegistration registration_;
};
