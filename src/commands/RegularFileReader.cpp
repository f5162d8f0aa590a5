#include "commands/RegularFileReader.h"

#include "commands/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t(1) << 20) && bytes % (std::size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// What an opened file is: only a regular file within the bound is read, from then on with
// blocking reads.
RegularFileReader::Status checkOpened(int fd, std::size_t maximumSize, std::size_t& size) {
    using Status = RegularFileReader::Status;
    struct stat info {};
    if (fstat(fd, &info) != 0) return Status::CannotRead;
    if (!S_ISREG(info.st_mode)) return Status::NotRegular;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maximumSize) return Status::TooLarge;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Status::CannotRead;
    size = static_cast<std::size_t>(info.st_size);
    return Status::Read;
}

}  // namespace

RegularFileReader::Status RegularFileReader::open(const std::string& path, std::size_t maximumSize,
                                                  FileDescriptor& file, std::size_t& size) {
    size = 0;
    // Not blocking: a FIFO opens at once instead of waiting for a writer, and is refused below.
    file.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return Status::CannotOpen;
    const Status status = checkOpened(file.get(), maximumSize, size);
    if (status != Status::Read) file.reset();
    return status;
}

RegularFileReader::Status RegularFileReader::read(const std::string& path, std::size_t maximumSize,
                                                  std::string& content) {
    content.clear();
    FileDescriptor fd;
    std::size_t size = 0;
    const Status opened = open(path, maximumSize, fd, size);
    if (opened != Status::Read) return opened;
    // The file may change while it is read: the bound holds for what is read, not what was seen.
    // One byte beyond the bound tells a file that is too large; without a bound, none is.
    const std::size_t limit = maximumSize == SIZE_MAX ? SIZE_MAX : maximumSize + 1;
    content.resize(std::min(size + 1, limit));
    std::size_t got = 0;
    for (;;) {
        if (got == content.size()) {
            if (got >= limit) {
                content.clear();
                return Status::TooLarge;
            }
            content.resize(std::min(limit, std::max<std::size_t>(2 * got, 4096)));
        }
        const ssize_t n = ::read(fd.get(), &content[got], content.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            content.clear();
            return Status::CannotRead;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    return Status::Read;
}

std::string RegularFileReader::reason(Status status, std::size_t maximumSize, const char* kind) {
    switch (status) {
    case Status::Read: return "was read";
    case Status::CannotOpen: return "cannot be opened";
    case Status::NotRegular: return "is not a regular file";
    case Status::TooLarge: return "is larger than " + sizeText(maximumSize) + ", more than any " + std::string(kind) + " holds";
    case Status::CannotRead: return "cannot be read";
    }
    return "cannot be read";
}
