#include "math/Stopwatch.h"

#include <chrono>
#include <ctime>

Stopwatch::Stopwatch(Mode mode) : mode_(mode), last_(0.0), total_(0.0) { last_ = now(); }

double Stopwatch::lap() {
    const double t = now();
    const double elapsed = t - last_;
    last_ = t;
    total_ += elapsed;
    return elapsed;
}

double Stopwatch::now() const {
    if (mode_ == ProcessorTime) return double(std::clock()) / CLOCKS_PER_SEC;
    // Whole milliseconds of a monotonic clock, so wall-clock changes never give negative laps.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return double(ms.count()) / 1000.0;
}
