#pragma once

#include "graph/ValuePlug.h"
#include "smoke/SmokeLimits.h"
#include "smoke/SmokeParticle.h"
#include "vortex/SiteList.h"

// A plug whose value is a particle list, owned by the plug and shared by connection (the vortex
// set's inputs read the particle nodes' lists this way). The two particle-list plug types differ
// only in their type id and name.
//
// Text form in scene files: the count and a blank, then per particle x y z, the nine shape
// values, one more blank and the age; velocity, mass, sort key, transmittance and generator key
// are not kept. Read particles are appended with the birth values of those fields (mass 0); the
// particle node takes their masses and keys from plugs of its own once the whole scene is read
// (SmokeParticleSystem::afterReading).
class ParticleListPlug : public ValuePlug<SmokeParticleList>, public SiteList {
public:
    // A list longer than any particle system keeps is damage, not data.
    static constexpr int MaxReadCount = static_cast<int>(SmokeLimits::MaxParticles);

    explicit ParticleListPlug(DataBlock* block) : ValuePlug(block) {}

    // The list, or null while the plug has no storage.
    SmokeParticleList* list() { return hasStorage() ? &value() : nullptr; }

    void writeValue(std::ostream& out) const override;
    // All or nothing: a count larger than the rest of the file, a number missing or not finite
    // fails the read with one "Error: " line and appends nothing. A negative count reads no
    // particle and says so with one "Warning: " line.
    bool readValue(std::istream& in) override;
    void appendSites(std::vector<Pnt3d>& sites) const override;

    static ParticleListPlug* cast(Plug* plug) { return dynamic_cast<ParticleListPlug*>(plug); }
};
