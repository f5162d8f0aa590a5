#include "ui/TimelineScale.h"

#include <algorithm>

TimelineScale::TimelineScale(int start, int end, int width, int height)
    : start_(start), end_(end), width_(width), height_(height) {}

long long TimelineScale::xOf(long long frame) const {
    return (static_cast<long long>(width_ - 8) * (frame - start_)) / spreadRange() + 4;
}

std::optional<int> TimelineScale::frameAt(int x) const {
    if (x < 4 || x >= width_ - 5 || width_ - 10 <= 0) return std::nullopt;
    if (range() <= 0) return start_;
    const double offset = static_cast<double>(x - 4) * static_cast<double>(range()) / (width_ - 10);
    // x < W - 5 keeps the offset below the range, so the frame stays within S .. E.
    return static_cast<int>(start_ + static_cast<long long>(offset));
}

bool TimelineScale::hasSingleTicks() const { return (width_ - 8) / (2 * spreadRange()) != 0; }

long long TimelineScale::labelStep() const {
    if (width_ - 10 <= 0) return 0;
    // The widest label, that of a pre-roll's start frame included: with the digits of the end
    // alone, a range from far below 0 to 0 would put a label at every frame.
    const int digits = std::max(decimalDigits(start_), decimalDigits(end_));
    const long long target = (static_cast<long long>(height_ / 2 + 7) * digits * range()) / (width_ - 10);
    return largestStepBelow(target);
}

int TimelineScale::markerWidth() const {
    if (range() <= 0) return 1;
    const long long w = width_ / range();
    return w < 1 ? 1 : static_cast<int>(w);
}

long long TimelineScale::largestStepBelow(long long target) {
    if (target <= 1) return 1;
    long long step = 1;
    int member = 1;
    for (;;) {
        ++member;
        const long long next = member % 3 == 0 ? step * 2 + step / 2 : step * 2;
        if (next >= target) return step;
        step = next;
    }
}

int TimelineScale::decimalDigits(long long value) {
    if (value < 0) value = -value;
    int digits = 0;
    while (value > 0) {
        ++digits;
        value /= 10;
    }
    return digits;
}
