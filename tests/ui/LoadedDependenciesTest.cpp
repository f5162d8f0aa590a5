// A load gives each node the dependencies between its plugs that its type declares, read off a
// twin of the type rather than from the file: for that to change nothing in a sound file, the
// twin must declare what a node made in a scene declares, for every type the program registers.
#include "UiTestScene.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/SceneFile.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// For every node of the scene by path, its dependencies as "input>output", those read without
// dirtying as "input~output", and the writes of its computes as "output!written".
std::map<std::string, std::set<std::string>> dependencies(DagNode* root) {
    std::list<DagNode*> nodes;
    root->collectTree(1 << 20, nodes);
    std::map<std::string, std::set<std::string>> found;
    for (DagNode* node : nodes) {
        std::set<std::string>& pairs = found[node->path().c_str()];
        for (const Plug* plug : node->dataBlock()->plugs()) {
            for (const Plug* affected : plug->affected())
                pairs.insert(std::string(plug->name().c_str()) + ">" + affected->name().c_str());
            for (const Plug* affected : plug->quietlyAffected())
                pairs.insert(std::string(plug->name().c_str()) + "~" + affected->name().c_str());
            for (const Plug* written : plug->written())
                pairs.insert(std::string(plug->name().c_str()) + "!" + written->name().c_str());
        }
    }
    return found;
}

TEST(LoadedDependenciesTest, EveryNodeTypeKeepsItsDependenciesAcrossSaveAndLoad) {
    UiTestScene scene;
    std::vector<std::string> types;
    for (const auto& entry : DagNode::typeIdRegistry()) types.push_back(entry.first.c_str());
    testing::internal::CaptureStderr();
    for (const std::string& type : types) Command::execute(String(("new -type " + type + " -path :").c_str()));
    const auto before = dependencies(scene.root());
    std::stringstream file;
    SceneFile::write(file, scene.root());
    const bool loaded = SceneFile::load(file, scene.root());
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << errors;
    EXPECT_GT(before.size(), types.size());
    EXPECT_EQ(dependencies(scene.root()), before);
}

}  // namespace
