#pragma once

#include <sys/types.h>

// The room an overwrite takes where a file's changed blocks may be written elsewhere.
//
// There an in-place write over old content takes new blocks before it lets go of the old ones,
// and reserving space ahead (fallocate) covers only the blocks a file does not have yet: a write
// that runs out of room stops part way. Such file systems are those known to write changed blocks
// elsewhere (btrfs, bcachefs, ZFS, NILFS2), and those that hand writes on to a file system the
// writer cannot see, which may be one of them (NFS, SMB, CephFS, 9P, FUSE, overlayfs, eCryptfs),
// told apart by the kind fstatfs gives. Others (ext2, ext3, ext4, XFS, tmpfs, ...) write over a
// file's blocks where they are, but for blocks that another file shares (a copy made by reflink,
// as a plain cp makes on XFS): a write there gives the file a block of its own, so that the other
// file keeps the old content. The kernel tells which of a file's extents are shared (FIEMAP).
class CopyOnWriteRoom {
public:
    // Whether writing over the first bytes of the file open as fd may take new blocks: on a file
    // system that writes changed blocks elsewhere, or where another file shares one of them.
    static bool mayTakeNewBlocks(int fd, off_t bytes);

    // Whether the free room that the saving user may take on the disk of the file open as fd
    // holds bytes written anew, with a margin for what the file system adds (see the source),
    // once all that was written to that disk is committed. A file system that tells no size at
    // all is taken to hold them, as nothing can be checked. False with errno set otherwise:
    // ENOSPC, or why the room could not be told.
    static bool holds(int fd, off_t bytes);
};
