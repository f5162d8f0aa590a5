#pragma once

// What the file tests need to make files fail for real: a watchdog for reads that must not
// wait, a file size limit, a disk that fills up, a system call that fails as the system may
// make it fail, and a child process that runs as a user whom file permissions bind (the tests
// often run as root, whom they do not).

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <grp.h>
#include <iostream>
#include <linux/filter.h>
#include <linux/loop.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filefaults {

// The whole content of a file, as bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file name of the longest legal length (NAME_MAX bytes) that ends in ending: whatever the
// program writes beside such a file must find a name of its own.
inline std::string longestName(const std::string& ending, char fill = 'n') {
    return std::string(NAME_MAX - ending.size(), fill) + ending;
}

// A folder whose path takes exactly length bytes, made below start (made too if need be)
// through as many folders as it takes: a folder so deep that little room is left in a path.
inline std::string folderOfLength(std::string start, std::size_t length) {
    mkdir(start.c_str(), 0755);
    while (start.size() < length) {
        const std::size_t remaining = length - start.size();  // a slash and a name at least
        // Never a last step of a slash alone.
        const std::size_t name = remaining <= 201 ? remaining - 1 : remaining == 202 ? 199 : 200;
        start += "/" + std::string(name, 'd');
        mkdir(start.c_str(), 0755);
    }
    return start;
}

// Ends the test program with a message when a step that must not wait (opening a FIFO that
// no one writes) hangs, so that the fault fails its test instead of stalling the run.
class Watchdog {
public:
    // The message goes to the standard error as it is now, even when a test captures it later.
    Watchdog(unsigned seconds, const char* what) {
        message() = what;
        errorStream() = dup(2);
        std::signal(SIGALRM, &Watchdog::bark);
        alarm(seconds);
    }
    ~Watchdog() {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
        close(errorStream());
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static const char*& message() {
        static const char* text = "";
        return text;
    }
    static int& errorStream() {
        static int fd = 2;
        return fd;
    }
    static void bark(int) {
        const char* text = message();
        const char head[] = "\nThis hangs: ";
        const int fd = errorStream();
        ssize_t ignored = write(fd, head, sizeof head - 1);
        ignored = write(fd, text, std::strlen(text));
        ignored = write(fd, "\n", 1);
        (void)ignored;
        _exit(1);
    }
};

// Lowers this process's file size limit to bytes for good (meant for a child process); whether
// it took.
inline bool limitFileSize(rlim_t bytes) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Lowers the file size limit to a few bytes for its scope, the signal it sends left as the
// program set it at start-up (FileSizeLimitSignal), as the editor has it. Meanwhile the standard
// output and error go to a pipe, which the limit does not cut as it would a file they were
// redirected to; end() hands back what they received.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
        reading_ = ends[0];
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[1]);
        getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { end(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return active_; }

    // Lifts the limit and gives the streams back; the text written to them meanwhile.
    std::string end() {
        if (reading_ < 0) return text_;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        char buffer[4096];
        ssize_t got;
        while ((got = read(reading_, buffer, sizeof buffer)) > 0) text_.append(buffer, std::size_t(got));
        close(reading_);
        reading_ = -1;
        return text_;
    }

private:
    int reading_ = -1;
    int savedOut_ = -1;
    int savedErr_ = -1;
    bool active_ = false;
    struct rlimit saved_ {};
    std::string text_;
};

// A tmpfs of a few kilobytes mounted at a directory of its own, to fill a disk for real; or a
// file system of another type (a "ramfs" holds no extended attributes). Mounting needs
// privileges that a machine may not give: mounted() then says no and the test skips that part,
// saying why.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes, const char* type = "tmpfs") : type_(type) {
        char pattern[] = "/tmp/crv-small-disk-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        path_ = pattern;
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        mounted_ = mount(type, path_.c_str(), type, 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) rmdir(path_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    std::string whyNot() const { return std::string("a small ") + type_ + " cannot be mounted here (" + why_ + ")"; }
    const std::string& path() const { return path_; }

private:
    const char* type_;
    std::string path_;
    std::string why_ = "no directory for it";
    bool mounted_ = false;
};

