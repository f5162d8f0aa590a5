/*
 * Binds a check box to a Bool plug: it shows the plug's value once, then each toggle writes the
 * plug and reports a scene change.
 */
#include "ui/AttrBool.h"

#include "commands/UserInterface.h"
#include "graph/Plug.h"

#include <QCheckBox>
#include <QHBoxLayout>

AttrBool::AttrBool(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    auto* layout = new QHBoxLayout(this);
    box_ = new QCheckBox(this);
    box_->setChecked(plug_->getBool());
    layout->addWidget(box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Connected after setChecked, so showing the starting value writes nothing back.
    connect(box_, &QCheckBox::toggled, this, &AttrBool::toggle);
}

void AttrBool::toggle(bool on) {
    plug_->setBool(on);
    UserInterface::sceneChanged();
}
