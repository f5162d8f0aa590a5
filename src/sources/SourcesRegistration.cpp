/*
 * Enters each source node type into DagNode's registry under its id, its name and its factory.
 * Each node-specific plug type goes into Plug's registry under its name and factory only, with no
 * id.
 */
#include "sources/SourcesRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "sources/NTurbulence.h"
#include "sources/PlugTurbulence.h"
#include "sources/NRingCheckpoint.h"
#include "sources/NControl.h"
#include "sources/NCurrentControl.h"
#include "sources/NCurrentGenerator.h"
#include "sources/NWind.h"
#include "sources/NNoiseGenerator.h"
#include "sources/PlugNoiseVortices.h"
#include "sources/PlugOctreeNoise.h"
#include "sources/NDeformer.h"
#include "sources/NSwirlingSweeper.h"

void SourcesRegistration::registerAll() {
    DagNode::registerNode(NRingCheckpoint::id, NRingCheckpoint::staticTypeName(), NRingCheckpoint::create);
    DagNode::registerNode(NWind::id, NWind::staticTypeName(), NWind::create);
    DagNode::registerNode(NDeformer::id, NDeformer::staticTypeName(), NDeformer::create);
    DagNode::registerNode(NSwirlingSweeper::id, NSwirlingSweeper::staticTypeName(), NSwirlingSweeper::create);
    DagNode::registerNode(NControl::id, NControl::staticTypeName(), NControl::create);
    DagNode::registerNode(NCurrentGenerator::id, NCurrentGenerator::staticTypeName(), NCurrentGenerator::create);
    DagNode::registerNode(NCurrentControl::id, NCurrentControl::staticTypeName(), NCurrentControl::create);
    DagNode::registerNode(NTurbulence::id, NTurbulence::staticTypeName(), NTurbulence::create);
    // Each plug type is registered right after the node that uses it: the eddy plug after
    // NTurbulence, and both noise plugs after NNoiseGenerator.
    Plug::registerType(PlugTurbulence::staticTypeName(), PlugTurbulence::create);
    DagNode::registerNode(NNoiseGenerator::id, NNoiseGenerator::staticTypeName(), NNoiseGenerator::create);
    Plug::registerType(PlugNoiseVortices::staticTypeName(), PlugNoiseVortices::create);
    Plug::registerType(PlugOctreeNoise::staticTypeName(), PlugOctreeNoise::create);
}
