// The store's SQLite file system on Windows: SQLite's own "win32" one, with the locks and the
// log's index kept inside this process (the counterpart of "unix-excl", which Windows lacks).
//
// Why: with "win32" every transaction takes and drops byte-range locks on the database and on
// its "-shm" index file (LockFileEx/UnlockFileEx, several pairs per commit). Under wine each of
// those is a round trip to the wineserver process; they were most of the time a set took there.
//
// What it does instead:
//   - One real lock per database file and process: the first connection to touch a file opens a
//     handle of its own and takes SQLite's EXCLUSIVE lock through it, held until the last of this
//     process's connections to that file closes. Another process (a second game, a sqlite3 shell)
//     meets a locked file and gets SQLITE_BUSY, as with "unix-excl" on Linux; the data folder's
//     own lock (os::FolderLock) already keeps a second game out before that.
//   - The connections of this process (the game's and the checkpoint worker's) lock against each
//     other with SQLite's lock levels and the index's lock slots kept in memory under a mutex.
//   - The index lives in the heap, shared by those connections, and is dropped with the last one;
//     the next open rebuilds it from the log, as after any crash. Nothing outside the process can
//     read or damage it.
// Writes and syncs are the real ones, so durability is exactly "win32"'s: a commit is in the log
// file (the OS's cache) when the set returns, and a kill loses nothing committed.
//
// A file is known by its volume and file index, not by its name, so two spellings of one path
// share one record. Threads: any; every record is guarded by its mutex, the table by its own.
// Lifetime: registered once (as SQLite's default: see fileSystem()), never unregistered; a record
// lives while a connection has its file.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "engine/storage/Journal.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace eng::storage {
namespace {

constexpr const char* kName = "win-excl";

struct File;

// One database file as this process sees it.
struct Record {
    std::mutex mutex;
    int files = 0;                            // open main-database handles of this process
    std::unique_ptr<char[]> osLockFile;       // a "win32" handle holding the real EXCLUSIVE lock
    bool osLocked = false;
    bool osReadOnly = false;                  // that handle could only be opened for reading
    // SQLite's lock levels among this process's connections.
    int shared = 0;                           // connections at SHARED or above
    File* writer = nullptr;                   // the one at RESERVED, PENDING or EXCLUSIVE
    bool pending = false;                     // the writer waits for readers: no new SHARED
    // The log's index: regions of the size SQLite asks, zero-filled when made.
    std::vector<std::unique_ptr<char[]>> regions;
    int regionSize = 0;
    int mapped = 0;                           // connections with the index mapped
    int slotShared[SQLITE_SHM_NLOCK] = {};
    File* slotOwner[SQLITE_SHM_NLOCK] = {};
};

using Key = std::tuple<DWORD, DWORD, DWORD>;  // volume serial, file index high, low

std::mutex tableMutex;
std::map<Key, std::shared_ptr<Record>>& table() {
    static auto* records = new std::map<Key, std::shared_ptr<Record>>();  // outlives static teardown
    return *records;
}

sqlite3_vfs* real = nullptr;  // "win32"
sqlite3_vfs vfs{};

struct File {
    sqlite3_file base;
    sqlite3_file* real;           // "win32"'s file, right after this struct
    std::shared_ptr<Record> record;  // main databases only
    std::string path;
    HANDLE handle = nullptr;      // "win32"'s handle of the file, for the reads and writes below
    int level = SQLITE_LOCK_NONE;
    bool mapped = false;
    unsigned sharedSlots = 0;     // bit i: this connection holds index slot i shared
    unsigned ownedSlots = 0;      // bit i: ... exclusively
};

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* under(sqlite3_file* f) { return self(f)->real; }

// Takes SQLite's EXCLUSIVE lock on the file through a handle of the record's own. Caller holds
// the record's mutex.
int takeOsLock(Record& r, const std::string& path) {
    if (r.osLocked) return SQLITE_OK;
    if (!r.osLockFile) {
        std::unique_ptr<char[]> buffer(new char[real->szOsFile]());
        auto* file = reinterpret_cast<sqlite3_file*>(buffer.get());
        int flags = 0;
        int rc = real->xOpen(real, path.c_str(), file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags);
        if (rc == SQLITE_OK && (flags & SQLITE_OPEN_READONLY)) r.osReadOnly = true;
        if (rc != SQLITE_OK) {
            if (file->pMethods) file->pMethods->xClose(file);
            return rc;
        }
        r.osLockFile = std::move(buffer);
    }
    auto* file = reinterpret_cast<sqlite3_file*>(r.osLockFile.get());
    int rc = file->pMethods->xLock(file, SQLITE_LOCK_SHARED);
    // A file this user may only read: a shared lock (no other process writes it meanwhile).
    if (rc == SQLITE_OK && !r.osReadOnly) rc = file->pMethods->xLock(file, SQLITE_LOCK_RESERVED);
    if (rc == SQLITE_OK && !r.osReadOnly) rc = file->pMethods->xLock(file, SQLITE_LOCK_EXCLUSIVE);
    if (rc != SQLITE_OK) {
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
        return rc;
    }
    r.osLocked = true;
    return SQLITE_OK;
}

int lock(sqlite3_file* f, int level) {
    File* file = self(f);
    if (!file->record) return under(f)->pMethods->xLock(under(f), level);
    Record& r = *file->record;
    std::lock_guard<std::mutex> hold(r.mutex);
    if (file->level >= level) return SQLITE_OK;
    int rc = takeOsLock(r, file->path);
    if (rc != SQLITE_OK) return rc == SQLITE_BUSY || (rc & 0xff) == SQLITE_IOERR ? SQLITE_BUSY : rc;
    switch (level) {
        case SQLITE_LOCK_SHARED:
            if (r.pending) return SQLITE_BUSY;
            ++r.shared;
            file->level = SQLITE_LOCK_SHARED;
            return SQLITE_OK;
        case SQLITE_LOCK_RESERVED:
            if (r.writer && r.writer != file) return SQLITE_BUSY;
            r.writer = file;
            file->level = SQLITE_LOCK_RESERVED;
            return SQLITE_OK;
        case SQLITE_LOCK_EXCLUSIVE:
            if (r.writer && r.writer != file) return SQLITE_BUSY;
            r.writer = file;
            r.pending = true;
            if (r.shared > 1) {
                file->level = SQLITE_LOCK_PENDING;
                return SQLITE_BUSY;
            }
            file->level = SQLITE_LOCK_EXCLUSIVE;
            return SQLITE_OK;
        default: return SQLITE_MISUSE;
    }
}

int unlock(sqlite3_file* f, int level) {
    File* file = self(f);
    if (!file->record) return under(f)->pMethods->xUnlock(under(f), level);
    Record& r = *file->record;
    std::lock_guard<std::mutex> hold(r.mutex);
    if (file->level > SQLITE_LOCK_SHARED && level <= SQLITE_LOCK_SHARED && r.writer == file) {
        r.writer = nullptr;
        r.pending = false;
    }
    if (level == SQLITE_LOCK_NONE && file->level >= SQLITE_LOCK_SHARED) --r.shared;
    if (level < file->level) file->level = level;
    return SQLITE_OK;
}

int checkReserved(sqlite3_file* f, int* out) {
    File* file = self(f);
    if (!file->record) return under(f)->pMethods->xCheckReservedLock(under(f), out);
    std::lock_guard<std::mutex> hold(file->record->mutex);
    *out = file->record->writer != nullptr;
    return SQLITE_OK;
}

int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    File* file = self(f);
    *out = nullptr;
    if (!file->record) return SQLITE_IOERR_SHMMAP;
    Record& r = *file->record;
    std::lock_guard<std::mutex> hold(r.mutex);
    if (!file->mapped) {
        file->mapped = true;
        ++r.mapped;
    }
    if (r.regionSize != 0 && r.regionSize != size) return SQLITE_IOERR_SHMSIZE;
    r.regionSize = size;
    if (static_cast<int>(r.regions.size()) <= region) {
        if (!extend) return SQLITE_OK;
        while (static_cast<int>(r.regions.size()) <= region) r.regions.emplace_back(new char[size]());
    }
    *out = r.regions[region].get();
    return SQLITE_OK;
}

