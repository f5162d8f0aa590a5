#pragma once

#include <string>
#include <sys/types.h>

// The file a save writes its content to beside its target before renaming it over the target:
// named as TemporaryName says, marked as one (TemporaryMark) and locked (TemporaryLock) for as
// long as it is open.
//
// It is made without a name (O_TMPFILE), marked and locked, and only then given its name, so no
// one ever sees it in the folder unmarked or unlocked: a save killed at any moment leaves either
// nothing or a temporary that the next save knows as one. One that cannot be marked is never
// named. Where the file system or the kernel makes no unnamed files, or cannot give one a name,
// it is made under its name and marked and locked at once, and a save killed in between leaves a
// file that no cleaner takes for a temporary.
class TemporaryFile {
public:
    // Makes a temporary of the target whose temporaries' names start with stem in the folder open
    // as folder, with mode (less the umask), and sets name to its name. Its descriptor, open for
    // writing, or -1 with errno set. A mark or a lock that fails for a reason other than a file
    // system that takes none fails it too, as such a temporary could not be told from a dead one
    // or from a file of the user's; unmarked then says that the mark failed.
    static int create(int folder, const std::string& stem, mode_t mode, std::string& name, bool& unmarked);
};
