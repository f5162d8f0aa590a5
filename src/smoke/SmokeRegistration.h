#pragma once

// Enters the smoke particle system and the smoke emitter in the node-type registry and the two
// particle-list plug types in the plug-type registry. The start-up registers the same types one
// by one in its table order; test programs call this once instead.
class SmokeRegistration {
public:
    static void registerAll();
};
