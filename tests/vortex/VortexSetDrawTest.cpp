#include "support/GLTestContext.h"
#include "VortexSetFixture.h"

#include "graph/Plug.h"

namespace {

// The stand-in sources draw nothing; a picked point under the set carries the set's names.
TEST_F(VortexSetTest, DrawingBuildsTheCacheOnlyWhenItIsShownAndKeepsTheSetsPickNames) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    setParticles({Pnt3d(0.2, 0.2, 0.2)});
    clock->setInt("f", 1);
    root->setInt("renderIn", 1);
    set->update("renderOut");
    EXPECT_TRUE(set->plug("octree")->isDirty());

    set->setBool("renderOctree", true);
    root->setInt("renderIn", 0);
    const auto hits = GLTestContext::pickHits([this] { set->update("renderOut"); });
    EXPECT_FALSE(set->plug("octree")->isDirty());
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), (std::vector<unsigned>{0u, 46u, 0u}));
}

}  // namespace
