/*
 * Binds a line edit to a String plug, converting through the local 8-bit encoding both ways. Each
 * text change writes the whole text and reports a scene change.
 */
#include "ui/AttrString.h"

#include "commands/UserInterface.h"
#include "graph/Plug.h"

#include <QHBoxLayout>
#include <QLineEdit>

AttrString::AttrString(Plug* plug, QWidget* parent) : QWidget(parent), plug_(plug) {
    auto* layout = new QHBoxLayout(this);
    edit_ = new QLineEdit(this);
    edit_->setText(QString::fromLocal8Bit(plug_->getString().c_str()));
    layout->addWidget(edit_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // Connected after setText, so loading the plug's text does not write it back.
    connect(edit_, &QLineEdit::textChanged, this, &AttrString::setText);
}

void AttrString::setText(const QString& text) {
    plug_->setString(String(text.toLocal8Bit().constData()));
    UserInterface::sceneChanged();
}
