// The settings store's checkpoint worker (see Checkpointer.h for the design and its threads).
#include "engine/storage/Checkpointer.h"

#if TC_SETTINGS_CHECKPOINT_THREAD

#include "engine/base/Log.h"
#include "engine/os/Os.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace eng::storage {
namespace {

constexpr const char* kTag = "Settings";
// A packed Mark: the write in the high 32 bits, the generation in the next 8, the frames in the
// low 24 (clamped; 2^24 frames would be a 64 GiB log).
constexpr int kFrameBits = 24;
constexpr std::uint64_t kFrameMask = (std::uint64_t{1} << kFrameBits) - 1;
// SQLite's own default, for a store left without a worker.
constexpr int kAutomaticCheckpointFrames = 1000;
// The idle worker looks again this often, in case a wake-up missed it.
constexpr std::chrono::seconds kIdleLook{1};
// Pauses of the worker before it tries a checkpoint again.
constexpr std::chrono::milliseconds kBusyRetry{1};
constexpr std::chrono::milliseconds kFailureRetry{1000};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::unique_ptr<Checkpointer> Checkpointer::start(sqlite3* game, const std::string& path) {
    sqlite3* worker = nullptr;
    // The same file system as the game's connection, so both share the log's index in memory.
    int rc = sqlite3_open_v2(path.c_str(), &worker, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             fileSystem());
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(worker, 1);
        // Only the game's connection, the last to close, folds in the rest and removes the log.
        sqlite3_db_config(worker, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // NORMAL: a checkpoint syncs the log before copying it and the main file after. The read
        // makes the connection open the log and its index now rather than on the worker thread.
        if (!exec(worker, "PRAGMA synchronous=NORMAL") ||
            !exec(worker, "SELECT count(*) FROM sqlite_master")) {
            rc = sqlite3_errcode(worker);
        }
    }
    if (rc != SQLITE_OK) {
        ENG_LOGW(kTag, "no checkpoint connection on %s (%s): checkpoints run on the game thread",
                 path.c_str(), worker ? sqlite3_errmsg(worker) : sqlite3_errstr(rc));
        sqlite3_close(worker);
        return nullptr;
    }

    std::unique_ptr<Checkpointer> self(new Checkpointer(game, worker, path));
    // Replaces SQLite's automatic checkpoint on the game's connection (the two share one hook).
    sqlite3_wal_hook(game, &Checkpointer::onCommit, self.get());
    try {
        // The worker is born with asynchronous signals blocked so they reach the game's threads.
        os::BackgroundThreadSignals quiet;
        self->thread_ = std::thread(&Checkpointer::run, self.get());
    } catch (const std::system_error& e) {
        ENG_LOGW(kTag, "no checkpoint thread (%s): checkpoints run on the game thread", e.what());
    }
    if (!self->thread_.joinable()) {
        sqlite3_wal_autocheckpoint(game, kAutomaticCheckpointFrames);  // replaces the hook
        return nullptr;  // the destructor closes the worker's connection
    }
    return self;
}

Checkpointer::Checkpointer(sqlite3* game, sqlite3* worker, std::string path)
    : game_(game), worker_(worker), path_(std::move(path)) {}

Checkpointer::~Checkpointer() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        sqlite3_wal_hook(game_, nullptr, nullptr);
    }
    sqlite3_close(worker_);
}

void Checkpointer::abandon(std::unique_ptr<Checkpointer> inChild) {
    static_cast<void>(inChild.release());
}

void Checkpointer::beginWrite() { writesBegun_.store(++writes_); }

std::uint64_t Checkpointer::pack(const Mark& mark) {
    const auto frames = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(mark.frames, 0)), kFrameMask);
    return (std::uint64_t{mark.write} << 32) | (std::uint64_t{mark.generation} << kFrameBits) | frames;
}

