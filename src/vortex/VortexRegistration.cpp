/*
 * Enters four vortex node types in the node registry, each under its id and name with its factory,
 * and four plug types in the plug registry by name with their factories. The node types go in
 * first, in the order ring, velocity plot, set, obstacle.
 */
#include "vortex/VortexRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "vortex/NObstacle.h"
#include "vortex/NVelocityPlot.h"
#include "vortex/NVortexRing.h"
#include "vortex/NVortexSet.h"
#include "vortex/PlugMatMNd.h"
#include "vortex/PlugObstacleVortex.h"
#include "vortex/PlugOctree.h"
#include "vortex/PlugOctreeVortex.h"

void VortexRegistration::registerAll() {
    DagNode::registerNode(NVortexRing::id, NVortexRing::staticTypeName(), NVortexRing::create);
    DagNode::registerNode(NVelocityPlot::id, NVelocityPlot::staticTypeName(), NVelocityPlot::create);
    DagNode::registerNode(NVortexSet::id, NVortexSet::staticTypeName(), NVortexSet::create);
    DagNode::registerNode(NObstacle::id, NObstacle::staticTypeName(), NObstacle::create);
    // Plug types are entered by name and factory alone; their type ids are not passed.
    Plug::registerType(PlugOctree::staticTypeName(), PlugOctree::create);
    Plug::registerType(PlugMatMNd::staticTypeName(), PlugMatMNd::create);
    Plug::registerType(PlugOctreeVortex::staticTypeName(), PlugOctreeVortex::create);
    Plug::registerType(PlugObstacleVortex::staticTypeName(), PlugObstacleVortex::create);
}
