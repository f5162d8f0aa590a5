#pragma once

class DagNode;
class SmokeParticleSystem;

// A particle node sorts its splats from its "eye". For one picture of the render window that is
// the rendering camera's position; afterwards it is "eye" again. The node is told where the
// picture is seen from (SmokeParticleSystem::lookFrom): its "eye" is never written, as the
// default scene links it to the viewport's camera, whose position it would then move, and a
// user may link it to anything.
class RenderingEye {
public:
    // Has the particle node (when it is one and the camera has a position) see the picture from
    // the rendering camera.
    RenderingEye(DagNode* particles, DagNode* camera);
    // The node sees from its "eye" again.
    ~RenderingEye();

    RenderingEye(const RenderingEye&) = delete;
    RenderingEye& operator=(const RenderingEye&) = delete;

private:
    SmokeParticleSystem* particles_ = nullptr;
};
