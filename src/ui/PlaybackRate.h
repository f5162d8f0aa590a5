#pragma once

// The playback bar's measured rate: the durations of the last eight frame steps (step and
// redraw), averaged into frames per second. A fixed ring, nothing allocated per tick.
class PlaybackRate {
public:
    static const int ringSize = 8;
    // The rate reported while the mean duration is 0 (the millisecond clock can miss a fast step).
    static constexpr double rateOfInstantSteps = 24.0;

    // Stores one step's duration in seconds and answers the new rate.
    double record(double seconds);
    double rate() const;
    int filled() const { return fill_; }
    void reset();

private:
    double durations_[ringSize] = {};
    int counter_ = 0;
    int fill_ = 0;
};
