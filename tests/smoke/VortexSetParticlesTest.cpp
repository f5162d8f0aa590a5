#include "SmokeSceneFixture.h"

#include "math/BBox3d.h"

#include <gtest/gtest.h>

namespace {

class VortexSetParticles : public SmokeSceneTest {};

TEST_F(VortexSetParticles, TheSetBoundsAndSamplesItsCacheWhereTheParticlesAre) {
    ring(Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1));
    list() = {particle(Pnt3d(3, 0.5, -2)), particle(Pnt3d(-1, 2, 0.25))};
    clock->setInt("f", 1);
    const BBox3d box = *static_cast<BBox3d*>(set->data("bboxSmoke"));
    EXPECT_EQ(box.lo, Pnt3d(-1, 0.5, -2));
    EXPECT_EQ(box.hi, Pnt3d(3, 2, 0.25));
    // The cached field at each particle is the direct field there, within the lattice's error.
    for (const SmokeParticle& p : list()) {
        set->setPnt3d("poctree", p.position);
        const TwistLog cached = set->getTwistLog("rlogOctree");
        set->setPnt3d("p", p.position);
        const TwistLog direct = set->getTwistLog("rlog");
        ASSERT_GT(direct.v().length(), 1e-4);
        EXPECT_LT((cached.v() - direct.v()).length(), 0.1 * direct.v().length());
    }
    // Far from every particle and ring the cache has nothing.
    set->setPnt3d("poctree", Pnt3d(2.9, 1.9, 0.2));
    EXPECT_EQ(set->getTwistLog("rlogOctree"), TwistLog::zero());
}

}  // namespace
