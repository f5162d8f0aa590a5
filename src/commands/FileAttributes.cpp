#include "commands/FileAttributes.h"

#include "commands/TemporaryMark.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char AccessListName[] = "system.posix_acl_access";
constexpr char CapabilitiesName[] = "security.capability";

// The system's bound on the extended attributes of one file: their list and each value.
constexpr std::size_t AttributeBytes = 64 * 1024;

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
        if (name == AccessListName) hasAccessList_ = true;
        extended_.emplace_back(name, value);
    }
    return true;
}

mode_t FileAttributes::privateMode() const { return mode_ & 0600; }

bool FileAttributes::giveOwnerAndGroup(int fd) const { return fchown(fd, owner_, group_) == 0; }

std::vector<std::string> FileAttributes::applyTo(int fd) const {
    std::vector<std::string> notGiven;
    for (const Attribute& attribute : extended_)
        if (fsetxattr(fd, attribute.first.c_str(), attribute.second.data(), attribute.second.size(), 0) != 0)
            notGiven.push_back(attribute.first);
    // A folder's default access list gave the new file one of its own: it goes, as the old file
    // had none.
    if (!hasAccessList_) fremovexattr(fd, AccessListName);
    fchmod(fd, mode_);
    return notGiven;
}

bool FileAttributes::keptInPlace(const std::string& name) { return name != CapabilitiesName; }
