// Persistent settings on one SQLite database, in WAL mode (engine/storage/Journal.h).
//
// Layout: one table `settings(key TEXT PRIMARY KEY, type TEXT, value)` where type is "bool",
// "int" or "string" and value holds 0/1, the integer, or the text. The file carries our
// application id in its header so a database of some other program at the same path is
// recognised and moved aside instead of being written into.
//
// Reads come from an in-memory copy of the whole table, loaded at open and written through on
// every set. A set marks its key pending and commits what is pending: one auto-committed UPSERT
// on a statement prepared once at open when it is alone (the usual case), else one transaction
// of UPSERTs (a batch, or writes that failed before). Only a commit that succeeds clears the
// pending keys, so the file always holds a state the game was in, and catches up whole.
//
// Before each commit the main file's header is read (100 bytes, through SQLite's own handle of
// the file, so no descriptor of ours can drop the file's locks) and checked against what a store
// of ours holds: SQLite trusts its cache under an exclusive lock and would write on under a header
// that the next start would refuse.
//
// Lifetime: the store is process-wide and lives from open() to close() (or process exit); its
// checkpoint worker (engine/storage/Checkpointer.h) and the folder lock live exactly as long.
// Threads: game thread only; there is no locking here. The worker never touches the Store.
#include "engine/storage/Settings.h"

#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/os/Os.h"
#include "engine/platform/AppIdentity.h"
#include "engine/storage/Checkpointer.h"
#include "engine/storage/Journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>
#include <utility>

namespace eng {
namespace {

constexpr const char* kTag = "Settings";
constexpr const char* kFileName = "settings.db";
constexpr const char* kLockFileName = "settings.lock";
constexpr int kSchemaVersion = 1;
// How long a write waits for another connection to release its lock (the checkpoint worker's
// connection only: the folder lock keeps other processes out).
constexpr int kBusyTimeoutMs = 2000;
// The main file's header: its first 100 bytes.
constexpr int kHeaderBytes = 100;

enum class ValueType { Bool, Int, String };

struct Value {
    ValueType type = ValueType::Int;
    long long number = 0;  // Bool (0/1) and Int
    std::string text;      // String
};

const char* typeName(ValueType type) {
    switch (type) {
        case ValueType::Bool: return "bool";
        case ValueType::Int: return "int";
        case ValueType::String: return "string";
    }
    return "int";
}

bool parseTypeName(const char* name, ValueType& out) {
    if (!name) return false;
    if (std::strcmp(name, "bool") == 0) { out = ValueType::Bool; return true; }
    if (std::strcmp(name, "int") == 0) { out = ValueType::Int; return true; }
    if (std::strcmp(name, "string") == 0) { out = ValueType::String; return true; }
    return false;
}

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;   // BEGIN IMMEDIATE
    sqlite3_stmt* commit = nullptr;  // COMMIT
    long ownerPid = 0;    // process that opened db; a forked child must not touch it
    std::string path;     // the store file; "" when no store is open or being remade
    int pageSize = 0;     // of the open file, in bytes
    os::FolderLock lock;  // held from open() to close()
    std::string lockPath;      // the folder's lock file while the store is open
    bool folderInUse = false;  // the last open() found another game's lock
    std::unordered_map<std::string, Value> cache;
    // Keys whose value in the cache has not been committed, in the order they were first set.
    // Few (a batch, or the game's few dozen keys while commits fail): searched in place, and the
    // vector keeps its capacity, so a set allocates nothing once warm.
    std::vector<std::string> pending;
    bool failing = false;     // the last commit failed: pending waits for a retry
    double retryIn = 0;       // seconds of game time until the next retry while failing
    // The file was moved aside while the game ran and no fresh store could be made yet: each
    // retry tries to make it (at remakePath) and write every value in memory to it.
    std::string remakePath;
    // The folder's lock file when open() could take no lock (a folder this user cannot write, with
    // no lock file left in it): taken before the first write reaches the folder.
    std::string lockToTake;
    bool warnedMemoryOnly = false;
    int batchDepth = 0;                      // open beginBatch calls
    std::vector<std::string> batchEvents;    // `set` lines held back until the batch commits
#if TC_SETTINGS_CHECKPOINT_THREAD
    // Null without a worker (none could start): SQLite then checkpoints on the game thread.
    std::unique_ptr<storage::Checkpointer> checkpointer;
#endif

    Store() { pending.reserve(16); }
    ~Store() { release(false); }

