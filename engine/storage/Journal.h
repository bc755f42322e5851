#pragma once
// How the settings store keeps its journal. Chosen here, at compile time, and nowhere else.
//
// With threads (desktop, Android), TC_SETTINGS_CHECKPOINT_THREAD is 1: a write-ahead log (WAL)
// with synchronous=NORMAL. A set appends its commit to the log and returns without a sync; the
// game's connection never checkpoints while the store is open. A worker thread with a connection
// of its own folds the log into the main file (engine/storage/Checkpointer.h), so the two syncs a
// checkpoint needs (the log before copying, the main file after) never run on the game thread.
//
// Without threads, TC_SETTINGS_CHECKPOINT_THREAD is 0: a rollback journal (journal_mode=DELETE,
// synchronous=FULL) and no worker. The browser uses this form: its SQLite is built with
// SQLITE_THREADSAFE=0, and its store lives on an in-memory file system mirrored to IndexedDB,
// where a sync costs nothing, so a checkpoint has nothing to move off the game thread. Between
// two commits only settings.db exists there (the journal is deleted as each commit ends), so the
// mirror copies one small file instead of a log it would have to copy whole at every sync, and
// no shared-memory index is needed (WAL's needs a shared mmap, which that file system only
// imitates). Build the form anywhere with -DTC_SETTINGS_NO_THREADS.
#if defined(__EMSCRIPTEN__) || defined(TC_SETTINGS_NO_THREADS)
#define TC_SETTINGS_CHECKPOINT_THREAD 0
#else
#define TC_SETTINGS_CHECKPOINT_THREAD 1
#endif

namespace eng::storage {

#if TC_SETTINGS_CHECKPOINT_THREAD
// Durability: synchronous=NORMAL. In WAL mode a commit then writes its frames to the log file
// (into the OS page cache) before the set returns, so the value survives the process being
// killed (SIGKILL, crash); only a power loss or OS crash before the next checkpoint can lose
// the last commits, and never corrupts the file. FULL would also sync the log on every commit,
// but on the development disk that measured a median of about 200 us and a p99 of about 400 us
// per set against a budget of 100 us median; NORMAL measured about 55 us median and 90-110 us
// p99 (bench/bench_storage.cpp). The syncs NORMAL still makes are a checkpoint's, which the
// worker runs, and the log header's when the log restarts (about 0.2 ms, once per
// kCheckpointFrames writes), which the game thread's commit makes.
constexpr const char* kJournalMode = "wal";
constexpr const char* kSynchronousPragma = "PRAGMA synchronous=NORMAL";
// The log's index lives in the process's heap, not in a shared "-shm" file mapped into memory:
// the store's file system (fileSystem() below) takes an exclusive lock on the store for the
// connection's life (no other process can read or write it, which the one-game-per-folder lock
// already promises, os::FolderLock in engine/os/Os.h) and in return keeps the index in memory
// shared by the connections of this process only, the game's and the checkpoint worker's. Nothing
// outside the process can then damage the index: a mapped -shm file cut short while the game ran
// killed it with SIGBUS at its next commit. On Linux that file system is SQLite's "unix-excl";
// Windows has none, so engine/storage/ExclusiveFileSystemWindows.cpp makes one on SQLite's
// "win32" (which would otherwise also lock and unlock the file a few times per commit).
#if defined(_WIN32)
// Registers the Windows one at its first call; its name for sqlite3_open_v2.
const char* fileSystem();
#else
inline const char* fileSystem() { return "unix-excl"; }
#endif
#else
constexpr const char* kJournalMode = "delete";
constexpr const char* kSynchronousPragma = "PRAGMA synchronous=FULL";
// SQLite's default; a rollback journal has no index.
inline const char* fileSystem() { return nullptr; }
#endif

}  // namespace eng::storage
