#include "commands/SafeFileWriter.h"

#include "commands/FileAttributes.h"
#include "commands/FileDescriptor.h"
#include "commands/StaleTemporaries.h"
#include "commands/TemporaryLock.h"
#include "commands/TemporaryMark.h"
#include "commands/TemporaryName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a target is written: through a temporary file renamed over it, or, where the folder takes
// no new file, in place.
enum class Way { Replace, InPlace };

struct Plan {
    std::string file;    // the file written: the target, or the file a link to it leads to
    std::string folder;  // the folder file is in
    std::string name;    // the name of file in its folder
    Way way = Way::Replace;
    std::string temporaryStem;  // where it is replaced: its temporaries' names up to ".~<process>"
};

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asked with the effective user, as opening the file would be.
bool mayWrite(const std::string& path, int mode) {
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

bool fail(std::string& error, const char* reason) {
    error = reason;
    return false;
}

bool failWithErrno(std::string& error) { return fail(error, std::strerror(errno)); }

// The temporary is made and renamed relative to its folder's handle, so only the file system's
// limit on a name binds its name, however long the folder's path. A legal target name always
// leaves room for a shortened stem; a file system whose names are too short even for that has
// the write refused up front, not after the caller's work.
bool planTemporaries(Plan& plan, std::string& error) {
    long nameLimit = pathconf(plan.folder.c_str(), _PC_NAME_MAX);
    if (nameLimit <= 0) nameLimit = NAME_MAX;
    plan.temporaryStem = TemporaryName::stemFor(plan.name, static_cast<std::size_t>(nameLimit));
    return !plan.temporaryStem.empty() || fail(error, std::strerror(ENAMETOOLONG));
}

bool makePlan(const std::string& target, Plan& plan, std::string& error) {
    if (target.empty()) return fail(error, "no file name");
    // The folder is opened by its path, which the system takes only up to PATH_MAX bytes with
    // the closing NUL.
    if (target.size() >= PATH_MAX) return fail(error, std::strerror(ENAMETOOLONG));
    plan.file = target;
    struct stat st;
    // Writing through a link writes the file it leads to, as an in-place save would, instead of
    // replacing the link by a file of its own.
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved) == nullptr) return fail(error, "the link leads to no file");
        plan.file = resolved;
    }
    plan.folder = directoryOf(plan.file);
    plan.name = baseNameOf(plan.file);
    if (stat(plan.file.c_str(), &st) != 0) {
        if (errno != ENOENT) return failWithErrno(error);
        if (!mayWrite(plan.folder, W_OK | X_OK)) return failWithErrno(error);
        plan.way = Way::Replace;
        return planTemporaries(plan, error);
    }
    if (!S_ISREG(st.st_mode)) return fail(error, "not a regular file");
    if (!mayWrite(plan.file, W_OK)) return failWithErrno(error);
    plan.way = mayWrite(plan.folder, W_OK | X_OK) ? Way::Replace : Way::InPlace;
    return plan.way == Way::InPlace || planTemporaries(plan, error);
}

