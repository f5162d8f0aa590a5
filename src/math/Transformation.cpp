#include "math/Transformation.h"

#include "math/Mat4d.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

Mat4d Transformation::operator*(const Mat4d& m) const { return toMat4d() * m; }

Mat4d Transformation::compose(const Transformation& other) const {
    return (*this) * other.toMat4d();
}

Transformation& Transformation::mirror(int axis) {
    switch (axis) {
        case 1: return mirrorX();
        case 2: return mirrorY();
        case 3: return mirrorZ();
        default: return *this;
    }
}

void Transformation::failCast(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::exit(1);
}

int Transformation::stepsFor(double n) {
    const double up = std::ceil(n);
    // A NaN or an absurd count would make callers loop for ever; neither is a usable answer.
    if (!(up > 1.0)) return 1;
    if (up >= 2147483647.0) return 2147483647;
    return int(up);
}
