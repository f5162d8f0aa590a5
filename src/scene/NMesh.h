#pragma once

#include "graph/NShape.h"

struct MeshData;

// A textured triangle mesh read from a mesh file, drawn under its own transform. "meshFile"
// is read again whenever "mesh" is next pulled after a change; "texFile", "rotate", "mirroru"
// and "mirrorv" make the next draw re-read the file and apply the texture afresh, so the
// coordinate transforms never accumulate. Takes no part in the simulation.
class NMesh : public NShape {
public:
    static constexpr int id = 70;
    static const String& staticTypeName();  // "Mesh"
    static DagNode* create();

    ~NMesh() override = default;

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void connectDefaults();
    void computeMesh(Plug* plug);
    void computeTextureChange(Plug* plug);
    void draw(Plug* plug);
    // The record held by "mesh"; null when the plug is missing or of another type (a node read
    // from a damaged scene file).
    MeshData& mesh();
};
