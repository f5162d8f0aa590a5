#include "commands/SafeFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name in the target's own directory, so that the rename stays on one file system.
std::string temporaryNameFor(const std::string& path, int attempt) {
    return path + ".~" + std::to_string(static_cast<long>(getpid())) + "." + std::to_string(attempt);
}

int createTemporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameFor(path, attempt);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

// An existing file keeps its permissions when it is replaced.
void copyModeOfTarget(int fd, const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
}

// Saving over a symbolic link writes the file it points to, as an in-place save would, instead of
// replacing the link by a file of its own.
std::string replacedFile(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

SafeFileWriter::~SafeFileWriter() { discard(); }

void SafeFileWriter::discard() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    std::remove(temporary_.c_str());
}

bool SafeFileWriter::open(const std::string& target, std::string& error) {
    discard();
    path_ = replacedFile(target);
    fd_ = createTemporary(path_, temporary_);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    copyModeOfTarget(fd_, path_);
    return true;
}

bool SafeFileWriter::commit(const std::string& content, std::string& error) {
    if (fd_ < 0) {
        error = "no file open";
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    bool ok = writeAll(fd, content) && fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) std::remove(temporary_.c_str());
    return ok;
}

bool SafeFileWriter::write(const std::string& target, const std::string& content, std::string& error) {
    SafeFileWriter writer;
    return writer.open(target, error) && writer.commit(content, error);
}
