#pragma once

#include "graph/ValuePlug.h"
#include "math/DTable.h"
#include "math/Rgb3d.h"
#include "math/Vec3d.h"

struct SkyRecord {
    // Kept only so that scene files keep their nine numbers per record; nothing sets them.
    double reserved[3] = {0.0, 0.0, 0.0};
    Vec3d position;
    Rgb3d color;
};

// Node-specific plug "PlugSky" (type id 65): the vertex grid of the sky backdrop, a table owned
// by the plug. A connected plug shares its source's table.
//
// Scene-file text: the width, the height, then the nine numbers of each record in index order
// (reserved, position, colour), every number followed by one blank.
class PlugSky : public ValuePlug<DTable<SkyRecord>> {
public:
    using DataSky = SkyRecord;
    using Table = DTable<SkyRecord>;

    static constexpr int id = 65;
    static const String& staticTypeName();  // "PlugSky"
    static Plug* create(DataBlock* block);

    explicit PlugSky(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
