#pragma once

// Enters the node types of the scenery (sky, image layers, ground plane, water) in the
// node-type registry and their plug types in the plug-type registry. The start-up enters the
// same types itself, in its own order; this serves programs that want the scenery alone.
class SceneryRegistration {
public:
    static void registerAll();
};
