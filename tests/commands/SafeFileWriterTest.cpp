#include "commands/SafeFileWriter.h"

#include "commands/TemporaryMark.h"
#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <grp.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using filefaults::readFile;
using filefaults::runInChild;
using filefaults::writeFile;

// Writes text to path as a save leaves its temporary when it is killed: marked as one.
void writeTemporary(const std::string& path, const std::string& text) {
    writeFile(path, text);
    setxattr(path.c_str(), TemporaryMark::Name, "1", 1, 0);
}

// Whether the file system of folder holds user attributes, and so the temporaries' mark.
bool holdsMarks(const std::string& folder) {
    const std::string probe = folder + "/mark-probe";
    writeFile(probe, "");
    const bool held = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return held;
}

// The value of the extended attribute name of the file at path; "(none)" when it has none.
std::string attributeOf(const std::string& path, const char* name) {
    std::string value(64 * 1024, '\0');
    const ssize_t length = getxattr(path.c_str(), name, value.data(), value.size());
    if (length < 0) return "(none)";
    value.resize(static_cast<std::size_t>(length));
    return value;
}

// An access list as the system stores it (version 2, then tag, rights and id of each entry,
// little-endian), of entries {tag, rights, id} in the system's order.
std::string accessList(const std::vector<std::array<std::uint32_t, 3>>& entries) {
    std::string bytes;
    const auto append = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    append(2, 4);
    for (const auto& entry : entries) {
        append(entry[0], 2);
        append(entry[1], 2);
        append(entry[2], 4);
    }
    return bytes;
}
constexpr std::uint32_t OwnerEntry = 0x01, UserEntry = 0x02, GroupEntry = 0x04, NamedGroupEntry = 0x08, MaskEntry = 0x10,
                        OtherEntry = 0x20;
constexpr std::uint32_t NoId = 0xffffffff;
constexpr char AccessListName[] = "system.posix_acl_access";

// The access list of a file whose owning group may only read while a named user may write: the
// mode's group bits, the list's mask, give the group more than its own entry.
const std::string& namedWriterList() {
    static const std::string list = accessList(
        {{OwnerEntry, 6, NoId}, {UserEntry, 6, 65534}, {GroupEntry, 4, NoId}, {MaskEntry, 6, NoId}, {OtherEntry, 0, NoId}});
    return list;
}

// Writes "old" to path, with the named writer's access list; false, with errno set, where the
// file system holds no access lists.
bool writeListed(const std::string& path) {
    writeFile(path, "old");
    const std::string& list = namedWriterList();
    return setxattr(path.c_str(), AccessListName, list.data(), list.size(), 0) == 0;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string octal(mode_t mode) {
    std::ostringstream text;
    text << std::oct << mode;
    return text.str();
}

// The line a save in place prints, for the reason why.
std::string inPlaceWarning(const std::string& target, const std::string& why) {
    return "Warning: " + target + " is written in place, as " + why + ": a save that is interrupted can damage it.\n";
}

// The mark's name as the calls that set and take off the mark pass it (their second argument), so
// that a filter picks them.
long markNameArgument() { return static_cast<long>(reinterpret_cast<std::uintptr_t>(TemporaryMark::Name)); }

// Makes this process (a child) unable to make files without a name, as a file system without them.
bool refuseUnnamedFiles() {
    return filefaults::failSystemCallWithFlags(SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, EOPNOTSUPP);
}

// Whether a child process may have system calls fail (failSystemCall): a machine may forbid it.
bool systemCallsCanBeFailed() {
    return runInChild([] { return filefaults::failSystemCall(SYS_getppid, EPERM) ? "" : "no filter"; }).exitStatus == 0;
}

// Who a child process saves as: a user, the group, the other groups they are a member of.
struct Saver {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Makes this process (a child) the saver for good; "" or why not.
std::string become(const Saver& saver) {
    if (setgroups(saver.groups.size(), saver.groups.data()) != 0 || setresgid(saver.gid, saver.gid, saver.gid) != 0 ||
        setresuid(saver.uid, saver.uid, saver.uid) != 0)
        return std::string("cannot become the saver: ") + std::strerror(errno);
    return "";
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The kind of thing at path, the link itself when it is one.
std::string kindOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISCHR(st.st_mode)) return "device";
    if (S_ISSOCK(st.st_mode)) return "socket";
    if (S_ISDIR(st.st_mode)) return "directory";
    return S_ISREG(st.st_mode) ? "file" : "other";
}

ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A process number that no process holds any more: that of a child that has ended.
pid_t deadProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Large enough to pass any size limit or small disk of these tests.
std::string manyBytes() { return std::string(256 * 1024, 'x'); }

// The names in folder that look like temporaries.
std::set<std::string> temporariesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const std::string& name : namesIn(folder))
        if (name.find(".~") != std::string::npos) found.insert(name);
    return found;
}

// A path of exactly length bytes below folder, through folders made on the way, whose file name
// still has a hundred bytes or more.
std::string pathOfLength(std::string folder, std::size_t length) {
    fs::create_directories(folder);
    for (;;) {
        const std::size_t nameLength = length - folder.size() - 1;
        if (nameLength <= NAME_MAX) return folder + "/" + std::string(nameLength, 'p');
        folder += "/" + std::string(std::min<std::size_t>(250, nameLength - 101), 'd');
        fs::create_directory(folder);
    }
}

// The longest name of two-byte characters ("é") that ends in ".crv".
std::string longestAccentedName() {
    std::string name;
    while (name.size() + 2 + 4 <= NAME_MAX) name += "\xc3\xa9";
    return name + ".crv";
}

struct KilledSave {
    std::string temporary;  // the name of what it left beside the target, "" for nothing
    std::string process;    // its process number
    std::string output;
};

// Saves size bytes to target in a child process that the file size limit's signal, at its
// default action, ends once it has written limit bytes: a save killed while it writes. The child
// runs prepare first, which tells whether it could.
KilledSave killSaving(const std::string& target, rlim_t limit, std::size_t size,
                      const std::function<bool()>& prepare = [] { return true; }) {
    const std::string folder = fs::path(target).parent_path().string();
    const std::set<std::string> before = namesIn(folder);
    KilledSave killed;
    const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
        std::cout << getpid() << std::endl;
        std::signal(SIGXFSZ, SIG_DFL);
        if (!prepare()) return "not prepared";
        if (!filefaults::limitFileSize(limit)) return "the limit cannot be set";
        std::string error;
        SafeFileWriter::write(target, std::string(size, 'k'), error);
        return "the save was not killed: " + error;
    });
    killed.output = outcome.output;
    killed.process = outcome.output.substr(0, outcome.output.find('\n'));
    std::set<std::string> left = namesIn(folder);
    for (const std::string& name : before) left.erase(name);
    if (outcome.signal == SIGXFSZ && left.size() == 1) killed.temporary = *left.begin();
    return killed;
}

class SafeFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "safe-writer-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

