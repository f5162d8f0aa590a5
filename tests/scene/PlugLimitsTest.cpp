#include "scene/PlugLimits.h"

#include "graph/DagNode.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

class Probe : public DagNode {
public:
    int typeId() const override { return 9403; }
    const String& typeName() const override {
        static const String name("PlugLimitsProbe");
        return name;
    }
};

std::string warningOf(const DagNode* node, double value) {
    ::testing::internal::CaptureStderr();
    PlugLimits::clamp(node, "t", value, 0.0, 1.0);
    return ::testing::internal::GetCapturedStderr();
}

// The memory of what was said belongs to the node that was warned: a node made later in the very
// memory a deleted one took is warned like any new node, however it came to lie there.
TEST(PlugLimits, ANodeMadeWhereADeletedOneLivedIsWarnedAfresh) {
    alignas(Probe) unsigned char place[sizeof(Probe)];
    DagNode* first = new (place) Probe();
    EXPECT_EQ(warningOf(first, -1.0), "Warning: .t is -1; 0 is used.\n");
    EXPECT_EQ(warningOf(first, -1.0), "");
    first->~DagNode();

    DagNode* second = new (place) Probe();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(warningOf(second, -1.0), "Warning: .t is -1; 0 is used.\n");
    EXPECT_EQ(warningOf(second, -1.0), "");
    EXPECT_EQ(warningOf(second, 2.0), "Warning: .t is 2; 1 is used.\n");
    second->~DagNode();
}

}  // namespace
