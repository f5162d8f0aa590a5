#include "smoke/SmokeRegistration.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "smoke/NSmokeGenerator.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/PlugSmokeGPUParticles.h"
#include "smoke/PlugSmokeParticles.h"

void SmokeRegistration::registerAll() {
    DagNode::registerNode(NSmokeParticles::id, NSmokeParticles::staticTypeName(), NSmokeParticles::create);
    DagNode::registerNode(NSmokeGenerator::id, NSmokeGenerator::staticTypeName(), NSmokeGenerator::create);
    Plug::registerType(PlugSmokeParticles::staticTypeName(), PlugSmokeParticles::create);
    Plug::registerType(PlugSmokeGPUParticles::staticTypeName(), PlugSmokeGPUParticles::create);
}