// Gives this process a mount namespace of its own, once, whose mounts no other process sees and
// which the kernel takes down with everything mounted in it when the process ends, however it
// ends. Whether it has one; where it may not, mounts are made where everyone sees them.
inline bool ownMountNamespace() {
    static const bool own =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

// An ext2 (or ext4) file system of a few megabytes at most on a loop device, mounted at a
// directory of its own under /tmp: a disk that fills up, where space cannot be reserved ahead of
// writing (fallocate) as on ext3, NFS before 4.2 and many FUSE systems, or, on ext4, where it can.
// Its image, made by mke2fs (e2fsprogs) with blocks of 1 KB and nothing held back for root, lies
// in the test's temporary folder. Or a btrfs one, made by mkfs.btrfs (btrfs-progs), which takes
// 109 MB at least and blocks of 4 KB: one that writes changed blocks elsewhere. Or an XFS one with
// reflink, made by mkfs.xfs (xfsprogs), which takes 300 MB at least and blocks of 4 KB: one where
// files can share blocks. Its image is sparse, so it takes on the test's disk what is written
// into it. It needs root, the tool, a
// kernel that mounts the file system and a free loop device: mounted() says
// no otherwise, and whyNot() why. The mount and the loop device go with this object, and with the
// process even when it is killed: the mount lies in the process's own namespace
// (ownMountNamespace) and the loop device lets go of its image once nothing has it mounted or open.
class LoopDisk {
public:
    explicit LoopDisk(int kilobytes, const char* type = "ext2") : type_(type) {
        if (geteuid() != 0) {
            why_ = "mounting a disk image needs root";
            return;
        }
        const char* tmp = std::getenv("TEST_TMPDIR");
        image_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/crv-" + type_ + "-image-XXXXXX";
        const int imageFd = mkstemp(image_.data());
        if (imageFd < 0) {
            why_ = std::string("no image file: ") + std::strerror(errno);
            image_.clear();
            return;
        }
        const bool sized = ftruncate(imageFd, static_cast<off_t>(kilobytes) * 1024) == 0;
        close(imageFd);
        if (!sized || std::system(makeCommand().c_str()) != 0) {
            why_ = maker() + " cannot make " + (type_ == "btrfs" ? "a " : "an ") + type_ + " image here";
            return;
        }
        char pattern[] = "/tmp/crv-disk-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            why_ = std::string("no directory to mount it at: ") + std::strerror(errno);
            return;
        }
        path_ = pattern;
        chmod(path_.c_str(), 0755);
        ownMountNamespace();
        attach();
    }
    ~LoopDisk() {
        if (mounted_ && umount2(path_.c_str(), 0) != 0) umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) rmdir(path_.c_str());
        if (!image_.empty()) unlink(image_.c_str());
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool mounted() const { return mounted_; }
    std::string whyNot() const { return "no " + type_ + " disk image can be mounted here: " + why_; }
    const std::string& path() const { return path_; }

private:
    // The tool that makes the file system, with the package it comes in.
    std::string maker() const {
        if (type_ == "btrfs") return "mkfs.btrfs (btrfs-progs)";
        return type_ == "xfs" ? "mkfs.xfs (xfsprogs)" : "mke2fs (e2fsprogs)";
    }

    std::string makeCommand() const {
        const std::string tools = "PATH=/usr/sbin:/sbin:$PATH ";
        const std::string quiet = " '" + image_ + "' >/dev/null 2>&1";
        if (type_ == "btrfs") return tools + "mkfs.btrfs -q -f" + quiet;
        if (type_ == "xfs") return tools + "mkfs.xfs -q -f -m reflink=1" + quiet;
        return tools + "mke2fs -q -F -t " + type_ + " -b 1024 -m 0 -N 64" + quiet;
    }

    // Finds a free loop device, sets it on the image and mounts it; another process may take the
    // device the kernel offers before this one does, and then the next is asked for.
    void attach() {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int imageFd = open(image_.c_str(), O_RDWR | O_CLOEXEC);
        if (control < 0 || imageFd < 0) {
            why_ = std::string("/dev/loop-control: ") + std::strerror(errno);
        } else {
            for (int attempt = 0; attempt < 16 && !mounted_; ++attempt) {
                const int number = ioctl(control, LOOP_CTL_GET_FREE);
                if (number < 0) {
                    why_ = std::string("no free loop device: ") + std::strerror(errno);
                    break;
                }
                const std::string device = "/dev/loop" + std::to_string(number);
                const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
                if (loop < 0) {
                    why_ = device + ": " + std::strerror(errno);
                    break;
                }
                struct loop_config config {};
                config.fd = static_cast<std::uint32_t>(imageFd);
                config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
                if (ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
                    const int reason = errno;
                    why_ = device + ": " + std::strerror(reason);
                    close(loop);
                    if (reason == EBUSY) continue;
                    break;
                }
                mounted_ = mount(device.c_str(), path_.c_str(), type_.c_str(), 0, nullptr) == 0;
                if (!mounted_) why_ = "mount: " + std::string(std::strerror(errno));
                // The mount holds the device from now on; unmounted, it lets go of the image.
                close(loop);
                break;
            }
        }
        if (control >= 0) close(control);
        if (imageFd >= 0) close(imageFd);
    }

    std::string type_;
    std::string image_;
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};

