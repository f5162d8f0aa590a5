#include "commands/CmdNewCamera.h"

#include "graph/DagNode.h"

#include <initializer_list>

namespace {

// The node together with the Transform its initialisation put above it: the top of the group
// it hangs in below the root.
DagNode* groupTop(DagNode* node) {
    while (node->parent() != nullptr && node->parent() != DagNode::root()) node = node->parent();
    return node;
}

// Takes back the groups already built when a later part of the rig cannot be made, so a failed
// line leaves no camera that nothing aims. The failing "new" has already said why.
DagNode* abandon(std::initializer_list<DagNode*> built) {
    for (DagNode* node : built) {
        if (node != nullptr) delete groupTop(node);
    }
    return nullptr;
}

}  // namespace

const String& CmdNewCamera::staticTypeName() {
    static const String name("newcamera");
    return name;
}

Command* CmdNewCamera::create() { return new CmdNewCamera(); }

CmdNewCamera::~CmdNewCamera() = default;

int CmdNewCamera::typeId() const { return id; }

const String& CmdNewCamera::typeName() const { return staticTypeName(); }

CmdNewCamera::CmdNewCamera() = default;

DagNode* CmdNewCamera::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* camera = Command::execute("new -type Camera");
    if (camera == nullptr) return nullptr;
    DagNode* locator = Command::execute("new -type Locator");
    if (locator == nullptr) return abandon({camera});
    DagNode* aim = Command::execute("new -type ConstraintAim");
    if (aim == nullptr) return abandon({camera, locator});
    // The rig moves and turns the camera through the Transform its initialisation inserted;
    // without one (no Transform could be made) there is nothing to aim.
    DagNode* frame = camera->findAncestorByType("Transform");
    if (frame == nullptr) return abandon({camera, locator, aim});

    frame->setDouble("ty", 5.0);
    DagNode::connect(aim, "signal", camera, "constraintAim");
    DagNode::connect(frame, "t", aim, "pos");
    DagNode::connect(locator, "pos", aim, "target");
    DagNode::connect(aim, "rx", frame, "rx");
    DagNode::connect(aim, "ry", frame, "ry");
    DagNode::connect(aim, "rz", frame, "rz");
    return nullptr;
}
