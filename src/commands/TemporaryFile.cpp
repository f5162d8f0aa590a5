#include "commands/TemporaryFile.h"

#include "commands/FileDescriptor.h"
#include "commands/TemporaryLock.h"
#include "commands/TemporaryMark.h"
#include "commands/TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string nameAt(const std::string& stem, int attempt) {
    return TemporaryName::make(stem, static_cast<long>(getpid()), attempt);
}

bool lockedOrUnlockable(TemporaryLock::Outcome lock) {
    // Where the file system takes no locks, the process number in the name protects the file.
    return lock == TemporaryLock::Outcome::Taken || lock == TemporaryLock::Outcome::Unsupported;
}

// Gives the unnamed file open as fd the name in the folder open as folder: through the
// descriptor itself where the kernel lets this user, else through the descriptor's entry in
// /proc, as older kernels let only the administrator link a descriptor.
bool giveName(int fd, int folder, const std::string& name) {
    if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, entry, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

enum class Unnamed {
    Made,         // the file is open, marked, locked and named
    Failed,       // the save stops: errno says why
    Unmarked,     // the file could not be marked: it is gone, unnamed; errno says why
    Unavailable,  // the file system or the kernel makes or names no unnamed file
};

Unnamed createUnnamed(int folder, const std::string& stem, mode_t mode, std::string& name, int& made) {
    FileDescriptor fd(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (fd.get() < 0) return Unnamed::Unavailable;
    if (!TemporaryMark::markedWherePossible(TemporaryMark::set(fd.get()))) return Unnamed::Unmarked;
    if (!lockedOrUnlockable(TemporaryLock::take(fd.get()))) return Unnamed::Failed;
    for (int attempt = 0; attempt < TemporaryName::Attempts; ++attempt) {
        name = nameAt(stem, attempt);
        if (giveName(fd.get(), folder, name)) {
            made = fd.release();
            return Unnamed::Made;
        }
        if (errno != EEXIST) return Unnamed::Unavailable;
    }
    errno = EEXIST;
    return Unnamed::Failed;
}

// Where the mark or the lock fails for a reason other than a file system that takes none, the
// temporary could not be told from a dead one: it goes, with that reason.
int giveUp(int folder, const std::string& name, int fd) {
    const int reason = errno;
    if (TemporaryLock::leadsTo(folder, name.c_str(), fd)) unlinkat(folder, name.c_str(), 0);
    errno = reason;
    return -1;
}

// Named at once, then marked and locked, and then checked: a save elsewhere may have taken the
// fresh file for a dead one in the moment before the lock, and removed it, in which case another
// name is tried. One that cannot be marked goes at once.
int createNamed(int folder, const std::string& stem, mode_t mode, std::string& name, bool& unmarked) {
    for (int attempt = 0; attempt < TemporaryName::Attempts; ++attempt) {
        name = nameAt(stem, attempt);
        FileDescriptor fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        unmarked = !TemporaryMark::markedWherePossible(TemporaryMark::set(fd.get()));
        if (unmarked) return giveUp(folder, name, fd.get());
        const TemporaryLock::Outcome lock = TemporaryLock::take(fd.get());
        if (lock == TemporaryLock::Outcome::Held) continue;
        if (lock == TemporaryLock::Outcome::Failed) return giveUp(folder, name, fd.get());
        if (TemporaryLock::leadsTo(folder, name.c_str(), fd.get())) return fd.release();
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int TemporaryFile::create(int folder, const std::string& stem, mode_t mode, std::string& name, bool& unmarked) {
    int made = -1;
    unmarked = false;
    switch (createUnnamed(folder, stem, mode, name, made)) {
    case Unnamed::Made: return made;
    case Unnamed::Failed: return -1;
    case Unnamed::Unmarked: unmarked = true; return -1;
    case Unnamed::Unavailable: break;
    }
    return createNamed(folder, stem, mode, name, unmarked);
}