// What is not a regular file is neither replaced nor written into nor waited on; a link to a
// regular file has that file written and stays a link.
TEST_F(SafeFileWriterTest, OnlyARegularFileOrALinkToOneIsWritten) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(file("fifo").c_str(), file("to-fifo").c_str()), 0);
    fs::create_directories(file("directory"));
    ASSERT_EQ(symlink(file("nowhere").c_str(), file("dangling").c_str()), 0);
    writeFile(file("real"), "old");
    ASSERT_EQ(symlink(file("real").c_str(), file("to-real").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = file("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A copy of the null device in the test's directory: saving over the system's own would
    // replace it for the whole machine.
    const bool devices = mknod(file("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (devices) EXPECT_EQ(symlink(file("device").c_str(), file("to-device").c_str()), 0);
    else std::cout << "[ NOTE ] devices cannot be made here: the device cases are left out" << std::endl;

    const struct {
        const char* name;
        bool written;
        const char* reason;
        const char* kind;
    } cases[] = {
        {"fifo", false, "not a regular file", "fifo"},
        {"to-fifo", false, "not a regular file", "link"},
        {"directory", false, "not a regular file", "directory"},
        {"socket", false, "not a regular file", "socket"},
        {"device", false, "not a regular file", "device"},
        {"to-device", false, "not a regular file", "link"},
        {"dangling", false, "the link leads to no file", "link"},
        {"to-real", true, "", "link"},
    };
    const filefaults::Watchdog watchdog(60, "writing over what is not a regular file");
    for (const auto& c : cases) {
        if (!devices && std::string(c.name).find("device") != std::string::npos) continue;
        SCOPED_TRACE(c.name);
        std::string checkError;
        std::string writeError;
        EXPECT_EQ(SafeFileWriter::check(file(c.name), checkError), c.written);
        EXPECT_EQ(SafeFileWriter::write(file(c.name), "new", writeError), c.written);
        EXPECT_EQ(checkError, c.reason);
        EXPECT_EQ(writeError, c.reason);
        EXPECT_EQ(kindOf(file(c.name)), c.kind);
    }
    close(sock);
    EXPECT_EQ(readFile(file("real")), "new");
    EXPECT_EQ(kindOf(file("fifo")), "fifo");
    EXPECT_EQ(kindOf(file("nowhere")), "nothing");
    for (const std::string& name : namesIn(dir)) EXPECT_EQ(name.find(".~"), std::string::npos) << name;
}

// A killed save leaves its temporary behind, marked as one, and no lock on it; the next save of
// the same target removes every such one, whatever process its name carries (a live one may have
// been given the number since), and nothing else.
TEST_F(SafeFileWriterTest, TheNextWriteOfATargetRemovesTheTemporariesKilledWritesLeft) {
    const std::string dead = std::to_string(deadProcess());
    const std::string alive = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    const std::vector<std::string> removed = {
        "scene.crv.~" + dead + ".0", "scene.crv.~" + dead + ".12",
        "scene.crv.~" + alive + ".0",  // a number another process has now
        "scene.crv.~" + own + ".3",    // this process's own number
    };
    const std::vector<std::string> kept = {
        "other.crv.~" + dead + ".0",  // another target's
        "scene.crv.~" + dead,         // not named as a temporary is
        "scene.crv.~" + dead + ".x",
        "scene.crv.~" + dead + ".",
        "scene.crv.~.0",
        "xscene.crv.~" + dead + ".0",
    };
    for (const std::string& name : removed) writeTemporary(file(name), "cut");
    for (const std::string& name : kept) writeTemporary(file(name), "cut");

    std::string error;
    ASSERT_TRUE(SafeFileWriter::write(file("third.crv"), "text", error)) << error;  // another target
    for (const std::string& name : removed) EXPECT_TRUE(fs::exists(file(name))) << name;
    ASSERT_TRUE(SafeFileWriter::write(file("scene.crv"), "text", error)) << error;
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(file(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(file(name))) << name;
    EXPECT_EQ(readFile(file("scene.crv")), "text");
}

// Another process that holds temporaries of a file locked, as a live save does, under process
// numbers that mean nothing here (a save in another PID namespace or on another machine): they
// survive saves of that file here, which still succeed, and go at the first save once it ends.
TEST_F(SafeFileWriterTest, ATemporaryALiveSaveHoldsLockedStaysWhateverNumberItsNameCarries) {
    const std::vector<std::string> held = {"scene.crv.~" + std::to_string(deadProcess()) + ".0",
                                           "scene.crv.~2147483647.4"};  // beyond any process number
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        close(release[1]);
        for (const std::string& name : held) {
            const int fd = open(file(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::write(fd, "half", 4) != 4) _exit(1);
            fsetxattr(fd, TemporaryMark::Name, "1", 1, 0);
        }
        if (::write(ready[1], "r", 1) != 1) _exit(1);
        char ignored;
        while (read(release[0], &ignored, 1) > 0) {}
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char signal = 0;
    const bool locked = read(ready[0], &signal, 1) == 1;
    close(ready[0]);

    std::string error;
    EXPECT_TRUE(locked) << "the other process did not lock its temporaries";
    for (int save = 0; save < 2; ++save) {
        EXPECT_TRUE(SafeFileWriter::write(file("scene.crv"), "while held", error)) << error;
        for (const std::string& name : held) EXPECT_EQ(readFile(file(name)), "half") << name;
    }
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(SafeFileWriter::write(file("scene.crv"), "once ended", error)) << error;
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.crv"});
    EXPECT_EQ(readFile(file("scene.crv")), "once ended");
}

// Two editors that save the same file over and over at the same time: every save of each
// succeeds (neither takes the other's fresh temporary for a dead one), the file is always one
// save's whole content, and no temporary is left.
TEST_F(SafeFileWriterTest, TwoEditorsSavingOneFileAtOnceBothSucceed) {
    const std::string target = file("shared.crv");
    const std::size_t body = 16 * 1024;
    const auto isWhole = [&](const std::string& text) {
        return text.size() > body && (text[0] == 'a' || text[0] == 'b') &&
               text.find_first_not_of(text[0]) == body &&
               text.find_first_not_of("0123456789", body) == std::string::npos;
    };
    std::vector<pid_t> editors;
    for (const char editor : {'a', 'b'}) {
        const pid_t child = fork();
        if (child == 0) {
            for (int save = 0; save < 200; ++save) {
                std::string error;
                if (!SafeFileWriter::write(target, std::string(body, editor) + std::to_string(save), error)) {
                    std::cerr << "save " << save << " of editor " << editor << ": " << error << std::endl;
                    _exit(1);
                }
            }
            _exit(0);
        }
        ASSERT_GT(child, 0);
        editors.push_back(child);
    }
    int broken = 0;
    while (!editors.empty()) {
        const std::string now = readFile(target);
        if (!now.empty() && !isWhole(now)) ++broken;
        for (auto editor = editors.begin(); editor != editors.end();) {
            int status = 0;
            if (waitpid(*editor, &status, WNOHANG) == 0) {
                ++editor;
                continue;
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an editor's save failed";
            editor = editors.erase(editor);
        }
    }
    EXPECT_EQ(broken, 0);
    EXPECT_TRUE(isWhole(readFile(target)));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"shared.crv"});
}

// However little room a legal name leaves for the ending of its temporary's name, beside it or
// at the end of a path of the longest length, or a deep folder in the path, the file is written,
// new and over an older one; the check before costly work agrees. A name or a path beyond the
// limits is refused by both.
TEST_F(SafeFileWriterTest, EveryLegalNameIsWrittenAndTheCheckAgrees) {
    const struct {
        std::string path;
        bool written;
    } cases[] = {
        {file(std::string(240, 'a')), true},
        {file(std::string(247, 'b')), true},
        {file(std::string(250, 'c')), true},
        {file(filefaults::longestName(".crv")), true},
        {file(longestAccentedName()), true},
        {pathOfLength(file("deep"), PATH_MAX - 1), true},
        {filefaults::folderOfLength(file("deeper"), PATH_MAX - 16) + "/a.crv", true},
        {file(std::string(NAME_MAX + 1, 'e')), false},
        {pathOfLength(file("deepest"), PATH_MAX), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60) + "... of " + std::to_string(c.path.size()) + " bytes");
        std::string checkError;
        std::string writeError;
        EXPECT_EQ(SafeFileWriter::check(c.path, checkError), c.written) << checkError;
        EXPECT_EQ(SafeFileWriter::write(c.path, "first", writeError), c.written) << writeError;
        if (!c.written) {
            EXPECT_EQ(checkError, std::strerror(ENAMETOOLONG));
            EXPECT_EQ(writeError, std::strerror(ENAMETOOLONG));
            continue;
        }
        EXPECT_TRUE(SafeFileWriter::check(c.path, checkError)) << checkError;
        EXPECT_TRUE(SafeFileWriter::write(c.path, "second", writeError)) << writeError;
        EXPECT_EQ(readFile(c.path), "second");
        EXPECT_TRUE(temporariesIn(fs::path(c.path).parent_path().string()).empty());
    }
}

// A save killed while it writes leaves its temporary beside the target, named after the target
// and the process, however long the target's name. The next save of that target removes it
// before writing, so even one that then fails; a save of another target whose name starts alike
// leaves it.
TEST_F(SafeFileWriterTest, AKilledSavesTemporaryNamesItsTargetAndGoesBeforeTheNextSave) {
    for (const std::string& name : {std::string("scene.crv"), filefaults::longestName(".crv"), longestAccentedName()}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const std::string target = file(name);
        writeFile(target, "old");
        const KilledSave killed = killSaving(target, 4096, manyBytes().size());
        ASSERT_FALSE(killed.temporary.empty()) << killed.output;
        EXPECT_NE(killed.temporary.find(".~" + killed.process + "."), std::string::npos) << killed.temporary;
        const std::size_t start = std::min<std::size_t>(name.size(), 200);
        EXPECT_EQ(killed.temporary.compare(0, start, name, 0, start), 0) << killed.temporary;
        EXPECT_EQ(readFile(target), "old");

        std::string alike = name;
        alike[alike.size() - 5] ^= 1;
        std::string error;
        ASSERT_TRUE(SafeFileWriter::write(file(alike), "text", error)) << error;
        EXPECT_TRUE(fs::exists(file(killed.temporary)));

        const filefaults::ChildOutcome next = runInChild([&]() -> std::string {
            if (!filefaults::limitFileSize(4096)) return "the limit cannot be set";
            std::string reason;
            if (SafeFileWriter::write(target, manyBytes(), reason)) return "the write succeeded";
            return reason == std::strerror(EFBIG) ? "" : "the reason is " + reason;
        });
        EXPECT_EQ(next.exitStatus, 0) << next.output;
        EXPECT_FALSE(fs::exists(file(killed.temporary)));
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{name, alike}));
        fs::remove(target);
        fs::remove(file(alike));
    }
}

// A save killed at any moment from the making of its temporary to the end leaves nothing that the
// next save of the same file keeps: killed as it marks its temporary, it leaves nothing in the
// folder, as the temporary has no name yet; killed inside the sync or inside the rename, a
// temporary that the next save removes; killed once the rename is done, a saved file that the next
// save replaces by one that bears no mark of a temporary.
TEST_F(SafeFileWriterTest, ASaveKilledAtAnyStepLeavesNothingTheNextSaveKeeps) {
    if (!systemCallsCanBeFailed()) GTEST_SKIP() << "this machine lets no process filter its system calls";
    if (!holdsMarks(dir)) GTEST_SKIP() << "this file system holds no user attributes: the name alone tells there";
    const long markName = markNameArgument();
    const struct {
        const char* moment;
        std::vector<std::pair<int, long>> calls;  // the system call killed at, with its second argument
        const char* contentLeft;
    } cases[] = {
        {"as its temporary is marked", {{SYS_fsetxattr, markName}}, "old"},
        {"inside the sync", {{SYS_fsync, -1}}, "old"},
        {"inside the rename", {{SYS_renameat, -1}, {SYS_renameat2, -1}}, "old"},  // as the C library makes it
        {"once renamed", {{SYS_fremovexattr, markName}}, "killed"},
    };
    const std::string target = file("report.crv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        for (const std::string& name : namesIn(dir)) fs::remove(file(name));
        writeFile(target, "old");
        const filefaults::ChildOutcome killed = runInChild([&]() -> std::string {
            for (const auto& call : c.calls)
                if (!filefaults::killAtSystemCall(call.first, call.second)) return "no filter";
            std::string error;
            SafeFileWriter::write(target, "killed", error);
            return "the save was not killed: " + error;
        });
        EXPECT_EQ(killed.signal, SIGSYS) << killed.output;
        EXPECT_EQ(readFile(target), c.contentLeft);

        std::string error;
        EXPECT_TRUE(SafeFileWriter::write(target, "next", error)) << error;
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"report.crv"});
        EXPECT_EQ(readFile(target), "next");
        EXPECT_EQ(attributeOf(target, TemporaryMark::Name), "(none)");
    }
}

