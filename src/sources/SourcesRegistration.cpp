#include "sources/SourcesRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "sources/NTurbulence.h"
#include "sources/PlugTurbulence.h"
#include "sources/NRingCheckpoint.h"
#include "sources/NControl.h"
#include "sources/NWind.h"

void SourcesRegistration::registerAll() {
    DagNode::registerNode(NRingCheckpoint::id, NRingCheckpoint::staticTypeName(), NRingCheckpoint::create);
    DagNode::registerNode(NWind::id, NWind::staticTypeName(), NWind::create);
    DagNode::registerNode(NControl::id, NControl::staticTypeName(), NControl::create);
    DagNode::registerNode(NTurbulence::id, NTurbulence::staticTypeName(), NTurbulence::create);
    Plug::registerType(PlugTurbulence::staticTypeName(), PlugTurbulence::create);
}
