#pragma once
// A real file system of a few hundred KiB that a test can fill up and free again: a tmpfs mounted
// in a mount namespace of this test process alone (children it starts see it too; nothing leaks
// to the machine, and the mount goes when the process ends). Needs the right to mount: root (CI),
// else an unprivileged user namespace where the kernel allows one; without either, ok() is false
// and why() says so, for the test to skip.
//
// Test thread only; call before the test starts other threads (a user namespace needs a
// single-threaded process).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        if (!enterOwnMountNamespace()) return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tavrilo-test", mountPoint_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(mountPoint_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return mountPoint_.path(); }
    std::string file(const std::string& name) const { return mountPoint_.file(name); }

    // Takes every free byte with a filler file; true when the disk is full afterwards.
    bool fill() {
        const int fd = ::open(file(kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> block(4096, 'x');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n < 0 && errno == ENOSPC) {
                full = true;
                break;
            }
            if (n <= 0) break;
        }
        ::close(fd);
        return full;
    }
    // Gives the filler's space back.
    void free() { ::unlink(file(kFiller).c_str()); }

private:
    static constexpr const char* kFiller = "filler";

    bool enterOwnMountNamespace() {
        static bool entered = false;
        if (entered) return true;
        if (::unshare(CLONE_NEWNS) != 0) {
            // Not root: a user namespace of our own gives the right to mount in it.
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                why_ = std::string("no mount namespace (not root, no user namespaces): ") + std::strerror(errno);
                return false;
            }
            writeFile("/proc/self/setgroups", "deny");
            writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
            writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        }
        // Mounts made here stay here.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = std::string("making the mounts private: ") + std::strerror(errno);
            return false;
        }
        entered = true;
        return true;
    }
    static void writeFile(const char* path, const std::string& text) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }

    TempDir mountPoint_;  // on the machine's disk; the tmpfs covers it while mounted
    bool mounted_ = false;
    std::string why_;
};
