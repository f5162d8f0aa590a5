#pragma once

// The bounds that the editors offer for a plug's value (all components of a compound share one
// pair). They travel with the value in scene files but are never enforced.
template <class V>
class EditorRange {
public:
    V min() const { return min_; }
    V max() const { return max_; }
    void setRange(V min, V max) {
        min_ = min;
        max_ = max;
    }

protected:
    // From -bound to bound.
    explicit EditorRange(V bound) : min_(-bound), max_(bound) {}

    V min_;
    V max_;
};
