#pragma once

#include "graph/ValuePlug.h"
#include "math/Octree.h"
#include "math/TwistLog.h"

using TwistOctree = Octree<TwistLog>;

// Node-specific plug "PlugOctree" (type id 69): the vortex set's field cache, a sparse lattice
// of twists owned by the plug. It is rebuilt every frame from the scene, so it has no text form:
// a loaded plug starts as an empty octree of size 15.
class PlugOctree : public ValuePlug<TwistOctree> {
public:
    static constexpr int id = 69;
    static const String& staticTypeName();  // "PlugOctree"
    static Plug* create(DataBlock* block);

    explicit PlugOctree(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // Copies the lattice and every leaf, so no two plugs ever own one tree.
    void assign(const void* value) override;
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }

    // The octree held now (shared with the input when connected); null only while detached.
    TwistOctree* octree() const { return static_cast<TwistOctree*>(value_); }

protected:
    TwistOctree* newStorage() const override { return new TwistOctree(15); }
};
