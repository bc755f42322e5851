#include "desktop/main/ReplayFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/os/Os.h"

namespace desktop {

namespace {

constexpr const char* kTag = "replay";
constexpr const char* kPrefix = "tavrilo-replay-";
constexpr const char* kLockName = ".replay-lock";

#ifndef _WIN32
// Takes the folder's lock for this process and writes its id into the lock file: -1 on failure.
int lockFolder(const std::string& folder, std::string& error) {
    const std::string lockPath = folder + "/" + kLockName;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        error = "cannot lock " + lockPath + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    const std::string id = std::to_string(eng::os::processId()) + "\n";
    if (::write(fd, id.data(), id.size()) != static_cast<ssize_t>(id.size())) {
        error = "cannot write " + lockPath + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool leftBehind(const std::string& folder) {
    const int fd = ::open((folder + "/" + kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // none yet (a replay starting), or not one of ours
    bool stale = false;
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Unlocked, but only a replay that locked it and then ended has written its id.
        stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return stale;
}
#else
// The same on Windows, which has no flock: the replay holds its lock file open without letting
// anyone else write or delete it, so a second opener asking to write gets a sharing violation
// for as long as the replay lives; the system closes the handle when the process ends, killed
// or not.
std::wstring wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    return out;
}

void* lockFolder(const std::string& folder, std::string& error) {
    const std::string lockPath = folder + "/" + kLockName;
    HANDLE h = CreateFileW(wide(lockPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot lock " + lockPath + ": error " + std::to_string(GetLastError());
        return nullptr;
    }
    const std::string id = std::to_string(eng::os::processId()) + "\n";
    DWORD written = 0;
    if (!WriteFile(h, id.data(), DWORD(id.size()), &written, nullptr) || written != id.size()) {
        error = "cannot write " + lockPath + ": error " + std::to_string(GetLastError());
        CloseHandle(h);
        return nullptr;
    }
    return h;
}

bool leftBehind(const std::string& folder) {
    // Asking to write: refused while the replay that made it holds it. Not following a link.
    HANDLE h = CreateFileW(wide(folder + "/" + kLockName).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;  // held, none yet (a replay starting), or not ours
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    // Only a replay that wrote its id and then ended leaves it free and not empty.
    const bool stale = GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                       GetFileSizeEx(h, &size) && size.QuadPart > 0;
    CloseHandle(h);
    return stale;
}
#endif

}  // namespace

bool ReplayFolder::create(std::string& error) {
    path_ = eng::os::makeTempFolder(kPrefix);
    if (path_.empty()) {
        error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
#ifdef _WIN32
    lockHandle_ = lockFolder(path_, error);
    if (!lockHandle_) return false;
#else
    lockFd_ = lockFolder(path_, error);
    if (lockFd_ < 0) return false;
#endif
    ENG_LOGD(kTag, "the replay's data folder is %s", path_.c_str());
    return true;
}

ReplayFolder::~ReplayFolder() {
    if (path_.empty()) return;
#ifdef _WIN32
    // An open file cannot be removed here: the lock goes first. A start that finds the folder in
    // between takes it for stale and removes it too, which is what is under way anyway.
    if (lockHandle_) CloseHandle(lockHandle_);
    eng::os::removeTree(path_);
#else
    eng::os::removeTree(path_);
    if (lockFd_ >= 0) ::close(lockFd_);  // after the removal: no one takes the folder for stale meanwhile
#endif
}

int removeLeftoverReplayFolders() {
    int removed = 0;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) return 0;
    fs::directory_iterator it(temp, error);
    if (error) return 0;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().u8string();  // UTF-8, as the seam takes
        const std::string path = entry.path().u8string();
        std::error_code typeError;
        if (name.rfind(kPrefix, 0) != 0 || entry.is_symlink(typeError) || !entry.is_directory(typeError)) continue;
        if (!leftBehind(path)) continue;
        if (eng::os::removeTree(path)) {
            ++removed;
            ENG_LOGI(kTag, "removed %s, left by a replay that did not end", path.c_str());
        }
    }
    return removed;
}

}  // namespace desktop