    // Stops the worker, then finalises and closes the connection (the last one, so SQLite folds
    // the log into the main file and removes it, unless foldLog is false: a damaged file is left
    // as it is, its log beside it). In a forked child the handles and the worker belong to the
    // parent: closing there could checkpoint and delete the parent's WAL, so they are only
    // forgotten. Pending values and the cache stay; the folder lock is kept (release() drops it).
    void closeConnection(bool logErrors, bool foldLog = true) {
#if TC_SETTINGS_CHECKPOINT_THREAD
        if (ownerPid == os::processId()) {
            checkpointer.reset();
        } else {
            storage::Checkpointer::abandon(std::move(checkpointer));
        }
#endif
        if (db && ownerPid == os::processId()) {
            for (sqlite3_stmt* st : {upsert, begin, commit}) sqlite3_finalize(st);
            if (!foldLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            int rc = sqlite3_close(db);
            if (rc != SQLITE_OK && logErrors) {
                ENG_LOGW(kTag, "closing %s: %s", path.c_str(), sqlite3_errstr(rc));
            }
        }
        upsert = begin = commit = nullptr;
        db = nullptr;
        path.clear();
    }

    void release(bool logErrors) {
        closeConnection(logErrors);
        lock.release();  // after the close: no second game may open the file before it is shut
        lockPath.clear();
        lockToTake.clear();
        pending.clear();
        failing = false;
        remakePath.clear();
        batchDepth = 0;
        batchEvents.clear();
    }

    // Before each statement that may commit.
    void beginWrite() {
#if TC_SETTINGS_CHECKPOINT_THREAD
        if (checkpointer) checkpointer->beginWrite();
#endif
    }

    void markPending(const std::string& key) {
        if (std::find(pending.begin(), pending.end(), key) == pending.end()) pending.push_back(key);
    }
};

Store& store() {
    static Store s;
    return s;
}

Settings::CommitObserver& commitObserver() {
    static Settings::CommitObserver observer;
    return observer;
}

std::function<void(bool)>& failureObserver() {
    static std::function<void(bool)> observer;
    return observer;
}

// InUse: another process holds the file's lock (the store is opened with an exclusive lock for
// the connection's life, so another game, or another program reading it, keeps it busy).
enum class OpenResult { Ok, Unusable, Failed, InUse };

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

OpenResult classify(int rc) {
    if ((rc & 0xff) == SQLITE_BUSY) return OpenResult::InUse;
    return isDamageCode(rc) ? OpenResult::Unusable : OpenResult::Failed;
}

// Runs a statement that returns at most one row of one column; the text goes to *out if given.
int queryOne(sqlite3* db, const char* sql, std::string* out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (out) {
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            *out = t ? reinterpret_cast<const char*>(t) : "";
        }
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        if (out) out->clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Decides whether the schema is ours, empty (a fresh file) or someone else's.
// Sets *fresh when the table still has to be created.
OpenResult checkSchema(sqlite3* db, bool* fresh, std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return classify(rc);
    }
    bool haveTable = false;
    bool foreign = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        std::string t = type ? type : "";
        std::string n = name ? name : "";
        if (t == "table" && n == "settings") {
            haveTable = true;
        } else if (!(t == "index" && n.rfind("sqlite_autoindex_settings_", 0) == 0)) {
            foreign = true;
            why = "foreign schema object " + t + " " + n;
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errstr(rc);
        return classify(rc);
    }
    if (foreign) return OpenResult::Unusable;

    std::string appId;
    rc = queryOne(db, "PRAGMA application_id", &appId);
    if (rc != SQLITE_OK) {
        why = sqlite3_errstr(rc);
        return classify(rc);
    }
    long long id = std::atoll(appId.c_str());
    // Marks a store written by this application (AppIdentity::storeId).
    const int applicationId = appIdentity().storeId;
    if (!haveTable) {
        if (id != 0 && id != applicationId) {
            why = "database of another application (id " + appId + ")";
            return OpenResult::Unusable;
        }
        *fresh = true;
        return OpenResult::Ok;
    }
    if (id != applicationId) {
        why = "settings table without our application id";
        return OpenResult::Unusable;
    }
    // Column names and order must be ours.
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return classify(rc);
    }
    static const char* const kColumns[] = {"key", "type", "value"};
    int column = 0;
    bool match = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        if (column >= 3 || !name || std::strcmp(name, kColumns[column]) != 0) match = false;
        ++column;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errstr(rc);
        return classify(rc);
    }
    if (!match || column != 3) {
        why = "settings table with other columns";
        return OpenResult::Unusable;
    }
    *fresh = false;
    return OpenResult::Ok;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads the main file's header through the connection's own handle of the file (no descriptor of
// ours: closing one would drop the process's POSIX locks on the file). A file shorter than the
// header reads as SQLITE_IOERR_SHORT_READ, its missing bytes as zeros. Only the bytes the file
// has are read: a fresh store's main file stays empty until its first checkpoint, and a read
// that meets the end of a file is a round trip to the wineserver under wine (one per commit).
int readHeader(sqlite3* db, unsigned char* out) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        return SQLITE_ERROR;
    }
    sqlite3_int64 size = 0;
    int rc = file->pMethods->xFileSize(file, &size);
    if (rc != SQLITE_OK) return rc;
    if (size >= kHeaderBytes) return file->pMethods->xRead(file, out, kHeaderBytes, 0);
    std::memset(out, 0, kHeaderBytes);
    if (size > 0) {
        rc = file->pMethods->xRead(file, out, static_cast<int>(size), 0);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    }
    return SQLITE_IOERR_SHORT_READ;
}

