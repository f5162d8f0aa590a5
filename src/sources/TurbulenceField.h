#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

#include <cstdint>
#include <vector>

// One eddy of a turbulence tile: its centre in tile coordinates [0, 1]^3 and its unit spin axis.
struct TurbulenceEddy {
    Pnt3d pos;
    Vec3d axis;
};

// The eddies of one periodic tile [0, 1]^3: every eddy also acts through its images one tile
// away, so the tile can be repeated without seams. The field of an eddy is a small rigid spin
// about its axis, weighted by the smooth kernel within the radius of influence.
class TurbulenceField {
public:
    // Eddies a freshly made field holds before any node has asked for its own count.
    static constexpr int InitialCount = 64;

    std::vector<TurbulenceEddy> eddies;
    double strength = 1.0;
    // Until the first update sets it, the radius of influence is the node's default, 0.5.
    double radiusSquared = 0.25;

    // The ways the field can be evaluated, all with the same bits: eddy by eddy, and vectors of
    // two or of four eddies (the last on processors with AVX2 only). The widest the processor
    // runs is used unless a test or a benchmark asks for another.
    enum class Version { EddyByEddy, TwoLanes, FourLanes };
    static Version version();
    // False, changing nothing, when this processor cannot run it.
    static bool useVersion(Version version);
    static void useWidestVersion();

    // The step of the private position generator: advances state and returns 0..32767.
    static int nextPositionDraw(uint32_t& state);

    // n new eddies; the positions repeat at every reset (their generator restarts from 0),
    // the axes come from the process-wide generator.
    void reset(int n);
    // The unfaded periodic field at a tile point, which drives the eddies themselves.
    TwistLog twistAt(const Pnt3d& y) const;
    // The field at a point of tile space [0, repeat]^3, faded to zero at its faces.
    TwistLog twistTiled(const Pnt3d& y, int repeat) const;
    // One explicit step of the eddies along their own flow, positions and axes in place; an eddy
    // whose step is not finite, or would carry it farther from the tile than the wrap, a tile a
    // step, brings it back within the frames a clock can count, stays as it was. Returns how
    // many stayed so.
    int advance(double dt);
    // The eddy centres as points in the current colour and the tile's edges in black.
    void draw() const;
    // The twelve edges of the unit cube, in the current colour.
    static void drawUnitCubeEdges();

private:
    // false, leaving the eddy as it was, when it stays.
    bool advanceEddy(TurbulenceEddy& eddy, double dt) const;
};