// Makes every later call of the system call number in this process (meant for a child
// process, for good) end as action says: only the calls whose argument (counted from 0) passes
// test against value (its low half) when one is given, the test a comparison of the filter
// language (BPF_JEQ: equal, BPF_JSET: holding a bit of it), or, passing is false, only those
// whose argument fails it. Whether the filter took; a machine may not allow one.
inline bool filterSystemCall(int number, unsigned action, long value = -1, unsigned argument = 1,
                             unsigned test = BPF_JEQ, bool passing = true) {
    const unsigned allow = SECCOMP_RET_ALLOW;
    const unsigned char spared = value < 0 ? 0 : 1;  // how far a call that is let through jumps
    const unsigned char ifPassing = passing ? 0 : spared;
    const unsigned char ifFailing = passing ? spared : 0;
    const unsigned argumentAt = offsetof(struct seccomp_data, args) + argument * sizeof(std::uint64_t);
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentAt),  // its low half
        BPF_JUMP(BPF_JMP | test | BPF_K, static_cast<unsigned>(value), ifPassing, ifFailing),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, allow),
    };
    struct sock_fprog program {};
    program.len = sizeof filter / sizeof filter[0];
    program.filter = filter;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes the calls filterSystemCall picks fail with error, as the kernel may make them fail.
inline bool failSystemCall(int number, int error, long secondArgument = -1) {
    return filterSystemCall(number, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA), secondArgument);
}

// Makes the calls of the system call number whose second argument is not secondArgument fail
// with error: every call of it but one kind.
inline bool failSystemCallOtherThan(int number, int error, long secondArgument) {
    return filterSystemCall(number, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA),
                            secondArgument, 1, BPF_JEQ, false);
}

// Makes the calls of the system call number whose argument (counted from 0) holds any bit of flags
// fail with error: an open that asks for what the file system does not do.
inline bool failSystemCallWithFlags(int number, unsigned argument, unsigned flags, int error) {
    return filterSystemCall(number, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA), flags,
                            argument, BPF_JSET);
}

// Kills this process (by SIGSYS) as it makes a call that filterSystemCall picks, before the call
// does anything: a program killed at that very moment.
inline bool killAtSystemCall(int number, long secondArgument = -1) {
    return filterSystemCall(number, SECCOMP_RET_KILL_PROCESS, secondArgument);
}

// The user a child process runs as so that file permissions bind it: "nobody" when this
// program runs as root, else this program's own user.
struct Unprivileged {
    uid_t uid = getuid();
    gid_t gid = getgid();
    bool available = true;
    bool switches = false;  // whether the child has to become that user

    Unprivileged() {
        if (geteuid() != 0) return;
        const struct passwd* nobody = getpwnam("nobody");
        available = nobody != nullptr;
        switches = available;
        if (nobody != nullptr) {
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        }
    }
    std::string whyNot() const { return "running as root, and there is no user \"nobody\" to drop to"; }
};

struct ChildOutcome {
    int exitStatus = -1;  // -1 when a signal ended the child
    int signal = 0;
    std::string output;  // the child's standard output and error, and the failure body told
};

// Runs body in a child process, as the unprivileged user when asked, with its standard output
// and error collected. body answers "" when all went as expected, else what did not; the child
// then ends with status 0 or 1. It may also replace itself with another program (exec), whose
// exit status is then the child's.
inline ChildOutcome runInChild(const std::function<std::string()>& body, bool unprivileged = false) {
    ChildOutcome outcome;
    const Unprivileged user;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        outcome.output = "no pipe";
        return outcome;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        if (unprivileged && user.switches &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
            std::cerr << "cannot become the unprivileged user: " << std::strerror(errno) << std::endl;
            _exit(1);
        }
        const std::string failure = body();
        if (!failure.empty()) std::cerr << "\n" << failure << std::endl;
        std::cout.flush();
        std::cerr.flush();
        _exit(failure.empty() ? 0 : 1);
    }
    close(ends[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, std::size_t(got));
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        outcome.output += "\nno child process";
        return outcome;
    }
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

// A directory under /tmp that the unprivileged user can reach (the test's own temporary
// directory may not let it in); removed with everything in it.
class SharedDirectory {
public:
    SharedDirectory() {
        char pattern[] = "/tmp/crv-shared-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
        if (!path_.empty()) chmod(path_.c_str(), 0755);
    }
    ~SharedDirectory() {
        if (path_.empty()) return;
        const int removed = std::system(("chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str());
        (void)removed;
    }
    SharedDirectory(const SharedDirectory&) = delete;
    SharedDirectory& operator=(const SharedDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace filefaults