bool writeAll(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Flushes the file to disk and closes it; every step checked.
bool finish(int fd, bool ok, std::string& error) {
    if (ok && fsync(fd) != 0) ok = failWithErrno(error);
    if (close(fd) != 0 && ok) ok = failWithErrno(error);
    return ok;
}

// ---- through a temporary file -----------------------------------------------------------------

// Read-only where it may be, so that it can be synced; as a mere path where the user may not
// read it, as a folder may allow adding files but not listing them.
int openFolder(const std::string& folder) {
    const int fd = openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Where the lock fails for a reason other than a file system that takes none, the temporary
// could not be told from a dead one: it goes, and the save stops with that reason.
int giveUp(int folder, const std::string& temporary, int fd) {
    const int reason = errno;
    if (TemporaryLock::leadsTo(folder, temporary.c_str(), fd)) unlinkat(folder, temporary.c_str(), 0);
    errno = reason;
    return -1;
}

// A name in the target's own folder, so that the rename stays on one file system, made with
// mode and marked as a temporary. Locked at once and then checked: a save elsewhere may have
// taken the fresh file for a dead one in the moment before the lock, and removed it, in which
// case another name is tried.
int createTemporary(int folder, const std::string& stem, mode_t mode, std::string& temporary) {
    for (int attempt = 0; attempt < TemporaryName::Attempts; ++attempt) {
        temporary = TemporaryName::make(stem, static_cast<long>(getpid()), attempt);
        FileDescriptor fd(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        TemporaryMark::set(fd.get());
        // Where the file system takes no locks, the process number in the name protects it.
        const TemporaryLock::Outcome lock = TemporaryLock::take(fd.get());
        if (lock == TemporaryLock::Outcome::Held) continue;
        if (lock == TemporaryLock::Outcome::Failed) return giveUp(folder, temporary, fd.get());
        if (TemporaryLock::leadsTo(folder, temporary.c_str(), fd.get())) return fd.release();
    }
    errno = EEXIST;
    return -1;
}

// So that the rename survives a crash as the content does. A folder open as a mere path, or on
// a file system that cannot sync folders, is left to the system.
bool syncFolder(int folder, std::string& error) {
    return fsync(folder) == 0 || errno == EBADF || errno == EINVAL || failWithErrno(error);
}

// What became of a save through a temporary file.
enum class Replacement {
    Done,
    Failed,
    OwnerNotKept,  // the new file could not be given the old one's owner and group: nothing done
};

Replacement failed(std::string& error) {
    failWithErrno(error);
    return Replacement::Failed;
}

// The temporary takes the old file's owner and group at once, while it is empty and private;
// the rest of who may read and write the old file is carried over only once the content is all
// there. A new file is made as any other, at the mode
// the umask (or the folder's default access list) gives it.
Replacement replace(int folder, const Plan& plan, const std::string& content, std::string& error) {
    FileAttributes old;
    const bool replacing = old.read(plan.file);
    std::string temporary;
    FileDescriptor fd(createTemporary(folder, plan.temporaryStem, replacing ? old.privateMode() : 0666, temporary));
    if (fd.get() < 0) return failed(error);
    // Asked while the temporary is empty, so that a save that has to go in place has cost nothing.
    if (replacing && !old.giveOwnerAndGroup(fd.get())) {
        unlinkat(folder, temporary.c_str(), 0);
        return Replacement::OwnerNotKept;
    }
    // The temporary stays open, and so locked, until it is renamed: up to then, any other save
    // of the same file sees it as a live one.
    bool ok = writeAll(fd.get(), content) || failWithErrno(error);
    if (ok && replacing) old.applyTo(fd.get());
    ok = ok && (fsync(fd.get()) == 0 || failWithErrno(error));
    ok = ok && (renameat(folder, temporary.c_str(), folder, plan.name.c_str()) == 0 || failWithErrno(error));
    if (!ok) {
        unlinkat(folder, temporary.c_str(), 0);
        return Replacement::Failed;
    }
    // Only once the file bears the target's name, which no cleaner takes for a temporary's: a
    // save killed at any moment before leaves a temporary that the next one knows as such. One
    // killed after leaves the mark on the saved file, which no save carries over.
    TemporaryMark::clear(fd.get());
    return syncFolder(folder, error) ? Replacement::Done : Replacement::Failed;
}

// ---- in place ---------------------------------------------------------------------------------

// Nothing of the old content is given up before the whole new content is known to fit: within
// the file size limit, and on the disk (space reserved without changing the file).
bool fits(int fd, std::size_t size, std::string& error) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return fail(error, std::strerror(EFBIG));
#ifdef FALLOC_FL_KEEP_SIZE
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        return failWithErrno(error);
#endif
    return true;
}

// Why a file is written in place, as its warning says.
constexpr char BecauseFolderClosed[] = "its folder takes no new file";
constexpr char BecauseOwnerNotKept[] = "a new file would not keep its owner and group";

// Said once the old content is about to be given up, under the name the caller gave.
void warnInPlace(const std::string& target, const char* why) {
    std::cerr << "Warning: " << target << " is written in place, as " << why << ": a save that is"
              << " interrupted can damage it." << std::endl;
}

bool writeInPlace(const std::string& target, const std::string& file, const std::string& content, const char* why,
                  std::string& error) {
    // Not blocking, and checked again once open: the file may have been swapped since the plan.
    const int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failWithErrno(error);
    struct stat st;
    bool ok = fstat(fd, &st) == 0 || failWithErrno(error);
    ok = ok && (S_ISREG(st.st_mode) || fail(error, "not a regular file"));
    ok = ok && fits(fd, content.size(), error);
    if (ok) warnInPlace(target, why);
    // Left by a save through a temporary killed just after its rename: the file is the user's.
    if (ok) TemporaryMark::clear(fd);
    ok = ok && (writeAll(fd, content) || failWithErrno(error));
    ok = ok && (ftruncate(fd, static_cast<off_t>(content.size())) == 0 || failWithErrno(error));
    return finish(fd, ok, error);
}

}  // namespace

bool SafeFileWriter::check(const std::string& target, std::string& error) {
    Plan plan;
    return makePlan(target, plan, error);
}

bool SafeFileWriter::write(const std::string& target, const std::string& content, std::string& error) {
    // Planned again here: a caller that checked first may have worked a long time since.
    Plan plan;
    if (!makePlan(target, plan, error)) return false;
    if (plan.way == Way::InPlace) return writeInPlace(target, plan.file, content, BecauseFolderClosed, error);
    const FileDescriptor folder(openFolder(plan.folder));
    if (folder.get() < 0) return failWithErrno(error);
    StaleTemporaries::remove(folder.get(), plan.name);
    switch (replace(folder.get(), plan, content, error)) {
    case Replacement::Done: return true;
    case Replacement::Failed: return false;
    case Replacement::OwnerNotKept: break;
    }
    // As trusted editors do: everyone keeps just the access the old file gave them, and a hard
    // link to it sees the new content.
    return writeInPlace(target, plan.file, content, BecauseOwnerNotKept, error);
}
