#pragma once

// Measures elapsed seconds in one of two clocks chosen when it is made: the processor time the
// program has used, or the real (wall) time. Each lap answers the seconds since the previous
// lap (since creation for the first) and adds them to a running total.
class Stopwatch {
public:
    enum class Mode { ProcessorTime, RealTime };

    // Where real time is read, in milliseconds of a monotonic clock. Tests put a clock of their
    // own here to make measured rates predictable; null restores the system clock.
    using MillisecondSource = long long (*)();
    static void setRealTimeSource(MillisecondSource source);

    explicit Stopwatch(Mode mode);

    double lap();
    double total() const { return total_; }

private:
    double now() const;

    Mode mode_;
    double last_;
    double total_ = 0.0;
};