// "" when the header's fixed fields hold what a store of ours holds, else what is wrong. Fields a
// commit or a checkpoint changes (change counter, size, free list, schema cookie, version
// numbers) are not looked at; those SQLite fills in when the table is created (schema format,
// text encoding, application id) still read 0 in a fresh store until its first checkpoint.
std::string headerProblem(const unsigned char* h, int pageSize) {
    static const char kMagic[16] = "SQLite format 3";  // 15 characters and the NUL
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return "no database header";
    const int size = h[16] == 0 && h[17] == 1 ? 65536 : (h[16] << 8) | h[17];
    if (size != pageSize) return "page size " + std::to_string(size) + " in the header, " + std::to_string(pageSize) + " in use";
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2) return "unknown file format in the header";
    if (h[20] != 0 || h[21] != 64 || h[22] != 32 || h[23] != 32) return "damaged page layout fields in the header";
    if (bigEndian32(h + 44) > 4) return "unknown schema format in the header";
    if (bigEndian32(h + 56) > 1) return "text encoding other than UTF-8 in the header";
    const std::uint32_t id = bigEndian32(h + 68);
    if (id != 0 && id != static_cast<std::uint32_t>(appIdentity().storeId)) return "application id " + std::to_string(id) + " in the header";
    for (int i = 72; i < 92; ++i) {
        if (h[i] != 0) return "reserved header bytes in use";
    }
    return "";
}

// Opens path and checks it before anything is written to it. On Ok, *out is a ready connection
// in WAL mode with our table and *pageSize its page size; otherwise *out is null and `why` says
// what was wrong.
OpenResult tryOpen(const std::string& path, sqlite3** out, int* pageSize, std::string& why) {
    *out = nullptr;
    if (const os::PathKind kind = os::pathKind(path); kind != os::PathKind::None) {
        if (kind != os::PathKind::File) {
            why = "not a regular file";
            return OpenResult::Unusable;
        }
        // We always write a header when creating the store, so an empty file is not ours.
        if (os::fileSize(path) == 0) {
            why = "empty file";
            return OpenResult::Unusable;
        }
    }

    sqlite3* db = nullptr;
    const bool existed = os::fileSize(path) > 0;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             storage::fileSystem());
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return classify(rc);
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        // SQLite falls back to a read-only descriptor when the file cannot be opened for writing;
        // adopted, such a connection would fail every commit for the rest of the run even after
        // the folder takes writes again.
        why = "the file cannot be opened for writing";
        sqlite3_close(db);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint (write) into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto fail = [&](OpenResult result, const std::string& reason) {
        why = reason;
        sqlite3_close(db);
        return result;
    };

    std::string check;
    rc = queryOne(db, "PRAGMA quick_check(1)", &check);
    if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errmsg(db));
    if (check != "ok") {
        for (char& c : check) {
            if (c == '\n') c = ' ';  // keep the log entry on one line
        }
        return fail(OpenResult::Unusable, "quick_check: " + check);
    }
    std::string size;
    rc = queryOne(db, "PRAGMA page_size", &size);
    if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errmsg(db));
    *pageSize = std::atoi(size.c_str());
    if (existed) {
        // What a write while the game runs checks too, so both refuse the same files.
        unsigned char header[kHeaderBytes];
        rc = readHeader(db, header);
        if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errstr(rc));
        std::string problem = headerProblem(header, *pageSize);
        if (!problem.empty()) return fail(OpenResult::Unusable, problem);
    }

    bool fresh = false;
    std::string schemaWhy;
    OpenResult schema = checkSchema(db, &fresh, schemaWhy);
    if (schema != OpenResult::Ok) return fail(schema, schemaWhy);

    std::string mode;
    rc = queryOne(db, (std::string("PRAGMA journal_mode=") + storage::kJournalMode).c_str(), &mode);
    if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errmsg(db));
    if (mode != storage::kJournalMode) {
        // Still durable (another journal), only slower; keep going.
        ENG_LOGW(kTag, "%s: journal mode %s not available, it is %s", path.c_str(),
                 storage::kJournalMode, mode.c_str());
    }
    rc = sqlite3_exec(db, storage::kSynchronousPragma, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errmsg(db));