// A disk filled by the temporary of a killed save takes the next save of the same target: a
// short name's temporary as such a file has always been named, the longest name's as a save
// killed now names it.
TEST_F(SafeFileWriterTest, ADiskFullOfAKilledSavesTemporaryTakesTheNextSave) {
    const std::size_t leftover = 384 * 1024;
    for (const bool longest : {false, true}) {
        const std::string name = longest ? filefaults::longestName(".crv") : "scene.crv";
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const filefaults::SmallDisk disk(512);
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
        const std::string target = disk.path() + "/" + name;
        writeFile(target, "old");
        if (longest) {
            const KilledSave killed = killSaving(target, leftover, 2 * leftover);
            ASSERT_FALSE(killed.temporary.empty()) << killed.output;
        } else {
            writeTemporary(target + ".~" + std::to_string(deadProcess()) + ".0", std::string(leftover, 'k'));
        }
        std::string error;
        EXPECT_TRUE(SafeFileWriter::write(target, manyBytes(), error)) << error;
        EXPECT_EQ(readFile(target), manyBytes());
        EXPECT_EQ(namesIn(disk.path()), std::set<std::string>{name});
    }
}

// The signal settings belong to the whole program, whose other threads see them at any moment:
// writing never changes them, not even for a while.
TEST_F(SafeFileWriterTest, WritingLeavesTheSignalSettingsAlone) {
    struct sigaction own {};
    own.sa_handler = [](int) {};
    sigemptyset(&own.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGXFSZ, &own, &before), 0);
    std::atomic<bool> writing{true};
    std::atomic<int> changesSeen{0};
    std::thread watcher([&] {
        while (writing) {
            struct sigaction now {};
            sigaction(SIGXFSZ, nullptr, &now);
            if (now.sa_handler != own.sa_handler) ++changesSeen;
        }
    });
    int written = 0;
    for (int i = 0; i < 100; ++i) {
        std::string error;
        written += SafeFileWriter::write(file("watched.txt"), std::to_string(i), error);
    }
    writing = false;
    watcher.join();
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(written, 100);
    EXPECT_EQ(changesSeen, 0);
}

// A file size limit makes the write fail as a full disk would: the reason is given, the old file
// stays whole, no temporary is left, and the program, which ignores SIGXFSZ from start-up, goes
// on. The limit binds the process for good, so the write runs in a child of its own.
TEST_F(SafeFileWriterTest, ASizeLimitFailsAWriteWithoutEndingTheProgram) {
    writeFile(file("kept.txt"), "old");
    const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
        if (!filefaults::limitFileSize(4096)) return "the limit cannot be set";
        std::string error;
        if (SafeFileWriter::write(file("kept.txt"), manyBytes(), error)) return "the write succeeded";
        if (error != std::strerror(EFBIG)) return "the reason is " + error;
        if (SafeFileWriter::write(file("new.txt"), manyBytes(), error)) return "the new file was written";
        return "";
    });
    EXPECT_EQ(outcome.signal, 0) << "the process was ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    EXPECT_EQ(readFile(file("kept.txt")), "old");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"kept.txt"});
}

