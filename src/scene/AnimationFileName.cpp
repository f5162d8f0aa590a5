#include "scene/AnimationFileName.h"

#include <cstdio>

std::string AnimationFileName::forFrame(int frame) {
    // Widened before the sign is taken off: the most negative int has no positive int.
    const long long value = frame;
    const unsigned long long magnitude = static_cast<unsigned long long>(value < 0 ? -value : value);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04llu", magnitude);
    return std::string(frame < 0 ? "anim-" : "anim") + digits + ".jpg";
}
