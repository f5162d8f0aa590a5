/*
 * Binds an integer spin box to an Int plug within the plug's range. Each value the box emits
 * writes the plug and reports a scene change.
 */
#include "ui/AttrInt.h"

#include "commands/UserInterface.h"
#include "graph/Plug.h"
#include "ui/PlugRange.h"
#include "ui/SpinBoxLook.h"

#include <QHBoxLayout>
#include <QSpinBox>

AttrInt::AttrInt(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    auto* layout = new QHBoxLayout(this);
    box_ = new QSpinBox(this);
    int min = 0;
    int max = 0;
    PlugRange::intRange(plug_, min, max);
    box_->setRange(min, max);
    SpinBoxLook::apply(box_, SpinBoxLook::fixedSize(SpinBoxLook::measuringFont(this)));
    // The range comes first, so the value shown is clamped to it. The connection comes last, so
    // this starting value is not written back.
    box_->setValue(plug_->getInt());
    layout->addWidget(box_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    connect(box_, &QSpinBox::valueChanged, this, &AttrInt::setValue);
}

void AttrInt::setValue(int value) {
    plug_->setInt(value);
    UserInterface::sceneChanged();
}
