/*
 * An entry widget sized once to its label and painted inverted when marked. Each press toggles the
 * mark; a press that marks it also sets the curve's "sel" to 1 and emits curveChanged with itself.
 */
#include "ui/CEDataItem.h"

#include "graph/DagNode.h"

#include <QFontMetrics>
#include <QPainter>

CEDataItem::CEDataItem(DagNode* curve, QWidget* parent, const char* label)
    : QWidget(parent), node_(curve), label_(label) {
    const QFontMetrics metrics(font());
    // The extra 4 pixels on each axis leave the 2-pixel inset that paintEvent uses for the frame
    // and the text.
    const QSize size(metrics.horizontalAdvance(QString::fromLocal8Bit(label_.c_str())) + 4,
                     metrics.height() + 4);
    setBaseSize(size);
    setMinimumSize(size);
}

void CEDataItem::setSelected(bool on) {
    selected_ = on;
    if (on) node_->setInt("sel", 1);
}

void CEDataItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = selected_ ? Qt::white : Qt::black;
    painter.setPen(ink);
    painter.setBrush(selected_ ? Qt::black : Qt::white);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    // The baseline sits the font's descent plus 2 pixels above the bottom, so descenders stay
    // inside the frame.
    painter.drawText(2, height() - painter.fontMetrics().descent() - 2,
                     QString::fromLocal8Bit(label_.c_str()));
}

void CEDataItem::mousePressEvent(QMouseEvent*) {
    selected_ = !selected_;
    // Unmarking emits nothing and leaves "sel" as it was.
    if (selected_) {
        node_->setInt("sel", 1);
        Q_EMIT curveChanged(this);
    }
    update();
}
