#include "smoke/NSmokeGrid.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/GlyphDrawing.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>
#include <GL/glu.h>

const String& NSmokeGrid::staticTypeName() {
    static const String name("SmokeGrid");
    return name;
}

DagNode* NSmokeGrid::create() { return new NSmokeGrid(); }

void NSmokeGrid::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addSignal("update", false, true);
    block->affects("renderIn", "renderOut");
    block->affects("f", "update");
    connectDefaults();
}

void NSmokeGrid::connectDefaults() {
    DagNode* clock = findNodeByPath(":Clock0");
    if (clock && clock->plug("f") && plug("f")) connect(clock, "f", this, "f");
    if (parent() && parent()->plug("renderIn") && plug("renderIn")) connect(parent(), "renderIn", this, "renderIn");
}

void NSmokeGrid::compute(Plug* plug) {
    if (plug->name() == "renderOut") draw();
}

void NSmokeGrid::draw() {
    // The mode makes no difference to the sphere, but a render mode left unread would stay
    // dirty, and the next pass's mode would no longer reach "renderOut": the sphere would be
    // drawn by the first pass only.
    getInt("renderIn");
    pushPickName();
    glPushMatrix();
    gluSphere(GlyphDrawing::quadric(), 1.0, 16, 12);
    glPopMatrix();
    popPickName();
}
