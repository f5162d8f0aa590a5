/*
 * Measures the text once at construction to fix the widget's size, then paints it centred in the
 * widget's rectangle on every repaint.
 */
#include "ui/AttributeName.h"

#include <QFontMetrics>
#include <QPainter>

AttributeName::AttributeName(QWidget* parent, const char* text) : QWidget(parent), text_(text) {
    // The size comes from the font the widget has when it is built; nothing here resizes it if the
    // font or text changes later.
    const QRect bounds = QFontMetrics(font()).boundingRect(QString::fromLocal8Bit(text_.c_str()));
    const QSize size(bounds.width() + 8, bounds.height() + 8);
    setBaseSize(size);
    setMinimumSize(size);
}

void AttributeName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromLocal8Bit(text_.c_str()));
}
