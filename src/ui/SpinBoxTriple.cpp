/*
 * Builds three double spin boxes in a row, sharing one range, size and look, and turns each box's
 * change into a call of emitTriple with the other two boxes' current values. Subclasses implement
 * emitTriple to build their own value type from the three numbers.
 */
#include "ui/SpinBoxTriple.h"

#include "ui/SpinBoxLook.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>

SpinBoxTriple::SpinBoxTriple(double min, double max, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    // The size is measured once and then applied to all three boxes.
    const QSize size = SpinBoxLook::fixedSize(SpinBoxLook::measuringFont(this));
    for (QDoubleSpinBox*& box : boxes_) {
        box = new QDoubleSpinBox(this);
        // Decimals first: the range is rounded to the decimals in force when it is set.
        box->setDecimals(6);
        box->setRange(min, max);
        SpinBoxLook::apply(box, size);
        layout->addWidget(box, 0);
    }
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    connect(boxes_[0], &QDoubleSpinBox::valueChanged, this, &SpinBoxTriple::slotValueChanged0);
    connect(boxes_[1], &QDoubleSpinBox::valueChanged, this, &SpinBoxTriple::slotValueChanged1);
    connect(boxes_[2], &QDoubleSpinBox::valueChanged, this, &SpinBoxTriple::slotValueChanged2);
}

void SpinBoxTriple::slotValueChanged0(double v) {
    emitTriple(v, boxes_[1]->value(), boxes_[2]->value());
}

void SpinBoxTriple::slotValueChanged1(double v) {
    emitTriple(boxes_[0]->value(), v, boxes_[2]->value());
}

void SpinBoxTriple::slotValueChanged2(double v) {
    emitTriple(boxes_[0]->value(), boxes_[1]->value(), v);
}

void SpinBoxTriple::setComponents(double a, double b, double c) {
    // Each setValue fires that box's own valueChanged when the value differs, so one call can emit
    // up to three triples; the first holds the new a with the old b and c.
    boxes_[0]->setValue(a);
    boxes_[1]->setValue(b);
    boxes_[2]->setValue(c);
}
