/*
 * Implements the two-clock stopwatch; real time comes from a replaceable millisecond source that
 * defaults to steady_clock.
 */
#include "ui/Stopwatch.h"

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
    // A null source falls back to the system clock, so now never calls through a null pointer.
    realTimeSource = source != nullptr ? source : &systemMilliseconds;
}

// last_ starts at the reading taken at creation, so the first lap measures from construction.
Stopwatch::Stopwatch(Mode mode) : mode_(mode), last_(now()) {}

double Stopwatch::lap() {
    const double reading = now();
    const double elapsed = reading - last_;
    last_ = reading;
    total_ += elapsed;
    return elapsed;
}

double Stopwatch::now() const {
    if (mode_ == Mode::ProcessorTime) return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    // Whole milliseconds, as the playback statistics expect: a fast step may measure 0.
    return static_cast<double>(realTimeSource()) / 1000.0;
}
