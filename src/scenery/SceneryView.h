#pragma once

#include "graph/Plug.h"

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
    // Who links plug of node: the viewport and the renderer link the camera they draw through
    // to the "camera" of the scene's sky and front image layer (the node at viewedPath) at
    // every picture, whatever its input.
    static Plug::Writer writerOf(const DagNode* node, const Plug* plug, const char* viewedPath);
    // Whether source -> "camera" is such a link: a camera's "signal".
    static bool isOwnWiring(const Plug* plug, const Plug* source);
    // Saves transform and lighting state, turns lighting off and makes the view volume the
    // cube [-1, 1]^3 with identity model-view; endScreenSpace puts everything back.
    static void beginScreenSpace();
    static void endScreenSpace();
};
