#pragma once
// Folds the settings store's write-ahead log into its main file from a worker thread, so that a
// set on the game thread never waits for a checkpoint or its syncs (engine/storage/Journal.h).
//
// The worker has its own connection and runs PASSIVE checkpoints only: they take neither the
// write lock nor a busy handler, so the game's commits go on while one runs, and a checkpoint
// that meets a reader or another checkpointer copies what it can and returns. A checkpoint starts
// once kCheckpointFrames frames of the log are left to copy, once writes that went on during the
// last checkpoint pause for kQuiet, or soon after requestCheckpoint() (the game going to the
// background). The store's own close folds in the rest on the game thread, after the worker has
// been joined. The log's index is in the process's memory (Journal.h: fileSystem()), shared by the
// two connections, which see each other's commits and locks as two processes would through a
// -shm file. Checkpoints stay few because the two connections share SQLite's in-process lock
// of the log's index: every one the worker runs while the game writes can make a commit wait a
// few microseconds for it (measured: about 300 such waits in 5 000 back-to-back writes when the
// worker ran one after each commit, about 20 this way).
//
// Log restarts. Once a checkpoint has copied the whole log, the game's next commit starts the log
// again from its beginning (writing and syncing the log's 32-byte header, the one sync left on
// the game thread), so the log file stays about kCheckpointFrames frames long. SQLite before
// 3.51.3 (Debian's 3.40 among them) can lose committed frames when a checkpoint begins while
// another connection restarts the log. So a checkpoint starts only after a commit known to have
// left frames the previous checkpoint did not copy: a commit of a write begun after that
// checkpoint returned, one in a log restarted since it began, or one that ended its log past
// what it copied. Such a commit has done any restart the previous checkpoint allowed, and until
// the next checkpoint returns no write can restart the log.
//
// The log can only restart once a checkpoint has caught up with the writes, so writes made back
// to back, faster than a checkpoint's syncs (about 1 ms here), keep it growing by one frame each
// until they pause; no design that never makes a set wait can do otherwise. The game's own
// writes (a pick-up, a purchase, a best score) are far apart. As a last resort, if the log
// reaches kLogCapFrames, the commit that got it there waits on the game thread for one checkpoint
// to copy what is left, and the log restarts with the next write.
//
// Lifetime: made by start() when the store opens, destroyed (worker joined) when it closes.
// Threads: start(), the destructor, beginWrite() and requestCheckpoint() on the game thread; the
// commit hook runs on the game thread inside SQLite; the worker touches only its own connection
// and the fields marked below, never the game's connection or data.
#include "engine/storage/Journal.h"

#if TC_SETTINGS_CHECKPOINT_THREAD

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace eng::storage {

// Log frames (one page of 4 KiB each) left to copy that start a checkpoint: about 1 MiB of log.
constexpr int kCheckpointFrames = 256;
// A pause in the writes this long lets the worker copy what a run of them left behind.
constexpr std::chrono::milliseconds kQuiet{2};
// Log frames at which a commit waits for the checkpoint to catch up: about 32 MiB of log, 8 192
// writes in a row without a pause.
constexpr int kLogCapFrames = 32 * kCheckpointFrames;
// Longest wait for a catch-up that has not begun (a reader in another process may hold the log);
// a catch-up that has begun is waited for to its end.
constexpr std::chrono::milliseconds kCatchUpWait{500};
// A log file grown past the cap (while checkpoints could not finish) is cut back to it at its
// next restart. Below it the file keeps its length: cutting is done by the commit that restarts
// the log, on the game thread, and took it 2.6 ms of CPU for a 4 MiB cut; and a log that never
// shrinks reuses its file's blocks instead of allocating new ones while a checkpoint syncs.
constexpr long long kLogSizeLimitBytes = 1LL * (kLogCapFrames + kCheckpointFrames) * (4096 + 24);

class Checkpointer {
public:
    // Opens a second connection on path (the store game is open on), hooks game's commits and
    // starts the worker. Null when any of that fails; the caller then leaves SQLite's automatic
    // checkpoints on the game thread in place.
    static std::unique_ptr<Checkpointer> start(sqlite3* game, const std::string& path);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Called before each statement that may commit (an autocommitted set, a batch's BEGIN).
    void beginWrite();
    // Asks for a checkpoint soon, whatever the log's length; returns at once.
    void requestCheckpoint();
    // In a forked child: the worker thread and both connections belong to the parent, so nothing
    // is joined or closed; the object is left behind on purpose.
    static void abandon(std::unique_ptr<Checkpointer> inChild);

private:
    // A point in the log, packed into one atomic word (lastCommit_, lastCopied_).
    struct Mark {
        std::uint32_t write = 0;      // the write whose commit it is (writes begun, from 1)
        std::uint8_t generation = 0;  // log restarts the game thread has seen (wraps)
        int frames = 0;               // the log's length in frames
    };
    // What the previous checkpoint saw, for the gate. Worker thread only.
    struct Round {
        std::uint8_t generation = 0;    // of the log it copied
        std::uint32_t writesAtEnd = 0;  // writes begun when it had returned
        int copiedFrames = INT_MAX;     // frames of that log it had copied (INT_MAX: unknown)
        bool leftTail = false;          // commits it did not copy had come when it returned
    };
    // A commit waiting in waitForCatchUp(): Wanted until the worker begins the checkpoint,
    // Running while it runs, back to None (caughtUp_ notified) once it has returned.
    enum class CatchUp { None, Wanted, Running };

    Checkpointer(sqlite3* game, sqlite3* worker, std::string path);
    static int onCommit(void* self, sqlite3* db, const char* schema, int logFrames);
    static std::uint64_t pack(const Mark& mark);
    static Mark unpack(std::uint64_t word);
    void waitForCatchUp(int logFrames);
    bool wakeWorker(int logFrames);
    static bool gateOpen(const Round& previous, const Mark& last);
    static int uncopied(const Round& previous, const Mark& last);
    bool due(const Round& previous) const;
    bool foldWhenQuiet(const Round& previous) const;
    void run();

    sqlite3* const game_;    // the game's connection; only hooked and unhooked here
    sqlite3* const worker_;  // the worker's; used on the worker thread only while it runs
    const std::string path_;

    // Game thread only.
    std::uint32_t writes_ = 0;               // writes begun since open (2^32 is beyond a session)
    std::uint8_t generation_ = 0;            // log restarts seen
    int lastLogFrames_ = 0;                  // the log's length after the previous commit
    int catchUpAt_ = kLogCapFrames;          // log frames at which a commit waits for the worker
    std::uint64_t lastCopiedWoken_ = ~0ull;  // lastCopied_ value the worker was last woken for

    // Written by the game thread, read by the worker.
    std::atomic<std::uint32_t> writesBegun_{0};
    std::atomic<std::uint64_t> lastCommit_{0};
    std::atomic<bool> requested_{false};
    // Written by the worker, read by the game thread: the generation and frames the last
    // checkpoint copied (frames 0 when unknown).
    std::atomic<std::uint64_t> lastCopied_{0};

    std::mutex mutex_;  // guards the three below; the worker sleeps on wake_ with it
    std::condition_variable wake_;
    std::condition_variable caughtUp_;  // the game thread waits on it in waitForCatchUp()
    bool stop_ = false;
    CatchUp catchUp_ = CatchUp::None;
    bool caughtUpWhole_ = false;  // the last catch-up copied the whole log
    std::thread thread_;
};

}  // namespace eng::storage

#endif  // TC_SETTINGS_CHECKPOINT_THREAD
