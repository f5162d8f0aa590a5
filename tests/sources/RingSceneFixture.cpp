/*
 * Implements the helpers that the ring tests share on top of the wind scene. Frames are stepped by
 * setting ":Clock0"'s "f" and then pulling ":VortexSet0"'s "update". Rings, winds and path
 * controls are made with the same "new" command the menus run. Other helpers collect rings, check
 * that their stored values are finite, and rerun one check on fresh scenes, each spoiled a
 * different way. A helper that creates through run() reports a failed creation with a non-fatal
 * expectation and returns nullptr, so its callers must check the result.
 */
#include "RingSceneFixture.h"

#include "math/EmitterFrame.h"
#include "math/Pnt2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>

void RingSceneTest::stepTo(int f) {
    // The frame is written before the update is pulled, so the step that follows runs at frame f.
    node(":Clock0")->setInt("f", f);
    node(":VortexSet0")->update("update");
}

DagNode* RingSceneTest::ringAt(DagNode* owner, const Pnt3d& centre, const Vec3d& normal) {
    DagNode* ring = run("new -type VortexRing -path " + pathOf(owner));
    EXPECT_NE(ring, nullptr);
    // EXPECT_NE does not stop the test, so this return keeps the setters below off a null node.
    if (ring == nullptr) return nullptr;
    // The frame built about normal supplies the ring's three axes, with "ez" along the plane's
    // normal.
    const EmitterFrame frame = EmitterFrame::about(normal);
    ring->setPnt3d("center", centre);
    ring->setVec3d("ex", frame.ex);
    ring->setVec3d("ey", frame.ey);
    ring->setVec3d("ez", frame.ez);
    ring->setPnt2dArray("cx", {Pnt2d(0.0, 0.5), Pnt2d(0, 0)});
    ring->setPnt2dArray("cy", {Pnt2d(1.5707963267948966, 0.5), Pnt2d(0, 0)});
    ring->setPnt2dArray("cz", {Pnt2d(0, 0), Pnt2d(0, 0)});
    ring->setDouble("strength", 0.0);
    ring->setBool("split", false);
    return ring;
}

DagNode* RingSceneTest::windOf(const Vec3d& velocity) {
    DagNode* wind = run("new -type Wind -path :");
    EXPECT_NE(wind, nullptr);
    // The wind's "dst" plug holds a point, so the velocity is copied into it component by
    // component.
    if (wind != nullptr) wind->setPnt3d("dst", Pnt3d(velocity.x, velocity.y, velocity.z));
    return wind;
}

DagNode* RingSceneTest::newControl() {
    ::testing::internal::CaptureStderr();  // the path's render link is made twice, with a warning
    DagNode* control = run("new -type CurrentControl -path :VortexSet0");
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(control, nullptr);
    return control;
}

DagNode* RingSceneTest::curveOf(DagNode* control) {
    std::list<DagNode*> curves;
    control->findChildrenByType("Bezier3d", curves);
    // The first "Bezier3d" child, or nullptr when the control has none.
    return curves.empty() ? nullptr : curves.front();
}

std::vector<DagNode*> RingSceneTest::ringsBelow(DagNode* node) {
    std::list<DagNode*> rings;
    node->findDescendantsByType("VortexRing", rings);
    return std::vector<DagNode*>(rings.begin(), rings.end());
}

void RingSceneTest::expectFiniteRing(DagNode* ring) {
    // Each value is checked on its own and streamed with its name, so a failure says which stored
    // value stopped being finite.
    for (const char* name : {"l", "t", "paddleAmount", "strength"})
        EXPECT_TRUE(std::isfinite(ring->getDouble(name))) << name;
    const Pnt3d c = ring->getPnt3d("center");
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) << "center";
    for (const char* name : {"ex", "ey", "ez", "paddle", "dir"}) {
        const Vec3d v = ring->getVec3d(name);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << name;
    }
}

void RingSceneTest::eachSpoiled(const std::vector<Spoil>& spoils, const std::function<void()>& check) {
    for (const Spoil& spoil : spoils) {
        // TearDown then SetUp gives every spoil a fresh scene; on the first pass this also
        // discards the scene the test's own SetUp built. The last spoiled scene is left for the
        // fixture's own TearDown. With no spoils, check never runs.
        TearDown();
        SetUp();
        // The trace labels failures from both apply and check with the spoil's name.
        SCOPED_TRACE(spoil.what);
        spoil.apply();
        check();
    }
}
