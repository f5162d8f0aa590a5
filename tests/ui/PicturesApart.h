#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

// How far apart two colours are: the largest difference of a channel.
inline int colourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// How many pixels of one picture differ from the other's by more than 3 % of the full scale in
// some colour channel (a JPEG at quality 100 stays well within that); -1 when the sizes differ.
inline int picturesApart(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) apart += colourDistance(a.pixel(x, y), b.pixel(x, y)) * 100 > 3 * 255;
    return apart;
}
