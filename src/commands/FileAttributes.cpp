#include "commands/FileAttributes.h"

#include "commands/TemporaryMark.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char AccessListName[] = "system.posix_acl_access";

// The system's bound on the extended attributes of one file: their list and each value.
constexpr std::size_t AttributeBytes = 64 * 1024;

// An access list as the system stores it: a four-byte version, then eight bytes an entry, a
// two-byte tag, two bytes of rights and the four-byte id of the user or group, little-endian.
constexpr std::size_t AccessListHeader = 4;
constexpr std::size_t AccessListEntry = 8;
constexpr unsigned OwningGroupTag = 0x04;

unsigned littleEndian16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The rights (read, write, execute as 4, 2, 1) that the access list gives the owning group by
// its own entry; all of them when it has none.
mode_t owningGroupRights(const std::string& list) {
    for (std::size_t at = AccessListHeader; at + AccessListEntry <= list.size(); at += AccessListEntry)
        if (littleEndian16(list, at) == OwningGroupTag) return littleEndian16(list, at + 2) & 07;
    return 07;
}

// The names of the extended attributes of the file at path, each ending in a NUL.
std::string attributeNames(const std::string& path) {
    std::string names(AttributeBytes, '\0');
    const ssize_t length = llistxattr(path.c_str(), names.data(), names.size());
    names.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return names;
}

bool readAttribute(const std::string& path, const char* name, std::string& value) {
    value.assign(AttributeBytes, '\0');
    const ssize_t length = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    return true;
}

}  // namespace

bool FileAttributes::read(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    mode_ = st.st_mode & 07777;
    extended_.clear();
    hasAccessList_ = false;
    const std::string names = attributeNames(path);
    for (std::size_t at = 0, end; (end = names.find('\0', at)) != std::string::npos; at = end + 1) {
        const std::string name = names.substr(at, end - at);
        std::string value;
        if (name == TemporaryMark::Name || !readAttribute(path, name.c_str(), value)) continue;
        if (name == AccessListName) {
            hasAccessList_ = true;
            owningGroupRights_ = owningGroupRights(value);
        }
        extended_.emplace_back(name, value);
    }
    return true;
}

mode_t FileAttributes::privateMode() const { return mode_ & 0600; }

bool FileAttributes::giveOwnerAndGroup(int fd) const { return fchown(fd, owner_, group_) == 0; }

void FileAttributes::applyTo(int fd) const {
    const bool accessListKept = copyExtended(fd);
    fchmod(fd, modeFor(accessListKept));
}

// Whether the old access list, when there was one, is now the new file's.
bool FileAttributes::copyExtended(int fd) const {
    bool accessListKept = true;
    for (const Attribute& attribute : extended_) {
        const bool set = fsetxattr(fd, attribute.first.c_str(), attribute.second.data(), attribute.second.size(), 0) == 0;
        if (attribute.first == AccessListName) accessListKept = set;
    }
    // A folder's default access list gave the new file one of its own: it goes, as the old
    // file had none.
    if (!hasAccessList_) fremovexattr(fd, AccessListName);
    return accessListKept;
}

mode_t FileAttributes::modeFor(bool accessListKept) const {
    // Without its list, the mode's group bits (the list's mask) would be the owning group's.
    return accessListKept ? mode_ : mode_ & (~S_IRWXG | (owningGroupRights_ << 3));
}
