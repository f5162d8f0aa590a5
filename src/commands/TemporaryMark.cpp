#include "commands/TemporaryMark.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

const char* const TemporaryMark::Name = "user.cirrovane.temporary";

namespace {

constexpr char Value[] = "1";

bool setMark(int fd) { return fsetxattr(fd, TemporaryMark::Name, Value, sizeof Value - 1, 0) == 0; }

// Where the owner bits give the maker no write, they are widened for the moment, and then narrowed
// to the same bits again (and so an access list's owner entry too).
bool setMarkThroughWidenedOwnerBits(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    const mode_t mode = st.st_mode & 07777;
    if ((mode & S_IWUSR) != 0 || fchmod(fd, mode | S_IWUSR) != 0) return false;
    const bool marked = setMark(fd);
    const int reason = errno;
    if (fchmod(fd, mode) != 0) return false;
    errno = reason;
    return marked;
}

}  // namespace

TemporaryMark::State TemporaryMark::set(int fd) {
    if (setMark(fd)) return State::Marked;
    if (errno == EACCES && setMarkThroughWidenedOwnerBits(fd)) return State::Marked;
    return errno == ENOTSUP ? State::Unsupported : State::Unmarked;
}

void TemporaryMark::clear(int fd) { fremovexattr(fd, Name); }

TemporaryMark::State TemporaryMark::of(int fd) {
    if (fgetxattr(fd, Name, nullptr, 0) >= 0) return State::Marked;
    // ENOTSUP where the file system holds no attributes at all, or no user ones.
    return errno == ENOTSUP ? State::Unsupported : State::Unmarked;
}
