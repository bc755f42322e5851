#include "desktop/main/ReplayFolder.h"

#ifndef _WIN32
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
#endif

}  // namespace

bool ReplayFolder::create(std::string& error) {
    path_ = eng::os::makeTempFolder(kPrefix);
    if (path_.empty()) {
        error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
#ifndef _WIN32
    lockFd_ = lockFolder(path_, error);
    if (lockFd_ < 0) return false;
#endif
    ENG_LOGD(kTag, "the replay's data folder is %s", path_.c_str());
    return true;
}

ReplayFolder::~ReplayFolder() {
    if (path_.empty()) return;
    eng::os::removeTree(path_);
#ifndef _WIN32
    if (lockFd_ >= 0) ::close(lockFd_);  // after the removal: no one takes the folder for stale meanwhile
#endif
}

int removeLeftoverReplayFolders() {
    int removed = 0;
#ifndef _WIN32
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) return 0;
    fs::directory_iterator it(temp, error);
    if (error) return 0;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.rfind(kPrefix, 0) != 0 || entry.is_symlink(typeError) || !entry.is_directory(typeError)) continue;
        if (!leftBehind(entry.path().string())) continue;
        if (eng::os::removeTree(entry.path().string())) {
            ++removed;
            ENG_LOGI(kTag, "removed %s, left by a replay that did not end", entry.path().string().c_str());
        }
    }
#endif
    return removed;
}

}  // namespace desktop
