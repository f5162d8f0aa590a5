#pragma once

#include "graph/DagNode.h"
#include "scene/AnimationStep.h"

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
    // A file replaced the scene: the frame of the last step is the one its nodes stored.
    void afterReading() override;

    void buildDefaultScene();
    // One simulation step: "update" of every node of the update order's types. The kind of the
    // step (AnimationStep) is decided once, here; where it starts the animation afresh, each of
    // the nodes restarts first (DagNode::restartAnimation).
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
    // once, however far it is. A step to frame 0 from frame 0 or a later frame starts the
    // animation afresh (AnimationStep), so frame 0 is stepped even where the clock stands at it
    // already: Play and a click on the timeline start from the same state. From a negative frame
    // (a pre-roll) frame 0 is an ordinary step.
    static void stepToFrame(int frame);
    // The same step, asked to start the animation afresh wherever the clock stands, and taken
    // even where it stands at frame already: Stop and Render All Frames, so that a shot gives
    // the same frames whatever was played or rendered before.
    static void startAfreshAt(int frame);

private:
    static void stepTo(int frame, bool afresh);
    // The frame the scene's nodes last stepped to, as the first of them that keeps it stores
    // it; frame itself where none does.
    int frameTheNodesSteppedTo(int frame);

    // updateList as of the tree's current structure, found again only after the tree changed:
    // a step must not search the tree and allocate every frame.
    const std::vector<DagNode*>& currentUpdateList();

    std::vector<DagNode*> updateList_;
    unsigned long long updateListVersion_ = 0;
    bool updateListFound_ = false;
    AnimationStep animation_;
    bool afreshAsked_ = false;
};
