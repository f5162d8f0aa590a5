/*
 * Writes and reads a frustum plug's value as 24 numbers, giving each plane's four coefficients in
 * turn.
 */
#include "scene/PlugFrustum.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugFrustum::staticTypeName() {
    static const String name("PlugFrustum");
    return name;
}

Plug* PlugFrustum::create(DataBlock* block) { return new PlugFrustum(block); }

void PlugFrustum::writeValue(std::ostream& out) const {
    // A plug without storage writes a default Frustum, so the text always holds 24 numbers.
    const Frustum f = hasStorage() ? value() : Frustum();
    for (const auto& plane : f.planes)
        for (double e : plane) {
            PlugText::writeNumber(out, e);
            out << ' ';
        }
}

bool PlugFrustum::readValue(std::istream& in) {
    // All 24 numbers are read before storage is checked, so the stream moves past the value either
    // way; number 4*s+c is coefficient c of plane s, so number 9 is the second coefficient of
    // plane 2.
    double numbers[4 * Frustum::SideCount];
    if (!PlugText::readNumbers(in, numbers, 4 * Frustum::SideCount)) return false;
    if (!hasStorage()) allocData();
    if (!hasStorage()) return true;  // an element plug has no value of its own to fill
    Frustum& f = value();
    for (int s = 0; s < Frustum::SideCount; ++s)
        for (int c = 0; c < 4; ++c) f.planes[s][c] = numbers[4 * s + c];
    return true;
}