#if TC_SETTINGS_CHECKPOINT_THREAD
    // The log is reused from its start after each checkpoint; only one grown past its cap is
    // cut back, at its next restart (engine/storage/Checkpointer.h).
    rc = sqlite3_exec(db, ("PRAGMA journal_size_limit=" + std::to_string(storage::kLogSizeLimitBytes)).c_str(),
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errmsg(db));
#endif

    if (fresh) {
        char sql[512];
        std::snprintf(sql, sizeof sql,
                      "BEGIN IMMEDIATE;"
                      "CREATE TABLE IF NOT EXISTS settings("
                      " key TEXT PRIMARY KEY NOT NULL,"
                      " type TEXT NOT NULL CHECK(type IN ('bool','int','string')),"
                      " value) WITHOUT ROWID;"
                      "PRAGMA application_id=%d;"
                      "PRAGMA user_version=%d;"
                      "COMMIT;",
                      appIdentity().storeId, kSchemaVersion);
        char* err = nullptr;
        rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string message = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            return fail(classify(rc), "creating table: " + message);
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    *out = db;
    return OpenResult::Ok;
}

bool pathPresent(const std::string& path) { return os::pathExists(path); }

// Renames path (and its -wal/-shm) to "<path>.corrupt-<unix time>[-n]". Never deletes.
bool setAside(const std::string& path, const std::string& why) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string aside;
    for (int n = 0; n < 1000; ++n) {
        std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        if (!pathPresent(candidate) && !pathPresent(candidate + "-wal") &&
            !pathPresent(candidate + "-shm")) {
            aside = candidate;
            break;
        }
    }
    if (aside.empty()) {
        ENG_LOGE(kTag, "%s unusable (%s) and no free name to move it aside", path.c_str(),
                 why.c_str());
        return false;
    }
    bool ok = true;
    std::string error;
    if (pathPresent(path) && !os::replaceFile(path, aside, &error)) {
        ENG_LOGE(kTag, "%s unusable (%s); moving it to %s failed: %s", path.c_str(), why.c_str(),
                 aside.c_str(), error.c_str());
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (pathPresent(from) && !os::replaceFile(from, aside + suffix, &error)) {
            ENG_LOGE(kTag, "moving %s aside failed: %s", from.c_str(), error.c_str());
            ok = false;
        }
    }
    ENG_LOGW(kTag, "%s unusable (%s); kept as %s, starting a fresh store", path.c_str(),
             why.c_str(), aside.c_str());
    return ok;
}

bool loadCache(sqlite3* db, const std::string& path, std::unordered_map<std::string, Value>& cache) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        ENG_LOGW(kTag, "reading %s: %s", path.c_str(), sqlite3_errmsg(db));
        return false;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        int keyBytes = sqlite3_column_bytes(stmt, 0);
        Value v;
        if (!key || !parseTypeName(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                   v.type)) {
            ENG_LOGW(kTag, "skipping a malformed row in %s", path.c_str());
            continue;
        }
        if (v.type == ValueType::String) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            v.text.assign(text ? text : "", text ? sqlite3_column_bytes(stmt, 2) : 0);
        } else {
            v.number = sqlite3_column_int64(stmt, 2);
            if (v.type == ValueType::Bool) v.number = v.number != 0;
        }
        cache.insert_or_assign(std::string(key, keyBytes), std::move(v));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        ENG_LOGW(kTag, "reading %s: %s", path.c_str(), sqlite3_errstr(rc));
        return false;
    }
    return true;
}

// What entries() gives for a value: the type's name and the value as text.
Settings::Entry entryOf(const std::string& key, const Value& v) {
    std::string text = v.type == ValueType::String ? v.text
                       : v.type == ValueType::Bool ? EventLog::boolText(v.number != 0)
                                                   : std::to_string(v.number);
    return Settings::Entry{key, typeName(v.type), std::move(text)};
}

std::string valueText(const Value& v) {
    switch (v.type) {
        case ValueType::Bool: return EventLog::boolText(v.number != 0);
        case ValueType::Int: return std::to_string(v.number);
        case ValueType::String: return EventLog::quote(v.text);
    }
    return "";
}

// Opens the store file at path, moving an unusable one aside first, as at start-up. A file that
// this call created and could not make into a store (a full disk) is removed again, so a retry
// does not find it empty and move it aside as damaged.
OpenResult openFile(const std::string& path, sqlite3** db, int* pageSize, std::string& why) {
    const bool wasThere = pathPresent(path);
    OpenResult result = tryOpen(path, db, pageSize, why);
    if (result == OpenResult::Unusable) {
        result = setAside(path, why) ? tryOpen(path, db, pageSize, why) : OpenResult::Failed;
    }
    if (result != OpenResult::Ok && !wasThere) {
        os::removeFile(path);
        os::removeFile(path + "-wal");
    }
    return result;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::FILE* in = os::openFile(from, "rb");
    if (!in) return false;
    std::FILE* out = os::openFile(to, "wb");
    bool ok = out != nullptr;
    char buffer[16384];
    while (ok) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n > 0 && std::fwrite(buffer, 1, n, out) != n) ok = false;
        if (n < sizeof buffer) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
}