Checkpointer::Mark Checkpointer::unpack(std::uint64_t word) {
    Mark mark;
    mark.write = static_cast<std::uint32_t>(word >> 32);
    mark.generation = static_cast<std::uint8_t>(word >> kFrameBits);
    mark.frames = static_cast<int>(word & kFrameMask);
    return mark;
}

void Checkpointer::requestCheckpoint() {
    requested_.store(true);
    // Taking the lock orders this with the worker's check of its wake-up condition, so the
    // notification cannot fall between that check and its sleep.
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_one();
}

// Game thread, inside sqlite3_step, after a commit that wrote logFrames (the log's length in
// frames, this commit's included) and released its locks.
int Checkpointer::onCommit(void* selfPointer, sqlite3*, const char*, int logFrames) {
    auto* self = static_cast<Checkpointer*>(selfPointer);
    // Within one log every commit makes it longer, so a log no longer than before has restarted.
    if (logFrames <= self->lastLogFrames_) ++self->generation_;
    self->lastLogFrames_ = logFrames;
    self->lastCommit_.store(pack({self->writes_, self->generation_, logFrames}));
    if (logFrames < kLogCapFrames) self->catchUpAt_ = kLogCapFrames;
    if (logFrames >= self->catchUpAt_) {
        self->waitForCatchUp(logFrames);
    } else if (self->wakeWorker(logFrames)) {
        // No lock here, so the game thread never waits for the worker. A notification that
        // misses the worker (between its check and its sleep) is sent again by a later commit,
        // or found by the worker's own look within kIdleLook.
        self->wake_.notify_one();
    }
    return SQLITE_OK;
}

// Game thread: does the commit that left the log at logFrames give the worker something to do?
bool Checkpointer::wakeWorker(int logFrames) {
    if (requested_.load()) return true;
    const std::uint64_t copiedWord = lastCopied_.load();
    const Mark copied = unpack(copiedWord);
    if (copied.generation != generation_) return logFrames >= kCheckpointFrames;  // a new log
    if (logFrames >= copied.frames + kCheckpointFrames) return true;
    // A long log the last checkpoint did not finish: the worker folds it in once the writes
    // pause, and needs waking only once for it.
    if (logFrames >= kCheckpointFrames && logFrames > copied.frames && copiedWord != lastCopiedWoken_) {
        lastCopiedWoken_ = copiedWord;
        return true;
    }
    return false;
}

// Game thread, from onCommit: no write is under way until this returns, so the worker may start
// a checkpoint whatever its gate says, and one that starts now copies the whole log.
void Checkpointer::waitForCatchUp(int logFrames) {
    std::unique_lock<std::mutex> lock(mutex_);
    catchUp_ = CatchUp::Wanted;
    wake_.notify_one();
    if (!caughtUp_.wait_for(lock, kCatchUpWait, [&] { return catchUp_ != CatchUp::Wanted; })) {
        catchUp_ = CatchUp::None;  // never began: nothing runs, the game may write again
        caughtUpWhole_ = false;
    }
    // Once begun it is waited for to its end: a write now could restart the log under it.
    caughtUp_.wait(lock, [&] { return catchUp_ == CatchUp::None; });
    if (caughtUpWhole_) return;
    // Something else holds the log (a reader or checkpointer in another process): wait again
    // only once it has grown by as much again.
    catchUpAt_ = logFrames + kLogCapFrames;
    ENG_LOGW(kTag, "the log of %s has %d frames and could not be folded in", path_.c_str(), logFrames);
}

// Worker thread. May a checkpoint start after `previous`, given the latest commit?
bool Checkpointer::gateOpen(const Round& previous, const Mark& last) {
    // The latest commit is of a write begun after the previous checkpoint returned, or in a log
    // restarted since that checkpoint began, or it ended the log past what that checkpoint
    // copied. Any of these did whatever restart the previous checkpoint allowed, and left frames
    // it did not copy, so no write can restart the log until the next checkpoint returns.
    return last.write > previous.writesAtEnd || last.generation != previous.generation ||
           last.frames > previous.copiedFrames;
}

