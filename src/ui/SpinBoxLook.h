#pragma once

#include <QSize>

class QAbstractSpinBox;
class QFont;
class QWidget;

// The common look of the editors' number boxes: a fixed size that fits "10000.0000" in the
// given font, no frame, and numbers read and shown with a decimal point whatever the user's
// language, so typed text means the same everywhere.
class SpinBoxLook {
public:
    static QSize fixedSize(const QFont& font);
    static void apply(QAbstractSpinBox* box, const QSize& size);
    // The font the boxes of widget are measured in: its parent's, or its own without a parent.
    static const QFont& measuringFont(const QWidget* widget);
};
