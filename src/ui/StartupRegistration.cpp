/*
 * Registers every command, node type and plug type at startup, and connects the smoke and mesh
 * code to Qt. The GPU smoke code gets a lookup for the current OpenGL context and its function
 * pointers, and mesh textures get a Qt image reader. The node and plug helpers register each type
 * under the name and factory that the type declares itself, and nodes also under their numeric id.
 * Commands go first, then nodes, then plugs.
 */
#include "ui/StartupRegistration.h"

#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "scene/MeshTexture.h"
#include "scene/NBezier3d.h"
#include "scene/NCamera.h"
#include "scene/NClock.h"
#include "scene/NConstraintAim.h"
#include "scene/NCoonsPatch.h"
#include "scene/NCurve.h"
#include "scene/NCurveConstraint.h"
#include "scene/NExtrudedShape.h"
#include "scene/NGizmo.h"
#include "scene/NLocator.h"
#include "scene/NMesh.h"
#include "scene/NScene.h"
#include "scene/NTransform.h"
#include "scene/PlugFrustum.h"
#include "scene/PlugMesh.h"
#include "scenery/NImageLayer.h"
#include "scenery/NPlane.h"
#include "scenery/NSky.h"
#include "scenery/NWater.h"
#include "scenery/PlugSky.h"
#include "scenery/PlugWater.h"
#include "smoke/GLPlatform.h"
#include "smoke/NSmokeGPUGenerator.h"
#include "smoke/NSmokeGPUParticles.h"
#include "smoke/NSmokeGenerator.h"
#include "smoke/NSmokeGrid.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/PlugSmokeGPUParticles.h"
#include "smoke/PlugSmokeParticles.h"
#include "sources/NControl.h"
#include "sources/NCurrentControl.h"
#include "sources/NCurrentGenerator.h"
#include "sources/NDeformer.h"
#include "sources/NSwirlingSweeper.h"
#include "sources/NRingCheckpoint.h"
#include "sources/NTurbulence.h"
#include "sources/NWind.h"
#include "sources/NNoiseGenerator.h"
#include "sources/PlugNoiseVortices.h"
#include "sources/PlugOctreeNoise.h"
#include "sources/PlugTurbulence.h"
#include "ui/QtTextureImage.h"
#include "vortex/NObstacle.h"
#include "vortex/NVelocityPlot.h"
#include "vortex/NVortexRing.h"
#include "vortex/NVortexSet.h"
#include "vortex/PlugMatMNd.h"
#include "vortex/PlugObstacleVortex.h"
#include "vortex/PlugOctree.h"
#include "vortex/PlugOctreeVortex.h"

#include <QOpenGLContext>

namespace {

// Registers node class N by its static id, its type name and its create factory, so N must declare
// all three.
template <class N>
void node() {
    DagNode::registerNode(N::id, N::staticTypeName(), N::create);
}

// Registers plug class P by type name and create factory; plugs are registered without an id.
template <class P>
void plug() {
    Plug::registerType(P::staticTypeName(), P::create);
}

// Identifies the current context by its address alone; null when no context is current.
const void* currentGLContext() { return QOpenGLContext::currentContext(); }

// Resolves an OpenGL function by name in the current context; with no current context it answers
// null and does no lookup.
void* glEntryPoint(const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

}  // namespace

void StartupRegistration::registerAll() {
    CommandRegistration::registerAll();

    // Node types in table order.
    node<NScene>();
    node<NSky>();
    node<NImageLayer>();
    node<NCamera>();
    node<NGizmo>();
    node<NVortexRing>();
    node<NWind>();
    node<NVortexSet>();
    node<NCurrentGenerator>();
    node<NNoiseGenerator>();
    node<NClock>();
    node<NSmokeGrid>();
    node<NSmokeParticles>();
    node<NSmokeGPUParticles>();
    node<NSmokeGenerator>();
    // The context and entry-point lookups are installed just before the GPU smoke generator is
    // registered. Both query the current context when they are called, so no context has to be
    // current here.
    GLPlatform::install(currentGLContext, glEntryPoint);
    node<NSmokeGPUGenerator>();
    node<NCurve>();
    node<NTransform>();
    node<NDeformer>();
    node<NSwirlingSweeper>();
    node<NControl>();
    node<NObstacle>();
    node<NCurrentControl>();
    node<NBezier3d>();
    node<NVelocityPlot>();
    node<NMesh>();
    // From here on, mesh textures load their images through the Qt reader.
    MeshTexture::setImageReader(QtTextureImage::read);
    node<NWater>();
    node<NConstraintAim>();
    node<NLocator>();
    node<NPlane>();
    node<NTurbulence>();
    node<NRingCheckpoint>();
    node<NExtrudedShape>();
    node<NCurveConstraint>();
    node<NCoonsPatch>();

    // Plug types in table order.
    plug<PlugSmokeParticles>();
    plug<PlugSmokeGPUParticles>();
    plug<PlugNoiseVortices>();
    plug<PlugSky>();
    plug<PlugFrustum>();
    plug<PlugBBox3d>();
    plug<PlugOctree>();
    plug<PlugMatMNd>();
    plug<PlugMesh>();
    plug<PlugNodeList>();
    plug<PlugOctreeVortex>();
    plug<PlugObstacleVortex>();
    plug<PlugWater>();
    plug<PlugOctreeNoise>();
    plug<PlugTurbulence>();
}
