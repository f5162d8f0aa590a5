/*
 * Implements newscene on the existing root. It clears the scene, reruns the root's initialisation
 * to rebuild the default content, names the root again and blanks the file part of the window
 * title.
 */
#include "commands/CmdNewScene.h"

#include "commands/UserInterface.h"

#include "graph/DagNode.h"

const String& CmdNewScene::staticTypeName() {
    static const String name("newscene");
    return name;
}

Command* CmdNewScene::create() { return new CmdNewScene(); }

CmdNewScene::~CmdNewScene() = default;

int CmdNewScene::typeId() const { return id; }

const String& CmdNewScene::typeName() const { return staticTypeName(); }

CmdNewScene::CmdNewScene() = default;

DagNode* CmdNewScene::run(const String&) {
    DagNode* root = DagNode::root();
    if (root == nullptr) return nullptr;
    DagNode::clearScene(root);
    root->init();
    // The name is given after init, once the default scene has been rebuilt on the root.
    DagNode::assignDefaultName(root);
    // The new scene has no file yet: the title names none.
    UserInterface::showTitle("");
    return nullptr;
}
