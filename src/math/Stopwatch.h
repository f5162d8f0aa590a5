#pragma once

// Seconds between laps, in processor time (the animation render) or in real time (playback).
class Stopwatch {
public:
    enum Mode { ProcessorTime, RealTime };

    // Where real time is read, in milliseconds of a monotonic clock. Tests put a clock of their
    // own here to make measured rates predictable; null restores the system clock.
    using MillisecondSource = long long (*)();
    static void setRealTimeSource(MillisecondSource source);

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
