#pragma once
// One game per data folder: an exclusive lock the operating system holds on a lock file for as
// long as its handle is open. The system drops it when the process ends, however it ends (exit,
// crash, SIGKILL), so a killed game never leaves a stale lock; nothing is written to the file and
// it is never removed (removing a lock file another process is opening would let two in).
//
// One implementation per system: FolderLockPosix.cpp (flock on an O_CLOEXEC descriptor, so
// a program the game starts, such as a browser, never inherits it); a Windows file would open the
// file and take LockFileEx(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY) on it.
// The lock belongs to its open handle, not to the process: a second lock on the same file in the
// same process is refused too.
//
// Lifetime: held from a successful acquire() until release() or destruction. One thread at a time.
#include <cstdint>
#include <string>

namespace eng::storage {

class FolderLock {
public:
    enum class Result {
        Held,         // this object holds the lock now
        InUse,        // another holder has it (another game on the folder); nothing was changed
        Unavailable,  // no lock could be taken at all (the file cannot be made, the file system
                      // has no locks); `why` says what failed
    };

    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Creates the lock file at path when missing and tries to take its lock without waiting.
    // Releases any lock this object held first.
    Result acquire(const std::string& path, std::string& why);
    void release();
    bool held() const { return handle_ != kNone; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;  // POSIX: the file descriptor
};

}  // namespace eng::storage
