#include "commands/SafeFileWriter.h"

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
        return true;
    }
    if (!S_ISREG(st.st_mode)) return fail(error, "not a regular file");
    if (!mayWrite(plan.file, W_OK)) return failWithErrno(error);
    plan.way = mayWrite(directoryOf(plan.file), W_OK | X_OK) ? Way::Replace : Way::InPlace;
    return true;
}

// A file size limit sends SIGXFSZ, whose default action ends the program; ignored, the write
// that meets the limit fails with EFBIG instead and is reported like one on a full disk.
class SignalIgnored {
public:
    explicit SignalIgnored(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        active_ = sigaction(signal_, &ignore, &previous_) == 0;
    }
    ~SignalIgnored() {
        if (active_) sigaction(signal_, &previous_, nullptr);
    }
    SignalIgnored(const SignalIgnored&) = delete;
    SignalIgnored& operator=(const SignalIgnored&) = delete;

private:
    int signal_;
    bool active_ = false;
    struct sigaction previous_ {};
};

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

std::string temporaryPrefixFor(const std::string& file) { return file + ".~"; }

// A name in the target's own directory, so that the rename stays on one file system.
int createTemporary(const std::string& file, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryPrefixFor(file) + std::to_string(static_cast<long>(getpid())) + "." +
                    std::to_string(attempt);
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

bool replace(const std::string& file, const std::string& content, std::string& error) {
    std::string temporary;
    const int fd = createTemporary(file, temporary);
    if (fd < 0) return failWithErrno(error);
    copyModeOf(file, fd);
    bool ok = writeAll(fd, content) || failWithErrno(error);
    ok = finish(fd, ok, error);
    if (ok && std::rename(temporary.c_str(), file.c_str()) != 0) ok = failWithErrno(error);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// The process number of a temporary of the file named base ("<base>.~<process>.<n>"), or 0 for
// any other name.
long temporaryOwner(const std::string& name, const std::string& base) {
    const std::string prefix = temporaryPrefixFor(base);
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* p = name.c_str() + prefix.size();
    long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (pid > (INT_MAX - 9) / 10) return 0;
        pid = 10 * pid + (*p - '0');
    }
    if (digits == 0 || *p != '.' || p[1] == '\0') return 0;
    for (++p; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return 0;
    return pid;
}

bool processIsAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Temporaries of this file whose process is gone were left by a save that was killed.
void removeStaleTemporaries(const std::string& file) {
    const std::string directory = directoryOf(file);
    const std::string base = baseNameOf(file);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const long owner = temporaryOwner(entry->d_name, base);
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
    const SignalIgnored sizeLimitReported(SIGXFSZ);
    if (plan.way == Way::InPlace) return writeInPlace(plan.file, content, error);
    if (!replace(plan.file, content, error)) return false;
    removeStaleTemporaries(plan.file);
    return true;
}
