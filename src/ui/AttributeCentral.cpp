/*
 * Builds the attribute editor's grid for one node. The node's name spans row 0, and each editable
 * plug gets a row with its name, an editing widget chosen by type id and, for some types, input
 * and output buttons wired to an InputEditorLauncher. A Close button sits below the rows. The
 * caller's rowCount fixes where Close goes, so it must equal the number of editable plugs, or
 * Close overlaps a row or leaves a gap.
 */
#include "ui/AttributeCentral.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugRgb3d.h"
#include "graph/PlugString.h"
#include "graph/PlugVec3d.h"
#include "ui/AttrBool.h"
#include "ui/AttrDouble.h"
#include "ui/AttrInt.h"
#include "ui/AttrPnt3d.h"
#include "ui/AttrRgb3d.h"
#include "ui/AttrString.h"
#include "ui/AttrVec3d.h"
#include "ui/AttributeName.h"
#include "ui/EditorIcons.h"
#include "ui/InputEditorLauncher.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// Makes a fixed-size button 8 pixels wider and taller than the icon, leaving room around it.
QPushButton* iconButton(const QPixmap& icon, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(icon));
    button->setIconSize(EditorIcons::size());
    button->setFixedSize(EditorIcons::size() + QSize(8, 8));
    return button;
}

}  // namespace

AttributeCentral::AttributeCentral(DagNode* node, int rowCount, QWidget* parent) : QWidget(parent) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    // The name spans all four columns of row 0.
    grid_->addWidget(new AttributeName(this, node->name().c_str()), 0, 0, 1, 4, Qt::AlignCenter);

    // The pre-increment numbers plug rows from 1, and skipped plugs take no row, so with rowCount
    // editable plugs the last row is rowCount and Close lands in rowCount + 1.
    int row = 0;
    for (Plug* plug : node->dataBlock()->plugs())
        if (plug->isEditable()) addPlugRow(node, plug, ++row);

    auto* close = new QPushButton(tr("&Close"), this);
    grid_->addWidget(close, rowCount + 1, 0, 1, 4, Qt::AlignCenter);
    // The Close row takes up the spare height, so the plug rows keep their natural size at the
    // top.
    grid_->setRowStretch(rowCount + 1, 10);
    // Closes the parent window rather than this grid.
    connect(close, &QPushButton::clicked, parent, &QWidget::close);
}

QWidget* AttributeCentral::createEditingWidget(Plug* plug, QWidget* parent) {
    switch (plug->typeId()) {
    case PlugBool::id: return new AttrBool(plug, parent);
    case PlugInt::id: return new AttrInt(plug, parent);
    case PlugDouble::id: return new AttrDouble(plug, parent);
    case PlugString::id: return new AttrString(plug, parent);
    case PlugPnt3d::id: return new AttrPnt3d(plug, parent);
    case PlugVec3d::id: return new AttrVec3d(plug, parent);
    case PlugRgb3d::id: return new AttrRgb3d(plug, parent);
    default: return nullptr;
    }
}

bool AttributeCentral::hasButtons(Plug* plug) {
    const int type = plug->typeId();
    return type == PlugDouble::id || type == PlugRgb3d::id ||
           (type == PlugPnt3d::id && plug->inputNode() != nullptr);
}

void AttributeCentral::addPlugRow(DagNode* node, Plug* plug, int row) {
    // Column 1 holds the name and column 2 the editing widget. Columns 0 and 3 are left for the
    // buttons.
    grid_->addWidget(new AttributeName(this, plug->name2().c_str()), row, 1, Qt::AlignCenter);
    QWidget* widget = createEditingWidget(plug, this);
    if (widget != nullptr) grid_->addWidget(widget, row, 2, Qt::AlignRight | Qt::AlignVCenter);
    // A type the editor cannot edit still gets its name, but no widget and no buttons.
    if (!hasButtons(plug)) return;

    QPushButton* input = iconButton(EditorIcons::input(), this);
    QPushButton* output = iconButton(EditorIcons::output(), this);
    grid_->addWidget(input, row, 0, Qt::AlignCenter);
    grid_->addWidget(output, row, 3, Qt::AlignCenter);
    // The Double, colour and point types that pass hasButtons all get a widget, so the launcher is
    // never handed null here. The launcher is parented to this grid.
    auto* launcher = new InputEditorLauncher(node, plug, widget, this);
    connect(input, &QPushButton::clicked, launcher, &InputEditorLauncher::editInput);
    connect(output, &QPushButton::clicked, launcher, &InputEditorLauncher::editOutput);
}
