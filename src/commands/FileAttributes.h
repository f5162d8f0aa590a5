#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Who may read and write a file, as a save carries it over to the new file that replaces it:
// the owner, the group, the mode and the extended attributes, the access list among them.
//
// The new file is made private (privateMode) and given all that before the rename. Its owner and
// group come first, while it is still empty: a saver that may not give it both (anyone but root,
// or the owner where the owner is a member of the file's group) learns so before writing, and
// writes the old file in place instead, as any other owner or group would take from someone the
// access the old file gave them. The extended attributes follow once the content is written, as
// writing takes file capabilities off; the ones the saver may not set (most "security." ones for
// anyone but root, an access list where the system refuses it) are told to the caller, who keeps
// the old file instead. What the saver cannot even see ("trusted." ones for anyone but root) no
// one can carry over.
class FileAttributes {
public:
    // Reads them from the file at path, a link not followed. False, with errno set, when there is
    // no such file.
    bool read(const std::string& path);

    // The mode a new file for the content is made with: no more than the owner may read and
    // write, and no more than the old file gives its owner.
    mode_t privateMode() const;

    // Gives the file open as fd, new and made by this process, the old file's owner and group;
    // whether the system let it. First of all: a change of owner takes file capabilities and the
    // set-ID bits off.
    bool giveOwnerAndGroup(int fd) const;

    // Gives the file open as fd, which giveOwnerAndGroup gave the old owner and group, the old
    // extended attributes and mode, as far as it may; the names of the attributes it could not
    // give it.
    std::vector<std::string> applyTo(int fd) const;

    // Whether a file written in place keeps the extended attribute name: the system takes file
    // capabilities off a file that anyone writes.
    static bool keptInPlace(const std::string& name);

private:
    using Attribute = std::pair<std::string, std::string>;  // name, value

    uid_t owner_ = 0;
    gid_t group_ = 0;
    mode_t mode_ = 0;
    std::vector<Attribute> extended_;  // the access list among them, where there is one
    bool hasAccessList_ = false;
};
