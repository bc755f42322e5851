#pragma once
// A SQLite file-system layer over the default one, for tests: it counts the syncs and sleeps made
// on the thread that installed it (the game thread of the test) and can hold every sync made on
// any other thread until it is let go. Installed while it lives in front of the file system the
// store names (engine/storage/Journal.h), under that file system's name and as the default, so
// every connection the store opens goes through it.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class SyncWatchVfs {
public:
    SyncWatchVfs();
    ~SyncWatchVfs();
    SyncWatchVfs(const SyncWatchVfs&) = delete;
    SyncWatchVfs& operator=(const SyncWatchVfs&) = delete;

    // Syncs on other threads block from now until release() (or a safety timeout of 30 s).
    void holdOtherThreads();
    void release();
    // Waits until a sync is being held; false after timeout.
    bool waitUntilHolding(std::chrono::milliseconds timeout);
    // True when a held sync was let go by the safety timeout rather than by release().
    bool timedOut() const { return timedOut_.load(); }

    // On the installing thread, since the last resetCounts().
    int gameThreadSyncsOfMainFile() const { return mainSyncs_.load(); }
    int gameThreadSyncsOfLog() const { return logSyncs_.load(); }
    int gameThreadSleeps() const { return sleeps_.load(); }
    // On other threads, since the last resetCounts().
    int otherThreadSyncs() const { return otherSyncs_.load(); }
    void resetCounts();

private:
    struct File;
    static const sqlite3_io_methods kMethods;
    static sqlite3_file* real(sqlite3_file* file);
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static int sync(sqlite3_file* file, int flags);
    static int sleep(sqlite3_vfs* vfs, int microseconds);
    void onSync(bool mainFile, bool log);

    static SyncWatchVfs* current_;
    sqlite3_vfs* real_;            // the store's file system, wrapped
    sqlite3_vfs* formerDefault_;  // the default before, made default again at the end
    sqlite3_vfs vfs_{};
    std::thread::id gameThread_;
    std::atomic<int> mainSyncs_{0}, logSyncs_{0}, sleeps_{0}, otherSyncs_{0};
    std::atomic<bool> timedOut_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;  // guarded by mutex_
    int held_ = 0;          // syncs blocked right now; guarded by mutex_
};
