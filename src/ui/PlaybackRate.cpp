#include "ui/PlaybackRate.h"

double PlaybackRate::record(double seconds) {
    durations_[counter_ % ringSize] = seconds;
    // The counter wraps within the ring so that it cannot overflow in a long session; the slot
    // sequence is the same as counting on for ever.
    counter_ = (counter_ + 1) % ringSize;
    if (fill_ < ringSize) ++fill_;
    return rate();
}

double PlaybackRate::rate() const {
    if (fill_ == 0) return rateOfInstantSteps;
    double sum = 0.0;
    for (int i = 1; i <= fill_; ++i) sum += durations_[(counter_ - i + ringSize) % ringSize];
    const double mean = sum / fill_;
    return mean == 0.0 ? rateOfInstantSteps : 1.0 / mean;
}

void PlaybackRate::reset() {
    for (double& d : durations_) d = 0.0;
    counter_ = 0;
    fill_ = 0;
}
