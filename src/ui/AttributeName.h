#pragma once

#include "math/String.h"

#include <QWidget>

// A painted label, centred in its space, sized to its text plus a margin of 4 pixels around.
class AttributeName : public QWidget {
    Q_OBJECT

public:
    AttributeName(QWidget* parent, const char* text);
    const String& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    String text_;
};
