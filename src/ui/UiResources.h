#pragma once

// The pictures built into the program (splash, button icons). They live in a static library,
// whose resource table the linker keeps only when something refers to it: every user of a
// picture calls ensureLoaded first.
class UiResources {
public:
    static void ensureLoaded();
};
