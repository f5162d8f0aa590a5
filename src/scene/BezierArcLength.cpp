#include "scene/BezierArcLength.h"

#include "scene/NBezier3d.h"

#include <algorithm>
#include <cmath>

static_assert(BezierArcLength::Chords == NBezier3d::LengthChords, "the curve measures its length over these chords");

BezierArcLength::BezierArcLength(const std::vector<Pnt3d>& points) {
    // The Bernstein weights sum to 1 only up to rounding, so a curve standing still wobbles by
    // a few ulps of its coordinates: chords no longer than that are empty.
    double largest = 0.0;
    for (const Pnt3d& p : points) largest = std::max({largest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    noise_ = 1e-12 * largest;
    double walked = 0.0;
    Pnt3d previous = NBezier3d::pointAt(points, 0.0);
    for (int i = 0; i <= Chords; ++i) {
        const Pnt3d q = NBezier3d::pointAt(points, double(i) / Chords);
        chord_[i] = (q - previous).length();
        walkedBefore_[i] = walked;
        walked += chord_[i];
        previous = q;
    }
}

double BezierArcLength::parameterAt(double l) const {
    const double step = 1.0 / Chords;
    double tPrev = 0.0;
    for (int i = 0; i <= Chords; ++i) {
        const double t = double(i) / Chords;
        // An empty chord cannot place l (a negative l falls to the first chord with a length,
        // continuing the curve backwards).
        if (chord_[i] > noise_ && walkedBefore_[i] + chord_[i] > l)
            return tPrev + (l - walkedBefore_[i]) * (t - tPrev) / chord_[i];
        tPrev = t;
    }
    // l lies at or past the end: the last chord carries on. A curve that stands still at its
    // end (or everywhere) gives no rate: its end, or its start for a length not above 0.
    if (chord_[Chords] > noise_) return 1.0 - step + (l - walkedBefore_[Chords]) * step / chord_[Chords];
    return l > 0.0 ? 1.0 : 0.0;
}
