#pragma once

#include "graph/ValuePlug.h"
#include "math/BBox3d.h"

// Node-specific plug "PlugBBox3d" (type id 68): an axis-aligned box; its text is the six numbers
// minimum x, y, z, maximum x, y, z. Registered by the start-up.
class PlugBBox3d : public ValuePlug<BBox3d> {
public:
    static constexpr int id = 68;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugBBox3d(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
