#pragma once

// The advisory lock a save holds on its temporary file from creation to the rename, by which any
// other save tells a live temporary from one that a killed save left behind. It is a lock of the
// open file description, not of the process: other processes, processes in other PID namespaces
// of the same kernel, network file systems that support locks, and other descriptors of the
// same file in this very process all see it, and it goes with the last descriptor that shares it.
class TemporaryLock {
public:
    enum class Outcome {
        Taken,        // held now through fd, until fd is closed
        Held,         // someone else holds a lock on the file
        Unsupported,  // the file system takes no locks
        Failed,       // any other reason
    };

    // Takes the lock on the whole file open as fd without waiting: an exclusive one when fd is
    // open for writing, else a shared one, which still excludes any exclusive holder.
    static Outcome take(int fd);

    // Whether name in the folder open as folder leads to the file open as fd. A lock holds a
    // file, not a name: once it is taken, this tells that the name was not removed or given to
    // another file meanwhile.
    static bool leadsTo(int folder, const char* name, int fd);
};
