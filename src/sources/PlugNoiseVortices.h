#pragma once

#include "graph/ValuePlug.h"
#include "sources/NoiseVortex.h"
#include "vortex/SiteList.h"

#include <list>

// Node-specific plug "NoiseVortices" (type id 70): a noise node's vortices, owned by the plug
// as a list whose elements keep their addresses, since the node's index points at them. The
// vortex set reads their positions through SiteList.
using NoiseVortices = std::list<NoiseVortex>;

class PlugNoiseVortices : public ValuePlug<NoiseVortices>, public SiteList {
public:
    using Vortices = NoiseVortices;

    static constexpr int id = 70;
    static const String& staticTypeName();  // "NoiseVortices"
    static Plug* create(DataBlock* block);

    explicit PlugNoiseVortices(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // The count, then x y z ax ay az radius per vortex; kind and age are not kept.
    void writeValue(std::ostream& out) const override;
    // Appends the read vortices; they come back with kind 0 and age 0.
    bool readValue(std::istream& in) override;
    void appendSites(std::vector<Pnt3d>& sites) const override;

private:
    const Vortices* vortices() const;
};
