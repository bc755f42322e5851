// Persistent settings on one SQLite database, in WAL mode (engine/storage/Journal.h).
//
// Layout: one table `settings(key TEXT PRIMARY KEY, type TEXT, value)` where type is "bool",
// "int" or "string" and value holds 0/1, the integer, or the text. The file carries our
// application id in its header so a database of some other program at the same path is
// recognised and moved aside instead of being written into.
//
// Reads come from an in-memory copy of the whole table, loaded at open and written through on
// every set; a set is one auto-committed UPSERT on a statement prepared once at open.
//
// Lifetime: the store is process-wide and lives from open() to close() (or process exit); its
// checkpoint worker (engine/storage/Checkpointer.h) lives exactly as long.
// Threads: game thread only; there is no locking here. The worker never touches the Store.
#include "engine/storage/Settings.h"

#include "engine/base/Log.h"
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
constexpr int kSchemaVersion = 1;
// How long a write waits for another connection (a second game process) to release its lock.
constexpr int kBusyTimeoutMs = 2000;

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

// Whole-string decimal integer in int range; no spaces, no trailing garbage.
bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    if (std::isspace(static_cast<unsigned char>(begin[0]))) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    if (errno != 0 || end != begin + text.size() || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    long ownerPid = 0;    // process that opened db; a forked child must not touch it
    std::string path;     // "" when no file is open
    std::unordered_map<std::string, Value> cache;
    bool warnedMemoryOnly = false;
    int batchDepth = 0;                      // open beginBatch calls
    bool batchInTransaction = false;         // the outermost batch opened a transaction
    std::vector<std::string> batchEvents;    // `set` lines held back until the batch commits
    bool batchWrote = false;                 // the open batch's transaction holds a set
    std::vector<Settings::Entry> batchChanged;  // its keys, for the commit observer (only with one)
#if TC_SETTINGS_CHECKPOINT_THREAD
    // Null without a worker (none could start): SQLite then checkpoints on the game thread.
    std::unique_ptr<storage::Checkpointer> checkpointer;
#endif

    ~Store() { release(false); }

    // Stops the worker, then finalises and closes the connection (the last one, so SQLite folds
    // the log into the main file and removes it). In a forked child the handles and the worker
    // belong to the parent: closing there could checkpoint and delete the parent's WAL, so they
    // are only forgotten.
    void release(bool logErrors) {
#if TC_SETTINGS_CHECKPOINT_THREAD
        if (ownerPid == os::processId()) {
            checkpointer.reset();
        } else {
            storage::Checkpointer::abandon(std::move(checkpointer));
        }
#endif
        if (db && ownerPid == os::processId()) {
            sqlite3_finalize(upsert);
            int rc = sqlite3_close(db);
            if (rc != SQLITE_OK && logErrors) {
                ENG_LOGW(kTag, "closing %s: %s", path.c_str(), sqlite3_errstr(rc));
            }
        }
        upsert = nullptr;
        db = nullptr;
        path.clear();
        batchDepth = 0;  // an open transaction is rolled back by the close
        batchInTransaction = false;
        batchEvents.clear();
        batchWrote = false;
        batchChanged.clear();
    }

    // Before each statement that may commit.
    void beginWrite() {
#if TC_SETTINGS_CHECKPOINT_THREAD
        if (checkpointer) checkpointer->beginWrite();
#endif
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

void tellCommitted(bool batch, const std::vector<Settings::Entry>& changed) {
    if (const auto& observer = commitObserver()) observer(batch, changed);
}

enum class OpenResult { Ok, Unusable, Failed };

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

OpenResult classify(int rc) { return isDamageCode(rc) ? OpenResult::Unusable : OpenResult::Failed; }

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

// Opens path and checks it before anything is written to it. On Ok, *out is a ready connection
// in WAL mode with our table; otherwise *out is null and `why` says what was wrong.
OpenResult tryOpen(const std::string& path, sqlite3** out, std::string& why) {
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
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return classify(rc);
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

bool loadCache(Store& s) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(s.db, "SELECT key, type, value FROM settings", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        ENG_LOGW(kTag, "reading %s: %s", s.path.c_str(), sqlite3_errmsg(s.db));
        return false;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        int keyBytes = sqlite3_column_bytes(stmt, 0);
        Value v;
        if (!key || !parseTypeName(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                   v.type)) {
            ENG_LOGW(kTag, "skipping a malformed row in %s", s.path.c_str());
            continue;
        }
        if (v.type == ValueType::String) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            v.text.assign(text ? text : "", text ? sqlite3_column_bytes(stmt, 2) : 0);
        } else {
            v.number = sqlite3_column_int64(stmt, 2);
            if (v.type == ValueType::Bool) v.number = v.number != 0;
        }
        s.cache.insert_or_assign(std::string(key, keyBytes), std::move(v));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        ENG_LOGW(kTag, "reading %s: %s", s.path.c_str(), sqlite3_errstr(rc));
        return false;
    }
    return true;
}

std::string valueText(const Value& v) {
    switch (v.type) {
        case ValueType::Bool: return EventLog::boolText(v.number != 0);
        case ValueType::Int: return std::to_string(v.number);
        case ValueType::String: return EventLog::quote(v.text);
    }
    return "";
}

// What entries() gives for a value: the type's name and the value as text.
Settings::Entry entryOf(const std::string& key, const Value& v) {
    std::string text = v.type == ValueType::String ? v.text
                       : v.type == ValueType::Bool ? EventLog::boolText(v.number != 0)
                                                   : std::to_string(v.number);
    return Settings::Entry{key, typeName(v.type), std::move(text)};
}

void write(const std::string& key, Value v) {
    Store& s = store();
    bool committed = false;  // on its own, outside a batch's transaction
    if (s.upsert) {
        sqlite3_stmt* st = s.upsert;
        if (!s.batchInTransaction) s.beginWrite();
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, typeName(v.type), -1, SQLITE_STATIC);
        if (v.type == ValueType::String) {
            sqlite3_bind_text(st, 3, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(st, 3, v.number);
        }
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE) {
            // The value is still kept in memory for this process.
            ENG_LOGW(kTag, "writing %s to %s failed: %s", key.c_str(), s.path.c_str(),
                     sqlite3_errmsg(s.db));
        } else if (s.batchInTransaction) {
            s.batchWrote = true;
            if (commitObserver()) {
                auto same = std::find_if(s.batchChanged.begin(), s.batchChanged.end(),
                                         [&](const Settings::Entry& e) { return e.key == key; });
                if (same != s.batchChanged.end()) *same = entryOf(key, v);
                else s.batchChanged.push_back(entryOf(key, v));
            }
        } else {
            committed = true;
        }
    } else if (!s.warnedMemoryOnly) {
        s.warnedMemoryOnly = true;
        ENG_LOGW(kTag, "no store open: settings are kept in memory only");
    }
    std::string line;
    if (EventLog::active()) {  // the text is built only when someone reads it
        line = key;
        line += ' ';
        line += valueText(v);
    }
    s.cache.insert_or_assign(key, std::move(v));
    if (!line.empty()) {
        if (s.batchDepth > 0) {
            s.batchEvents.push_back(std::move(line));  // told once the batch is committed
        } else {
            EventLog::emit("set", line);
        }
    }
    if (committed && commitObserver()) tellCommitted(false, {entryOf(key, s.cache.at(key))});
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

void Settings::beginBatch() {
    Store& s = store();
    if (s.batchDepth++ > 0) return;
    s.batchInTransaction = false;
    s.batchWrote = false;
    s.batchChanged.clear();
    if (!s.db) return;
    s.beginWrite();
    char* error = nullptr;
    if (sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, &error) == SQLITE_OK) {
        s.batchInTransaction = true;
    } else {
        // Without a transaction each set still commits on its own.
        ENG_LOGW(kTag, "starting a batch on %s: %s", s.path.c_str(), error ? error : "?");
    }
    sqlite3_free(error);
}

