#pragma once

// Fills the program's three type registries before anything else runs: the commands, then the
// node types, then the node-specific plug types, each in the program's table order. Types that
// are not part of the program yet are simply not there.
class StartupRegistration {
public:
    static void registerAll();
};
