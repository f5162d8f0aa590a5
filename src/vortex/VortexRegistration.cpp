#include "vortex/VortexRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "vortex/NVelocityPlot.h"
#include "vortex/NVortexRing.h"
#include "vortex/NVortexSet.h"
#include "vortex/PlugOctree.h"

void VortexRegistration::registerAll() {
    DagNode::registerNode(NVortexRing::id, NVortexRing::staticTypeName(), NVortexRing::create);
    DagNode::registerNode(NVelocityPlot::id, NVelocityPlot::staticTypeName(), NVelocityPlot::create);
    DagNode::registerNode(NVortexSet::id, NVortexSet::staticTypeName(), NVortexSet::create);
    Plug::registerType(PlugOctree::staticTypeName(), PlugOctree::create);
}