void Settings::commitBatch() {
    Store& s = store();
    if (s.batchDepth == 0) return;  // unbalanced call: nothing open
    if (--s.batchDepth > 0) return;
    bool committed = false;
    if (s.batchInTransaction && s.db) {
        char* error = nullptr;
        if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, &error) == SQLITE_OK) {
            committed = s.batchWrote;
        } else {
            ENG_LOGW(kTag, "committing a batch on %s: %s", s.path.c_str(), error ? error : "?");
            sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_free(error);
    }
    s.batchInTransaction = false;
    s.batchWrote = false;
    std::vector<std::string> events;
    events.swap(s.batchEvents);
    std::vector<Entry> changed;
    changed.swap(s.batchChanged);
    for (const std::string& line : events) EventLog::emit("set", line);
    if (committed) tellCommitted(true, changed);
}

bool Settings::open(const std::string& directory) {
    close();
    Store& s = store();
    s.warnedMemoryOnly = false;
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
    std::string path = directory;
    if (!os::isSeparator(path.back())) path += '/';
    path += kFileName;

    sqlite3* db = nullptr;
    std::string why;
    OpenResult result = tryOpen(path, &db, why);
    if (result == OpenResult::Unusable) {
        if (setAside(path, why)) {
            result = tryOpen(path, &db, why);
        } else {
            result = OpenResult::Failed;
        }
    }
    if (result != OpenResult::Ok) {
        ENG_LOGE(kTag, "cannot open %s (%s): settings are kept in memory only", path.c_str(),
                 why.c_str());
        s.warnedMemoryOnly = true;
        return false;
    }

    s.db = db;
    s.ownerPid = os::processId();
    s.path = path;
    // One auto-committed statement per set: the set returns after its commit.
    int rc = sqlite3_prepare_v3(s.db,
                                "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET type=excluded.type, "
                                "value=excluded.value",
                                -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr);
    if (rc != SQLITE_OK || !loadCache(s)) {
        ENG_LOGE(kTag, "cannot use %s (%s): settings are kept in memory only", path.c_str(),
                 sqlite3_errmsg(s.db));
        s.release(true);
        s.cache.clear();
        s.warnedMemoryOnly = true;
        return false;
    }
#if TC_SETTINGS_CHECKPOINT_THREAD
    s.checkpointer = storage::Checkpointer::start(s.db, path);
#endif
    return true;
}

void Settings::didEnterBackground() {
    Store& s = store();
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

void Settings::setCommitObserver(CommitObserver observer) {
    commitObserver() = std::move(observer);
}

void Settings::close() {
    Store& s = store();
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
            return parseInt(v->text, out) ? out : defaultValue;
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
