/*
 * Binds a double spin box to a Double plug. The box shows six decimals and is bounded by the
 * plug's range. Each change of the number writes the plug and reports a scene change.
 */
#include "ui/AttrDouble.h"

#include "commands/UserInterface.h"
#include "graph/Plug.h"
#include "ui/PlugRange.h"
#include "ui/SpinBoxLook.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>

AttrDouble::AttrDouble(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    auto* layout = new QHBoxLayout(this);
    box_ = new QDoubleSpinBox(this);
    double min = 0.0;
    double max = 0.0;
    PlugRange::doubleRange(plug_, min, max);
    // Decimals first: the range is rounded to the decimals in force when it is set.
    box_->setDecimals(6);
    box_->setRange(min, max);
    SpinBoxLook::apply(box_, SpinBoxLook::fixedSize(SpinBoxLook::measuringFont(this)));
    // Set after the range, so an out-of-range plug value shows clamped. Set before connecting, so
    // building writes nothing into the plug.
    box_->setValue(plug_->getDouble());
    layout->addWidget(box_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    connect(box_, &QDoubleSpinBox::valueChanged, this, &AttrDouble::setValue);
}

void AttrDouble::setValue(double value) {
    plug_->setDouble(value);
    UserInterface::sceneChanged();
}