// On a disk that fills up, the old file stays whole and no temporary is left; a file written in
// place (its folder closed to the user) is not touched before the space is known to be there.
TEST_F(SafeFileWriterTest, AFullDiskFailsAWriteAndKeepsTheOldFile) {
    const filefaults::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot() << "; the size limit tests cover the failed writes";
    const std::string kept = disk.path() + "/kept.txt";
    writeFile(kept, "old");
    std::string error;
    EXPECT_FALSE(SafeFileWriter::write(kept, manyBytes(), error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    EXPECT_EQ(readFile(kept), "old");
    EXPECT_EQ(namesIn(disk.path()), std::set<std::string>{"kept.txt"});

    const filefaults::Unprivileged user;
    if (!user.available) GTEST_SKIP() << user.whyNot();
    const std::string inPlace = disk.path() + "/in-place.txt";
    writeFile(inPlace, "old");
    ASSERT_EQ(chown(inPlace.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chmod(disk.path().c_str(), 0555), 0);  // the folder takes no new file
    const filefaults::ChildOutcome outcome = runInChild(
        [&]() -> std::string {
            std::string reason;
            if (SafeFileWriter::write(inPlace, manyBytes(), reason)) return "the write succeeded";
            return reason == std::strerror(ENOSPC) ? "" : "the reason is " + reason;
        },
        true);
    chmod(disk.path().c_str(), 0755);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    EXPECT_EQ(readFile(inPlace), "old");
}

// As opening a file for writing would: a file the user may not write is refused even where
// its folder would let it be replaced; a file the user may write in a folder that takes no new
// file is written in place (checked against the size limit before anything is given up); a
// new file needs a folder that takes it. Permissions do not bind root, so the writes run as an
// unprivileged user.
TEST_F(SafeFileWriterTest, WhatTheUserMayWriteDecidesWhetherAndHowAFileIsWritten) {
    const filefaults::Unprivileged user;
    if (!user.available) GTEST_SKIP() << user.whyNot();
    const filefaults::SharedDirectory shared;
    ASSERT_FALSE(shared.path().empty());
    const std::string open = shared.file("open");    // the user's folder
    const std::string closed = shared.file("closed");  // a folder the user may not add to
    fs::create_directories(open);
    fs::create_directories(closed);
    const struct {
        std::string path;
        mode_t mode;
    } files[] = {{open + "/read-only.mat", 0444}, {open + "/writable.mat", 0644}, {closed + "/read-only.mat", 0444},
                 {closed + "/writable.mat", 0644}, {closed + "/limited.mat", 0644}};
    for (const auto& f : files) {
        writeFile(f.path, "old");
        ASSERT_EQ(chmod(f.path.c_str(), f.mode), 0);
        ASSERT_EQ(chown(f.path.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(chown(open.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chown(closed.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    const ino_t inPlaceBefore = inodeOf(closed + "/writable.mat");
    const ino_t replacedBefore = inodeOf(open + "/writable.mat");

    const filefaults::ChildOutcome outcome = runInChild(
        [&]() -> std::string {
            const struct {
                std::string path;
                bool written;
            } cases[] = {{open + "/read-only.mat", false}, {open + "/writable.mat", true},
                         {open + "/new.mat", true},        {closed + "/read-only.mat", false},
                         {closed + "/writable.mat", true}, {closed + "/new.mat", false}};
            std::string failures;
            for (const auto& c : cases) {
                std::string error;
                const bool checked = SafeFileWriter::check(c.path, error);
                const bool written = SafeFileWriter::write(c.path, "new content", error);
                if (checked != c.written || written != c.written)
                    failures += c.path + ": checked " + std::to_string(checked) + ", written " +
                                std::to_string(written) + " (" + error + ")\n";
            }
            filefaults::limitFileSize(4096);
            std::string error;
            if (SafeFileWriter::write(closed + "/limited.mat", manyBytes(), error) || error != std::strerror(EFBIG))
                failures += "the limited file in place: " + error + "\n";
            return failures;
        },
        true);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    EXPECT_EQ(readFile(open + "/read-only.mat"), "old");
    EXPECT_EQ(readFile(closed + "/read-only.mat"), "old");
    EXPECT_EQ(readFile(closed + "/limited.mat"), "old");
    EXPECT_EQ(readFile(open + "/writable.mat"), "new content");
    EXPECT_EQ(readFile(closed + "/writable.mat"), "new content");
    EXPECT_EQ(inodeOf(closed + "/writable.mat"), inPlaceBefore) << "written in place";
    EXPECT_NE(inodeOf(open + "/writable.mat"), replacedBefore) << "replaced whole";
    EXPECT_FALSE(fs::exists(closed + "/new.mat"));
    for (const std::string& folder : {open, closed})
        for (const std::string& name : namesIn(folder)) EXPECT_EQ(name.find(".~"), std::string::npos) << name;
}

// A save killed while it writes leaves its temporary as it was while the content went in: no
// more than the old file gave its owner, and nothing for anyone else, whatever the umask.
TEST_F(SafeFileWriterTest, TheNewContentIsPrivateWhileItIsWritten) {
    const mode_t umaskBefore = umask(0);
    for (const mode_t mode : {0600, 0640, 0644, 0664, 0604, 0660, 0400}) {
        SCOPED_TRACE(octal(mode));
        const std::string target = file("private-" + octal(mode) + ".crv");
        writeFile(target, "old");
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        if (access(target.c_str(), W_OK) != 0) continue;  // a read-only file, for all but root
        const KilledSave killed = killSaving(target, 4096, manyBytes().size());
        ASSERT_FALSE(killed.temporary.empty()) << killed.output;
        EXPECT_EQ(modeOf(file(killed.temporary)) & ~(mode & 0600), 0u) << octal(modeOf(file(killed.temporary)));
        EXPECT_EQ(readFile(target), "old");
        fs::remove(file(killed.temporary));
    }
    umask(umaskBefore);
}

// The access list of a file shared with collaborators: a group of them that may write, a user
// who may read, an owning group that may only read.
const std::string& collaboratorsList() {
    static const std::string list = accessList({{OwnerEntry, 6, NoId},
                                                {UserEntry, 4, 4322},
                                                {GroupEntry, 4, NoId},
                                                {NamedGroupEntry, 6, 4321},
                                                {MaskEntry, 6, NoId},
                                                {OtherEntry, 0, NoId}});
    return list;
}

// A save leaves everyone who could read or write the file able to do just that: root, and an
// owner who is a member of the file's group, replace it with a new file that has its owner,
// group, mode and access list; anyone else (a member of its group, a collaborator whom the access
// list lets write, an owner whose file is in a group they are not in) and root where the system
// refuses it a change of owner write it in place, with a warning, and the file keeps all of them
// but the set-ID bits that the system takes off a file written by anyone but root: the
// set-user-ID bit always, the set-group-ID bit where the group may run the file or the writer
// is not in its group.
TEST_F(SafeFileWriterTest, ASaveKeepsTheOwnerGroupAndAccessOfEveryoneWhoeverSaves) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    const filefaults::SharedDirectory shared;
    ASSERT_FALSE(shared.path().empty());
    ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
    const bool listsHeld = writeListed(shared.file("probe"));
    const bool callsFail = systemCallsCanBeFailed();
    const Saver root{0, 0, {}};
    const Saver member{1002, 1002, {4321}};
    const Saver stranger{1003, 1003, {}};
    const Saver collaborator{2003, 2003, {4321}};
    const Saver owner{2001, 2001, {}};
    const struct {
        const char* name;
        Saver saver;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool listed;        // with the collaborators' access list
        bool ownerRefused;  // the system refuses the saver any change of owner
        bool inPlace;
        mode_t modeAfter;
    } cases[] = {
        {"nobody's", root, 65534, 65534, 0640, false, false, false, 0640},
        {"set-user-ID", root, 65534, 65534, 04755, false, false, false, 04755},
        {"set-group-ID", root, 1001, 4321, 02775, false, false, false, 02775},
        {"shared, by root", root, 2001, 2001, 0640, true, false, false, 0660},
        {"own, in the group", member, 1002, 4321, 06775, false, false, false, 06775},
        {"own set-user-ID, in the group", member, 1002, 4321, 04775, false, false, false, 04775},
        {"group's", member, 1001, 4321, 0664, false, false, true, 0664},
        {"group's set-IDs", member, 1001, 4321, 06775, false, false, true, 0775},
        {"group's set-group-ID, the group may not run it", member, 1001, 4321, 02765, false, false, true, 02765},
        {"others'", stranger, 1001, 4321, 0666, false, false, true, 0666},
        {"others' set-group-ID, the group may not run it", stranger, 1001, 4321, 02767, false, false, true, 0767},
        {"shared, by a collaborator", collaborator, 2001, 2001, 0640, true, false, true, 0660},
        {"shared, by its owner in another group", owner, 2001, 5000, 0640, true, false, true, 0660},
        {"own set-group-ID, in another group", owner, 2001, 5000, 02765, false, false, true, 0765},
        {"nobody's, owner refused", root, 65534, 65534, 0640, false, true, true, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.listed && !listsHeld) || (c.ownerRefused && !callsFail)) {
            std::cout << "[ NOTE ] " << c.name << ": left out, as this machine holds no access lists or filters no calls"
                      << std::endl;
            continue;
        }
        const std::string target = shared.file(std::string(c.name) + ".crv");
        writeFile(target, "old");
        ASSERT_EQ(chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        const std::string& list = collaboratorsList();
        if (c.listed) {
            ASSERT_EQ(setxattr(target.c_str(), AccessListName, list.data(), list.size(), 0), 0);
        }
        const ino_t inodeBefore = inodeOf(target);
        const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
            const std::string failure = become(c.saver);
            if (c.ownerRefused && !filefaults::failSystemCall(SYS_fchown, EPERM)) return "no filter";
            std::string error;
            if (!failure.empty() || SafeFileWriter::write(target, "new", error)) return failure;
            return "not saved: " + error;
        });
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
        EXPECT_EQ(outcome.output, c.inPlace ? "Warning: " + target +
                                                  " is written in place, as a new file would not keep its owner and "
                                                  "group: a save that is interrupted can damage it.\n"
                                            : "");
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(st.st_ino == inodeBefore, c.inPlace);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(octal(st.st_mode & 07777), octal(c.modeAfter));
        EXPECT_EQ(attributeOf(target, AccessListName), c.listed ? list : "(none)");
    }
    EXPECT_TRUE(temporariesIn(shared.path()).empty());
}

// A file's access list (here a named user who may write, an owning group that may only read) and
// its user attributes come back from a save as they were. A folder's default access list gives
// the new file of one that had none no list of its own.
TEST_F(SafeFileWriterTest, ASaveKeepsTheAccessListAndTheExtendedAttributes) {
    const std::string listed = file("listed.crv");
    if (!writeListed(listed)) GTEST_SKIP() << "this file system holds no access lists: " << std::strerror(errno);
    ASSERT_EQ(setxattr(listed.c_str(), "user.note", "kept", 4, 0), 0);
    ASSERT_EQ(octal(modeOf(listed)), "660");

    const std::string folder = file("inheriting");
    fs::create_directories(folder);
    const std::string plain = folder + "/plain.crv";
    writeFile(plain, "old");
    ASSERT_EQ(chmod(plain.c_str(), 0660), 0);
    const std::string inherited = accessList(
        {{OwnerEntry, 7, NoId}, {UserEntry, 6, 65534}, {GroupEntry, 5, NoId}, {MaskEntry, 7, NoId}, {OtherEntry, 5, NoId}});
    ASSERT_EQ(setxattr(folder.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);

    std::string error;
    for (const std::string& target : {listed, plain}) EXPECT_TRUE(SafeFileWriter::write(target, "new", error)) << error;
    EXPECT_EQ(attributeOf(listed, AccessListName), namedWriterList());
    EXPECT_EQ(attributeOf(listed, "user.note"), "kept");
    EXPECT_EQ(attributeOf(listed, TemporaryMark::Name), "(none)");
    EXPECT_EQ(octal(modeOf(listed)), "660");
    EXPECT_EQ(attributeOf(plain, AccessListName), "(none)");
    EXPECT_EQ(octal(modeOf(plain)), "660");
    EXPECT_EQ(readFile(listed), "new");
    EXPECT_EQ(readFile(plain), "new");
}

// Where the access list cannot be set on the new file, the old file is written in place, so that
// the named user keeps the access the list gave them and no one gains any; the warning names the
// list.
TEST_F(SafeFileWriterTest, AnAccessListThatCannotBeKeptSendsTheSaveInPlace) {
    if (!systemCallsCanBeFailed()) GTEST_SKIP() << "this machine lets no process filter its system calls";
    const std::string listed = file("listed.crv");
    if (!writeListed(listed)) GTEST_SKIP() << "this file system holds no access lists: " << std::strerror(errno);
    const ino_t inodeBefore = inodeOf(listed);
    const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
        // Every attribute but the temporary's mark.
        if (!filefaults::failSystemCallOtherThan(SYS_fsetxattr, EPERM, markNameArgument())) return "no filter";
        std::string error;
        return SafeFileWriter::write(listed, "new", error) ? "" : "not saved: " + error;
    });
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    EXPECT_EQ(outcome.output, inPlaceWarning(listed, "a new file would not keep its attribute \"" +
                                                         std::string(AccessListName) + "\""));
    EXPECT_EQ(readFile(listed), "new");
    EXPECT_EQ(inodeOf(listed), inodeBefore);
    EXPECT_EQ(attributeOf(listed, AccessListName), namedWriterList());
    EXPECT_EQ(octal(modeOf(listed)), "660");
    EXPECT_EQ(temporariesIn(dir), std::set<std::string>{});
}

// A file of the user's that bears a temporary's name, its process dead or not, is no temporary:
// a save of the file it seems to belong to keeps it.
TEST_F(SafeFileWriterTest, AFileThatOnlyLooksLikeATemporaryIsKept) {
    if (!holdsMarks(dir)) GTEST_SKIP() << "this file system holds no user attributes: the name alone tells there";
    const std::vector<std::string> lookalikes = {"report.crv.~2.1", "report.crv.~" + std::to_string(deadProcess()) + ".0"};
    std::string error;
    for (const std::string& name : lookalikes) ASSERT_TRUE(SafeFileWriter::write(file(name), "a scene", error)) << error;
    ASSERT_TRUE(SafeFileWriter::write(file("report.crv"), "another scene", error)) << error;
    for (const std::string& name : lookalikes) EXPECT_EQ(readFile(file(name)), "a scene") << name;
    EXPECT_EQ(readFile(file("report.crv")), "another scene");
}

// A file system that cannot hold the mark leaves the name to tell a temporary: a dead one goes
// there before the next save as it always has, and saves go on.
TEST_F(SafeFileWriterTest, WithoutMarksTheNameAloneTellsATemporary) {
    const filefaults::SmallDisk disk(512, "ramfs");
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    if (holdsMarks(disk.path())) GTEST_SKIP() << "ramfs holds user attributes on this machine";
    const std::string target = disk.path() + "/scene.crv";
    writeFile(target + ".~" + std::to_string(deadProcess()) + ".0", "cut");
    std::string error;
    EXPECT_TRUE(SafeFileWriter::write(target, "text", error)) << error;
    EXPECT_EQ(readFile(target), "text");
    EXPECT_EQ(namesIn(disk.path()), std::set<std::string>{"scene.crv"});
}

// A save in place (the folder takes no new file) says so with one warning, and leaves no mark of
// a temporary on the file; one through a temporary says nothing.
TEST_F(SafeFileWriterTest, ASaveInPlaceWarnsThatAnInterruptionCanDamageTheFile) {
    const filefaults::Unprivileged user;
    if (!user.available) GTEST_SKIP() << user.whyNot();
    const filefaults::SharedDirectory shared;
    ASSERT_FALSE(shared.path().empty());
    const std::string closed = shared.file("closed");
    fs::create_directories(closed);
    const std::string inPlace = closed + "/scene.crv";
    const std::string replaced = shared.file("scene.crv");
    for (const std::string& path : {inPlace, replaced, closed, shared.path()}) {
        if (!fs::exists(path)) writeFile(path, "old");
        ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    // As a save through a temporary killed just after its rename leaves the file it saved.
    const bool marked = setxattr(inPlace.c_str(), TemporaryMark::Name, "1", 1, 0) == 0;
    const auto save = [&](const std::string& target) {
        return runInChild(
            [&]() -> std::string {
                std::string error;
                return SafeFileWriter::write(target, "new", error) ? "" : "not saved: " + error;
            },
            true);
    };
    const filefaults::ChildOutcome inPlaceSave = save(inPlace);
    EXPECT_EQ(inPlaceSave.exitStatus, 0) << inPlaceSave.output;
    EXPECT_EQ(inPlaceSave.output, "Warning: " + inPlace +
                                      " is written in place, as its folder takes no new file: a save that is "
                                      "interrupted can damage it.\n");
    const filefaults::ChildOutcome replacingSave = save(replaced);
    EXPECT_EQ(replacingSave.exitStatus, 0) << replacingSave.output;
    EXPECT_EQ(replacingSave.output, "");
    EXPECT_EQ(readFile(inPlace), "new");
    EXPECT_EQ(readFile(replaced), "new");
    if (marked) {
        EXPECT_EQ(attributeOf(inPlace, TemporaryMark::Name), "(none)");
    }
}

// Only a file system that takes no locks lets a save go on without one (its process number then
// protects its temporary); a lock that fails for any other reason stops the save with that
// reason, the old file kept and no temporary left.
TEST_F(SafeFileWriterTest, OnlyAFileSystemWithoutLocksLetsASaveGoOnUnlocked) {
    if (!systemCallsCanBeFailed()) GTEST_SKIP() << "this machine lets no process filter its system calls";
    const struct {
        int error;
        bool saved;
    } cases[] = {{ENOLCK, true}, {EOPNOTSUPP, true}, {EINVAL, true}, {EIO, false}, {ENOMEM, false}, {EBADF, false}};
    const std::string target = file("scene.crv");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        writeFile(target, "old");
        const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
            if (!filefaults::failSystemCall(SYS_fcntl, c.error, F_OFD_SETLK)) return "no filter";
            std::string error;
            const bool saved = SafeFileWriter::write(target, "new", error);
            if (saved != c.saved) return "saved " + std::to_string(saved) + " (" + error + ")";
            return saved || error == std::strerror(c.error) ? "" : "the reason is " + error;
        });
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
        EXPECT_EQ(readFile(target), c.saved ? "new" : "old");
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.crv"});
    }
}

// Where no unnamed file can be made (a file system without them) or given a name (a kernel that
// lets no one but the administrator link a descriptor, and no /proc), the temporary is made under
// its name and marked at once: saves go on, and one killed while it writes leaves a marked
// temporary that the next save removes.
TEST_F(SafeFileWriterTest, WhereNoUnnamedFileCanBeMadeTheTemporaryIsNamedFromTheStart) {
    if (!systemCallsCanBeFailed()) GTEST_SKIP() << "this machine lets no process filter its system calls";
    if (!holdsMarks(dir)) GTEST_SKIP() << "this file system holds no user attributes: the name alone tells there";
    const struct {
        const char* refusal;
        std::function<bool()> refuse;
    } cases[] = {
        {"no unnamed files", refuseUnnamedFiles},
        {"no naming them", [] { return filefaults::failSystemCall(SYS_linkat, ENOENT); }},
    };
    const std::string target = file("scene.crv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        writeFile(target, "old");
        const filefaults::ChildOutcome saved = runInChild([&]() -> std::string {
            if (!c.refuse()) return "no filter";
            std::string error;
            return SafeFileWriter::write(target, "new", error) ? "" : "not saved: " + error;
        });
        EXPECT_EQ(saved.exitStatus, 0) << saved.output;
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.crv"});

        const KilledSave killed = killSaving(target, 4096, manyBytes().size(), c.refuse);
        ASSERT_FALSE(killed.temporary.empty()) << killed.output;
        EXPECT_EQ(attributeOf(file(killed.temporary), TemporaryMark::Name), "1");
        std::string error;
        EXPECT_TRUE(SafeFileWriter::write(target, "next", error)) << error;
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.crv"});
        EXPECT_EQ(readFile(target), "next");
    }
}

// A temporary bears a name only once it bears its mark. A member of a file's group who saves it
// in a folder that takes new files makes a temporary with the file's owner bits, which may give
// its maker no write, or nothing at all (an owner who may only read the file, or not even that):
// it is marked all the same before it is named, the save then goes in place, as the member cannot
// give a new file the old owner, and one killed before its temporary goes leaves one that a later
// save removes: its maker's, where the maker may read it, or root's. Anyone else may not test it,
// and leaves it.
TEST_F(SafeFileWriterTest, ATemporaryIsNamedOnlyOnceItIsMarked) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    if (!systemCallsCanBeFailed()) GTEST_SKIP() << "this machine lets no process filter its system calls";
    const filefaults::SharedDirectory shared;
    ASSERT_FALSE(shared.path().empty());
    if (!holdsMarks(shared.path())) GTEST_SKIP() << "this file system holds no user attributes: the name alone tells there";
    const Saver maker{1002, 1002, {4321}};
    const Saver otherMember{1003, 1003, {4321}};
    const Saver root{0, 0, {}};
    const auto save = [](const Saver& saver, const std::string& target, const std::string& content) {
        return runInChild([&]() -> std::string {
            const std::string failure = become(saver);
            std::string error;
            if (!failure.empty() || SafeFileWriter::write(target, content, error)) return failure;
            return "not saved: " + error;
        });
    };
    const struct {
        mode_t mode;
        bool makerRemovesIt;  // the temporary's owner bits let its maker read it
    } cases[] = {{0464, true}, {0060, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(octal(c.mode));
        const std::string folder = shared.file(octal(c.mode));
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        const std::string target = folder + "/scene.crv";
        writeFile(target, "old");
        ASSERT_EQ(chown(target.c_str(), 1001, 4321), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        const filefaults::ChildOutcome killed = runInChild([&]() -> std::string {
            const std::string failure = become(maker);
            if (!failure.empty()) return failure;
            // As the temporary goes, the save having learnt that it must go in place.
            if (!filefaults::killAtSystemCall(SYS_unlinkat)) return "no filter";
            std::string error;
            SafeFileWriter::write(target, "killed", error);
            return "the save was not killed: " + error;
        });
        EXPECT_EQ(killed.signal, SIGSYS) << killed.output;
        const std::set<std::string> left = temporariesIn(folder);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(attributeOf(folder + "/" + *left.begin(), TemporaryMark::Name), "1");
        EXPECT_EQ(readFile(target), "old");

        // Another member may not test it, its maker may where the owner bits let it read it, root may.
        const std::vector<std::pair<Saver, bool>> laterSaves = {
            {otherMember, false}, {maker, c.makerRemovesIt}, {root, true}};
        for (const auto& [saver, removesIt] : laterSaves) {
            if (temporariesIn(folder).empty()) break;
            const std::string content = "by " + std::to_string(saver.uid);
            SCOPED_TRACE(content);
            const filefaults::ChildOutcome outcome = save(saver, target, content);
            EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
            EXPECT_EQ(readFile(target), content);
            EXPECT_EQ(temporariesIn(folder), removesIt ? std::set<std::string>{} : left);
        }
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"scene.crv"});
    }
}

// A temporary that cannot be marked (the system refuses the mark) is never named, whether it is
// made without a name or under its name from the start: the save goes as where no temporary can
// be made, an existing file in place with a warning that says why, a new one not at all, with the
// reason. Where the mark meets a full disk or quota, as it does first on a nearly full XFS, whose
// attributes take a block of their own, the warning says so. Nothing is left beside them.
TEST_F(SafeFileWriterTest, WhereNoTemporaryCanBeMarkedTheSaveGoesAsWhereNoneCanBeMade) {
    if (!systemCallsCanBeFailed()) GTEST_SKIP() << "this machine lets no process filter its system calls";
    if (!holdsMarks(dir)) GTEST_SKIP() << "this file system holds no user attributes: the name alone tells there";
    const struct {
        const char* made;
        std::function<bool()> makeSo;
        int refusal;
        const char* why;
    } cases[] = {
        {"unnamed", [] { return true; }, EPERM, "no temporary file beside it could be marked as one"},
        {"named from the start", refuseUnnamedFiles, EPERM, "no temporary file beside it could be marked as one"},
        {"unnamed, on a full disk", [] { return true; }, ENOSPC,
         "the disk is too full for a temporary file beside it to be marked as one"},
        {"named from the start, on a full disk", refuseUnnamedFiles, ENOSPC,
         "the disk is too full for a temporary file beside it to be marked as one"},
        {"unnamed, over the saver's quota", [] { return true; }, EDQUOT,
         "the saver's disk quota is too full for a temporary file beside it to be marked as one"},
    };
    const std::string existing = file("scene.crv");
    const std::string fresh = file("new.crv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        writeFile(existing, "old");
        const ino_t inodeBefore = inodeOf(existing);
        const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
            if (!c.makeSo() || !filefaults::failSystemCall(SYS_fsetxattr, c.refusal, markNameArgument()))
                return "no filter";
            std::string error;
            if (!SafeFileWriter::write(existing, "new", error)) return "the existing file was not saved: " + error;
            if (SafeFileWriter::write(fresh, "new", error)) return "the new file was saved";
            return error == std::strerror(c.refusal) ? "" : "the reason is " + error;
        });
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
        EXPECT_EQ(outcome.output, inPlaceWarning(existing, c.why));
        EXPECT_EQ(readFile(existing), "new");
        EXPECT_EQ(inodeOf(existing), inodeBefore);
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.crv"});
    }
}

