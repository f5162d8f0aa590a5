#pragma once

#include "graph/ValuePlug.h"
#include "math/MatMNd.h"

// Node-specific plug "PlugMatMNd" (type id 71): a dense matrix owned by the plug, an obstacle's
// boundary matrix. A new plug holds the empty matrix; assignment copies shape and values, the
// storage only ever growing. Matrices live in ".mat" files, not in scene files: the plug writes
// and reads no text.
class PlugMatMNd : public ValuePlug<MatMNd> {
public:
    static constexpr int id = 71;
    static const String& staticTypeName();  // "PlugMatMNd"
    static Plug* create(DataBlock* block);

    explicit PlugMatMNd(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }
};
