#pragma once

#include "math/Rgb3d.h"

#include <QObject>

class DagNode;
class Plug;
class QWidget;

// The action behind the two buttons of an attribute editor row. The input button opens the
// editor of whatever drives the plug; an undriven Double plug is first animated by a new curve
// timed by the clock, keyed with the plug's value at the current frame, and an undriven colour
// is chosen in the colour chooser.
class InputEditorLauncher : public QObject {
    Q_OBJECT

public:
    InputEditorLauncher(DagNode* node, Plug* plug, QWidget* widget, QObject* parent);

    // The chooser's start colour for a plug colour: each component times 255, truncated toward
    // zero, kept within 0..255 (a colour plug may hold values beyond 0..1).
    static QColor chooserColour(const Rgb3d& colour);

signals:
    void valueChanged(const Rgb3d& value);

public slots:
    void editInput();
    void editOutput();

private:
    // Makes a Curve under the node, timed by ":Clock0", driving the plug and holding its value
    // at the current frame; null (after an "Error: " line) when the plug cannot be keyed.
    DagNode* animatePlug();
    void chooseColour();

    DagNode* node_;
    Plug* plug_;
    QWidget* widget_;
};
