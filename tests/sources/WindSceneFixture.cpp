/*
 * Builds a test scene for each test: registers the node types once per process, makes a root of a
 * test-only type carrying an int plug "renderIn", installs it as the global root and adds a Clock
 * and a VortexSet to it through commands. TearDown deletes that root and clears the name counters
 * again.
 */
#include "WindSceneFixture.h"

#include "SourcesTestRoot.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "scene/PlugBounds.h"

namespace {

class WindTestRoot : public DagNode {
public:
    static DagNode* create() { return new WindTestRoot; }
    // Must match the id passed to registerNode in registerOnce.
    int typeId() const override { return 9261; }
    const String& typeName() const override {
        static const String name("WindTestRoot");
        return name;
    }
    void init() override { dataBlock()->addInt(0, 0, IntBound, "renderIn", false, true); }
};

void registerOnce() {
    static bool done = false;
    // The static flag keeps the registrations to one per process, however many tests call SetUp.
    if (done) return;
    done = true;
    SourcesTestRoot::registerTypes();
    DagNode::registerNode(9261, String("WindTestRoot"), WindTestRoot::create);
}

}  // namespace

DagNode* WindSceneTest::run(const std::string& line) { return Command::execute(String(line.c_str())); }

void WindSceneTest::SetUp() {
    registerOnce();
    // Paths name the first instances (":Clock0", ":VortexSet0") whatever ran before.
    DagNode::counterRegistry().clear();
    // Created by type name, so registerOnce must already have run.
    root = DagNode::createByTypeName("WindTestRoot");
    DagNode::root() = root;
    root->init();
    DagNode::assignDefaultName(root);
    ASSERT_NE(run("new -type Clock -path :"), nullptr);
    ASSERT_NE(run("new -type VortexSet -path :"), nullptr);
}

void WindSceneTest::TearDown() {
    delete root;
    DagNode::root() = nullptr;
    DagNode::counterRegistry().clear();
}
