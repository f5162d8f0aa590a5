#include "scenery/NImageLayer.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/PlugBounds.h"
#include "scenery/SceneryImage.h"
#include "scenery/SceneryView.h"

#include <GL/gl.h>

namespace {

// The first image row (t = 0) goes to the top of the screen, so the image stands upright.
void drawQuad(GLuint texture, double z) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3d(1.0, 1.0, 1.0);
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 1.0);
    glVertex3d(-1.0, -1.0, z);
    glTexCoord2d(1.0, 1.0);
    glVertex3d(1.0, -1.0, z);
    glTexCoord2d(1.0, 0.0);
    glVertex3d(1.0, 1.0, z);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(-1.0, 1.0, z);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

const String& NImageLayer::staticTypeName() {
    static const String name("ImageLayer");
    return name;
}

DagNode* NImageLayer::create() { return new NImageLayer(); }

void NImageLayer::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addString("", "matteFg", true, true);
    block->addSignal("camera", false, true);
    block->addInt(0, 0, IntBound, "texnameLores", false, false);
    block->addInt(0, 0, IntBound, "texnameHires", false, false);
    block->addDouble(0.0, 0.0, 1.0, "depth", true, true);
    block->addBool(true, "enabled", true, true);
    for (const char* input : {"renderIn", "matteFg", "camera"}) block->affects(input, "renderOut");
    for (const char* texture : {"texnameLores", "texnameHires"})
        for (const char* input : {"matteFg", "depth", "enabled"}) block->affects(input, texture);
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"depth", "texnameHires", "texnameLores"}, "renderOut");
    connectCamera();
}

void NImageLayer::connectCamera() { SceneryView::connectCamera(this); }

void NImageLayer::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "texnameHires")
        loadTexture(plug, false);
    else if (name == "texnameLores")
        loadTexture(plug, true);
    else if (name == "renderOut")
        draw(plug);
}

void NImageLayer::loadTexture(Plug* texturePlug, bool lowResolution) {
    SceneryImage::TextureOptions options;
    options.linear = !lowResolution;
    options.withAlpha = true;
    options.side = lowResolution ? SceneryImage::lowResolutionSide : 0;
    const unsigned previous = unsigned(texturePlug->rawInt());
    // A disabled layer lets its texture go as a missing image would.
    getDouble("depth");  // read like the other inputs so a connected depth keeps reaching us
    const String fileName = getBool("enabled") ? getString("matteFg") : String();
    texturePlug->setInt(int(SceneryImage::replace(previous, fileName, options, reportedImage_)));
}

void NImageLayer::draw(Plug* plug) {
    // Inputs read here stay clean, so that their next change reaches "renderOut" again.
    update("camera");
    const int mode = getInt("renderIn");
    const char* textureName = mode == 0 ? "texnameLores" : mode == 2 ? "texnameHires" : nullptr;
    const GLuint texture = textureName != nullptr ? GLuint(getInt(textureName)) : 0;
    if (texture != 0) {
        const double z = -getDouble("depth");
        SceneryView::beginScreenSpace();
        drawQuad(texture, z);
        SceneryView::endScreenSpace();
    }
    plug->setSignal();
}

Plug::Writer NImageLayer::writerOf(const Plug* plug) const { return SceneryView::writerOf(this, plug, ":ImageLayer0"); }

bool NImageLayer::isOwnWiring(const Plug* plug, const Plug* source) const { return SceneryView::isOwnWiring(plug, source); }
