/*
 * Reads a mesh from "meshFile" into the record held by the "mesh" plug, loads "texFile" onto it
 * and reworks its texture coordinates, then draws it under "matParent". Pulling "mesh" reads the
 * file and then pulls "textureChange", which loads the texture and rotates or mirrors the
 * coordinates of the record just read. Because "textureChange" also dirties "mesh", a texture
 * setting change leads back through a fresh read.
 */
#include "scene/NMesh.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/MeshFile.h"
#include "scene/NTransform.h"
#include "scene/PlugMesh.h"

#include <GL/gl.h>

const String& NMesh::staticTypeName() {
    static const String name("Mesh");
    return name;
}

DagNode* NMesh::create() { return new NMesh(); }

void NMesh::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    PlugMesh* meshPlug = new PlugMesh(block);
    meshPlug->allocData();
    // When the block does not take the plug, it is deleted here.
    if (!block->addPlug(meshPlug, "mesh", false, false)) delete meshPlug;
    block->addString("./cigarette.obs", "meshFile", true, true);
    block->addSignal("textureChange", false, true);
    block->addString("./cigaretteTexMedium.jpg", "texFile", true, true);
    block->addBool(true, "isFlatShaded", true, true);
    block->addBool(true, "rotate", true, true);
    block->addBool(false, "mirroru", true, true);
    block->addBool(false, "mirrorv", true, true);
    block->addRgb3d(Rgb3d(1, 1, 1), "color", true, true);
    block->affects("meshFile", "mesh");
    for (const char* texturePlug : {"texFile", "rotate", "mirroru", "mirrorv"})
        block->affects(texturePlug, "textureChange");
    block->affects("textureChange", "mesh");
    block->affects("mesh", "renderOut");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"color", "isFlatShaded", "matParent", "sel"}, "renderOut");
    block->readsWithoutDirtying("mesh", "textureChange");
    connectDefaults();
}

void NMesh::connectDefaults() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::None); }

void NMesh::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw(plug);
    else if (name == "mesh")
        computeMesh(plug);
    else if (name == "textureChange")
        computeTextureChange(plug);
}

// While "mesh" is being computed this hands out its record without computing it again.
MeshData& NMesh::mesh() { return *static_cast<MeshData*>(plug("mesh")->data()); }

void NMesh::computeMesh(Plug* plug) {
    readMeshFile(getString("meshFile"), mesh());
    update("textureChange");
    plug->setSignal();
}

void NMesh::computeTextureChange(Plug* plug) {
    MeshData& m = mesh();
    m.loadTexture(getString("texFile"));
    const bool rotate = getBool("rotate");
    const bool mirrorU = getBool("mirroru");
    const bool mirrorV = getBool("mirrorv");
    for (Pnt2d& uv : m.texCoords) {
        // The rotation comes first, then each mirror. For example, (0.2, 0.7) rotated becomes
        // (-0.7, 0.2), and mirroring u then gives (1.7, 0.2).
        if (rotate) uv = Pnt2d(-uv.y, uv.x);
        if (mirrorU) uv.x = 1.0 - uv.x;
        if (mirrorV) uv.y = 1.0 - uv.y;
    }
    plug->setSignal();
}

void NMesh::draw(Plug* plug) {
    const int sel = getInt("sel");
    const bool flat = getBool("isFlatShaded");
    const Rgb3d c = getRgb3d("color");
    // Selection tints the colour. Unselected uses "color" itself; sel 1 keeps red, drops green and
    // uses half of green as blue; any other value keeps red, halves green and drops blue. With
    // white: (1, 0, 0.5) or (1, 0.5, 0).
    if (sel == 0)
        glColor3d(c.r, c.g, c.b);
    else if (sel == 1)
        glColor3d(c.r, 0.0, c.g / 2);
    else
        glColor3d(c.r, c.g / 2, 0.0);
    pushPickName();
    glPushMatrix();
    glMultMatrixd(getMat4d("matParent").data());
    mesh().draw(flat);
    glPopMatrix();
    popPickName();
    update("renderIn");
    plug->setSignal();
}
