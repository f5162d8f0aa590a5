#pragma once

#include "math/BBox3d.h"
#include "math/Pnt3d.h"
#include "math/TableDyn.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

// A swirl swept along the straight path src -> dst: a row of stations, each a ring of small
// rotations about lines tangent to a circle around the path. Passing a point through every
// station in order carries points near the path from src towards dst, rolling off-axis points
// around the rings like a small vortex ring would.
class SwirlingSweeper {
public:
    static const int AutomaticStations = -1;
    // Each station is two table rows and a visit per point: no sweep has more.
    static constexpr unsigned MaxStations = 1024;

    // ceil(15 |dst - src| / radius), at least 1, unbounded: a short radius or a far destination
    // asks for more stations than any count holds.
    static double automaticCount(double sweepLength, double radius);

    // stationCount -1 picks the automatic count; either way at most MaxStations.
    SwirlingSweeper(const Pnt3d& src, const Pnt3d& dst, double radius, int stationCount = AutomaticStations);
    virtual ~SwirlingSweeper();
    SwirlingSweeper(const SwirlingSweeper&) = delete;
    SwirlingSweeper& operator=(const SwirlingSweeper&) = delete;

    // Moves p by the station `station`.
    void applyStation(Pnt3d& p);
    // Every station in order, each only while p is still inside `box`.
    void moveThrough(Pnt3d& p);

    unsigned samplesPerStation;
    TableDyn<TwistLog>* twists;
    double* weights;
    TableDyn<Pnt3d>* samples;
    double falloffRadius;
    double invFalloffRadius;
    double falloffRadius2;
    Vec3d sweep;
    unsigned station;
    unsigned stations;
    double ringRadius;
    BBox3d box;

private:
    double falloff(double r2) const;
    void buildStations(const Pnt3d& src);
};