// The names of the extended attributes of the file at path, as root sees them.
std::set<std::string> attributeNamesOf(const std::string& path) {
    std::string names(64 * 1024, '\0');
    const ssize_t length = listxattr(path.c_str(), names.data(), names.size());
    std::set<std::string> found;
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length); at = names.find('\0', at) + 1)
        found.insert(names.c_str() + at);
    return found;
}

// File capabilities as the system stores them (version 2: the permitted and inheritable sets, low
// and high words): permission to bind the low network ports.
std::string capabilitiesValue() {
    std::string bytes;
    for (const std::uint32_t word : {0x02000000u, 1u << 10, 0u, 0u, 0u})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xff);
    return bytes;
}

// A save keeps the extended attributes of the file as far as anyone could. Root replaces the file
// with all of them. Its owner, a member of its group, may set no "security." attribute and sees
// no "trusted." one: where the new file would lose a "security." attribute, the owner writes the
// old one in place and says why; file capabilities, which the system takes off any file written,
// in place or not, go with a warning; "trusted." attributes, which the owner cannot know of, go
// unsaid. A save in place for any other reason keeps them all but the file capabilities.
TEST_F(SafeFileWriterTest, AnAttributeANewFileCannotTakeKeepsTheOldFileOrIsToldLost) {
    if (geteuid() != 0) GTEST_SKIP() << "setting \"trusted.\" and \"security.\" attributes needs root";
    const filefaults::SharedDirectory shared;
    ASSERT_FALSE(shared.path().empty());
    ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
    const std::string capabilities = capabilitiesValue();
    const auto give = [&](const std::string& path, const std::string& name) {
        const std::string value = name == "security.capability" ? capabilities : "v";
        return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
    };
    const std::vector<std::string> all = {"user.comment", "trusted.h5", "security.h5", "security.capability"};
    writeFile(shared.file("probe"), "");
    for (const std::string& name : all)
        if (!give(shared.file("probe"), name))
            GTEST_SKIP() << "this file system takes no attribute " << name << ": " << std::strerror(errno);
    const Saver root{0, 0, {}};
    const Saver owner{1002, 1002, {4321}};
    const Saver member{1003, 1003, {4321}};
    const std::string capabilitiesLost = "loses its file capabilities (\"security.capability\"): only root may give "
                                         "them to a file.";
    const struct {
        const char* name;
        Saver saver;
        std::vector<std::string> attributes;
        bool inPlace;
        std::string warning;  // after the file's name
        std::set<std::string> kept;
    } cases[] = {
        {"by root", root, all, false, "", {all.begin(), all.end()}},
        {"by its owner, with a security attribute", owner, {"user.comment", "trusted.h5", "security.h5"}, true,
         "is written in place, as a new file would not keep its attribute \"security.h5\": a save that is "
         "interrupted can damage it.",
         {"user.comment", "trusted.h5", "security.h5"}},
        {"by its owner, with a trusted attribute", owner, {"user.comment", "trusted.h5"}, false, "", {"user.comment"}},
        {"by its owner, with file capabilities", owner, {"user.comment", "security.capability"}, false,
         capabilitiesLost, {"user.comment"}},
        {"by a member of its group", member, all, true,
         "is written in place, as a new file would not keep its owner and group: a save that is interrupted can "
         "damage it.",
         {"user.comment", "trusted.h5", "security.h5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = shared.file(std::string(c.name) + ".crv");
        writeFile(target, "old");
        ASSERT_EQ(chown(target.c_str(), 1002, 4321), 0);
        ASSERT_EQ(chmod(target.c_str(), 0664), 0);
        for (const std::string& name : c.attributes) ASSERT_TRUE(give(target, name)) << name;
        const ino_t inodeBefore = inodeOf(target);
        const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
            const std::string failure = become(c.saver);
            std::string error;
            if (!failure.empty() || SafeFileWriter::write(target, "new", error)) return failure;
            return "not saved: " + error;
        });
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
        EXPECT_EQ(outcome.output, c.warning.empty() ? "" : "Warning: " + target + " " + c.warning + "\n");
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(inodeOf(target) == inodeBefore, c.inPlace);
        EXPECT_EQ(attributeNamesOf(target), c.kept);
        if (c.kept.count("security.capability") != 0) {
            EXPECT_EQ(attributeOf(target, "security.capability"), capabilities);
        }
    }
    EXPECT_TRUE(temporariesIn(shared.path()).empty());
}

