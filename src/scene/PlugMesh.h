#pragma once

#include "graph/ValuePlug.h"
#include "scene/MeshData.h"

// Node-specific plug "PlugMesh" (type id 72): one triangle mesh, owned by the plug. A new plug
// holds an empty mesh; assignment copies every field (the texture by name, not the texture
// object, which freeing the plug leaves alone).
//
// Scene-file text: the vertex count and the coordinates, the normal count and the normals,
// the index count and the indices, every number followed by one blank. Edges and box are
// derived again when it is read back; texture and texture coordinates are not kept.
class PlugMesh : public ValuePlug<MeshData> {
public:
    static constexpr int id = 72;
    static const String& staticTypeName();  // "PlugMesh"
    static Plug* create(DataBlock* block);

    explicit PlugMesh(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
