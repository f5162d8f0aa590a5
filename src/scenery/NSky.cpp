/*
 * Draws the sky backdrop node. A camera signal dirties both textures, which in turn dirty both
 * display-list plugs. Computing a list fills a colour grid from the camera's far face, pulls the
 * texture and compiles quad strips. Computing the render output calls the list for the render mode
 * between the screen-space begin and end calls. The low- and high-resolution sides run the same
 * code with different texture options and separate Drawing state.
 */
#include "scenery/NSky.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "scenery/SceneryImage.h"
#include "scenery/SceneryView.h"
#include "scenery/SkyGridLimits.h"

#include <GL/gl.h>

#include <limits>

namespace {

// Upper bound of the unbounded double plugs.
const double DoubleMax = std::numeric_limits<double>::max();

// One quad strip per column pair, bottom to top; the gradient carries a colour per vertex,
// the image a texture coordinate per vertex under a white current colour.
void emitStrips(const PlugSky::Table& table, const SkyGrid::Placement* image) {
    // Width stands for both sides: strip i joins columns i and i+1 over rows 0 to n - 1, and a
    // grid narrower than 2 emits nothing.
    const int n = table.width();
    const double last = n - 1;
    for (int i = 0; i + 1 < n; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j < n; ++j) {
            for (int column : {i, i + 1}) {
                const SkyRecord& r = table(column, j);
                if (image != nullptr)
                    glTexCoord2d(image->s(column / last), image->t(j / last));
                else
                    glColor3d(r.color.r, r.color.g, r.color.b);
                glVertex3d(r.position.x, r.position.y, r.position.z);
            }
        }
        glEnd();
    }
}

}  // namespace

const String& NSky::staticTypeName() {
    static const String name("Sky");
    return name;
}

DagNode* NSky::create() { return new NSky(); }

void NSky::init() {
    DataBlock* block = dataBlock();
    block->addBool(false, "noSky", true, true);
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addVec3d(Vec3d(0, 0, 1), "up", true, true);
    block->addRgb3dRange(Rgb3d(0.78, 0.87, 0.92), 0.0, 1.0, "colorSkyUp", true, true);
    block->addRgb3dRange(Rgb3d(0.56, 0.74, 0.84), 0.0, 1.0, "colorHorizon", true, true);
    block->addRgb3dRange(Rgb3d(0.78, 0.87, 0.92), 0.0, 1.0, "colorSkyDown", true, true);
    block->addDouble(2.0, 0.0, DoubleMax, "sizeHorizon", true, true);
    // The default and the floor are both 8; fillGrid clamps the upper end again.
    block->addInt(8, 8, IntBound, "resolution", true, true);
    for (const char* table : {"skyLores", "skyHires"}) {
        Plug* plug = PlugSky::create(block);
        // The block owns the plug only when adding succeeds.
        if (!block->addPlug(plug, table, false, true)) delete plug;
    }
    block->addInt(0, -IntBound, IntBound, "listLores", false, true);
    block->addInt(0, -IntBound, IntBound, "listHires", false, true);
    block->addString("", "matteBg", true, true);
    block->addInt(0, 0, IntBound, "texnameLores", false, false);
    block->addInt(0, 0, IntBound, "texnameHires", false, false);
    block->addBool(false, "scroll", true, true);
    block->addDouble(0.5, 0.0, DoubleMax, "scalex", true, true);
    block->addDouble(0.5, 0.0, DoubleMax, "scaley", true, true);
    block->addSignal("camera", false, true);
    block->affects("renderIn", "renderOut");
    // A camera signal or a new matte marks the texture out of date, and that marks its list, so
    // either change reaches both.
    block->affects("camera", "texnameLores");
    block->affects("matteBg", "texnameLores");
    block->affects("texnameLores", "listLores");
    block->affects("camera", "texnameHires");
    block->affects("matteBg", "texnameHires");
    block->affects("texnameHires", "listHires");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"colorHorizon", "colorSkyDown", "colorSkyUp", "resolution", "scalex",
                                 "scaley", "scroll", "sizeHorizon", "up"},
                                "listHires");
    block->readsWithoutDirtying({"colorHorizon", "colorSkyDown", "colorSkyUp", "resolution", "scalex",
                                 "scaley", "scroll", "sizeHorizon", "up"},
                                "listLores");
    // Only renderIn dirties renderOut; the lists are pulled inside draw.
    block->readsWithoutDirtying({"listHires", "listLores", "noSky"}, "renderOut");
    block->readsWithoutDirtying("scroll", "texnameHires");
    block->readsWithoutDirtying("scroll", "texnameLores");
    connectCamera();
}

void NSky::connectCamera() { SceneryView::connectCamera(this); }

void NSky::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "listLores")
        buildList(lores_, "texnameLores");
    else if (name == "listHires")
        buildList(hires_, "texnameHires");
    else if (name == "texnameHires")
        loadTexture(plug, false);
    else if (name == "texnameLores")
        loadTexture(plug, true);
    else if (name == "renderOut")
        draw(plug);
}