// The bytes a new file may still take on the file system of folder.
unsigned long long freeBytes(const std::string& folder) {
    struct statvfs disk {};
    return statvfs(folder.c_str(), &disk) == 0 ? static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize : 0;
}

// The bytes a new file may still take on the file system of folder, once all that was written
// there has gone to the disk, so that no block the file system holds for data in the page cache
// (ext4's delayed allocation) is counted as taken or free.
unsigned long long settledFreeBytes(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
    return freeBytes(folder);
}

// The size of the blocks the file system of folder counts its free room in.
std::size_t blockSize(const std::string& folder) {
    struct statvfs disk {};
    return statvfs(folder.c_str(), &disk) == 0 && disk.f_frsize > 0 ? disk.f_frsize : 1024;
}

// Fills the file system of folder with the file filler until no more than room bytes are free:
// most of it at once (reserved where the file system can, which writes nothing), then a block at
// a time, as the file's own bookkeeping takes blocks too. Where the file system reserves, the
// blocks are reserved too: XFS would take far more than a block for a file that grows by writes
// (its room ahead of the end for the writes to come).
void fillLeaving(const std::string& folder, unsigned long long room) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const unsigned long long free = settledFreeBytes(folder);
    const off_t most = static_cast<off_t>(free > room + 64 * 1024 ? free - room - 64 * 1024 : 0);
    const bool reserves = most > 0 && fallocate(fd, 0, 0, most) == 0;
    bool written = most == 0 || reserves;
    if (!written) {
        const std::string bytes(static_cast<std::size_t>(most), 'f');
        written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    off_t end = lseek(fd, 0, SEEK_END);
    const std::string block(blockSize(folder), 'f');
    const auto blockSize = static_cast<off_t>(block.size());
    while (written && settledFreeBytes(folder) > room) {
        written = reserves ? fallocate(fd, 0, end, blockSize) == 0
                           : ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        end += blockSize;
    }
    fsync(fd);
    close(fd);
}

