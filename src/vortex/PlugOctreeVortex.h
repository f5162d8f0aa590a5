#pragma once

#include "graph/ValuePlug.h"
#include "math/Octree.h"

#include <vector>

// The index of an obstacle's boundary vortices: a lattice over their box whose leaves list the
// vortices within reach of that lattice point.
using VortexIndex = Octree<std::vector<unsigned>>;

// Node-specific plug "PlugOctreeVortex" (type id 74): an obstacle's vortex index, owned by the
// plug; a new plug holds an empty lattice of size 15. It is rebuilt from the obstacle's centres,
// so it has no text form, and a copy takes the lattice without its leaves (the owner rebuilds).
class PlugOctreeVortex : public ValuePlug<VortexIndex> {
public:
    static constexpr int id = 74;
    static const String& staticTypeName();  // "PlugOctreeVortex"
    static Plug* create(DataBlock* block);

    explicit PlugOctreeVortex(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void assign(const void* value) override;
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }

protected:
    VortexIndex* newStorage() const override { return new VortexIndex(15); }
};
