#pragma once

#include "graph/Plug.h"
#include "math/Octree.h"
#include "sources/NoiseVortex.h"

#include <vector>

// Node-specific plug "PlugOctreeNoise" (type id 77): a noise node's index, an octree whose
// leaves list the vortices within reach. It is rebuilt after every step, so it has no text
// form and is not copied from another plug.
class PlugOctreeNoise : public Plug {
public:
    using Index = Octree<std::vector<NoiseVortex*>>;

    static constexpr int id = 77;
    static const String& staticTypeName();  // "PlugOctreeNoise"
    static Plug* create(DataBlock* block);

    explicit PlugOctreeNoise(DataBlock* block) : Plug(block) {}
    ~PlugOctreeNoise() override;

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void freeData() override;
    void allocData() override;
    void** dataRef() override { return &value_; }
    void assign(const void*) override {}
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }

private:
    void releaseOwned();

    void* value_ = nullptr;
};
