#include "smoke/ParticleSplitting.h"

#include "math/EmitterFrame.h"
#include "smoke/ParticleChunks.h"
#include "smoke/Scratch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A shape this close to the identity is a particle that was never deformed.
constexpr double UndeformedTolerance = 1e-12;

// An orthonormal frame whose first axis is along e0 and whose second is the part of e1
// orthogonal to it (any orthogonal direction when e1 has none).
void orthonormalFrame(const Vec3d vectors[3], Vec3d frame[3]) {
    frame[0] = vectors[0].normalized();
    if (frame[0].length2() == 0.0) frame[0] = Vec3d(1.0, 0.0, 0.0);
    Vec3d second = vectors[1] - frame[0] * frame[0].dot(vectors[1]);
    if (!(second.length2() > 1e-20 * vectors[1].length2())) {
        const Vec3d axis = EmitterFrame::smallestAxis(frame[0]);
        second = axis - frame[0] * frame[0].dot(axis);
    }
    frame[1] = second.normalized();
    frame[2] = frame[0].cross(frame[1]);
}

// shape + weight f f^T, each mirrored pair of entries written once.
void addOuter(Mat3d& shape, double weight, const Vec3d& f) {
    for (int r = 0; r < 3; ++r)
        for (int c = r; c < 3; ++c) {
            const double e = shape(r, c) + weight * f[r] * f[c];
            shape(r, c) = e;
            shape(c, r) = e;
        }
}

// The shape with each mirrored pair of entries replaced by their mean.
Mat3d symmetrised(const Mat3d& shape) {
    Mat3d s = shape;
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c) s(r, c) = s(c, r) = 0.5 * (shape(r, c) + shape(c, r));
    return s;
}

}  // namespace

double ParticleSplitting::threshold(double maxStretch, double size) {
    const double diameter = maxStretch * size;
    return diameter * diameter / 3.0;
}

bool ParticleSplitting::halveLongestAxis(const SmokeParticle& particle, double threshold, double minDensity,
                                         Mat3d& childShape, Vec3d& offset) {
    const Mat3d& shape = particle.shape;
    if (!SmokeParticle::isFinite(shape) || shape.nearIdentity(UndeformedTolerance)) return false;
    if (particle.density() <= minDensity) return false;
    // No eigenvalue exceeds the largest absolute row sum: most particles need no decomposition.
    double rowBound = 0.0;
    for (int r = 0; r < 3; ++r)
        rowBound = std::max(rowBound, std::fabs(shape(r, 0)) + std::fabs(shape(r, 1)) + std::fabs(shape(r, 2)));
    if (rowBound <= threshold) return false;
    Vec3d values;
    Vec3d vectors[3];
    shape.eigen(values, vectors);
    const double longest = values[0];
    if (!(longest > threshold)) return false;
    Vec3d frame[3];
    orthonormalFrame(vectors, frame);
    // The longest axis loses three quarters of its eigenvalue and the others keep theirs,
    // made positive: the shape itself is changed rather than rebuilt from its eigenvalues, so
    // the other axes keep their exact lengths whatever the precision of the decomposition.
    childShape = symmetrised(shape);
    addOuter(childShape, -0.75 * longest, frame[0]);
    for (int k = 1; k < 3; ++k)
        if (values[k] < 0.0) addOuter(childShape, -2.0 * values[k], frame[k]);
    offset = frame[0] * (0.4 * std::sqrt(3.0 * std::fabs(longest)));
    return SmokeParticle::isFinite(childShape) && SmokeParticle::isFinite(offset);
}

// The particles are walked one generation at a time: the list as it stands, then the children
// its walk appended, then theirs. Which particles of a generation would split, and how, is
// worked out on every thread, each particle alone; the walk itself then runs in list order as
// before, so that the count bound and the order of the children are those of one thread.
std::size_t ParticleSplitting::splitStretched(SmokeParticleList& particles, double threshold, double minDensity,
                                              std::size_t maxCount) {
    if (!(threshold > 0.0) || !std::isfinite(threshold)) return 0;
    // The pass's working array is kept for the next frame.
    static std::vector<Halving> halvings;
    std::size_t kept = 0;
    std::size_t splits = 0;
    for (std::size_t begin = 0; begin < particles.size();) {
        const std::size_t end = particles.size();
        resizeScratch(halvings, end - begin);
        ParticleChunks::run(end - begin, [&](std::size_t first, std::size_t last, int) {
            for (std::size_t k = first; k < last; ++k) {
                Halving& h = halvings[k];
                h.splits = halveLongestAxis(particles[begin + k], threshold, minDensity, h.childShape, h.offset);
            }
        });
        // Survivors move down to `kept` in order; children go to the end and are reached later.
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t live = kept + (particles.size() - i);
            const Halving& h = halvings[i - begin];
            if (live < maxCount && h.splits && appendChildren(particles, i, h)) {
                ++splits;
                continue;
            }
            if (kept != i) particles[kept] = particles[i];
            ++kept;
        }
        begin = end;
    }
    particles.resize(kept);
    return splits;
}

bool ParticleSplitting::appendChildren(SmokeParticleList& particles, std::size_t parent, const Halving& halving) {
    SmokeParticle first = particles[parent];
    first.shape = halving.childShape;
    first.mass *= 0.5;
    first.sortKey = 0.0;
    first.transmittance = 1.0;
    SmokeParticle second = first;
    first.position += halving.offset;
    second.position -= halving.offset;
    if (!SmokeParticle::isFinite(first.position) || !SmokeParticle::isFinite(second.position)) return false;
    particles.push_back(first);
    particles.push_back(second);
    return true;
}