int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    File* file = self(f);
    if (!file->record || offset < 0 || n < 1 || offset + n > SQLITE_SHM_NLOCK) return SQLITE_MISUSE;
    Record& r = *file->record;
    std::lock_guard<std::mutex> hold(r.mutex);
    const unsigned mask = ((1u << n) - 1) << offset;
    if (flags & SQLITE_SHM_UNLOCK) {
        for (int i = offset; i < offset + n; ++i) {
            const unsigned bit = 1u << i;
            if (file->sharedSlots & bit) --r.slotShared[i];
            if (file->ownedSlots & bit) r.slotOwner[i] = nullptr;
        }
        file->sharedSlots &= ~mask;
        file->ownedSlots &= ~mask;
        return SQLITE_OK;
    }
    if (flags & SQLITE_SHM_SHARED) {
        for (int i = offset; i < offset + n; ++i) {
            if (r.slotOwner[i] && r.slotOwner[i] != file) return SQLITE_BUSY;
        }
        for (int i = offset; i < offset + n; ++i) {
            const unsigned bit = 1u << i;
            if (!(file->sharedSlots & bit)) ++r.slotShared[i];
        }
        file->sharedSlots |= mask;
        return SQLITE_OK;
    }
    for (int i = offset; i < offset + n; ++i) {
        const int others = r.slotShared[i] - ((file->sharedSlots >> i) & 1u);
        if ((r.slotOwner[i] && r.slotOwner[i] != file) || others > 0) return SQLITE_BUSY;
    }
    for (int i = offset; i < offset + n; ++i) r.slotOwner[i] = file;
    file->ownedSlots |= mask;
    return SQLITE_OK;
}

