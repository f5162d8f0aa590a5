#pragma once

#include "smoke/SmokeParticle.h"

class DagNode;
class NSmokeParticles;

// The scene of the frame benchmarks, built by command lines: the default scene that the root
// builds, N vortex rings that never die, spread at random (fixed seed) over a cube that grows
// with their number so that their density stays that of 100 rings in a cube of side 8, a noise
// node spawning every frame, a turbulence box over the cube, and as many smoke particles as
// asked, at random over the same cube, deforming with the field and never splitting or dying.
class FrameScene {
public:
    FrameScene(int rings, int particles, bool turbulence = true);
    ~FrameScene();
    FrameScene(const FrameScene&) = delete;
    FrameScene& operator=(const FrameScene&) = delete;

    // Sets the clock to the next frame, 1 first, and pulls the root's update.
    void next();
    // The frame last stepped, 0 before the first.
    int frame() const { return frame_; }
    const SmokeParticleList& particles() const;

private:
    DagNode* root_ = nullptr;
    NSmokeParticles* particles_ = nullptr;
    int frame_ = 0;
};
