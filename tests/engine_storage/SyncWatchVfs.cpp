#include "SyncWatchVfs.h"

#include "engine/storage/Journal.h"

SyncWatchVfs* SyncWatchVfs::current_ = nullptr;

// One open file: the default layer's file lives right after this header in SQLite's allocation.
struct SyncWatchVfs::File {
    sqlite3_file base;  // first, so SQLite's pointer is ours
    sqlite3_file* real;
    bool mainFile;
    bool log;
};

sqlite3_file* SyncWatchVfs::real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

// Every method but xSync goes straight to the default layer's file.
const sqlite3_io_methods SyncWatchVfs::kMethods = {
    3,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xWrite(real(f), b, n, at); },
    [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
    &SyncWatchVfs::sync,
    [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return real(f)->pMethods->xFetch(real(f), at, n, out); },
    [](sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); },
};

SyncWatchVfs::SyncWatchVfs()
    : real_(sqlite3_vfs_find(eng::storage::fileSystem())),
      formerDefault_(sqlite3_vfs_find(nullptr)),
      gameThread_(std::this_thread::get_id()) {
    vfs_ = *real_;
    vfs_.pNext = nullptr;
    // The same name, registered first: a lookup by that name finds this layer until it goes.
    vfs_.zName = real_->zName;
    vfs_.pAppData = this;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &SyncWatchVfs::open;
    vfs_.xSleep = &SyncWatchVfs::sleep;
    current_ = this;
    sqlite3_vfs_register(&vfs_, 1);
}

SyncWatchVfs::~SyncWatchVfs() {
    release();
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(formerDefault_, 1);  // the default again
    current_ = nullptr;
}

int SyncWatchVfs::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<SyncWatchVfs*>(vfs->pAppData);
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    f->mainFile = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK && f->real->pMethods) f->real->pMethods->xClose(f->real);
    f->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    return rc;
}

int SyncWatchVfs::sync(sqlite3_file* file, int flags) {
    auto* f = reinterpret_cast<File*>(file);
    current_->onSync(f->mainFile, f->log);
    return f->real->pMethods->xSync(f->real, flags);
}

int SyncWatchVfs::sleep(sqlite3_vfs* vfs, int microseconds) {
    auto* self = static_cast<SyncWatchVfs*>(vfs->pAppData);
    if (std::this_thread::get_id() == self->gameThread_) ++self->sleeps_;
    return self->real_->xSleep(self->real_, microseconds);
}

void SyncWatchVfs::onSync(bool mainFile, bool log) {
    if (std::this_thread::get_id() == gameThread_) {
        if (mainFile) ++mainSyncs_;
        if (log) ++logSyncs_;
        return;
    }
    ++otherSyncs_;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!holding_) return;
    ++held_;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !holding_; })) timedOut_ = true;
    --held_;
}

void SyncWatchVfs::holdOtherThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
}

void SyncWatchVfs::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
    }
    changed_.notify_all();
}

bool SyncWatchVfs::waitUntilHolding(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_ > 0; });
}

void SyncWatchVfs::resetCounts() {
    mainSyncs_ = 0;
    logSyncs_ = 0;
    sleeps_ = 0;
    otherSyncs_ = 0;
}
