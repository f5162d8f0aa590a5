#include "commands/SafeFileWriter.h"

#include "commands/TemporaryName.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a target is written: through a temporary file renamed over it, or, where the folder takes
// no new file, in place.
enum class Way { Replace, InPlace };

struct Plan {
    std::string file;  // the file written: the target, or the file a link to it leads to
    Way way = Way::Replace;
    std::string temporaryStem;  // where it is replaced: the path of its temporaries up to ".~<process>"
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

// The length a temporary's name may take beside file: within the file system's limit on a name,
// and within the limit on a whole path.
std::size_t roomForTemporaryName(const std::string& file, const std::string& base) {
    long nameLimit = pathconf(directoryOf(file).c_str(), _PC_NAME_MAX);
    if (nameLimit <= 0) nameLimit = NAME_MAX;
    const std::size_t folderLength = file.size() - base.size();
    const std::size_t pathRoom = folderLength < PATH_MAX - 1 ? PATH_MAX - 1 - folderLength : 0;
    return std::min(static_cast<std::size_t>(nameLimit), pathRoom);
}

// A legal target name always leaves room for a shortened stem; a file system whose names are too
// short even for that has the write refused up front, not after the caller's work.
bool planTemporaries(Plan& plan, std::string& error) {
    const std::string base = baseNameOf(plan.file);
    const std::string stem = TemporaryName::stemFor(base, roomForTemporaryName(plan.file, base));
    if (stem.empty()) return fail(error, std::strerror(ENAMETOOLONG));
    plan.temporaryStem = plan.file.substr(0, plan.file.size() - base.size()) + stem;
    return true;
}

bool makePlan(const std::string& target, Plan& plan, std::string& error) {
    if (target.empty()) return fail(error, "no file name");
    plan.file = target;
    struct stat st;
    // Writing through a link writes the file it leads to, as an in-place save would, instead of
    // replacing the link by a file of its own.
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved) == nullptr) return fail(error, "the link leads to no file");
        plan.file = resolved;
    }
    if (stat(plan.file.c_str(), &st) != 0) {
        if (errno != ENOENT) return failWithErrno(error);
        if (!mayWrite(directoryOf(plan.file), W_OK | X_OK)) return failWithErrno(error);
        plan.way = Way::Replace;
        return planTemporaries(plan, error);
    }
    if (!S_ISREG(st.st_mode)) return fail(error, "not a regular file");
    if (!mayWrite(plan.file, W_OK)) return failWithErrno(error);
    plan.way = mayWrite(directoryOf(plan.file), W_OK | X_OK) ? Way::Replace : Way::InPlace;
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

// A name in the target's own directory, so that the rename stays on one file system.
int createTemporary(const std::string& stem, std::string& temporary) {
    for (int attempt = 0; attempt < TemporaryName::Attempts; ++attempt) {
        temporary = TemporaryName::make(stem, static_cast<long>(getpid()), attempt);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// An existing file keeps its permissions when it is replaced.
void copyModeOf(const std::string& file, int fd) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
}

bool replace(const Plan& plan, const std::string& content, std::string& error) {
    const std::string& file = plan.file;
    std::string temporary;
    const int fd = createTemporary(plan.temporaryStem, temporary);
    if (fd < 0) return failWithErrno(error);
    copyModeOf(file, fd);
    bool ok = writeAll(fd, content) || failWithErrno(error);
    ok = finish(fd, ok, error);
    if (ok && std::rename(temporary.c_str(), file.c_str()) != 0) ok = failWithErrno(error);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

bool processIsAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Temporaries of this file whose process is gone were left by a save that was killed. They go
// before the file is written, as they may hold the space the new content needs.
void removeStaleTemporaries(const std::string& file) {
    const std::string directory = directoryOf(file);
    const std::string base = baseNameOf(file);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const long owner = TemporaryName::ownerOf(entry->d_name, base);
        if (owner <= 0 || owner == static_cast<long>(getpid()) || processIsAlive(owner)) continue;
        const std::string stale = directory + "/" + entry->d_name;
        struct stat st;
        if (lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(stale.c_str());
    }
    closedir(listing);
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

bool writeInPlace(const std::string& file, const std::string& content, std::string& error) {
    // Not blocking, and checked again once open: the file may have been swapped since the plan.
    const int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failWithErrno(error);
    struct stat st;
    bool ok = fstat(fd, &st) == 0 || failWithErrno(error);
    ok = ok && (S_ISREG(st.st_mode) || fail(error, "not a regular file"));
    ok = ok && fits(fd, content.size(), error);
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
    if (plan.way == Way::InPlace) return writeInPlace(plan.file, content, error);
    removeStaleTemporaries(plan.file);
    return replace(plan, content, error);
}
