#pragma once

#include <QPixmap>

// The two small button pictures of the attribute editor's rows: a shaded magenta patch for the
// input button and a shaded blue one for the output button, each fading into light grey at its
// right end. Both are 8 x 6 pixels.
class EditorIcons {
public:
    static const QPixmap& input();
    static const QPixmap& output();
    static QSize size() { return QSize(8, 6); }

private:
    static QPixmap patch(int red, int green, int blue);
};
