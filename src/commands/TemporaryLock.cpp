#include "commands/TemporaryLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

TemporaryLock::Outcome TemporaryLock::take(int fd) {
    const int access = fcntl(fd, F_GETFL);
    if (access < 0) return Outcome::Failed;
    struct flock lock {};
    lock.l_type = (access & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    lock.l_pid = 0;  // as a lock of the open file description requires
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Outcome::Taken;
    switch (errno) {
    case EAGAIN:
    case EACCES: return Outcome::Held;
    // No lock manager (a network file system without one), no locks on this file system, or a
    // kernel without locks of the open file description.
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL: return Outcome::Unsupported;
    default: return Outcome::Failed;
    }
}

bool TemporaryLock::leadsTo(int folder, const char* name, int fd) {
    struct stat named {};
    struct stat opened {};
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}
