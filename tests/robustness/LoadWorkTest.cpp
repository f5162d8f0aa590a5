// What a load costs grows with the file: a chain of sibling transforms, each child matrix feeding
// the next one's parent matrix, loads with work in proportion to its length, also when the file
// adds a link from the second transform back into the first, which closes a cycle and is dropped
// (a search for cycles from every plug downstream of it would cost the square of the length).
// The work is counted in heap allocations, which a machine's load does not change.
#include "AllocationMeter.h"

#include "graph/DagNode.h"
#include "graph/ErrorCapture.h"
#include "graph/SceneFile.h"
#include "scene/NScene.h"
#include "support/TransformChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

class LoadWork : public ::testing::Test {
protected:
    void TearDown() override { dropScene(); }

    void dropScene() {
        delete root_;
        root_ = nullptr;
        DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }

    // The default scene and a chain of n transforms, saved; with the link back to the chain's
    // head when asked.
    std::string chainFile(int n, bool linkBack) {
        dropScene();
        ErrorCapture quiet;
        root_ = NScene::create();
        root_->init();
        DagNode::assignDefaultName(root_);
        return transformchain::saved(root_, n, linkBack);
    }

    // The allocations of loading text into the scene it was saved from.
    long long loadAllocations(const std::string& text, std::string& errors) {
        ErrorCapture said;
        std::istringstream in(text);
        const long long before = AllocationMeter::allocations();
        const bool loaded = SceneFile::load(in, root_);
        const long long made = AllocationMeter::allocations() - before;
        for (const std::string& line : said.lines()) errors += line + "\n";
        EXPECT_TRUE(loaded) << errors;
        return made;
    }

    DagNode* root_ = nullptr;
};

TEST_F(LoadWork, AChainOfTransformsLoadsInWorkProportionalToItsLengthWhateverLinkItDrops) {
    const int n = 400;
    for (bool linkBack : {false, true}) {
        std::string errors;
        const long long shorter = loadAllocations(chainFile(n, linkBack), errors);
        const long long longer = loadAllocations(chainFile(2 * n, linkBack), errors);
        SCOPED_TRACE(linkBack ? "with the link back" : "as saved");
        EXPECT_LT(double(longer), 2.2 * double(shorter)) << shorter << " allocations for " << n << " transforms, "
                                                         << longer << " for " << 2 * n;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), linkBack ? 2 : 0) << errors;
    }
}

}  // namespace
