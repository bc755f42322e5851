#include "desktop/main/ReplayFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "replay";
constexpr const char* kPrefix = "tavrilo-replay-";
constexpr const char* kLockName = ".replay-lock";

bool leftBehind(const std::string& folder) {
    const std::string lockPath = folder + "/" + kLockName;
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // none yet (a replay starting), or not ours
    bool stale = false;
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Unlocked, but only a replay that locked it and then ended writes its id first.
        stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return stale;
}

}  // namespace

bool ReplayFolder::create(const std::string& tempDir, std::string& error) {
    std::string pattern = tempDir + "/" + kPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a folder in " + tempDir + ": " + std::strerror(errno);
        return false;
    }
    path_ = pattern;
    const std::string lockPath = path_ + "/" + kLockName;
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0) {
        error = "cannot lock " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::write(lockFd_, id.data(), id.size()) != static_cast<ssize_t>(id.size())) {
        error = "cannot write " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    ENG_LOGD(kTag, "the replay's data folder is %s", path_.c_str());
    return true;
}

ReplayFolder::~ReplayFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (lockFd_ >= 0) ::close(lockFd_);  // after the removal: no one else takes the folder for stale meanwhile
}

int removeLeftoverReplayFolders(const std::string& tempDir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(tempDir, error);
    if (error) return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.rfind(kPrefix, 0) != 0 || !entry.is_directory(typeError) || entry.is_symlink(typeError)) continue;
        if (!leftBehind(entry.path().string())) continue;
        std::error_code ignored;
        if (fs::remove_all(entry.path(), ignored) > 0) {
            ++removed;
            ENG_LOGI(kTag, "removed %s, left by a replay that did not end", entry.path().c_str());
        }
    }
    return removed;
}

}  // namespace desktop
