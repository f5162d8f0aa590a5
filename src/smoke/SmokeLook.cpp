/*
 * Reads an emitter's look from its plugs over a base look: each of the nine plugs is looked up by
 * name and copied only when it exists with the expected colour or double type. A missing or
 * mistyped plug leaves the base value, and a null emitter returns the base unchanged.
 */
#include "smoke/SmokeLook.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugRgb3d.h"

namespace {

// Overloaded by field type; a plug of another type is ignored rather than converted.
void read(DagNode* node, const char* name, Rgb3d& value) {
    Plug* plug = node->plug(name);
    if (plug && plug->typeId() == PlugRgb3d::id) value = plug->getRgb3d();
}

void read(DagNode* node, const char* name, double& value) {
    Plug* plug = node->plug(name);
    if (plug && plug->typeId() == PlugDouble::id) value = plug->getDouble();
}

}  // namespace

SmokeLook SmokeLook::of(DagNode* emitter, const SmokeLook& base) {
    SmokeLook look = base;
    if (!emitter) return look;
    read(emitter, "color", look.color);
    read(emitter, "colorDiffuse", look.colorDiffuse);
    read(emitter, "colorShadow", look.colorShadow);
    read(emitter, "colorFast", look.colorFast);
    read(emitter, "speedSlow", look.speedSlow);
    read(emitter, "speedFast", look.speedFast);
    read(emitter, "diffuse", look.diffuse);
    read(emitter, "shadow", look.shadow);
    read(emitter, "refraction", look.refraction);
    return look;
}

SmokeLook SmokeLook::of(DagNode* emitter) { return of(emitter, SmokeLook()); }
