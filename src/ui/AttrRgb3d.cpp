#include "ui/AttrRgb3d.h"

#include "commands/UserInterface.h"
#include "ui/AttrTriple.h"
#include "ui/SpinBoxRgb3d.h"

AttrRgb3d::AttrRgb3d(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    spinBox_ = AttrTriple::build<SpinBoxRgb3d>(this, plug_, plug_->getRgb3d());
    connect(spinBox_, &SpinBoxRgb3d::valueChanged, this, &AttrRgb3d::setValue);
}

Rgb3d AttrRgb3d::value() const { return plug_->getRgb3d(); }

// Each box that changes reports the colour it sees and so writes it again; the last write
// carries the three boxes' values, so plug and boxes agree at the end.
void AttrRgb3d::setValue(const Rgb3d& value) {
    plug_->setRgb3d(value);
    spinBox_->setValue(value);
    UserInterface::sceneChanged();
}
