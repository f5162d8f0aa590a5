#pragma once

#include "graph/EditorWindow.h"
#include "ui/EditorRegistration.h"

#include <QMainWindow>

class CurveCentralWidget;
class DagNode;

// A window on the keyframe curves that animate a node's plugs. It registers with the node's
// block and with the block of every curve it lists, so that whichever of them goes away closes
// it; once closed that way, the window lets go of all of them for good. Closing it otherwise
// only hides it.
class CurveEditor : public QMainWindow, public EditorWindow {
    Q_OBJECT

public:
    CurveEditor(DagNode* node, QWidget* parent);
    ~CurveEditor() override;

    // A new window on node with no parent, shown.
    static CurveEditor* open(DagNode* node);

    // The node the window was opened on; null once a block has closed the window.
    DagNode* node() const { return node_; }
    // The contents; null once a block has closed the window.
    CurveCentralWidget* central() const { return central_; }

    void closeWindow() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus();

    DagNode* node_;
    CurveCentralWidget* central_ = nullptr;
    EditorRegistration registration_;
};
