/*
 * Turns a particle list plug's value into scene-file text and back. writeValue prints the count,
 * then thirteen numbers per particle. readValue parses the same form into a local list and appends
 * it to the plug's storage only after every particle has parsed. appendSites offers the positions
 * as sites.
 */
#include "smoke/ParticleListPlug.h"

#include "graph/PlugText.h"
#include "graph/SceneTokens.h"

#include <cmath>
#include <iostream>

namespace {

// x y z, nine shape values, age.
constexpr int NumbersPerParticle = 13;
// The shortest text of one particle: thirteen one-digit numbers and their blanks.
constexpr int ShortestParticleText = 2 * NumbersPerParticle;

}  // namespace

void ParticleListPlug::writeValue(std::ostream& out) const {
    // Without storage the text is just a count of 0 and a blank, which readValue reads back as no
    // particles.
    const SmokeParticleList* particles = hasStorage() ? &value() : nullptr;
    PlugText::writeInteger(out, particles ? static_cast<long long>(particles->size()) : 0);
    out << ' ';
    if (!particles) return;
    for (const SmokeParticle& p : *particles) {
        PlugText::writeNumber(out, p.position.x);
        out << ' ';
        PlugText::writeNumber(out, p.position.y);
        out << ' ';
        PlugText::writeNumber(out, p.position.z);
        out << ' ';
        for (double e : p.shape.m) {
            PlugText::writeNumber(out, e);
            out << ' ';
        }
        out << ' ';
        PlugText::writeNumber(out, p.age);
        out << ' ';
    }
}

bool ParticleListPlug::readValue(std::istream& in) {
    int count = 0;
    if (!SceneTokens::readInt(in, count)) return SceneTokens::fail(in, "cannot read the particle count in scene file.");
    // A count below zero announces no particle: nothing follows it, and the rest of the file is
    // sound.
    if (count < 0) {
        std::cerr << "Warning: particle count " << count << " in scene file; no particle is read." << std::endl;
        return true;
    }
    // At least 26 characters per particle: for example, a count of 1000 needs 26000 characters of
    // input to pass.
    if (!SceneTokens::checkCount(in, count, MaxReadCount, ShortestParticleText, "particle count")) return false;
    SmokeParticleList read;
    // count lies between 0 and MaxReadCount here, which bounds the reservation.
    read.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        double n[NumbersPerParticle];
        // A failed read returns before anything is appended.
        if (!PlugText::readNumbers(in, n, NumbersPerParticle)) return false;
        for (double e : n)
            if (!std::isfinite(e)) return SceneTokens::fail(in, "particle value that is not finite in scene file.");
        SmokeParticle p;
        p.position = Pnt3d(n[0], n[1], n[2]);
        for (int k = 0; k < 9; ++k) p.shape.m[k] = n[3 + k];
        p.age = n[12];
        read.push_back(p);
    }
    // Without storage the parsed particles are dropped, yet the read still counts as a success.
    if (hasStorage()) value().insert(value().end(), read.begin(), read.end());
    return true;
}

void ParticleListPlug::appendSites(std::vector<Pnt3d>& sites) const {
    if (!hasStorage()) return;
    for (const SmokeParticle& p : value()) sites.push_back(p.position);
}