// Reads the values of the store at path without writing to it or beside it: the file and its log
// are copied to a private temporary folder and the copy is opened as usual (checked, its log
// replayed), then removed. For a store in a folder this process cannot write. SQLite cannot open
// a store with a write-ahead log read-only where it can create neither the log nor its index,
// and its immutable mode ignores the log, so the last writes before a kill would be lost.
// Unusable: the file is no store of ours (left where it is). Failed: it could not be read.
OpenResult readCopy(const std::string& path, std::unordered_map<std::string, Value>& cache, std::string& why) {
    const std::string folder = os::makeTempFolder("tavrilo-store-");
    if (folder.empty()) {
        why = "no temporary folder to read a copy in";
        return OpenResult::Failed;
    }
    const std::string copy = folder + "/" + kFileName;
    OpenResult result = OpenResult::Failed;
    // Its log, or the rollback journal a build without threads leaves after a crash (without it
    // the copy could hold half of a commit).
    auto copyLog = [&](const char* suffix) { return !pathPresent(path + suffix) || copyFile(path + suffix, copy + suffix); };
    if (!copyFile(path, copy)) {
        why = "cannot copy it to read it";
    } else if (copyLog("-wal") && copyLog("-journal")) {
        sqlite3* db = nullptr;
        int pageSize = 0;
        result = tryOpen(copy, &db, &pageSize, why);
        if (result == OpenResult::Ok && !loadCache(db, path, cache)) {
            result = OpenResult::Failed;
            why = "cannot read its values";
            cache.clear();
        }
        if (db) sqlite3_close(db);
    } else {
        why = "cannot copy its log to read it";
    }
    os::removeTree(folder);
    return result;
}

