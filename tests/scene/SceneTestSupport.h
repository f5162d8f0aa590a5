#pragma once

#include "graph/DagNode.h"
#include "scene/NScene.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The commands and the scene's node types, entered once per test program, together with
// stand-ins for the node types of later subsystems (vortex set, particles, sky, image layers,
// emitters, obstacles...). A stand-in records every update and draw in stubLog().
void registerSceneTestTypes();
std::vector<std::string>& stubLog();
// The entries of stubLog() that begin with prefix ("update ", "draw "), without it.
std::vector<std::string> logged(const std::string& prefix);

// The names of a list of nodes, for comparing orders.
std::vector<std::string> namesOf(const std::vector<DagNode*>& nodes);
std::vector<std::string> childNames(DagNode* node);

// While it lives, the named types look unregistered to "new" (as before their subsystem
// exists); their registry entries come back when it goes.
class HiddenNodeTypes {
public:
    explicit HiddenNodeTypes(std::initializer_list<const char*> typeNames);
    ~HiddenNodeTypes();

private:
    std::map<String, int> hidden_;
};

// A fresh root with the default scene, made the way the main window makes it, for each test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Throws the scene away and builds it again (after types were hidden, for one).
    void rebuildScene();
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    // Runs a command line, with its standard error captured into lastErrors.
    DagNode* run(const std::string& line);
    std::string lastErrors;

    NScene* root = nullptr;

private:
    void buildScene();
    void dropScene();
};
