#pragma once

#include "graph/ValuePlug.h"
#include "math/Octree.h"
#include "sources/NoiseVortex.h"

#include <vector>

// Node-specific plug "PlugOctreeNoise" (type id 77): a noise node's index, an octree whose
// leaves list the vortices within reach. It is rebuilt after every step, so it has no text
// form and is not copied from another plug.
using NoiseIndex = Octree<std::vector<NoiseVortex*>>;

class PlugOctreeNoise : public ValuePlug<NoiseIndex> {
public:
    using Index = NoiseIndex;

    static constexpr int id = 77;
    static const String& staticTypeName();  // "PlugOctreeNoise"
    static Plug* create(DataBlock* block);

    explicit PlugOctreeNoise(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void assign(const void*) override {}
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }

protected:
    Index* newStorage() const override { return new Index(15); }
};
