/*
 * Builds and runs a swept swirl. The constructor picks the station count, fills tables of ring
 * sample points and their small rotation twists, and bounds the whole sweep by a box grown by the
 * radius. moveThrough visits the stations from src to dst, and each applyStation blends one ring's
 * twists by a smooth falloff around each sample, then moves the point. The moved point feeds the
 * next station. weights is scratch space shared by every call, so one sweeper serves one point at
 * a time.
 */
#include "sources/SwirlingSweeper.h"

#include "math/Angles.h"
#include "math/DeterministicMath.h"

#include <cmath>

namespace {

// Eight samples per ring, 45 degrees apart.
const unsigned RingSamples = 8;

}  // namespace

SwirlingSweeper::SwirlingSweeper(const Pnt3d& src, const Pnt3d& dst, double radius, int stationCount)
    : samplesPerStation(RingSamples),
      twists(nullptr),
      weights(new double[RingSamples]),
      samples(nullptr),
      falloffRadius(0.5 * radius),
      // A zero radius reaches no point: every weight is 0 instead of a division by zero.
      invFalloffRadius(radius > 0.0 ? 1.0 / (0.5 * radius) : 0.0),
      falloffRadius2(0.25 * radius * radius),
      sweep(dst - src),
      station(0),
      stations(1),
      ringRadius(0.25 * radius) {
    // Example: radius 1 and |dst - src| 2 give a ring radius of 0.25 and ceil(3.75 * 2 / 0.25) =
    // 30 stations. An explicit count below 1 becomes 1.
    const double wanted = stationCount == AutomaticStations ? automaticCount(sweep.length(), radius)
                                                            : double(stationCount < 1 ? 1 : stationCount);
    // The comparison is done in double, so a huge or infinite automatic count is capped before any
    // conversion to unsigned.
    stations = wanted < double(MaxStations) ? unsigned(wanted) : MaxStations;
    twists = new TableDyn<TwistLog>(int(stations), int(RingSamples));
    samples = new TableDyn<Pnt3d>(int(stations), int(RingSamples));
    buildStations(src);
    const Pnt3d lo(std::fmin(src.x, dst.x) - radius, std::fmin(src.y, dst.y) - radius, std::fmin(src.z, dst.z) - radius);
    const Pnt3d hi(std::fmax(src.x, dst.x) + radius, std::fmax(src.y, dst.y) + radius, std::fmax(src.z, dst.z) + radius);
    box = BBox3d(lo, hi);
}

SwirlingSweeper::~SwirlingSweeper() {
    delete twists;
    delete samples;
    delete[] weights;
}

double SwirlingSweeper::automaticCount(double sweepLength, double radius) {
    const double ringRadius = 0.25 * radius;
    if (!(ringRadius > 0.0)) return 1.0;  // no swirl to sweep: one idle station
    const double c = std::ceil(3.75 * sweepLength / ringRadius);
    return c > 1.0 ? c : 1.0;  // also for a sweep that is not a number
}

void SwirlingSweeper::buildStations(const Pnt3d& src) {
    const double length = sweep.length();
    // A zero sweep keeps a at zero instead of dividing by zero.
    const Vec3d a = length == 0.0 ? sweep : sweep * (1.0 / length);
    // Taking y when a leans towards x, and x otherwise, keeps e off a's direction, so u and v span
    // the plane across the path.
    const Vec3d e = std::fabs(a.x) >= 0.5 ? Vec3d(0, 1, 0) : Vec3d(1, 0, 0);
    const Vec3d u = (e - a * e.dot(a)).normalized();
    const Vec3d v = a.cross(u);
    const double q = ringRadius;
    // s spreads the sweep over all the rings' twists. For length 2, 30 stations and q 0.25, s = 4
    // / (30 * 0.25 * 8) = 0.0667.
    const double s = q > 0.0 ? 2.0 * length / (double(stations) * q * 8.0) : 0.0;
    for (unsigned i = 0; i < stations; ++i) {
        Pnt3d centre = src;
        centre += sweep * (double(i) / double(stations));
        for (unsigned j = 0; j < RingSamples; ++j) {
            const double t = double(j) * TwoPi / double(RingSamples);
            Pnt3d p = centre;
            const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(t);
            p += u * (q * turn.cos) + v * (q * turn.sin);
            // w is tangent to the ring. Rotation w with translation p x w is a pure spin about the
            // line through p along w.
            const Vec3d w = (u * -turn.sin + v * turn.cos) * s;
            (*samples)(int(i), int(j)) = p;
            (*twists)(int(i), int(j)) = TwistLog(w, Vec3d(p).cross(w));
        }
    }
}

// 1 at the sample, 0 from the falloff radius on, smooth at both ends.
double SwirlingSweeper::falloff(double r2) const {
    if (r2 >= falloffRadius2) return 0.0;
    const double g = std::sqrt(r2) * invFalloffRadius;
    const double g3 = g * g * g;
    // g is the distance divided by the falloff radius. The polynomial has zero slope at g 0 and g
    // 1; at g 0.5 it gives 0.5.
    return 1.0 - 10.0 * g3 + 15.0 * g3 * g - 6.0 * g3 * g * g;
}

void SwirlingSweeper::applyStation(Pnt3d& p) {
    const int row = int(station);
    double sum = 0.0;
    for (unsigned j = 0; j < samplesPerStation; ++j) {
        weights[j] = falloff((p - (*samples)(row, int(j))).length2());
        sum += weights[j];
    }
    // A point beyond every sample's falloff stays where it is.
    if (sum == 0.0) return;
    TwistLog total = TwistLog::zero();
    for (unsigned j = 0; j < samplesPerStation; ++j) {
        const TwistLog& t = (*twists)(row, int(j));
        // The twists are summed with their raw weights, not divided by sum, so overlapping samples
        // add up.
        for (int k = 0; k < 6; ++k) total[k] += weights[j] * t[k];
    }
    total.apply(p);
}

void SwirlingSweeper::moveThrough(Pnt3d& p) {
    // The box test is repeated at every station because each applied station moves p.
    for (station = 0; station < stations; ++station)
        if (box.contains(p)) applyStation(p);
}
