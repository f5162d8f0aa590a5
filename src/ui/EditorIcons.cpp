/*
 * Draws each button picture once, on its first request, into a function-local static pixmap that
 * every later call returns by reference.
 */
#include "ui/EditorIcons.h"

#include <QImage>

#include <algorithm>

const QPixmap& EditorIcons::input() {
    static const QPixmap icon = patch(200, 34, 145);
    return icon;
}

const QPixmap& EditorIcons::output() {
    static const QPixmap icon = patch(33, 67, 203);
    return icon;
}

// Lit from the top, darker towards the bottom, and mixed into light grey over the last three
// columns.
QPixmap EditorIcons::patch(int red, int green, int blue) {
    const QSize s = size();
    QImage image(s, QImage::Format_ARGB32);
    const int grey = 230;
    for (int y = 0; y < s.height(); ++y) {
        // Row 0 is brightened by 1.15 and each row below by 0.07 less, so on the 6-row picture the
        // last row gets 0.80.
        const double shade = 1.15 - 0.07 * y;
        for (int x = 0; x < s.width(); ++x) {
            // With width 8, fade is 0 up to column 4, then 1/3, 2/3 and 1 at columns 5, 6 and 7,
            // so the last column is pure grey.
            const double fade = std::max(0.0, (x - (s.width() - 4)) / 3.0);
            auto channel = [&](int c) {
                const double lit = std::min(255.0, c * shade);
                return static_cast<int>(lit + fade * (grey - lit));
            };
            image.setPixel(x, y, qRgba(channel(red), channel(green), channel(blue), 255));
        }
    }
    return QPixmap::fromImage(image);
}
