#pragma once

// Enters the node types of the scene structure (scene root, clock, transform, curve, camera,
// locator, aim constraint, manipulator) in the node-type registry and the camera's frustum
// plug type in the plug-type registry. The start-up calls it once, before the root is made.
class SceneRegistration {
public:
    static void registerAll();
};
