/*
 * Construction points a particle node at the camera's "eye" point, and destruction undoes it, but
 * only for a node that was accepted.
 */
#include "ui/RenderingEye.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugPnt3d.h"
#include "smoke/SmokeParticleSystem.h"

RenderingEye::RenderingEye(DagNode* particles, DagNode* camera) {
    Plug* from = camera != nullptr ? camera->plug("eye") : nullptr;
    // Returning here leaves particles_ null, so the destructor does nothing.
    if (from == nullptr || from->typeId() != PlugPnt3d::id) return;
    particles_ = dynamic_cast<SmokeParticleSystem*>(particles);
    if (particles_ != nullptr) particles_->lookFrom(from->getPnt3d());
}

RenderingEye::~RenderingEye() {
    if (particles_ != nullptr) particles_->lookFromEye();
}