// Makes db (just opened on path) the store's connection: the statements, the worker.
bool adopt(Store& s, sqlite3* db, const std::string& path, int pageSize) {
    s.db = db;
    s.ownerPid = os::processId();
    s.path = path;
    s.pageSize = pageSize;
    // One auto-committed statement per set: the set returns after its commit.
    int rc = sqlite3_prepare_v3(s.db,
                                "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET type=excluded.type, "
                                "value=excluded.value",
                                -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(s.db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &s.begin, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(s.db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &s.commit, nullptr);
    if (rc != SQLITE_OK) {
        ENG_LOGE(kTag, "cannot use %s (%s)", path.c_str(), sqlite3_errmsg(s.db));
        s.closeConnection(true);
        return false;
    }
#if TC_SETTINGS_CHECKPOINT_THREAD
    s.checkpointer = storage::Checkpointer::start(s.db, path);
#endif
    return true;
}

int stepOnce(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int upsertOne(Store& s, const std::string& key) {
    auto it = s.cache.find(key);
    if (it == s.cache.end()) return SQLITE_OK;  // nothing to store (cannot happen: set first)
    const Value& v = it->second;
    sqlite3_stmt* st = s.upsert;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, typeName(v.type), -1, SQLITE_STATIC);
    if (v.type == ValueType::String) {
        sqlite3_bind_text(st, 3, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_int64(st, 3, v.number);
    }
    int rc = stepOnce(st);
    sqlite3_clear_bindings(st);
    return rc;
}

// Commits every pending value: alone in an auto-committed statement, several in one transaction.
int commitPending(Store& s) {
    s.beginWrite();
    if (s.pending.size() == 1) return upsertOne(s, s.pending.front());
    int rc = stepOnce(s.begin);
    for (auto it = s.pending.begin(); rc == SQLITE_OK && it != s.pending.end(); ++it) rc = upsertOne(s, *it);
    if (rc == SQLITE_OK) rc = stepOnce(s.commit);
    // An error may or may not have ended the transaction already; nothing of it may stay.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

// The file was found damaged while open: it is closed without folding its log into it, moved
// aside with its log as at start-up, and every value in memory becomes pending for the fresh store.
void moveAsideWhileRunning(Store& s, const std::string& why) {
    const std::string path = s.path;
    s.closeConnection(true, false);
    if (!setAside(path, why)) {
        ENG_LOGE(kTag, "settings are kept in memory only from now on");
        s.pending.clear();
        s.warnedMemoryOnly = true;
        return;
    }
    s.remakePath = path;
    for (const auto& entry : s.cache) s.markPending(entry.first);
}

// The file's name no longer leads to the open file (removed, or another file put in its place):
// what the game writes would end with the process. The connection is closed (folding its log into
// the old file, and the log deleted by name with it, so no log of the old file is left to be
// read into the new one), and every value in memory becomes pending for the file now at the path,
// or a fresh one.
void reopenWhileRunning(Store& s, const std::string& why) {
    const std::string path = s.path;
    ENG_LOGW(kTag, "%s %s: every value in memory is written to the store there", path.c_str(), why.c_str());
    s.closeConnection(true);
    s.remakePath = path;
    for (const auto& entry : s.cache) s.markPending(entry.first);
}

// Before a store is made again at remakePath: its folder, and the folder's lock when its lock file
// went with it (another game could take a lock file made anew). False when another game has the
// folder now: this one writes nothing from then on.
bool prepareRemake(Store& s) {
    const std::size_t slash = s.remakePath.find_last_of("/\\");
    if (slash != std::string::npos && slash > 0) os::makeFolders(s.remakePath.substr(0, slash));
    std::string why;
    if (!s.lockToTake.empty()) {
        // Until now no game could lock the folder, this one wrote nothing; the first to write takes it.
        switch (s.lock.acquire(s.lockToTake, why)) {
            case os::FolderLock::Result::Held:
                s.lockPath = s.lockToTake;
                s.lockToTake.clear();
                return true;
            case os::FolderLock::Result::InUse:
                ENG_LOGE(kTag, "another game took %s (%s): settings are kept in memory only", s.lockToTake.c_str(), why.c_str());
                s.lockToTake.clear();
                return false;
            case os::FolderLock::Result::Unavailable: return true;  // as at open: on without one
        }
    }
    if (s.lockPath.empty() || os::pathExists(s.lockPath)) return true;
    if (s.lock.acquire(s.lockPath, why) == os::FolderLock::Result::InUse) {
        ENG_LOGE(kTag, "another game took %s (%s): settings are kept in memory only", s.lockPath.c_str(), why.c_str());
        return false;
    }
    return true;
}

// What a commit attempt came to, told by the caller after any `set` lines.
struct Outcome {
    bool committed = false;  // pending values reached the file
    bool batch = false;      // ... as a batch, or catching up with earlier ones
    bool startedFailing = false;
    bool caughtUp = false;   // commits had failed and now everything is stored
    std::vector<Settings::Entry> changed;  // what was committed, when a commit observer listens
};

// Commits what is pending. A damaged file is moved aside and the values go to a fresh store in
// the same call; a failure leaves everything pending for the retry timer.
Outcome flush(Store& s, bool batch) {
    Outcome out;
    if (s.pending.empty()) return out;
    if (!s.db && s.remakePath.empty()) {
        if (!s.warnedMemoryOnly) {
            s.warnedMemoryOnly = true;
            ENG_LOGW(kTag, "no store open: settings are kept in memory only");
        }
        s.pending.clear();
        return out;
    }
    std::string why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!s.db) {
            if (!prepareRemake(s)) {
                s.remakePath.clear();
                s.pending.clear();
                s.warnedMemoryOnly = true;
                out.startedFailing = !s.failing;
                s.failing = false;
                return out;
            }
            sqlite3* db = nullptr;
            int pageSize = 0;
            if (openFile(s.remakePath, &db, &pageSize, why) != OpenResult::Ok) break;
            if (!adopt(s, db, s.remakePath, pageSize)) break;
            ENG_LOGI(kTag, "%s opened: writing the %zu settings it lacks", s.path.c_str(), s.pending.size());
            s.remakePath.clear();
        }
        int moved = 0;
        if (sqlite3_file_control(s.db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
            reopenWhileRunning(s, "was removed or replaced while the game ran");
            continue;
        }
        unsigned char header[kHeaderBytes];
        int rc = readHeader(s.db, header);
        why = rc == SQLITE_OK                     ? headerProblem(header, s.pageSize)
              : rc == SQLITE_IOERR_SHORT_READ ? std::string("file cut short of its header")
                                              : std::string("header unreadable: ") + sqlite3_errstr(rc);
        if (why.empty()) {
            rc = commitPending(s);
            if (rc == SQLITE_OK) {
                out.committed = true;
                out.batch = batch || s.failing || s.pending.size() > 1;
                out.caughtUp = s.failing;
                if (s.failing) ENG_LOGI(kTag, "%zu pending settings committed to %s", s.pending.size(), s.path.c_str());
                if (commitObserver()) {
                    out.changed.reserve(s.pending.size());
                    for (const std::string& key : s.pending) out.changed.push_back(entryOf(key, s.cache.at(key)));
                }
                s.pending.clear();
                s.failing = false;
                return out;
            }
            why = sqlite3_errmsg(s.db);
            if (!isDamageCode(rc)) break;
        }
        moveAsideWhileRunning(s, why);
        if (s.remakePath.empty()) {  // no fresh store can be made: memory only from now on
            out.startedFailing = !s.failing;
            s.failing = false;
            return out;
        }
    }
    s.retryIn = Settings::kRetrySeconds;
    if (!s.failing) {
        s.failing = true;
        out.startedFailing = true;
        ENG_LOGW(kTag, "committing %zu settings to %s failed (%s): kept in memory, tried again every %.1f s",
                 s.pending.size(), s.path.empty() ? s.remakePath.c_str() : s.path.c_str(), why.c_str(),
                 Settings::kRetrySeconds);
    }
    return out;
}

void tell(const Outcome& outcome) {
    if (outcome.caughtUp) {
        if (const auto& observer = failureObserver()) observer(false);
    }
    if (outcome.committed) {
        if (const auto& observer = commitObserver()) observer(outcome.batch, outcome.changed);
    }
    if (outcome.startedFailing) {
        if (const auto& observer = failureObserver()) observer(true);
    }
}

void write(const std::string& key, Value v) {
    Store& s = store();
    std::string line;
    if (EventLog::active()) {  // the text is built only when someone reads it
        line = key;
        line += ' ';
        line += valueText(v);
    }
    s.cache.insert_or_assign(key, std::move(v));
    s.markPending(key);
    if (s.batchDepth > 0) {
        if (!line.empty()) s.batchEvents.push_back(std::move(line));  // told once the batch commits
        return;
    }
    const Outcome outcome = flush(s, false);
    // After the commit, so a line in the log is a value in the file unless a failure was told.
    if (!line.empty()) EventLog::emit("set", line);
    tell(outcome);
}

const Value* find(const std::string& key) {
    Store& s = store();
    auto it = s.cache.find(key);
    return it == s.cache.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<Settings::Entry> Settings::entries() {
    std::vector<Entry> out;
    for (const auto& [key, v] : store().cache) out.push_back(entryOf(key, v));
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

void Settings::beginBatch() { ++store().batchDepth; }

void Settings::commitBatch() {
    Store& s = store();
    if (s.batchDepth == 0) return;  // unbalanced call: nothing open
    if (--s.batchDepth > 0) return;
    const Outcome outcome = flush(s, true);
    std::vector<std::string> events;
    events.swap(s.batchEvents);
    for (const std::string& line : events) EventLog::emit("set", line);
    events.clear();
    s.batchEvents.swap(events);  // keeps the capacity for the next batch
    tell(outcome);
}

bool Settings::open(const std::string& directory) {
    close();
    Store& s = store();
    s.warnedMemoryOnly = false;
    s.folderInUse = false;
    if (directory.empty()) {
        ENG_LOGW(kTag, "no directory given: settings are kept in memory only");
        s.warnedMemoryOnly = true;
        return false;
    }
    std::string error;
    if (!os::makeFolders(directory, &error)) {
        ENG_LOGW(kTag, "cannot create %s (%s): settings are kept in memory only",
                 directory.c_str(), error.c_str());
        s.warnedMemoryOnly = true;
        return false;
    }
    std::string folder = directory;
    if (!os::isSeparator(folder.back())) folder += '/';
    std::string why;
    switch (s.lock.acquire(folder + kLockFileName, why)) {
        case os::FolderLock::Result::Held: s.lockPath = folder + kLockFileName; break;
        case os::FolderLock::Result::InUse:
            ENG_LOGW(kTag, "another game is using %s (%s): its store is left alone", directory.c_str(), why.c_str());
            s.folderInUse = true;
            s.warnedMemoryOnly = true;
            return false;
        case os::FolderLock::Result::Unavailable:
            ENG_LOGW(kTag, "no lock on %s (%s): going on without one", directory.c_str(), why.c_str());
            break;
    }
    const std::string path = folder + kFileName;

    sqlite3* db = nullptr;
    int pageSize = 0;
    const OpenResult opened = openFile(path, &db, &pageSize, why);
    if (opened == OpenResult::InUse) {
        // Its lock file gone (removed while the other game ran), the store's own lock still says
        // so: the same refusal, and nothing of this folder is touched.
        ENG_LOGW(kTag, "another process holds %s (%s): its store is left alone", path.c_str(), why.c_str());
        s.lock.release();
        s.lockPath.clear();
        s.folderInUse = true;
        s.warnedMemoryOnly = true;
        return false;
    }
    if (opened == OpenResult::Failed) {
        // Often a folder this user cannot write (a read-only mount, another owner): the player's
        // progress is read from a copy and the game plays on from memory; every write goes the
        // way of a failed commit (pending, retried, the player told once), so the store catches
        // up when the folder can be written again. Nothing is written to the file before then.
        std::string readWhy;
        const OpenResult read = pathPresent(path) ? readCopy(path, s.cache, readWhy) : OpenResult::Ok;
        if (read == OpenResult::Ok) {
            ENG_LOGW(kTag, "cannot open %s for writing (%s): its %zu settings were read, writes are kept in memory and tried again",
                     path.c_str(), why.c_str(), s.cache.size());
        } else {
            // Moved aside (kept) by the first write that can reach the folder, as at start-up.
            ENG_LOGE(kTag, "cannot open %s (%s) nor read it (%s): settings start empty, writes are kept in memory and tried again",
                     path.c_str(), why.c_str(), readWhy.c_str());
        }
        if (!s.lock.held()) s.lockToTake = folder + kLockFileName;
        s.remakePath = path;
        return true;
    }
    if (opened != OpenResult::Ok) {
        ENG_LOGE(kTag, "cannot open %s (%s): settings are kept in memory only", path.c_str(),
                 why.c_str());
        s.warnedMemoryOnly = true;
        return false;
    }
    if (!adopt(s, db, path, pageSize)) {
        s.warnedMemoryOnly = true;
        return false;
    }
    if (!loadCache(s.db, s.path, s.cache)) {
        ENG_LOGE(kTag, "cannot read %s: settings are kept in memory only", path.c_str());
        s.closeConnection(true);
        s.cache.clear();
        s.warnedMemoryOnly = true;
        return false;
    }
    return true;
}

bool Settings::folderInUse() { return store().folderInUse; }

void Settings::didEnterBackground() {
    Store& s = store();
    if (s.failing && s.batchDepth == 0) tell(flush(s, false));
    if (!s.db) return;
#if TC_SETTINGS_CHECKPOINT_THREAD
    if (s.checkpointer) {
        s.checkpointer->requestCheckpoint();
        return;
    }
#endif
    // No worker: the game is leaving the screen, so the game thread may take the syncs now.
    // (With a rollback journal there is no log and this does nothing.)
    sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void Settings::update(double seconds) {
    Store& s = store();
    if (!s.failing || s.batchDepth > 0) return;
    s.retryIn -= seconds;
    if (s.retryIn > 0) return;
    tell(flush(s, false));
}

bool Settings::writesPending() { return !store().pending.empty(); }

void Settings::setCommitObserver(CommitObserver observer) {
    commitObserver() = std::move(observer);
}

void Settings::setWriteFailureObserver(std::function<void(bool failing)> observer) {
    failureObserver() = std::move(observer);
}

void Settings::close() {
    Store& s = store();
    if (s.batchDepth > 0) {
        // Part of a change may be missing from it: nothing pending is stored rather than half.
        ENG_LOGE(kTag, "closed inside a batch: %zu settings not stored", s.pending.size());
        s.pending.clear();
    }
    if (!s.pending.empty() && s.ownerPid == os::processId()) {
        tell(flush(s, true));
        if (!s.pending.empty()) {
            ENG_LOGE(kTag, "%zu settings could not be stored in %s: they end with this process",
                     s.pending.size(), s.path.empty() ? s.remakePath.c_str() : s.path.c_str());
        }
    }
    s.release(true);
    s.cache.clear();
}

bool Settings::getBool(const std::string& key, bool defaultValue) {
    const Value* v = find(key);
    if (!v) return defaultValue;
    switch (v->type) {
        case ValueType::Bool:
        case ValueType::Int: return v->number != 0;
        case ValueType::String:
            if (v->text == "true" || v->text == "1") return true;
            if (v->text == "false" || v->text == "0") return false;
            return defaultValue;
    }
    return defaultValue;
}

int Settings::getInt(const std::string& key, int defaultValue) {
    const Value* v = find(key);
    if (!v) return defaultValue;
    switch (v->type) {
        case ValueType::Bool: return v->number != 0 ? 1 : 0;
        case ValueType::Int:
            if (v->number < INT_MIN || v->number > INT_MAX) return defaultValue;
            return static_cast<int>(v->number);
        case ValueType::String: {
            int out = 0;
            return eng::parseInt(v->text, out) ? out : defaultValue;  // as every number is read
        }
    }
    return defaultValue;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    const Value* v = find(key);
    if (!v) return defaultValue;
    switch (v->type) {
        case ValueType::Bool: return EventLog::boolText(v->number != 0);
        case ValueType::Int: return std::to_string(v->number);
        case ValueType::String: return v->text;
    }
    return defaultValue;
}

void Settings::setBool(const std::string& key, bool value) {
    Value v;
    v.type = ValueType::Bool;
    v.number = value ? 1 : 0;
    write(key, std::move(v));
}

void Settings::setInt(const std::string& key, int value) {
    Value v;
    v.type = ValueType::Int;
    v.number = value;
    write(key, std::move(v));
}

void Settings::setString(const std::string& key, const std::string& value) {
    Value v;
    v.type = ValueType::String;
    v.text = value;
    write(key, std::move(v));
}

bool Settings::hasKey(const std::string& key) { return find(key) != nullptr; }

std::string Settings::path() { return store().path; }

}  // namespace eng
