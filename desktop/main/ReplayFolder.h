#pragma once
// A replay's data folder: fresh, in the system's temporary folder, gone when the replay ends.
// A replay starts from the recorded settings alone and must never touch the player's store.
//
// Each folder is named tavrilo-replay-XXXXXX and holds a lock file that its replay keeps locked
// (flock) for as long as it lives, with the process id written into it once locked. The lock
// goes with the process, so a folder whose lock file can be locked by someone else belongs to a
// replay that crashed or was killed: the next start removes it. A folder without a lock file, or
// with one still empty, may be a replay that is just starting, and is left alone. (Windows has
// no flock: there the replay holds the lock file open, shared for reading only, and a folder
// whose lock file can be opened for writing is stale.)
//
// Thread: the main thread, before and after the game runs.
#include <string>

namespace desktop {

class ReplayFolder {
public:
    ReplayFolder() = default;
    ~ReplayFolder();  // removes the folder and everything in it
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;

    // Makes and locks a fresh folder in the system's temporary folder. False with the reason.
    bool create(std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    // The lock file, open while the replay runs.
#ifdef _WIN32
    void* lockHandle_ = nullptr;  // a HANDLE
#else
    int lockFd_ = -1;
#endif
};

// Removes the folders in the system's temporary folder that replays which no longer run left
// behind (see above). Returns how many it removed.
int removeLeftoverReplayFolders();

}  // namespace desktop
