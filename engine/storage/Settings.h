#pragma once
// Persistent key-value settings (bool, int, string) in one SQLite database in the writable
// directory. A key never written reads as false, 0 or "". Every set returns only after its value
// is committed, so it survives a crash or a kill of the process right after the call (a power
// loss may drop the sets made since the last checkpoint, never the file); a store file that is
// corrupt or not a database is moved aside (kept), logged, and a fresh store is started.
// The store keeps a write-ahead log; a set never waits for a checkpoint, which a worker thread
// runs (engine/storage/Journal.h says how, and what builds without threads do instead).
// Each set writes a `set` event-log line. Game thread only.
//
// Values keep the type they were written with. Reading a key as another type converts:
//   getInt:    bool -> 1/0; string -> its value if the whole string is a decimal int, else default
//   getBool:   int -> value != 0; string "true"/"1" -> true, "false"/"0" -> false, else default
//   getString: bool -> "true"/"false"; int -> decimal text
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Settings {
public:
    // One stored value as it was written: type is "bool", "int" or "string"; text is the value
    // ("true"/"false", decimal digits, or the string's bytes as they are).
    struct Entry {
        std::string key;
        std::string type;
        std::string text;
    };

    // Opens (or creates) "<dir>/settings.db". Called by the platform at start; calling it again
    // with another directory closes the first store. Returns false only if no store could be made
    // at all (then values live in memory for this process).
    static bool open(const std::string& directory);
    static void close();
    static bool getBool(const std::string& key, bool defaultValue = false);
    static int getInt(const std::string& key, int defaultValue = 0);
    static std::string getString(const std::string& key, const std::string& defaultValue = "");
    static void setBool(const std::string& key, bool value);
    static void setInt(const std::string& key, int value);
    static void setString(const std::string& key, const std::string& value);
    static bool hasKey(const std::string& key);
    // Path of the open store file ("" when none).
    static std::string path();
    // Every stored value, sorted by key (what a recording of a session starts from).
    static std::vector<Entry> entries();

    // The app went to the background: the log is folded into the main file soon, on the worker
    // thread (this returns at once), so everything written is in the main file while the app may
    // be stopped. Called by the host. The store's close does the same, waiting for it.
    static void didEnterBackground();

    // Called on the game thread after every committed write: once for each set that committed on
    // its own (batch false), once for each outermost batch that committed a set (batch true),
    // after the `set` lines. `changed` holds what that commit stored: the key's entry as
    // entries() gives it, one per key in the order first set (a key set twice in a batch appears
    // once, with its last value). Never for a write kept in memory only or one that failed. The
    // browser host writes each commit's keys into the browser's storage from it. The observer must
    // not write settings. Stays across open and close; an empty function removes it.
    using CommitObserver = std::function<void(bool batch, const std::vector<Entry>& changed)>;
    static void setCommitObserver(CommitObserver observer);

    // Sets between beginBatch and commitBatch are committed together: a crash or kill in between
    // keeps none of them, so a change made of several keys is never half-stored. Their `set` lines
    // are written once the batch has committed. Batches nest; only the outermost commits.
    static void beginBatch();
    static void commitBatch();
    class Batch {
    public:
        Batch() { beginBatch(); }
        ~Batch() { commitBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

}  // namespace eng