// Worker thread. Frames of the latest commit's log that no checkpoint has copied.
int Checkpointer::uncopied(const Round& previous, const Mark& last) {
    if (last.generation != previous.generation || previous.copiedFrames == INT_MAX) return last.frames;
    return std::max(last.frames - previous.copiedFrames, 0);
}

// Worker thread, holding mutex_. Is a checkpoint wanted now, and may it start?
bool Checkpointer::due(const Round& previous) const {
    const Mark last = unpack(lastCommit_.load());
    return gateOpen(previous, last) &&
           (uncopied(previous, last) >= kCheckpointFrames || requested_.load());
}

// Worker thread. Should what is left be copied as soon as the writes pause? Yes when writes went
// on during the last checkpoint, or when a long log (one that should have restarted) has frames
// left, so the log can restart instead of waiting for a checkpoint's worth more.
bool Checkpointer::foldWhenQuiet(const Round& previous) const {
    const Mark last = unpack(lastCommit_.load());
    return gateOpen(previous, last) && (previous.leftTail || last.frames >= kCheckpointFrames);
}

void Checkpointer::run() {
    // Woken by a commit, the worker waits for a free core instead of taking the game thread's
    // for the half millisecond before its sync.
    os::yieldToForegroundThreads();
    Round previous;               // at open: wait for the game's first commit
    int lastFailure = SQLITE_OK;  // logged once until a checkpoint succeeds again
    std::unique_lock<std::mutex> lock(mutex_);
    const auto ready = [&] { return stop_ || catchUp_ == CatchUp::Wanted || due(previous); };
    for (;;) {
        while (!ready()) {
            if (!foldWhenQuiet(previous)) {
                wake_.wait_for(lock, kIdleLook);
                continue;
            }
            const std::uint64_t seen = lastCommit_.load();
            if (!wake_.wait_for(lock, kQuiet, ready) && lastCommit_.load() == seen) break;
        }
        if (stop_) break;
        const bool catchingUp = catchUp_ == CatchUp::Wanted;
        if (catchingUp) catchUp_ = CatchUp::Running;
        requested_.store(false);
        lock.unlock();

        int logFrames = -1;
        int copiedFrames = -1;
        Round round;
        round.generation = unpack(lastCommit_.load()).generation;
        const int rc = sqlite3_wal_checkpoint_v2(worker_, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 &logFrames, &copiedFrames);
        if (rc == SQLITE_OK) {
            round.writesAtEnd = writesBegun_.load();
            // None copied can also mean the log restarted under the checkpoint's end; the
            // restart's commit then opens the gate by its new generation.
            if (copiedFrames > 0) round.copiedFrames = copiedFrames;
            const Mark last = unpack(lastCommit_.load());
            round.leftTail = last.generation != round.generation || last.frames > round.copiedFrames;
            previous = round;
            lastCopied_.store(pack({0, round.generation, copiedFrames > 0 ? copiedFrames : 0}));
            lastFailure = SQLITE_OK;
        } else if (rc != SQLITE_BUSY && rc != lastFailure) {
            ENG_LOGW(kTag, "checkpoint of %s failed: %s", path_.c_str(), sqlite3_errmsg(worker_));
            lastFailure = rc;
        }

        lock.lock();
        if (catchingUp) {
            caughtUpWhole_ = rc == SQLITE_OK && copiedFrames == logFrames;
            catchUp_ = CatchUp::None;
            caughtUp_.notify_one();
        }
        if (rc != SQLITE_OK) {
            // Nothing was copied, so the gate stays as the last checkpoint that ran left it. BUSY
            // comes from a commit changing the log's index as the checkpoint read it, or from a
            // checkpoint in another process: try again shortly.
            wake_.wait_for(lock, rc == SQLITE_BUSY ? kBusyRetry : kFailureRetry,
                           [&] { return stop_ || catchUp_ == CatchUp::Wanted; });
        }
    }
}

}  // namespace eng::storage

#endif  // TC_SETTINGS_CHECKPOINT_THREAD
