#pragma once

#include "graph/DagNode.h"

#include <vector>

// The root of the node tree, at path ":". Its initialisation makes it the global root and
// builds the default scene through command lines. Pulling "update" steps every simulated node
// in a fixed order of types; pulling "renderOut" draws the root's children in a fixed order
// with a few special places (sky first, particles near the end, the manipulator and the front
// image layer last).
class NScene : public DagNode {
public:
    static const int id = 43;
    static const String& staticTypeName();  // "Scene"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    void buildDefaultScene();
    // One simulation step: "update" of every node of the update order's types; at frame 0 each
    // of them may restart the animation first (DagNode::restartAnimation), unless frame 0
    // follows a pre-roll.
    void step();
    // One draw: "renderOut" of the children in drawOrder.
    void renderPass();

    // The type names whose nodes a step updates, in order; "RingSource" names no type.
    static const std::vector<const char*>& updateOrder();
    // The nodes a step updates: for each type of updateOrder, its nodes below the root in
    // pre-order.
    std::vector<DagNode*> updateList();
    // The children in the order renderPass draws them.
    std::vector<DagNode*> drawOrder();

    // Moves ":Clock0" to frame and pulls the root's "update": the scene steps to that frame at
    // once, however far it is. A step at frame 0 from frame 0 or a later frame starts the
    // animation afresh, so frame 0 is stepped even where the clock stands at it already:
    // playing, stopping, a click on the timeline and rendering all frames all start from the same
    // state. From a negative frame (a pre-roll) frame 0 is an ordinary step.
    static void stepToFrame(int frame);

private:
    // updateList as of the tree's current structure, found again only after the tree changed:
    // a step must not search the tree and allocate every frame.
    const std::vector<DagNode*>& currentUpdateList();

    std::vector<DagNode*> updateList_;
    unsigned long long updateListVersion_ = 0;
    bool updateListFound_ = false;
};
