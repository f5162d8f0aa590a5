#pragma once

#include <QWidget>

class DagNode;
class Plug;
class QGridLayout;

// The grid of an attribute editor: the node's name, one row per editable plug (input button,
// name, editing widget, output button) and a Close button. The editing widgets read their
// plugs once, here.
class AttributeCentral : public QWidget {
    Q_OBJECT

public:
    AttributeCentral(DagNode* node, int rowCount, QWidget* parent);
    QGridLayout* grid() const { return grid_; }

    // The editing widget for a plug of that type, or null for a type the editor cannot edit.
    static QWidget* createEditingWidget(Plug* plug, QWidget* parent);
    // Rows of Double and colour plugs, and of points driven through a connection, reach the
    // plug's input through two buttons.
    static bool hasButtons(Plug* plug);

private:
    void addPlugRow(DagNode* node, Plug* plug, int row);

    QGridLayout* grid_;
};
