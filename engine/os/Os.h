#pragma once
// The engine's one seam to the operating system: files, folders and process services that differ
// between systems. One implementation per system (OsPosix.cpp: Linux, the browser's file system
// and other POSIX systems; OsWindows.cpp: Windows); nothing else in the engine includes a system
// header for these. Time needs no seam: std::chrono serves every system.
//
// Paths are UTF-8 strings everywhere, on Windows too (converted to UTF-16 only at the system
// call); '/' separates on every system, and Windows also takes '\'.
// Every function may be called from any thread unless it says otherwise.
#include <cstdio>
#include <string>

namespace eng::os {

// ---- paths and files ---------------------------------------------------------------------------

// "/a", and on Windows also "C:\a", "C:/a" and "\\server\share".
bool isAbsolutePath(const std::string& path);
// path made absolute against the current folder (an absolute path comes back as it is).
std::string absolutePath(const std::string& path);
bool isSeparator(char c);

enum class PathKind { None, File, Folder, Other };
// What is at path, without following a final symbolic link when asked (a dangling link is Other).
PathKind pathKind(const std::string& path, bool followLinks = true);
inline bool pathExists(const std::string& path) { return pathKind(path, false) != PathKind::None; }
// Size in bytes of a regular file, -1 when there is none.
long long fileSize(const std::string& path);
// fopen with a UTF-8 path; mode as for fopen ("rb", "wb"...). Null with errno set on failure.
std::FILE* openFile(const std::string& path, const char* mode);

// Creates dir and every missing folder above it (mkdir -p). True when dir is a folder afterwards;
// otherwise false with *error (when given) saying which step failed and why.
bool makeFolders(const std::string& dir, std::string* error = nullptr);
// Removes a file (or an empty folder's entry); true when nothing is there afterwards.
bool removeFile(const std::string& path);
// Removes path and everything under it; true when nothing is there afterwards.
bool removeTree(const std::string& path);

// Moves from over to: afterwards `to` names what `from` named, whether or not `to` existed, and a
// reader of `to` sees the old file or the new one, never a mix. On failure both stay as they were;
// *error (when given) says why.
bool replaceFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// What the system hands back for an open file: a HANDLE on Windows, a descriptor elsewhere.
#ifdef _WIN32
using FileHandle = void*;
constexpr FileHandle kNoFileHandle = nullptr;
#else
using FileHandle = int;
constexpr FileHandle kNoFileHandle = -1;
#endif

// A new file written in steps and then put in place of its target all at once, durably: the
// bytes reach the disk before the file takes the target's name, and the name change itself is
// made durable. The file lives beside the target (same folder, so the replace is one rename) as
// "<target><tag>XXXXXX". Destroying an uncommitted file removes it. One thread at a time.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile() { discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the file; false (with error()) when it cannot.
    bool create(const std::string& target, const std::string& tag = ".part-");
    // Appends; false on a write error (see error(), errorNumber()).
    bool write(const void* data, std::size_t size);
    // Syncs, closes and replaces the target; false (the file removed, the target untouched) on
    // any failure.
    bool commit();
    // Closes and removes the file unless committed. Safe to call twice.
    void discard();

    bool isOpen() const { return handle_ != kNone; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    int errorNumber() const { return errno_; }  // errno-style code of the last failure

private:
    bool fail(const std::string& what, int err);
    using Handle = FileHandle;
    static constexpr Handle kNone = kNoFileHandle;
    Handle handle_ = kNone;
    std::string path_, target_, error_;
    int errno_ = 0;
};

// An exclusive lock the system holds on a lock file for as long as its handle is open, dropped
// when the process ends however it ends (exit, crash, SIGKILL), so a killed holder never leaves a
// stale lock. Nothing is written to the file and it is never removed (removing a lock file
// another process is opening would let two in). The lock belongs to the open handle, not to the
// process: a second FolderLock on the same file in the same process is refused too. A program the
// game starts (a browser) never inherits it.
// POSIX: flock(2) on an O_CLOEXEC descriptor (closing some other descriptor of the file, as with
// fcntl locks, never drops it; a forked child shares it rather than taking it over; in the
// browser it succeeds without locking anything). Windows: LockFileEx on a handle that is not
// inherited.
// Lifetime: held from a successful acquire() until release() or destruction. One thread at a time.
class FolderLock {
public:
    enum class Result {
        Held,         // this object holds the lock now
        InUse,        // another holder has it; nothing was changed
        Unavailable,  // no lock could be taken at all (the file cannot be made, the file system
                      // has no locks); `why` says what failed
    };

    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Creates the lock file at path when missing and tries to take its lock without waiting. A lock
    // file that exists but cannot be opened for writing (a read-only folder) is locked all the same.
    // Releases any lock this object held first.
    Result acquire(const std::string& path, std::string& why);
    void release();
    bool held() const { return handle_ != kNone; }

private:
    using Handle = FileHandle;
    static constexpr Handle kNone = kNoFileHandle;
    Handle handle_ = kNone;
};

// ---- folders the system names ------------------------------------------------------------------

// The per-user folder applications keep their data in: $XDG_DATA_HOME, else ~/.local/share (only
// absolute values are taken); %APPDATA% (the roaming application-data known folder) on Windows.
// "" when the system names none.
std::string userDataFolder();
// The folder of the running executable, without a trailing separator; "" when unknown.
std::string executableFolder();
// A fresh, empty folder of its own under the system's temporary folder, named "<prefix>XXXXXX";
// "" when none could be made. The caller removes it (removeTree).
std::string makeTempFolder(const std::string& prefix);

// ---- process -------------------------------------------------------------------------------------

// The id of this process (changes in a forked child).
long processId();

// While one lives, threads started by the constructing thread are born unable to take the
// process's asynchronous signals (POSIX: Ctrl-C, termination), so those reach the game's own
// threads; faults stay deliverable. Nothing to do on Windows, which has no such signals.
class BackgroundThreadSignals {
public:
    BackgroundThreadSignals();
    ~BackgroundThreadSignals();
    BackgroundThreadSignals(const BackgroundThreadSignals&) = delete;
    BackgroundThreadSignals& operator=(const BackgroundThreadSignals&) = delete;

private:
    unsigned char saved_[128];  // the caller's signal mask (POSIX)
};

// Called on a worker thread: the system should not let it preempt a running thread when it
// wakes (Linux: SCHED_BATCH). Does nothing where there is no such class.
void yieldToForegroundThreads();

// Hands a web link to the system's opener (xdg-open; the shell's default browser on Windows)
// without waiting for it. The caller checks that it is a plain web link.
bool openWithSystem(const std::string& url);

// Whether the machine has a network route to the outside: an interface that is up, not loopback,
// and carries a default route (Linux: the kernel's routing tables; Windows: the adapters' gateways).
bool hasNetworkRoute();

// Resident memory of this process now and at its peak, in KiB; -1 each where unknown.
void memoryUse(long& residentKiB, long& peakKiB);

}  // namespace eng::os
