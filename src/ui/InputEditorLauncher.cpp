#include "ui/InputEditorLauncher.h"

#include "commands/CmdSetKey.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugRgb3d.h"
#include "ui/AttrRgb3d.h"
#include "ui/AttributeEditor.h"
#include "ui/CurveEditor.h"

#include <QColor>
#include <QColorDialog>
#include <QPointer>

#include <algorithm>

InputEditorLauncher::InputEditorLauncher(DagNode* node, Plug* plug, QWidget* widget,
                                         QObject* parent)
    : QObject(parent), node_(node), plug_(plug), widget_(widget) {
    if (auto* colour = qobject_cast<AttrRgb3d*>(widget_))
        connect(this, &InputEditorLauncher::valueChanged, colour, &AttrRgb3d::setValue);
}

QColor InputEditorLauncher::chooserColour(const Rgb3d& colour) {
    auto channel = [](double c) { return std::clamp(static_cast<int>(c * 255), 0, 255); };
    return QColor(channel(colour.r), channel(colour.g), channel(colour.b), 255);
}

void InputEditorLauncher::editInput() {
    DagNode* source = plug_->inputNode();
    if (source == nullptr) {
        if (plug_->typeId() == PlugDouble::id) {
            source = animatePlug();
        } else if (plug_->typeId() == PlugRgb3d::id) {
            chooseColour();
            return;
        }
    }
    if (source == nullptr) return;
    if (source->typeName() == "Curve")
        CurveEditor::open(source);
    else
        AttributeEditor::open(source);
}

void InputEditorLauncher::editOutput() {}

DagNode* InputEditorLauncher::animatePlug() {
    // Keyed like "setkey" keys it: the new curve starts with the plug's value at the current
    // frame, so animating the plug changes nothing it shows. Pulled first, so that the key
    // holds what the editor shows.
    plug_->getDouble();
    if (!CmdSetKey::setKey(plug_)) return nullptr;
    return plug_->inputNode();
}

void InputEditorLauncher::chooseColour() {
    auto* row = qobject_cast<AttrRgb3d*>(widget_);
    const Rgb3d current = row != nullptr ? row->value() : plug_->getRgb3d();
    // The chooser runs an event loop of its own, in which the window of this row may be closed
    // for good (its node deleted): nothing of the row is touched then.
    QPointer<InputEditorLauncher> alive(this);
    const QColor chosen = QColorDialog::getColor(chooserColour(current), nullptr);
    if (alive.isNull() || !chosen.isValid()) return;
    Q_EMIT valueChanged(Rgb3d(chosen.red() / 255.0, chosen.green() / 255.0, chosen.blue() / 255.0));
}
