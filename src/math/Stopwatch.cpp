#include "math/Stopwatch.h"

#include <chrono>
#include <ctime>

namespace {

long long systemMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Stopwatch::MillisecondSource realTimeSource = &systemMilliseconds;

}  // namespace

void Stopwatch::setRealTimeSource(MillisecondSource source) {
    realTimeSource = source != nullptr ? source : &systemMilliseconds;
}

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
    // Whole milliseconds of a monotonic clock, so wall-clock changes never give negative laps;
    // a fast step may measure 0, as the playback statistics expect.
    return double(realTimeSource()) / 1000.0;
}
