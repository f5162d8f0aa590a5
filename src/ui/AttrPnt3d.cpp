/*
 * Binds the three-box point composite from AttrTriple to a Pnt3d plug. Each point it emits is
 * written and announced as a scene change.
 */
#include "ui/AttrPnt3d.h"

#include "commands/UserInterface.h"
#include "ui/AttrTriple.h"
#include "ui/SpinBoxPnt3d.h"

AttrPnt3d::AttrPnt3d(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    spinBox_ = AttrTriple::build<SpinBoxPnt3d>(this, plug_, plug_->getPnt3d());
    connect(spinBox_, &SpinBoxPnt3d::valueChanged, this, &AttrPnt3d::setValue);
}

void AttrPnt3d::setValue(const Pnt3d& value) {
    plug_->setPnt3d(value);
    UserInterface::sceneChanged();
}
