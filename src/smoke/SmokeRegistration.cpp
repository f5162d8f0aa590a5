/*
 * Enters five node types in DagNode's registry, each under its id, type name and factory, and two
 * particle-list plug types in Plug's registry under type name and factory. Nothing here checks for
 * an earlier call, so each call registers every type again.
 */
#include "smoke/SmokeRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "smoke/NSmokeGPUGenerator.h"
#include "smoke/NSmokeGPUParticles.h"
#include "smoke/NSmokeGenerator.h"
#include "smoke/NSmokeGrid.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/PlugSmokeGPUParticles.h"
#include "smoke/PlugSmokeParticles.h"

void SmokeRegistration::registerAll() {
    DagNode::registerNode(NSmokeGrid::id, NSmokeGrid::staticTypeName(), NSmokeGrid::create);
    DagNode::registerNode(NSmokeParticles::id, NSmokeParticles::staticTypeName(), NSmokeParticles::create);
    DagNode::registerNode(NSmokeGPUParticles::id, NSmokeGPUParticles::staticTypeName(), NSmokeGPUParticles::create);
    DagNode::registerNode(NSmokeGenerator::id, NSmokeGenerator::staticTypeName(), NSmokeGenerator::create);
    DagNode::registerNode(NSmokeGPUGenerator::id, NSmokeGPUGenerator::staticTypeName(), NSmokeGPUGenerator::create);
    // Plug types are keyed by type name alone, with no numeric id.
    Plug::registerType(PlugSmokeParticles::staticTypeName(), PlugSmokeParticles::create);
    Plug::registerType(PlugSmokeGPUParticles::staticTypeName(), PlugSmokeGPUParticles::create);
}
