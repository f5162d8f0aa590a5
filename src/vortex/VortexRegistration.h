#pragma once

// Enters the node types and plug types of the vortex field (vortex set, rings, velocity plot, obstacle)
// in their registries. The start-up registers the same types one by one in its table order;
// test programs call this once instead.
class VortexRegistration {
public:
    static void registerAll();
};
