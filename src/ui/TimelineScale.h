#pragma once

#include <optional>

// The arithmetic of the timeline: where a frame is drawn, which frame lies under a pixel, how
// far apart the labels are. Start S, end E and the widget's width W and height H in pixels.
//
// Everything is computed in 64 bits, so a range of two billion frames neither overflows nor
// makes the painter loop over every frame. An empty or reversed range (E <= S) is shown as a
// single frame at S, and a timeline too narrow to hold its 10-pixel frame has no frame under
// any pixel.
class TimelineScale {
public:
    TimelineScale(int start, int end, int width, int height);

    int start() const { return start_; }
    int end() const { return end_; }
    // E - S, the span the frames are spread over (0 or less when the range is empty).
    long long range() const { return static_cast<long long>(end_) - start_; }

    // The pixel column of frame v: S at 4 and E at W - 4.
    long long xOf(long long frame) const;
    // The frame under pixel column x, none outside the usable strip 4 <= x < W - 5.
    std::optional<int> frameAt(int x) const;
    // Whether single frames are at least two pixels apart (else one band stands for them).
    bool hasSingleTicks() const;
    // The frames between two labels; 0 when the timeline is too narrow to label.
    long long labelStep() const;
    // The width of the current-frame marker: W / (E - S), at least 1.
    int markerWidth() const;

    // The label series 1, 2, 5, 10, 20, 50, ...: its largest member below target (1 when
    // target <= 1).
    static long long largestStepBelow(long long target);
    static int decimalDigits(long long value);

private:
    long long spreadRange() const { return range() > 0 ? range() : 1; }

    int start_;
    int end_;
    int width_;
    int height_;
};
