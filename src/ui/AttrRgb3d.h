#pragma once

#include "math/Rgb3d.h"

#include <QWidget>

class Plug;
class SpinBoxRgb3d;

// The three boxes of a colour row: a change of any box writes the whole colour. The colour
// chooser of the row's input button writes through setValue, which also updates the boxes.
class AttrRgb3d : public QWidget {
    Q_OBJECT

public:
    AttrRgb3d(Plug* plug, QWidget* parent);
    SpinBoxRgb3d* spinBox() const { return spinBox_; }
    // The plug's current colour (read afresh, pulling the plug).
    Rgb3d value() const;

public slots:
    void setValue(const Rgb3d& value);

private:
    Plug* plug_;
    SpinBoxRgb3d* spinBox_;
};
