#pragma once

#include "math/Pnt3d.h"

#include <vector>

// A Bezier curve's arc length as the curve measures it: the polyline through its points at 16
// evenly spaced parameters (15 chords), each chord's length spread evenly over its parameter
// span. Made once, it maps any number of lengths to parameters without evaluating the curve
// again.
class BezierArcLength {
public:
    static constexpr int Chords = 15;

    BezierArcLength() = default;
    // The measure of the curve over these control points (none: a curve standing at the origin).
    explicit BezierArcLength(const std::vector<Pnt3d>& points);

    // The parameter at arc length l, walking the polyline; past either end the parameter
    // continues at the rate of the end chord. An empty chord (no longer than the rounding of the
    // curve's coordinates) spans no parameter.
    double parameterAt(double l) const;
    // The whole measured length, the sum of the chords.
    double length() const { return walkedBefore_[Chords] + chord_[Chords]; }

private:
    // Per sample i (parameter i / 15): the chord ending there (0 for the first) and the length
    // walked before it.
    double chord_[Chords + 1] = {};
    double walkedBefore_[Chords + 1] = {};
    double noise_ = 0.0;
};
