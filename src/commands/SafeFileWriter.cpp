#include "commands/SafeFileWriter.h"

#include "commands/CopyOnWriteRoom.h"
#include "commands/FileAttributes.h"
#include "commands/FileDescriptor.h"
#include "commands/StaleTemporaries.h"
#include "commands/TemporaryFile.h"
#include "commands/TemporaryMark.h"
#include "commands/TemporaryName.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// How a target is written: through a temporary file renamed over it, or, where the folder takes
// no new file, in place.
enum class Way { Replace, InPlace };

struct Plan {
    std::string target;  // as the caller named it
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
    plan.target = target;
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

// Writes size bytes from data at offset of the file open as fd.
bool writeAll(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// Flushes the file to disk and closes it; every step checked.
bool finish(int fd, bool ok, std::string& error) {
    if (ok && fsync(fd) != 0) ok = failWithErrno(error);
    if (close(fd) != 0 && ok) ok = failWithErrno(error);
    return ok;
}

// Why a file is written in place, as its warning says.
constexpr char BecauseFolderClosed[] = "its folder takes no new file";
constexpr char BecauseOwnerNotKept[] = "a new file would not keep its owner and group";
constexpr char BecauseUnmarked[] = "no temporary file beside it could be marked as one";
constexpr char BecauseDiskFull[] = "the disk is too full for a temporary file beside it to be marked as one";
constexpr char BecauseQuotaFull[] = "the saver's disk quota is too full for a temporary file beside it to be marked as one";

// The mark takes a block of its own where the file system keeps attributes apart from the file
// (XFS), so on a nearly full disk it is the mark that meets the full disk first: that is the
// cause to tell.
const char* whyUnmarked(int reason) {
    if (reason == ENOSPC) return BecauseDiskFull;
    if (reason == EDQUOT) return BecauseQuotaFull;
    return BecauseUnmarked;
}

// "its attribute "a"", or "its attributes "a", "b"".
std::string itsAttributes(const std::vector<std::string>& names) {
    std::string text = names.size() == 1 ? "its attribute " : "its attributes ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    return text;
}

// ---- through a temporary file -----------------------------------------------------------------

// Read-only where it may be, so that it can be synced; as a mere path where the user may not
// read it, as a folder may allow adding files but not listing them.
int openFolder(const std::string& folder) {
    const int fd = openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    InPlace,  // a new file would not keep what the old one has: the temporary is gone
};

Replacement failed(std::string& error) {
    failWithErrno(error);
    return Replacement::Failed;
}

// Of the attributes a new file could not take, those that the old file keeps if it is written in
// place.
std::vector<std::string> keptOnlyInPlace(const std::vector<std::string>& notGiven) {
    std::vector<std::string> kept;
    for (const std::string& name : notGiven)
        if (FileAttributes::keptInPlace(name)) kept.push_back(name);
    return kept;
}

// Said once the new file bears the target's name: the old one's file capabilities, which no save
// but root's can carry over, and which a write in place would have taken off as well.
void warnCapabilitiesLost(const std::string& target) {
    std::cerr << "Warning: " << target << " loses its file capabilities (\"security.capability\"): only root may"
              << " give them to a file." << std::endl;
}

// The temporary takes the old file's owner and group at once, while it is empty and private;
// the rest of who may read and write the old file is carried over only once the content is all
// there. Where the new file cannot take all of that, the old one is written in place instead,
// for the reason set in why. A new file is made as any other, at the mode the umask (or the
// folder's default access list) gives it.
Replacement replace(int folder, const Plan& plan, const std::string& content, std::string& why, std::string& error) {
    FileAttributes old;
    const bool replacing = old.read(plan.file);
    std::string temporary;
    const mode_t mode = replacing ? old.privateMode() : 0666;
    bool unmarked = false;
    FileDescriptor fd(TemporaryFile::create(folder, plan.temporaryStem, mode, temporary, unmarked));
    // A temporary that a killed save would leave unmarked is never named: the file goes as where
    // none can be made, in place, and a new one not at all.
    if (fd.get() < 0 && unmarked && replacing) {
        why = whyUnmarked(errno);
        return Replacement::InPlace;
    }
    if (fd.get() < 0) return failed(error);
    const auto goInPlace = [&](const std::string& reason) {
        unlinkat(folder, temporary.c_str(), 0);
        why = reason;
        return Replacement::InPlace;
    };
    // Asked while the temporary is empty, so that a save that has to go in place has cost nothing.
    if (replacing && !old.giveOwnerAndGroup(fd.get())) return goInPlace(BecauseOwnerNotKept);
    // The temporary stays open, and so locked, until it is renamed: up to then, any other save
    // of the same file sees it as a live one.
    bool ok = writeAll(fd.get(), content.data(), content.size(), 0) || failWithErrno(error);
    bool capabilitiesLost = false;
    if (ok && replacing) {
        const std::vector<std::string> notGiven = old.applyTo(fd.get());
        const std::vector<std::string> keptInPlace = keptOnlyInPlace(notGiven);
        if (!keptInPlace.empty()) return goInPlace("a new file would not keep " + itsAttributes(keptInPlace));
        capabilitiesLost = !notGiven.empty();
    }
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
    if (capabilitiesLost) warnCapabilitiesLost(plan.target);
    return syncFolder(folder, error) ? Replacement::Done : Replacement::Failed;
}

// ---- in place ---------------------------------------------------------------------------------

// A stretch of a file that reads as zeros and holds no blocks, as the file system tells it.
struct Hole {
    off_t start;
    off_t end;
};

// The holes of the file open as fd, size bytes long, that begin before end, each as far as it
// goes. None where the file system tells no holes.
std::vector<Hole> holesBefore(int fd, off_t end, off_t size) {
    std::vector<Hole> holes;
    for (off_t at = 0; at < end;) {
        // A file system that tells no holes answers the file's end.
        const off_t hole = lseek(fd, at, SEEK_HOLE);
        if (hole < 0 || hole >= end) break;
        const off_t data = lseek(fd, hole, SEEK_DATA);
        const off_t stop = data < 0 ? size : data;  // no data after it: a hole to the end
        if (stop <= hole) break;
        holes.push_back({hole, stop});
        at = stop;
    }
    return holes;
}

// The bytes of holes below end.
off_t holeBytesBelow(const std::vector<Hole>& holes, off_t end) {
    off_t bytes = 0;
    for (const Hole& hole : holes) bytes += std::min(hole.end, end) - hole.start;
    return bytes;
}

// Writes the holes below end of the file open as fd with the zeros they read as, which changes
// no byte but takes the blocks a write there would need.
bool fillHoles(int fd, const std::vector<Hole>& holes, off_t end) {
    static const char zeros[4096] = {};
    for (const Hole& hole : holes) {
        const off_t stop = std::min(hole.end, end);
        for (off_t from = hole.start; from < stop; from += static_cast<off_t>(sizeof zeros))
            if (!writeAll(fd, zeros, static_cast<std::size_t>(std::min<off_t>(sizeof zeros, stop - from)), from))
                return false;
    }
    return true;
}

// Gives back the blocks that a reservation or zeros took in a hole of the file open as fd, size
// bytes long: it reads as zeros before and after. A hole that runs to the file's end is punched
// to the end of the block that holds it, past the end, so that no block of it is kept.
bool punchHole(int fd, const Hole& hole, off_t size) {
    struct stat st {};
    const off_t block = fstat(fd, &st) == 0 && st.st_blksize > 0 ? st.st_blksize : 1;
    const off_t end = hole.end < size ? hole.end : (size + block - 1) / block * block;
    return fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, hole.start, end - hole.start) == 0;
}

// Whether the disk of the file open as fd has room for bytes more of it, as its count of free
// blocks tells, with the index blocks that a file system mapping a file block by block (ext2,
// ext3) takes for them: one for every block's worth of 4-byte block numbers, and two above those.
bool hasRoomFor(int fd, off_t bytes, std::string& error) {
    struct statvfs disk {};
    if (fstatvfs(fd, &disk) != 0) return failWithErrno(error);
    const unsigned long long block = disk.f_frsize > 0 ? disk.f_frsize : 1;
    const unsigned long long blocks = (static_cast<unsigned long long>(bytes) + block - 1) / block;
    const unsigned long long index = blocks / std::max(block / 4, 1ULL) + 2;
    return disk.f_bavail >= blocks + index || fail(error, std::strerror(ENOSPC));
}

// Takes the blocks the new content needs, and writes its end past the old end, which changes no
// old byte. The blocks are reserved where the file system can; where it cannot (ext2, ext3, NFS
// before 4.2, many FUSE systems) the zeros of the old content's holes are written too, and a sync
// then makes a file system that finds the disk full only as the data goes out, as a network one
// does, say so now.
bool takeRoom(int fd, off_t oldSize, const std::vector<Hole>& holes, const std::string& content, std::string& error) {
    const off_t newSize = static_cast<off_t>(content.size());
    const bool reserved = newSize == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0;
    if (!reserved && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) return failWithErrno(error);
    bool ok = newSize <= oldSize ||
              writeAll(fd, content.data() + oldSize, static_cast<std::size_t>(newSize - oldSize), oldSize);
    if (reserved) return ok || failWithErrno(error);
    ok = ok && fillHoles(fd, holes, std::min(oldSize, newSize));
    const bool written = !holes.empty() || newSize > oldSize;
    ok = ok && (!written || fdatasync(fd) == 0);
    return ok || failWithErrno(error);
}

// Nothing of the old content is given up before the whole new content is known to fit: within
// the file size limit, and on the disk. A save that does not fit leaves the file and the disk's
// free room as they were: what was taken past the old end goes with the cut back to the old
// length, what was taken in holes is punched out again. Where the file system cannot punch
// holes, the holes are filled only when the free blocks are seen to hold them and the new end
// (and a disk that fills up meanwhile keeps the zeros: no old byte is changed). Where writing
// over old blocks may take new ones (CopyOnWriteRoom), which nothing can reserve, the free room
// must hold the whole new content before anything is written.
bool makeRoom(int fd, off_t oldSize, const std::string& content, std::string& error) {
    const off_t newSize = static_cast<off_t>(content.size());
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && content.size() > limit.rlim_cur)
        return fail(error, std::strerror(EFBIG));
    const off_t overOld = std::min(oldSize, newSize);
    if (CopyOnWriteRoom::mayTakeNewBlocks(fd, overOld) && !CopyOnWriteRoom::holds(fd, newSize))
        return failWithErrno(error);
    const std::vector<Hole> holes = holesBefore(fd, overOld, oldSize);
    // Punching a hole that is still one changes nothing: it tells whether the holes can be given back.
    const bool givenBack = holes.empty() || punchHole(fd, holes.front(), oldSize);
    const off_t growth = std::max<off_t>(newSize - oldSize, 0);
    if (!givenBack && !hasRoomFor(fd, holeBytesBelow(holes, overOld) + growth, error)) return false;
    if (takeRoom(fd, oldSize, holes, content, error)) return true;
    for (const Hole& hole : holes) punchHole(fd, hole, oldSize);
    const int shrunk = ftruncate(fd, oldSize);
    (void)shrunk;  // nothing more can be done for the file: the reason is the first failure's
    return false;
}

