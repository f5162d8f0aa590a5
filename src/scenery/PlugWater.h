#pragma once

#include "graph/ValuePlug.h"
#include "scenery/Water.h"

// Node-specific plug "PlugWater" (type id 76): one water surface, owned by the plug; a new plug
// holds a fresh 32 x 32 water of kernel radius 0.2. A connected plug shares its source's water.
// Scene files keep no value: a loaded plug starts a fresh water.
class PlugWater : public ValuePlug<Water> {
public:
    static constexpr int id = 76;
    static const String& staticTypeName();  // "PlugWater"
    static Plug* create(DataBlock* block);

    explicit PlugWater(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
