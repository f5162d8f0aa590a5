#include "SmokeSceneFixture.h"

#include "commands/CmdNew.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NewNodeLevels : public SmokeSceneTest {};

// "new" leaves room below the parent for the levels a node's type says it brings, and no more:
// each type that "new" makes (this program registers those of every subsystem but the scenery's)
// brings exactly those, its own node, the Transform it may place above itself and the nodes its
// initialisation makes below it counted.
TEST_F(NewNodeLevels, EachTypeBringsTheLevelsItSaysItBrings) {
    int types = 0;
    for (const auto& entry : DagNode::typeIdRegistry()) {
        const String& type = entry.first;
        const int said = CmdNew::levelsMadeBy(type);
        if (said == 0) continue;  // the scene root, which "new" does not make
        DagNode* made = run("new -type " + std::string(type.c_str()) + " -path :");
        ASSERT_NE(made, nullptr) << type.c_str() << ": " << lastErrors;
        DagNode* top = made;
        while (top->parent() != root) top = top->parent();
        EXPECT_EQ(1 + top->height(), said) << type.c_str();
        ++types;
    }
    EXPECT_GE(types, 30);
}

}  // namespace
