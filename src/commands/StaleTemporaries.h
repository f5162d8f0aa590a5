#pragma once

#include <string>

// The temporaries that killed saves of one file left in its folder (TemporaryName). They go
// before that file is written again, as they may hold the space the new content needs.
//
// A file is one of them only when it bears the mark a save sets on its temporary (TemporaryMark),
// or, on a file system that cannot hold the mark, by its name alone. A temporary is dead when its lock (TemporaryLock) can be taken, whatever process its name
// carries: a save running in another PID namespace or on another machine carries a number that
// means nothing here, and a number a killed save carried may belong to a new process since.
// Only where the file system takes no locks does the number decide: the temporary is dead when
// no process here has it.
class StaleTemporaries {
public:
    // Removes the dead temporaries of the file named base from the folder open as folder.
    static void remove(int folder, const std::string& base);
};
