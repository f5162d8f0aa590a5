#pragma once

#include <string>

// Writes a file whose name came from outside (a command line, a dialog) so that nothing is lost.
//
// Only a regular file is written: a FIFO, a device or a directory in the target's place is
// refused, neither waited on nor replaced. A symbolic link to a regular file has that file
// written; the link stays. A file the user may not write is refused, as opening it for writing
// would be.
//
// Where the target's folder takes new files, the content goes to a temporary file beside the
// target ("<target>.~<process>.<n>", shortened where the target's name leaves no room: see
// TemporaryName), which no one sees in the folder before it is marked as one (TemporaryMark) and
// locked until its rename (TemporaryLock): see TemporaryFile. Every write is checked and flushed
// to disk. It is private while it is written; it takes the old file's owner and group while it is
// still empty, its extended attributes and mode once the content is there (FileAttributes), and
// only then is it renamed over the target, its mark taken off and the folder synced: a failure
// before the rename removes the temporary and leaves the target as it was; one to sync the folder
// after it is told too, as the new content may then not outlive a crash. The temporary is made
// and renamed relative to the folder, so any target path shorter than PATH_MAX whose name is
// legal can be written. Before that, the temporaries of the same target that killed saves left
// behind are removed (StaleTemporaries), as they may hold the space the new content needs. A
// lock that fails for a reason other than a file system that takes none stops the save.
//
// The file is written in place, with a "Warning: " line that says why, where only the file itself
// is writable, where no temporary beside it can be marked as one, where a new file could not have
// the old one's owner and group (a saver other than root, or than the owner in the file's group),
// and where it could not take an extended attribute of the old one (a "security." one, for anyone
// but root): there a new file would take from others the access the old one gave them, and
// everyone keeps theirs only if the file stays the same. File capabilities are the exception: the
// system takes them off a file written in place too, so a new file goes without them, with a
// warning. An in-place save gives up nothing of the old content before the file size limit and
// the disk are known to take the whole new content: where the file system cannot reserve the
// space, the new content's end is written past the old end first, and zeros into the old
// content's holes. Where writing over old blocks may take new ones, which nothing can reserve (a
// file system that writes changed blocks elsewhere, or blocks that another file shares: see
// CopyOnWriteRoom), it starts only when the disk's free room holds the whole new content. One
// that does not fit gives back what it took, and leaves the file and the disk's free room as they
// were. A save so interrupted can leave the file damaged, and every hard link to the file sees the
// new content.
//
// A write that meets the file size limit fails like one on a full disk, in a program that
// ignores the signal such a write sends (FileSizeLimitSignal). The writer itself leaves the
// process's signal settings alone: they are shared by every thread.
class SafeFileWriter {
public:
    // Whether target can be written, creating and changing nothing, so that a caller learns it
    // before costly work to fill the file. False with a short reason otherwise.
    static bool check(const std::string& target, std::string& error);

    // Makes content the whole content of target. False with a short reason on any failure.
    static bool write(const std::string& target, const std::string& content, std::string& error);
};