void shmBarrier(sqlite3_file* f) {
    // The index is plain memory shared by threads: a full fence orders its reads and writes.
    (void)f;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Drops this connection's slots. With deleteFlag (the last connection, about to remove the log)
// the index goes too, so no later connection trusts an index of a log that is gone.
void unmapLocked(File* file, bool drop) {
    Record& r = *file->record;
    for (int i = 0; i < SQLITE_SHM_NLOCK; ++i) {
        const unsigned bit = 1u << i;
        if (file->sharedSlots & bit) --r.slotShared[i];
        if (file->ownedSlots & bit) r.slotOwner[i] = nullptr;
    }
    file->sharedSlots = file->ownedSlots = 0;
    if (file->mapped) {
        file->mapped = false;
        --r.mapped;
    }
    if ((drop && r.mapped == 0) || r.files == 0) {
        r.regions.clear();
        r.regionSize = 0;
    }
}

int shmUnmap(sqlite3_file* f, int deleteFlag) {
    File* file = self(f);
    if (!file->record) return SQLITE_OK;
    std::lock_guard<std::mutex> hold(file->record->mutex);
    unmapLocked(file, deleteFlag != 0);
    return SQLITE_OK;
}

int close(sqlite3_file* f) {
    File* file = self(f);
    if (file->record) {
        std::lock_guard<std::mutex> tableHold(tableMutex);
        std::shared_ptr<Record> record = file->record;
        std::lock_guard<std::mutex> hold(record->mutex);
        if (file->level >= SQLITE_LOCK_SHARED) --record->shared;
        if (record->writer == file) {
            record->writer = nullptr;
            record->pending = false;
        }
        --record->files;
        unmapLocked(file, false);
        if (record->files == 0) {
            if (record->osLockFile) {
                auto* lockFile = reinterpret_cast<sqlite3_file*>(record->osLockFile.get());
                lockFile->pMethods->xUnlock(lockFile, SQLITE_LOCK_NONE);
                lockFile->pMethods->xClose(lockFile);
                record->osLockFile.reset();
                record->osLocked = false;
            }
            for (auto it = table().begin(); it != table().end(); ++it) {
                if (it->second == record) {
                    table().erase(it);
                    break;
                }
            }
        }
    }
    const int rc = under(f)->pMethods->xClose(under(f));
    file->~File();
    return rc;
}

// Reads and writes at an offset through the file position instead of "win32"'s OVERLAPPED
// ones: ReadFile and WriteFile with an OVERLAPPED report each completion to the file's
// completion port, which under wine is a wineserver round trip even for a file that has none
// (three per commit: the header check, a log frame's header and its page). A handle is used by
// one connection, so by one thread at a time, and nothing else relies on its position.
bool seek(HANDLE handle, sqlite3_int64 at) {
    LARGE_INTEGER to;
    to.QuadPart = at;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

int read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    File* file = self(f);
    if (!file->handle) return under(f)->pMethods->xRead(under(f), p, n, at);
    DWORD got = 0;
    if (!seek(file->handle, at) || !ReadFile(file->handle, p, static_cast<DWORD>(n), &got, nullptr)) {
        return GetLastError() == ERROR_HANDLE_EOF ? (std::memset(p, 0, static_cast<size_t>(n)), SQLITE_IOERR_SHORT_READ)
                                                  : SQLITE_IOERR_READ;
    }
    if (got < static_cast<DWORD>(n)) {
        // SQLite reads a short page as zeros past the end.
        std::memset(static_cast<char*>(p) + got, 0, static_cast<size_t>(n) - got);
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    File* file = self(f);
    if (!file->handle) return under(f)->pMethods->xWrite(under(f), p, n, at);
    if (!seek(file->handle, at)) return SQLITE_IOERR_WRITE;
    const char* from = static_cast<const char*>(p);
    while (n > 0) {
        DWORD wrote = 0;
        if (!WriteFile(file->handle, from, static_cast<DWORD>(n), &wrote, nullptr) || wrote == 0) {
            const DWORD error = GetLastError();
            return error == ERROR_HANDLE_DISK_FULL || error == ERROR_DISK_FULL ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        from += wrote;
        n -= static_cast<int>(wrote);
    }
    return SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,
    &close,
    &read,
    &write,
    [](sqlite3_file* f, sqlite3_int64 size) { return under(f)->pMethods->xTruncate(under(f), size); },
    [](sqlite3_file* f, int flags) { return under(f)->pMethods->xSync(under(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return under(f)->pMethods->xFileSize(under(f), size); },
    &lock,
    &unlock,
    &checkReserved,
    [](sqlite3_file* f, int op, void* arg) { return under(f)->pMethods->xFileControl(under(f), op, arg); },
    [](sqlite3_file* f) { return under(f)->pMethods->xSectorSize(under(f)); },
    [](sqlite3_file* f) { return under(f)->pMethods->xDeviceCharacteristics(under(f)); },
    &shmMap,
    &shmLock,
    &shmBarrier,
    &shmUnmap,
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return under(f)->pMethods->xFetch(under(f), at, n, out); },
    [](sqlite3_file* f, sqlite3_int64 at, void* p) { return under(f)->pMethods->xUnfetch(under(f), at, p); },
};

int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = new (f) File();
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
    file->real->pMethods = nullptr;
    int rc = real->xOpen(real, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK) {
        HANDLE handle = nullptr;
        if (file->real->pMethods->xFileControl(file->real, SQLITE_FCNTL_WIN32_GET_HANDLE, &handle) == SQLITE_OK &&
            handle && handle != INVALID_HANDLE_VALUE) {
            file->handle = handle;
        }
    }
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && name) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file->handle || !GetFileInformationByHandle(file->handle, &info)) {
            rc = SQLITE_CANTOPEN;
        } else {
            const Key key{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
            std::lock_guard<std::mutex> tableHold(tableMutex);
            std::shared_ptr<Record>& record = table()[key];
            if (!record) record = std::make_shared<Record>();
            std::lock_guard<std::mutex> hold(record->mutex);
            ++record->files;
            file->record = record;
            file->path = name;
        }
    }
    if (rc != SQLITE_OK) {
        if (file->real->pMethods) file->real->pMethods->xClose(file->real);
        file->~File();
        f->pMethods = nullptr;
        return rc;
    }
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

}  // namespace

const char* fileSystem() {
    static const char* name = [] {
        real = sqlite3_vfs_find("win32");
        if (!real) return static_cast<const char*>(nullptr);  // SQLite's default then
        vfs = *real;
        vfs.pNext = nullptr;
        vfs.zName = kName;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = &open;
        // The default too, so every connection of this process to the store's file (a test's
        // reader included) shares its locks and index, as "unix" and "unix-excl" share theirs
        // on Linux, instead of meeting the real lock as another process would.
        sqlite3_vfs_register(&vfs, 1);
        return kName;
    }();
    return name;
}

}  // namespace eng::storage