// Said once the old content is about to be given up, under the name the caller gave.
void warnInPlace(const std::string& target, const std::string& why) {
    std::cerr << "Warning: " << target << " is written in place, as " << why << ": a save that is"
              << " interrupted can damage it." << std::endl;
}

bool writeInPlace(const Plan& plan, const std::string& content, const std::string& why, std::string& error) {
    // Not blocking, and checked again once open: the file may have been swapped since the plan.
    const int fd = open(plan.file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failWithErrno(error);
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 || failWithErrno(error);
    ok = ok && (S_ISREG(st.st_mode) || fail(error, "not a regular file"));
    ok = ok && makeRoom(fd, st.st_size, content, error);
    if (ok) warnInPlace(plan.target, why);
    // Left by a save through a temporary killed just after its rename: the file is the user's.
    if (ok) TemporaryMark::clear(fd);
    // Beyond the old end, the new content is there already.
    const off_t newSize = static_cast<off_t>(content.size());
    const off_t overOld = std::min(newSize, st.st_size);
    ok = ok && (writeAll(fd, content.data(), static_cast<std::size_t>(overOld), 0) || failWithErrno(error));
    ok = ok && (newSize >= st.st_size || ftruncate(fd, newSize) == 0 || failWithErrno(error));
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
    if (plan.way == Way::InPlace) return writeInPlace(plan, content, BecauseFolderClosed, error);
    const FileDescriptor folder(openFolder(plan.folder));
    if (folder.get() < 0) return failWithErrno(error);
    StaleTemporaries::remove(folder.get(), plan.name);
    std::string why;
    switch (replace(folder.get(), plan, content, why, error)) {
    case Replacement::Done: return true;
    case Replacement::Failed: return false;
    case Replacement::InPlace: break;
    }
    // As trusted editors do: everyone keeps just the access the old file gave them, and a hard
    // link to it sees the new content.
    return writeInPlace(plan, content, why, error);
}
