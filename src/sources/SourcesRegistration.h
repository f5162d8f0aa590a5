#pragma once

// Enters the node types and plug types of the flow sources and steering nodes in their
// registries. The start-up registers the same types one by one in its table order; test
// programs call this once instead.
class SourcesRegistration {
public:
    static void registerAll();
};