Pnt3d NSky::cameraEye() {
    DagNode* camera = SceneryView::cameraOf(this);
    return camera != nullptr ? camera->getPnt3d("eye") : Pnt3d(0, 0, 0);
}

Frustum NSky::cameraFrustum() {
    DagNode* camera = SceneryView::cameraOf(this);
    const void* planes = camera != nullptr ? camera->data("frustum") : nullptr;
    // The frustum plug's raw storage is copied; a missing camera or missing plug data gives a
    // default Frustum.
    return planes != nullptr ? *static_cast<const Frustum*>(planes) : Frustum();
}

Pnt3d NSky::cameraAimTarget() {
    DagNode* camera = SceneryView::cameraOf(this);
    Plug* aim = camera != nullptr ? camera->plug("constraintAim") : nullptr;
    // The target comes from whatever node feeds the camera's constraintAim plug; any missing link
    // gives the origin.
    DagNode* constraint = aim != nullptr ? aim->inputNode() : nullptr;
    return constraint != nullptr ? constraint->getPnt3d("target") : Pnt3d(0, 0, 0);
}

void NSky::loadTexture(Plug* texturePlug, bool lowResolution) {
    // Reading the camera input leaves it clean, so that the camera's next signal reaches us.
    update("camera");
    SceneryImage::TextureOptions options;
    // Scrolling images repeat. Only the high-resolution texture is linear, and only the
    // low-resolution one gets a side limit (0 for the other).
    options.repeat = getBool("scroll");
    options.linear = !lowResolution;
    options.side = lowResolution ? SceneryImage::lowResolutionSide : 0;
    const unsigned previous = unsigned(texturePlug->rawInt());
    // The previous texture name goes to replace, whose result becomes the plug value.
    texturePlug->setInt(int(SceneryImage::replace(previous, getString("matteBg"), options,
                                                  reportedImage_)));
}

void NSky::fillGrid(PlugSky::Table& grid) {
    SkyGrid::Colors colors;
    colors.up = getRgb3d("colorSkyUp");
    colors.horizon = getRgb3d("colorHorizon");
    colors.down = getRgb3d("colorSkyDown");
    colors.sizeHorizon = getDouble("sizeHorizon");
    // The stored resolution may exceed MaxBuiltSide; only the side used for the grid is clamped,
    // between MinSide and MaxBuiltSide.
    const int side = PlugLimits::clamp(this, "resolution", getInt("resolution"), SkyGridLimits::MinSide,
                                       SkyGridLimits::MaxBuiltSide);
    SkyGrid::fill(grid, side, SkyGrid::farFace(cameraFrustum()), getVec3d("up").normalized(), colors);
}

SkyGrid::Placement NSky::texturePlacement() {
    // Here up is passed as stored, unlike fillGrid, which normalises it.
    return SkyGrid::placement(getBool("scroll"), cameraEye(), cameraAimTarget(), getVec3d("up"),
                              getDouble("scalex"), getDouble("scaley"));
}

void NSky::buildList(Drawing& drawing, const char* texture) {
    fillGrid(drawing.grid);
    // The old list is freed before a new name is taken, so each Drawing holds at most one list.
    if (drawing.list != 0) glDeleteLists(drawing.list, 1);
    drawing.list = glGenLists(1);
    // Pulled before compiling starts: loading a texture cannot happen inside a list.
    const GLuint textureName = GLuint(getInt(texture));
    // glGenLists returns 0 on failure; the list then stays 0 and draw calls nothing.
    if (drawing.list == 0) return;
    glNewList(drawing.list, GL_COMPILE);
    // With texture 0, strips carry per-vertex gradient colours; otherwise the image is modulated
    // by white.
    if (textureName == 0) {
        emitStrips(drawing.grid, nullptr);
    } else {
        const SkyGrid::Placement placement = texturePlacement();
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBindTexture(GL_TEXTURE_2D, textureName);
        glColor3d(1.0, 1.0, 1.0);
        emitStrips(drawing.grid, &placement);
        glDisable(GL_TEXTURE_2D);
    }
    glEndList();
}

void NSky::draw(Plug* plug) {
    const int mode = getInt("renderIn");
    if (!getBool("noSky")) {
        SceneryView::beginScreenSpace();
        // The backdrop is tested like anything else but never hides what is drawn after it.
        glDepthMask(GL_FALSE);
        // Mode 0 uses low resolution and mode 2 high; any other mode draws nothing but still
        // enters screen space.
        const Drawing* drawing = mode == 0 ? &lores_ : mode == 2 ? &hires_ : nullptr;
        if (drawing != nullptr) {
            update(mode == 0 ? "listLores" : "listHires");  // rebuilds the list when out of date
            if (drawing->list != 0) glCallList(drawing->list);
        }
        glDepthMask(GL_TRUE);
        SceneryView::endScreenSpace();
    }
    // The output is signalled even with noSky set, so it is clean either way.
    plug->setSignal();
}

Plug::Writer NSky::writerOf(const Plug* plug) const { return SceneryView::writerOf(this, plug, ":Sky0"); }

bool NSky::isOwnWiring(const Plug* plug, const Plug* source) const { return SceneryView::isOwnWiring(plug, source); }
