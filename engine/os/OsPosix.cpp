// The OS seam on POSIX systems (Linux; the browser build's file system; other Unixes).
#include "engine/os/Os.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#ifndef __EMSCRIPTEN__
#include <spawn.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>

#include "engine/os/RouteTables.h"
#endif

// POSIX leaves this declaration to the program. openWithSystem() passes it on so that the opener
// runs with the game's own environment.
extern char** environ;

namespace eng::os {

namespace {

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// "/a/b" gives "/a". A bare name gives ".", which syncFolder() can still open, and "/save" gives
// "/" instead of an empty string.
std::string parentFolder(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the latest change of a folder's entries (a rename into it) durable. Best effort: some
// file systems refuse to sync a folder, and the rename itself has already happened.
void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// ---- paths and files ---------------------------------------------------------------------------

bool isSeparator(char c) { return c == '/'; }

bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// An empty path, or a failing getcwd, hands the path back unchanged, so the result may still be
// relative. In the root folder cwd already ends in '/', and no second one is added.
std::string absolutePath(const std::string& path) {
    if (path.empty() || isAbsolutePath(path)) return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string out = cwd;
    if (out.empty() || out.back() != '/') out += '/';
    return out + path;
}

// Any failure of stat or lstat counts as None, so a path behind a folder that may not be searched
// looks the same as a missing one. lstat reports a link as itself, which ends up as Other.
PathKind pathKind(const std::string& path, bool followLinks) {
    struct stat st {};
    if (path.empty() || (followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return PathKind::None;
    }
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

long long fileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool makeFolders(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "no folder named";
        return false;
    }
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading '/'. "/a/b" first finds the slash at 2 and
        // makes "/a"; the next search finds none, so the whole "/a/b" is made and the loop ends.
        pos = dir.find('/', pos + 1);
        const std::string partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            if (error) *error = errnoText("cannot create " + partial, errno);
            return false;
        }
    }
    // EEXIST above is also what mkdir reports when a plain file has the name, so only this check
    // proves that the last step is a folder.
    if (pathKind(dir) != PathKind::Folder) {
        if (error) *error = dir + " is not a folder";
        return false;
    }
    return true;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool removeTree(const std::string& path) {
    // remove_all stops at an entry that another thread or process removed meanwhile (ENOENT),
    // leaving the rest: each pass removes more, so passes go on until one ends for another reason.
    std::error_code ec;
    for (int pass = 0; pass < 100; ++pass) {
        ec.clear();
        std::filesystem::remove_all(path, ec);
        if (ec != std::errc::no_such_file_or_directory) break;
    }
    // remove_all reports no error for a path that does not exist, so removing nothing counts as
    // success.
    return !ec && !pathExists(path);
}

// rename works only within one file system. Across two it fails with EXDEV, and there is no
// fallback to copying.
bool replaceFile(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = errnoText("rename to " + to, errno);
    return false;
}

// Keeps the code and its text for errorNumber() and error(), and returns false so that callers can
// record and report a failure in one statement.
bool StagedFile::fail(const std::string& what, int err) {
    errno_ = err;
    error_ = errnoText(what, err);
    return false;
}

// Reusing an object first drops its uncommitted file. mkostemp and mkstemp write the chosen
// characters over the X's in name, which is why path_ is taken from it only after the call.
bool StagedFile::create(const std::string& target, const std::string& tag) {
    discard();
    target_ = target;
    std::string name = target + tag + "XXXXXX";
#ifdef __linux__
    const int fd = ::mkostemp(&name[0], O_CLOEXEC);
#else
    const int fd = ::mkstemp(&name[0]);
#endif
    if (fd < 0) return fail("cannot create " + name, errno);
    handle_ = fd;
    path_ = name;
    return true;
}

bool StagedFile::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // One call may take only part of the data: if 4 of 10 bytes are accepted, the next call
        // starts at offset 4 with 6 left. A signal that interrupts before anything is written just
        // repeats the call.
        const ssize_t n = ::write(handle_, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool StagedFile::commit() {
    const int fd = handle_;
    // Given up before the close, so that discard() on the failure path cannot close the same
    // number again; another thread may have been given it by then.
    handle_ = kNone;
    bool ok = true;
    if (::fsync(fd) != 0) ok = fail("fsync", errno);
    // The descriptor is closed even after a failed fsync, and the test of ok keeps the first error
    // from being overwritten.
    if (::close(fd) != 0 && ok) ok = fail("close", errno);
    if (ok && ::rename(path_.c_str(), target_.c_str()) != 0) ok = fail("rename to " + target_, errno);
    if (!ok) {
        discard();
        return false;
    }
    // The temporary name is gone after the rename. With path_ empty, a later discard(), including
    // the destructor's, has nothing to unlink.
    path_.clear();
    syncFolder(parentFolder(target_));
    return true;
}

void StagedFile::discard() {
    if (handle_ != kNone) {
        ::close(handle_);
        handle_ = kNone;
    }
    // Tested apart from the handle, because a failed commit() arrives here with its descriptor
    // already closed but its file still on disk.
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

FolderLock::Result FolderLock::acquire(const std::string& path, std::string& why) {
    release();
    int fd = -1;
    do {
        // O_CLOEXEC keeps a started program from holding the descriptor, and with it the lock.
        // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    // In a folder this user cannot write (a read-only mount, another owner) a lock file left by an
    // earlier game still locks: flock() needs no write access to the file.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const int writeError = errno;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) errno = writeError;  // no lock file to read either: why it could not be made
    }
    if (fd < 0) {
        why = errnoText("cannot open " + path, errno);
        return Result::Unavailable;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved at once, since close() may change errno before it is examined.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            why = path + " is locked by another process";
            return Result::InUse;
        }
        why = errnoText("cannot lock " + path, err);
        return Result::Unavailable;
    }
    handle_ = fd;
    return Result::Held;
}

void FolderLock::release() {
    if (handle_ == kNone) return;
    ::close(handle_);  // drops the lock with the last descriptor of it
    handle_ = kNone;
}

// ---- folders -----------------------------------------------------------------------------------

std::string userDataFolder() {
    // The folder is only named here: nothing checks that it exists or creates it.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share";
    return "";
}

std::string executableFolder() {
#ifdef __linux__
    char buffer[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    return parentFolder(std::string(buffer, static_cast<std::size_t>(n)));
#else
    return "";
#endif
}

std::string makeTempFolder(const std::string& prefix) {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    if (base.back() != '/') base += '/';
    std::string pattern = base + prefix + "XXXXXX";
    // mkdtemp replaces the X's in place and creates the folder with access for this user only, so
    // pattern holds the real name afterwards.
    if (!::mkdtemp(&pattern[0])) return "";
    return pattern;
}

// ---- process -------------------------------------------------------------------------------------

long processId() { return static_cast<long>(::getpid()); }

// The header declares saved_ as raw bytes, and both functions below use it as a sigset_t.
static_assert(sizeof(sigset_t) <= 128, "BackgroundThreadSignals::saved_ is too small");

// A new thread inherits the mask of the thread that starts it, so blocking here is enough to cover
// threads started later. Fault signals are left out because POSIX does not define what happens
// when one is raised by a fault while blocked.
BackgroundThreadSignals::BackgroundThreadSignals() {
    sigset_t all;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(saved_));
}

// The mask belongs to the calling thread, so the object must be destroyed on the thread that made
// it. Nested objects must end in reverse order for the first mask to come back.
BackgroundThreadSignals::~BackgroundThreadSignals() {
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

void yieldToForegroundThreads() {
#if defined(__linux__) && defined(SCHED_BATCH)
    // Linux accepts only priority 0 for SCHED_BATCH. The result is ignored: on failure the thread
    // keeps its former scheduling.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
}

bool openWithSystem(const std::string& url) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(url);
    return false;  // the page opens links itself
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout may carry the event log; keep the opener's chatter out of it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    // No shell is involved, so the link reaches the opener as a single argument whatever
    // characters it contains.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Covers only a failure to start the opener. Its exit status is never looked at, so true does
    // not mean that the link was opened.
    if (rc != 0) return false;
    // Reaped when it ends (the opener hands the link on and exits at once), by a thread that
    // only waits for it.
    try {
        // Must exist before the thread is created, which then inherits the blocked mask; the
        // caller's mask returns at the end of the try block.
        BackgroundThreadSignals quiet;
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the finished opener stays a zombie until the game exits.
    }
    return true;
#endif
}

bool hasNetworkRoute() {
#ifdef __linux__
    // Files under /proc report a size of 0, so the text is read in chunks until nothing more
    // comes. A file that cannot be opened gives an empty text.
    auto readSmallFile = [](const char* path) {
        std::string text;
        if (std::FILE* f = std::fopen(path, "r")) {
            char chunk[4096];
            std::size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
            std::fclose(f);
        }
        return text;
    };
    const std::vector<std::string> routed =
        defaultRouteInterfaces(readSmallFile("/proc/net/route"), readSmallFile("/proc/net/ipv6_route"));
    if (routed.empty()) return false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    // getifaddrs may list an interface several times, once for each address. One entry that is up,
    // running, not loopback and named among the default routes settles the answer.
    for (ifaddrs* it = list; it != nullptr && !found; it = it->ifa_next) {
        const unsigned flags = it->ifa_flags;
        found = it->ifa_name != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                !(flags & IFF_LOOPBACK) &&
                std::find(routed.begin(), routed.end(), it->ifa_name) != routed.end();
    }
    freeifaddrs(list);
    return found;
#else
    return false;
#endif
}

void memoryUse(long& residentKiB, long& peakKiB) {
    // Set first, so that a file that cannot be opened or a line that is not found leaves -1.
    residentKiB = peakKiB = -1;
#ifdef __linux__
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long value = 0;
        // The space in the format matches any run of blanks or tabs before the number, and a line
        // with another label converts nothing.
        if (std::sscanf(line, "VmRSS: %ld", &value) == 1) residentKiB = value;
        else if (std::sscanf(line, "VmHWM: %ld", &value) == 1) peakKiB = value;
    }
    std::fclose(f);
#endif
}

}  // namespace eng::os
