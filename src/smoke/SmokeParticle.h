#pragma once

#include "math/Mat3d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

#include <vector>

// One ellipsoid of smoke. The shape is symmetric; its eigenvectors are the ellipsoid's axes and
// each eigenvalue is the square of its diameter along that axis.
struct SmokeParticle {
    Pnt3d position{0.0, 0.0, 0.0};
    // w x p + v of the field at the position before the latest recorded advection step.
    Vec3d velocity;
    Mat3d shape;
    double mass = 0.0;
    // Seconds since birth; an emitter may start it below 0 to spread one event over time.
    double age = 0.0;
    // Scratch of the ordering passes: depth along the light, then distance from the eye.
    double sortKey = 0.0;
    // The part of the light that reaches the particle, 0 to 1.
    double transmittance = 1.0;
    // Instance number of the emitter that made it; chooses the drawn look.
    int generatorKey = 0;

    // (pi / 6) sqrt(|det shape|).
    double volume() const;
    // mass / volume, 0 for a volume of at most 1e-8.
    double density() const;
    // Fade in over ttb, full until ttl, fade out until ttd; 0 outside (0, ttd). Always in
    // [0, 1], whatever the durations.
    double ageWeight(double ttb, double ttl, double ttd) const;
    // Every number of the record is finite.
    bool isFinite() const;

    static bool isFinite(const Pnt3d& p);
    // A vector whose length is not finite (a velocity of 1e308 in each component) is not.
    static bool isFinite(const Vec3d& v);
    static bool isFinite(const Mat3d& m);
};

// A particle system's particles in list order. Passes that remove particles while appending
// new ones walk it by index and compact it behind them, so order is kept as a linked list would.
using SmokeParticleList = std::vector<SmokeParticle>;