// The bytes a file takes on its disk.
unsigned long long bytesOnDisk(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_blocks) * 512 : 0;
}

// A save of a file on a disk with little room left, in place (by a member of the file's group)
// or not (by root), and whether it fits.
struct FullDiskSave {
    const char* name;
    Saver saver;
    std::size_t oldSize;
    std::size_t holeSize;  // in the middle of the old content, whose ends are 4 KB of data
    std::size_t newSize;
    bool fits;
    bool punches;  // false: the file system is made to punch no holes
    std::size_t writtenJustBefore = 0;  // bytes of another file written, not yet on disk, before it
    bool shared = false;                // a copy shares its blocks (made by reflink)
};

// Makes copy a file that shares every block of the file at path, as a plain cp makes it where the
// file system can; whether it could.
bool cloneSharing(const std::string& path, const std::string& copy) {
    // The request as the kernel numbers it: <linux/fs.h>, which defines it, clashes with <sys/mount.h>.
    constexpr unsigned long CloneRange = _IOW(0x94, 9, int);
    const int from = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    const bool cloned = from >= 0 && to >= 0 && ioctl(to, CloneRange, from) == 0;
    if (from >= 0) close(from);
    if (to >= 0) close(to);
    return cloned;
}

// Writes the old content of c to target, its hole left unwritten, as the group's file; fills the
// disk up to room; saves; and checks that a save that fits is written, and that one that does not
// leaves the file, the blocks it takes and the disk's free room as they were (but for a block or
// two of the file system's own index). A save in place says so once it has the room.
void saveOnAFullDisk(const std::string& folder, unsigned long long room, const FullDiskSave& c) {
    SCOPED_TRACE(c.name);
    if (!c.punches && !systemCallsCanBeFailed()) {
        std::cout << "[ NOTE ] " << c.name << ": left out, as this machine filters no system calls" << std::endl;
        return;
    }
    const std::size_t KB = 1024;
    const std::string target = folder + "/scene.crv";
    std::string old(c.oldSize, 'o');
    std::fill(old.begin() + static_cast<long>(4 * KB), old.begin() + static_cast<long>(4 * KB + c.holeSize), '\0');
    {
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
        ASSERT_GE(fd, 0);
        // The tail first, then the head, each on disk before the next: two extents. A write in
        // place that runs out of room over blocks another file shares then stops part way, as
        // it does on a file that grew so; over a file of one extent, XFS refuses it whole.
        const std::size_t rest = c.oldSize - 4 * KB - c.holeSize;
        ASSERT_EQ(pwrite(fd, old.data() + 4 * KB + c.holeSize, rest, static_cast<off_t>(4 * KB + c.holeSize)),
                  static_cast<ssize_t>(rest));
        fsync(fd);
        ASSERT_EQ(pwrite(fd, old.data(), 4 * KB, 0), static_cast<ssize_t>(4 * KB));
        close(fd);
    }
    ASSERT_EQ(chown(target.c_str(), 1001, 4321), 0);
    ASSERT_EQ(chmod(target.c_str(), 0664), 0);
    const std::string copy = folder + "/copy";
    if (c.shared) {
        ASSERT_TRUE(cloneSharing(target, copy)) << std::strerror(errno);
    }
    fillLeaving(folder, room);
    unsigned long long roomBefore = settledFreeBytes(folder);
    const unsigned long long takenBefore = bytesOnDisk(target);
    ASSERT_LE(roomBefore, room);
    ASSERT_GT(roomBefore, room - 2 * KB);
    if (c.writtenJustBefore > 0) {
        writeFile(folder + "/late", std::string(c.writtenJustBefore, 'l'));
        roomBefore -= c.writtenJustBefore;
    }
    const std::string content(c.newSize, 'n');
    const filefaults::ChildOutcome outcome = runInChild([&]() -> std::string {
        const std::string failure = become(c.saver);
        if (!failure.empty()) return failure;
        const int punch = FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE;
        if (!c.punches && !filefaults::failSystemCall(SYS_fallocate, EOPNOTSUPP, punch)) return "no filter";
        std::string error;
        const bool saved = SafeFileWriter::write(target, content, error);
        if (saved != c.fits) return "saved " + std::to_string(saved) + " (" + error + ")";
        return saved || error == std::strerror(ENOSPC) ? "" : "the reason is " + error;
    });
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    const bool inPlace = c.saver.uid != 0;
    const std::string warning = inPlaceWarning(target, "a new file would not keep its owner and group");
    EXPECT_EQ(outcome.output, inPlace && c.fits ? warning : "");
    EXPECT_TRUE(readFile(target) == (c.fits ? content : old)) << "the file is " << readFile(target).size()
                                                               << " bytes long";
    if (!c.fits) {
        // But for the blocks of its own index that the file system may keep once it has made them
        // (ext4 does not flatten a file's tree of extents again): two of 1 KB at most.
        const unsigned long long index = 2 * KB;
        EXPECT_LE(bytesOnDisk(target), takenBefore + index);
        EXPECT_GE(settledFreeBytes(folder) + index, roomBefore);
    }
    EXPECT_EQ(temporariesIn(folder), std::set<std::string>{});
    if (c.shared) {
        EXPECT_TRUE(readFile(copy) == old) << "the copy is " << readFile(copy).size() << " bytes long";
    }
    fs::remove(target);
    fs::remove(copy);
    fs::remove(folder + "/filler");
    fs::remove(folder + "/late");
}

