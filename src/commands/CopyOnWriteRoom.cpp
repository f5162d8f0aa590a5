#include "commands/CopyOnWriteRoom.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The kinds of file system, as fstatfs tells them, whose overwrites may take new blocks.
constexpr std::uint32_t MayTakeNewBlocks[] = {
    0x9123683e,  // btrfs
    0xca451a4e,  // bcachefs
    0x2fc12fc1,  // ZFS
    0x3434,      // NILFS2
    0x6969,      // NFS
    0xff534d42,  // SMB (cifs)
    0xfe534d42,  // SMB 2 and 3
    0x00c36400,  // CephFS
    0x01021997,  // 9P
    0x65735546,  // FUSE
    0x794c7630,  // overlayfs
    0xf15f,      // eCryptfs
};

// The free room such a file system tells is an estimate: btrfs counts the room for data alone,
// not the tree blocks an overwrite also rewrites and adds to (checksums, extent records: a few
// per mille of the data), and counts unallocated space as free for data that a new chunk for
// those blocks may take. A 64th of the content and 64 KB (four of btrfs's 16 KB tree blocks) on
// top leave room for that, with a wide berth; it is a margin, not a promise.
constexpr unsigned long long FixedMargin = 64 * 1024;
constexpr unsigned long long ShareMargin = 64;

bool freeRoomHolds(int fd, unsigned long long bytes) {
    struct statvfs disk {};
    if (fstatvfs(fd, &disk) != 0) return false;
    if (disk.f_blocks == 0) return true;
    const unsigned long long block = std::max<unsigned long long>(disk.f_frsize, 1);
    const unsigned long long blocks = (bytes + block - 1) / block;
    if (static_cast<unsigned long long>(disk.f_bavail) >= blocks) return true;
    errno = ENOSPC;
    return false;
}

bool writesChangedBlocksElsewhere(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    const auto kind = static_cast<std::uint32_t>(fs.f_type);
    return std::find(std::begin(MayTakeNewBlocks), std::end(MayTakeNewBlocks), kind) != std::end(MayTakeNewBlocks);
}

// The extents of a file asked for at a time.
constexpr unsigned ExtentsAsked = 64;

// Whether another file shares a block of the first bytes of the file open as fd, as the kernel
// tells it. A file system that tells no extents (tmpfs) shares none.
bool sharesBlocks(int fd, off_t bytes) {
    const auto end = static_cast<std::uint64_t>(std::max<off_t>(bytes, 0));
    alignas(struct fiemap) unsigned char asked[sizeof(struct fiemap) + ExtentsAsked * sizeof(struct fiemap_extent)];
    auto* map = reinterpret_cast<struct fiemap*>(asked);
    for (std::uint64_t from = 0; from < end;) {
        std::memset(asked, 0, sizeof asked);
        map->fm_start = from;
        map->fm_length = end - from;
        map->fm_extent_count = ExtentsAsked;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return false;
        const unsigned mapped = std::min(map->fm_mapped_extents, ExtentsAsked);
        for (unsigned i = 0; i < mapped; ++i)
            if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) != 0) return true;
        const struct fiemap_extent& last = map->fm_extents[mapped - 1];
        const std::uint64_t next = last.fe_logical + last.fe_length;
        if ((last.fe_flags & FIEMAP_EXTENT_LAST) != 0 || next <= from) return false;
        from = next;
    }
    return false;
}

}  // namespace

bool CopyOnWriteRoom::mayTakeNewBlocks(int fd, off_t bytes) {
    return writesChangedBlocksElsewhere(fd) || sharesBlocks(fd, bytes);
}

bool CopyOnWriteRoom::holds(int fd, off_t bytes) {
    const auto content = static_cast<unsigned long long>(std::max<off_t>(bytes, 0));
    const unsigned long long needed = content + content / ShareMargin + FixedMargin;
    // btrfs tells the room as of its last commit: blocks written since (by this program or any
    // other) still count as free, and blocks given up since (a temporary removed a moment ago) as
    // taken. Once what was written is committed, the room it tells is the room there is. A
    // failure to write out someone else's data is theirs to hear of, not this save's.
    syncfs(fd);
    return freeRoomHolds(fd, needed);
}
