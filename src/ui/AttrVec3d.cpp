/*
 * Binds the three-box vector composite from AttrTriple to a Vec3d plug. Each vector it emits is
 * written and announced as a scene change.
 */
#include "ui/AttrVec3d.h"

#include "commands/UserInterface.h"
#include "ui/AttrTriple.h"
#include "ui/SpinBoxVec3d.h"

AttrVec3d::AttrVec3d(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    spinBox_ = AttrTriple::build<SpinBoxVec3d>(this, plug_, plug_->getVec3d());
    connect(spinBox_, &SpinBoxVec3d::valueChanged, this, &AttrVec3d::setValue);
}

void AttrVec3d::setValue(const Vec3d& value) {
    plug_->setVec3d(value);
    UserInterface::sceneChanged();
}
