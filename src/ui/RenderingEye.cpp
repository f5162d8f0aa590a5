#include "ui/RenderingEye.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugPnt3d.h"

namespace {

Plug* pointPlug(DagNode* node, const char* name) {
    Plug* plug = node != nullptr ? node->plug(name) : nullptr;
    return plug != nullptr && plug->typeId() == PlugPnt3d::id ? plug : nullptr;
}

}  // namespace

RenderingEye::RenderingEye(DagNode* particles, DagNode* camera) {
    Plug* from = pointPlug(camera, "eye");
    eye_ = from != nullptr ? pointPlug(particles, "eye") : nullptr;
    if (eye_ == nullptr) return;
    // Read first: an eye that follows a camera whose position is out of date is brought up to
    // date, and the value kept is the one the viewport's camera should have.
    previous_ = eye_->getPnt3d();
    const Pnt3d position = from->getPnt3d();
    eye_->setPnt3d(position);
}

RenderingEye::~RenderingEye() {
    if (eye_ != nullptr) eye_->setPnt3d(previous_);
}