// The folder on disk where everyone may save, or "" where the disk could not be mounted.
std::string sharedFolderOn(const filefaults::LoopDisk& disk) {
    if (!disk.mounted()) return "";
    const std::string folder = disk.path() + "/shared";
    if (mkdir(folder.c_str(), 0777) != 0 || chmod(folder.c_str(), 0777) != 0) return "";
    return folder;
}

// Whether the file system of folder reserves space (fallocate): a probe file, made and removed.
bool reservesSpace(const std::string& folder) {
    const std::string probe = folder + "/probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool reserves = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
    close(fd);
    unlink(probe.c_str());
    return reserves;
}

const Saver groupMember{1002, 1002, {4321}};  // in the file's group: writes in place
const Saver rootSaver{0, 0, {}};              // replaces the file

// Where the file system cannot reserve space (ext2 here, as ext3, NFS before 4.2 and many FUSE
// systems), a save in place takes the room the new content needs before it gives up any of the
// old by writing only what changes no old byte: the new content's end past the old end, and the
// zeros of the old content's holes. A save that does not fit then gives all that back (the end
// with the cut back to the old length, the holes punched again), so the file, the blocks it takes
// and the free room stay as they were; one that fits is written. Where holes cannot be punched,
// they are filled only when the free room is seen to hold them. A save through a temporary on the
// same disk keeps the old file as ever.
TEST_F(SafeFileWriterTest, WhereSpaceCannotBeReservedAnInPlaceSaveKeepsTheOldFileUntilTheNewOneFits) {
    const filefaults::LoopDisk disk(1024);
    const std::string folder = sharedFolderOn(disk);
    if (folder.empty()) GTEST_SKIP() << disk.whyNot();
    if (reservesSpace(folder)) std::cout << "[ NOTE ] this ext2 reserves space: the faults do not show here" << std::endl;
    const std::size_t KB = 1024;
    const FullDiskSave cases[] = {
        {"larger than the room", groupMember, 8 * KB, 0, 64 * KB, false, true},
        {"its holes larger than the room", groupMember, 64 * KB, 56 * KB, 64 * KB, false, true},
        {"its holes larger than the room, where holes cannot be punched", groupMember, 64 * KB, 56 * KB, 64 * KB,
         false, false},
        {"its holes within the room, where holes cannot be punched", groupMember, 16 * KB, 6 * KB, 16 * KB, true,
         false},
        {"its holes and its end larger than the room, where holes cannot be punched", groupMember, 16 * KB, 6 * KB,
         24 * KB, false, false},
        {"larger, within the room", groupMember, 8 * KB, 0, 16 * KB, true, true},
        {"smaller", groupMember, 8 * KB, 0, 2 * KB, true, true},
        {"by root, larger than the room", rootSaver, 8 * KB, 0, 64 * KB, false, true},
    };
    for (const FullDiskSave& c : cases) saveOnAFullDisk(folder, 12 * KB, c);
}

// Where the file system reserves space (ext4), a reservation that meets a full disk has taken
// blocks before it fails: a save in place that does not fit gives them back, past the old end
// and in the old content's holes, so the file, the blocks it takes and the free room stay as they
// were.
TEST_F(SafeFileWriterTest, WhereSpaceIsReservedAnInPlaceSaveThatDoesNotFitGivesItBack) {
    const filefaults::LoopDisk disk(4096, "ext4");
    const std::string folder = sharedFolderOn(disk);
    if (folder.empty()) GTEST_SKIP() << disk.whyNot();
    if (!reservesSpace(folder)) GTEST_SKIP() << "this ext4 reserves no space";
    const std::size_t KB = 1024;
    const FullDiskSave cases[] = {
        {"300 KB over 200 KB", groupMember, 200 * KB, 0, 300 * KB, false, true},
        {"its holes and end larger than the room", groupMember, 200 * KB, 150 * KB, 300 * KB, false, true},
        {"its holes larger than the room", groupMember, 200 * KB, 150 * KB, 200 * KB, false, true},
        {"its holes larger than the room, where holes cannot be punched", groupMember, 200 * KB, 150 * KB,
         200 * KB, false, false},
        {"larger, within the room", groupMember, 200 * KB, 0, 230 * KB, true, true},
        {"its holes within the room", groupMember, 200 * KB, 30 * KB, 200 * KB, true, true},
        {"by root, larger than the room", rootSaver, 200 * KB, 0, 300 * KB, false, true},
    };
    for (const FullDiskSave& c : cases) saveOnAFullDisk(folder, 50 * KB, c);
}

// Where writing over a file's blocks takes new ones (btrfs here, which writes changed blocks
// elsewhere), no reservation covers what a save in place writes over the old content: it starts
// only when the free room holds the whole new content and a margin for the file system's own
// blocks, however much smaller than the old content the new one is, and fails up front
// otherwise, the file, the blocks it takes and the free room as they were. One that fits is
// written in place. btrfs tells its free room as of its last commit, so the data of another file
// written a moment before counts only once that is committed.
TEST_F(SafeFileWriterTest, WhereOverwritesTakeNewBlocksAnInPlaceSaveStartsOnlyWhenTheRoomHoldsTheWholeNewContent) {
    const filefaults::LoopDisk disk(128 * 1024, "btrfs");
    const std::string folder = sharedFolderOn(disk);
    if (folder.empty()) GTEST_SKIP() << disk.whyNot();
    const std::size_t KB = 1024;
    const struct {
        unsigned long long room;
        FullDiskSave save;
    } cases[] = {
        {12 * KB, {"30 KB over 200 KB", groupMember, 200 * KB, 0, 30 * KB, false, true}},
        {152 * KB, {"300 KB over 200 KB", groupMember, 200 * KB, 0, 300 * KB, false, true}},
        {152 * KB, {"as large as the room, which leaves no margin", groupMember, 200 * KB, 0, 150 * KB, false, true}},
        {152 * KB, {"within the room and its margin", groupMember, 200 * KB, 0, 60 * KB, true, true}},
        {152 * KB,
         {"within the room as last committed, not once another file's data is", groupMember, 200 * KB, 0, 60 * KB,
          false, true, 100 * KB}},
        {152 * KB, {"by root, larger than the room", rootSaver, 200 * KB, 0, 300 * KB, false, true}},
    };
    for (const auto& c : cases) saveOnAFullDisk(folder, c.room, c.save);
}

// Where another file shares a file's blocks (a copy made by reflink, as a plain cp makes on XFS),
// writing over them gives the file blocks of its own, which no reservation covers, as on a file
// system that writes changed blocks elsewhere: a save in place starts only when the free room
// holds the whole new content and its margin, and fails up front otherwise, the file, its copy and
// the free room as they were. A file that shares nothing is written over its own blocks as
// before, however little room is left beside them.
TEST_F(SafeFileWriterTest, WhereAnotherFileSharesItsBlocksAnInPlaceSaveStartsOnlyWhenTheRoomHoldsTheWholeNewContent) {
    const filefaults::LoopDisk disk(400 * 1024, "xfs");
    const std::string folder = sharedFolderOn(disk);
    if (folder.empty()) GTEST_SKIP() << disk.whyNot();
    const std::size_t KB = 1024, MB = 1024 * KB;
    const struct {
        unsigned long long room;
        FullDiskSave save;
    } cases[] = {
        {4 * MB + 20 * KB, {"shared, its size and 20 KB free", groupMember, 4 * MB, 0, 4 * MB, false, true, 0, true}},
        {4 * MB + 28 * KB, {"shared, its size and 28 KB free", groupMember, 4 * MB, 0, 4 * MB, false, true, 0, true}},
        {MB, {"shared, smaller than the file, larger than the room", groupMember, 4 * MB, 0, 3 * MB, false, true, 0,
              true}},
        {4 * MB + 200 * KB, {"shared, within the room and its margin", groupMember, 4 * MB, 0, 4 * MB, true, true, 0, true}},
        {4 * MB + 20 * KB, {"sharing nothing, its size and 20 KB free", groupMember, 4 * MB, 0, 4 * MB, true, true}},
        {4 * MB + 20 * KB, {"sharing nothing, with a hole", groupMember, 4 * MB, 8 * KB, 4 * MB, true, true}},
    };
    for (const auto& c : cases) saveOnAFullDisk(folder, c.room, c.save);
}

}  // namespace
