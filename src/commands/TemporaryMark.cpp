#include "commands/TemporaryMark.h"

#include <cerrno>
#include <sys/xattr.h>

const char* const TemporaryMark::Name = "user.cirrovane.temporary";

namespace {

constexpr char Value[] = "1";

}  // namespace

void TemporaryMark::set(int fd) { fsetxattr(fd, Name, Value, sizeof Value - 1, 0); }

void TemporaryMark::clear(int fd) { fremovexattr(fd, Name); }

TemporaryMark::State TemporaryMark::of(int fd) {
    if (fgetxattr(fd, Name, nullptr, 0) >= 0) return State::Marked;
    // ENOTSUP where the file system holds no attributes at all, or no user ones.
    return errno == ENOTSUP ? State::Unsupported : State::Unmarked;
}
