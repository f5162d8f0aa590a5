#pragma once

#include "math/Mat3d.h"
#include "math/Vec3d.h"
#include "smoke/SmokeParticle.h"

#include <cstddef>

// Replaces every particle the flow has stretched too far by two half-mass particles along its
// longest axis, each with that axis halved, so density is kept. The children are appended to
// the list being walked and split again while they are still too long. The particles are judged
// on every thread of the worker pool, with the same list for any number of threads.
class ParticleSplitting {
public:
    // The largest eigenvalue (squared diameter) a particle may keep: (maxStretch size)^2 / 3.
    static double threshold(double maxStretch, double size);

    // One pass over the list. A threshold that is not a positive finite number splits nothing
    // (any particle would split without end); the list never grows beyond maxCount. Returns
    // the number of particles split.
    static std::size_t splitStretched(SmokeParticleList& particles, double threshold, double minDensity,
                                      std::size_t maxCount);

    // Whether the particle is split by that threshold; if so, the children's shape and the
    // offset of the first child from the parent's centre (the second goes the other way). No
    // eigenvector matrix is inverted: the longest axis comes from an orthonormal frame made of
    // the eigenvectors, so nearly dependent eigenvectors still give a symmetric shape of finite
    // numbers.
    static bool halveLongestAxis(const SmokeParticle& particle, double threshold, double minDensity,
                                 Mat3d& childShape, Vec3d& offset);

private:
    // What halveLongestAxis found for one particle.
    struct Halving {
        bool splits;
        Mat3d childShape;
        Vec3d offset;
    };
    // Appends the two children of the particle at that place; false, appending nothing, when
    // either would stand at a point that is not finite.
    static bool appendChildren(SmokeParticleList& particles, std::size_t parent, const Halving& halving);
};
