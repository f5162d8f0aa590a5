#pragma once

#include <QWidget>

class Plug;
class QCheckBox;

// The check box of a Bool row: every click writes the plug.
class AttrBool : public QWidget {
    Q_OBJECT

public:
    AttrBool(Plug* plug, QWidget* parent);
    QCheckBox* checkBox() const { return box_; }

public slots:
    void toggle(bool on);

private:
    Plug* plug_;
    QCheckBox* box_;
};
