#include "commands/StaleTemporaries.h"

#include "commands/FileDescriptor.h"
#include "commands/TemporaryLock.h"
#include "commands/TemporaryMark.h"
#include "commands/TemporaryName.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opened for writing where the user may, so that the lock that tests it is exclusive: no two
// cleaners hold it at once, so none removes a name that another has freed and a new save has
// taken since. A file the user may only read gets a shared lock, which still tells a live save
// from a dead one; one the user may not even read is left, as that cannot be told. Neither
// waiting on a FIFO nor following a link.
int openToTest(int folder, const char* name) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = openat(folder, name, O_RDWR | flags);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(folder, name, O_RDONLY | flags);
}

bool processIsAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// A file of the user may bear a temporary's name: only one that bears the mark too is taken for
// one, or, on a file system that holds no mark, any.
bool isMarked(int fd) { return TemporaryMark::markedWherePossible(TemporaryMark::of(fd)); }

void removeIfDead(int folder, const char* name, long owner) {
    const FileDescriptor file(openToTest(folder, name));
    struct stat st {};
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || !isMarked(file.get())) return;
    const TemporaryLock::Outcome lock = TemporaryLock::take(file.get());
    const bool dead = lock == TemporaryLock::Outcome::Taken ||
                      (lock == TemporaryLock::Outcome::Unsupported && !processIsAlive(owner));
    // Removed while the lock is held, and only while the name leads to the file tested: a save
    // may have made a new temporary of the same name since the listing.
    if (dead && TemporaryLock::leadsTo(folder, name, file.get())) unlinkat(folder, name, 0);
}

}  // namespace

void StaleTemporaries::remove(int folder, const std::string& base) {
    // A listing of its own: the folder's handle may be one that cannot be read.
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* listing = fdopendir(listed);
    if (listing == nullptr) {
        close(listed);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const long owner = TemporaryName::ownerOf(entry->d_name, base);
        if (owner > 0) removeIfDead(folder, entry->d_name, owner);
    }
    closedir(listing);
}
