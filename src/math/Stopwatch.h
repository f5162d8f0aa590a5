#pragma once

// Seconds between laps, in processor time (the animation render) or in real time (playback).
class Stopwatch {
public:
    enum Mode { ProcessorTime, RealTime };

    explicit Stopwatch(Mode mode);

    // Seconds since the previous lap, or since creation for the first; added to the total.
    double lap();
    double total() const { return total_; }
    Mode mode() const { return mode_; }

private:
    double now() const;

    Mode mode_;
    double last_;
    double total_;
};
