#include "scenery/NWater.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/PlugLimits.h"
#include "scenery/PlugWater.h"

#include <GL/gl.h>

const String& NWater::staticTypeName() {
    static const String name("Water");
    return name;
}

DagNode* NWater::create() { return new NWater(); }

void NWater::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    PlugWater* waterPlug = new PlugWater(block);
    waterPlug->allocData();
    if (!block->addPlug(waterPlug, "water", false, false)) delete waterPlug;
    block->addSignal("update", false, true);
    block->addInt(0, -2147483647, 2147483647, "f", false, true);
    block->addDouble(0.0, 0.0, 1.7976931e308, "dt", false, true);
    block->addVec3d(Vec3d(0.0, 0.0, -9.8), "g", true, true);
    block->addBool(true, "updateSurface", true, true);
    block->addBool(true, "updateParam", true, true);
    block->affects("f", "update");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"g", "water"}, "renderOut");
    block->readsWithoutDirtying({"g", "updateParam", "updateSurface", "water"}, "update");
    // The step moves the surface in place.
    block->computeWrites("update", {"water"});
    connectDefaults();
}

void NWater::connectDefaults() {
    if (DagNode* p = parent()) connect(p, "renderIn", this, "renderIn");
    // Without a clock the water simply waits for someone to connect a frame.
    if (DagNode* clock = findNodeByPath(":Clock0")) {
        connect(clock, "f", this, "f");
        connect(clock, "dt", this, "dt");
    }
}

void NWater::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw(plug);
    else if (name == "update")
        step(plug);
}

Water* NWater::water() { return static_cast<Water*>(data("water")); }

// The surface starts again whenever it became unstable, which may be every few steps under a
// strong gravity: said once for each gravity it happens under, not at every start.
void NWater::step(Plug* plug) {
    if (Water* w = water()) {
        const Vec3d g = getVec3d("g");
        w->setGravity(g);
        const bool updateParam = getBool("updateParam");
        const bool updateSurface = getBool("updateSurface");
        if (w->step(updateSurface, updateParam))
            PlugLimits::warnOnce(this, "unstable",
                                 ": the water surface became unstable under gravity g (" + PlugLimits::number(g.x) +
                                     ", " + PlugLimits::number(g.y) + ", " + PlugLimits::number(g.z) +
                                     ") and starts again.");
        setSignal("water");
    }
    update("f");
    plug->setSignal();
}

void NWater::draw(Plug* plug) {
    pushPickName();
    Water* w = water();
    const Vec3d g = getVec3d("g");
    glColor3d(0.0, 1.0, 0.0);
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(g.x, g.y, g.z);
    glEnd();
    if (w != nullptr) w->draw();
    update("renderIn");
    plug->setSignal();
    popPickName();
}
