/*
 * Implements newmesh. It makes a Mesh through "new", stores -file in its meshFile attribute and
 * answers the Mesh so that a caller of execute can keep working on it.
 */
#include "commands/CmdNewMesh.h"

#include "graph/DagNode.h"

const String& CmdNewMesh::staticTypeName() {
    static const String name("newmesh");
    return name;
}

Command* CmdNewMesh::create() { return new CmdNewMesh(); }

CmdNewMesh::~CmdNewMesh() = default;

int CmdNewMesh::typeId() const { return id; }

const String& CmdNewMesh::typeName() const { return staticTypeName(); }

CmdNewMesh::CmdNewMesh() { addStringParameter("file", 0); }

DagNode* CmdNewMesh::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* mesh = Command::execute("new -type Mesh");
    if (mesh == nullptr) return nullptr;
    // The mesh reads the file the next time its geometry is pulled.
    mesh->setString("meshFile", stringParameter("file"));
    return mesh;
}
