#pragma once

#include <QWidget>

class Plug;
class QSpinBox;

// The number box of an Int row, bounded by the plug's range: every step or keystroke that
// changes the number writes the plug.
class AttrInt : public QWidget {
    Q_OBJECT

public:
    AttrInt(Plug* plug, QWidget* parent);
    QSpinBox* spinBox() const { return box_; }

public slots:
    void setValue(int value);

private:
    Plug* plug_;
    QSpinBox* box_;
};
