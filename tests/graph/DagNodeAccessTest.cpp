// Typed access by plug name sits on the hot path of every simulation step: a lookup by name
// must not touch the heap. Allocations are counted through the sanitizer runtime's allocation
// hooks, so the test program keeps the sanitizer's own checks of new/delete pairing.

#include "DagNodeTestNodes.h"

#include <gtest/gtest.h>

#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace {

bool countingAllocations = false;
long allocations = 0;

void onMalloc(const volatile void*, std::size_t)
{
    if (countingAllocations)
        ++allocations;
}

void onFree(const volatile void*) {}

bool allocationHooksInstalled()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                  __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
    return installed;
}

using namespace testnodes;

class DagNodeAccessTest : public SceneFixture {};

TEST_F(DagNodeAccessTest, SetPointAndPullTwistByNameDoNotAllocate)
{
    if (!allocationHooksInstalled())
        GTEST_SKIP() << "allocations are counted in the sanitizer build";
    DagNode* field = make("TestShape", root);
    field->getDouble("p.y");  // element plugs are made on first use, before counting
    field->getTwistLog("rlog");
    field->getDouble("b");    // and the test node's compute counters
    allocations = 0;
    countingAllocations = true;
    double sum = 0.0;
    for (int i = 0; i < 100; ++i) {
        field->setPnt3d("p", Pnt3d(i, 0.5, -1.0));
        sum += field->getTwistLog("rlog")[3];
        field->setDouble("a", i);
        sum += field->getDouble("b");
        sum += field->getDouble("p.y");
        field->setInt("sel", i);
    }
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_DOUBLE_EQ(sum, 4950.0 + 2 * 4950.0 + 50.0);

    // The hook does count: a new text is a copy on the heap.
    countingAllocations = true;
    const String made(":TestShape0");
    countingAllocations = false;
    EXPECT_GT(allocations, 0);
}

// Nodes find the clock and the vortex set by path every frame.
TEST_F(DagNodeAccessTest, FindingANodeByPathDoesNotAllocate)
{
    if (!allocationHooksInstalled())
        GTEST_SKIP() << "allocations are counted in the sanitizer build";
    DagNode* shape = make("TestShape", root);
    DagNode* plain = make("TestPlain", shape);
    const String path(":TestShape0:TestPlain0");
    allocations = 0;
    countingAllocations = true;
    DagNode* byText = DagNode::findNodeByPath(":TestShape0:TestPlain0");
    DagNode* byString = DagNode::findNodeByPath(path);
    DagNode* missing = DagNode::findNodeByPath(":TestShape0:TestPlain1");
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(byText, plain);
    EXPECT_EQ(byString, plain);
    EXPECT_EQ(missing, nullptr);
}

}  // namespace
