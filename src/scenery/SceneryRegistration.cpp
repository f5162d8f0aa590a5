/*
 * Enters four scenery node types, each by id, type name and factory, and the sky and water plug
 * types, each by type name and factory.
 */
#include "scenery/SceneryRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "scenery/NImageLayer.h"
#include "scenery/NPlane.h"
#include "scenery/NSky.h"
#include "scenery/NWater.h"
#include "scenery/PlugSky.h"
#include "scenery/PlugWater.h"

void SceneryRegistration::registerAll() {
    DagNode::registerNode(NSky::id, NSky::staticTypeName(), NSky::create);
    DagNode::registerNode(NImageLayer::id, NImageLayer::staticTypeName(), NImageLayer::create);
    Plug::registerType(PlugSky::staticTypeName(), PlugSky::create);
    DagNode::registerNode(NWater::id, NWater::staticTypeName(), NWater::create);
    DagNode::registerNode(NPlane::id, NPlane::staticTypeName(), NPlane::create);
    Plug::registerType(PlugWater::staticTypeName(), PlugWater::create);
}
