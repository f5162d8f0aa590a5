#pragma once

#include "WindSceneFixture.h"

#include "math/Pnt3d.h"
#include "math/Vec3d.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

// The wind scene (a bare root, ":Clock0", ":VortexSet0") with what the ring emitter, path
// control and wiring tests share: frames stepped the way the vortex set steps them, rings made
// by hand and a uniform wind that carries them a known distance per frame.
class RingSceneTest : public WindSceneTest {
protected:
    // Sets the clock's frame and runs the vortex set's step: its rings, then the ring path
    // controls, then the checkpoints.
    void stepTo(int f);
    // A circle of radius 1 under owner, centred at centre, its plane normal to normal, that
    // induces nothing (strength 0): it moves only with the other sources' field.
    DagNode* ringAt(DagNode* owner, const Pnt3d& centre, const Vec3d& normal = Vec3d(0, 0, 1));
    // A uniform wind of that velocity, in units per time unit (the clock steps 1/24 per frame).
    DagNode* windOf(const Vec3d& velocity);
    // A ring path control made as the New menu makes it; its curve is its child "Bezier3d".
    DagNode* newControl();
    static DagNode* curveOf(DagNode* control);
    static std::string pathOf(const DagNode* node) { return node->path().c_str(); }
    // Every ring below node, in pre-order.
    static std::vector<DagNode*> ringsBelow(DagNode* node);
    // Every value of a ring that the emitter, the path control or the ring's own step store.
    static void expectFiniteRing(DagNode* ring);

    // A named change that spoils a value; each is tried on a scene of its own: SetUp runs
    // again, the change is made, then check runs (under the change's name).
    struct Spoil {
        const char* what;
        std::function<void()> apply;
    };
    void eachSpoiled(const std::vector<Spoil>& spoils, const std::function<void()>& check);
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double Inf = std::numeric_limits<double>::infinity();
};
