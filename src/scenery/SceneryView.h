#pragma once

class DagNode;

// What the backdrop nodes (sky, image layers) share: they follow the scene's camera through
// their "camera" input and draw in the unit orthographic volume, whatever the scene's matrices.
class SceneryView {
public:
    // Connects the first camera of the scene (pre-order) to node's "camera" and the parent's
    // "renderIn" to node's "renderIn". A scene without a camera leaves "camera" unconnected.
    static void connectCamera(DagNode* node);
    // The node feeding node's "camera" input, or null.
    static DagNode* cameraOf(DagNode* node);
    // Saves transform and lighting state, turns lighting off and makes the view volume the
    // cube [-1, 1]^3 with identity model-view; endScreenSpace puts everything back.
    static void beginScreenSpace();
    static void endScreenSpace();
};
