/*
 * Gives the GPU emitter its type name, its pale yellow look with black shadows, and its target.
 * The target is the particle list of the scene's first "SmokeGPUParticles" node, filled from the
 * field of whatever node is linked to the "vortexSet" plug.
 */
#include "smoke/NSmokeGPUGenerator.h"

#include "graph/Plug.h"
#include "smoke/SmokeGlyphs.h"

#include <list>

const String& NSmokeGPUGenerator::staticTypeName() {
    static const String name("SmokeGPUGenerator");
    return name;
}

DagNode* NSmokeGPUGenerator::create() { return new NSmokeGPUGenerator(); }

SmokeLook NSmokeGPUGenerator::defaultLook() {
    SmokeLook look;
    look.color = Rgb3d(1.0, 1.0, 0.8);
    look.colorDiffuse = Rgb3d(1.0, 1.0, 0.8);
    look.colorShadow = Rgb3d(0.0, 0.0, 0.0);
    look.colorFast = Rgb3d(1.0, 1.0, 0.8);
    return look;
}

SmokeEmitter::Defaults NSmokeGPUGenerator::defaults() const {
    return Defaults{defaultLook(), ":SmokeGPUParticles0", false};
}

SmokeEmission::Target NSmokeGPUGenerator::target() {
    SmokeEmission::Target target;
    DagNode* top = root();
    Plug* link = plugs()->vortexSet;
    DagNode* set = link ? link->inputNode() : nullptr;
    // Without a vortex set to ask there is no emission at all.
    if (!top || !set) return target;
    std::list<DagNode*> systems;
    top->findDescendantsByType(String("SmokeGPUParticles"), systems);
    // With a vortex set linked but no GPU particle system in the scene, the target also stays
    // default-constructed, just as it does without a link.
    if (systems.empty()) return target;
    target.list = listOf(systems.front());
    askField(set, target);
    return target;
}

void NSmokeGPUGenerator::drawGlyph() { SmokeGlyphs::drawIcosahedron(); }
