/*
 * fixedSize pads the bounding box of a sample number by 8 pixels in each direction, and apply pins
 * a box to that size with the C locale and no frame.
 */
#include "ui/SpinBoxLook.h"

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QLocale>

QSize SpinBoxLook::fixedSize(const QFont& font) {
    const QRect text = QFontMetrics(font).boundingRect(QStringLiteral("10000.0000"));
    return QSize(text.width() + 8, text.height() + 8);
}

void SpinBoxLook::apply(QAbstractSpinBox* box, const QSize& size) {
    QLocale c = QLocale::c();
    // With group separators both omitted and rejected, values show without commas and typed
    // "1,000" is not read as a thousand.
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    box->setLocale(c);
    box->setFrame(false);
    box->setBaseSize(size);
    box->setFixedSize(size);
}

const QFont& SpinBoxLook::measuringFont(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return parent != nullptr ? parent->font() : widget->font();
}
