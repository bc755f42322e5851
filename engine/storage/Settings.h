#pragma once
// Persistent key-value settings (bool, int, string) in one SQLite database in the writable
// directory. A key never written reads as false, 0 or "". Reads come from memory; every set is
// committed before it returns, so it survives a crash or a kill of the process right after the
// call (a power loss may drop the sets made since the last checkpoint, never the file).
//
// Writes that fail converge. When a commit fails (a full disk, an I/O error) the values stay in
// memory, where the game reads them, and pending: they are committed again, all together in one
// transaction, with the next write, on a retry every kRetrySeconds of game time (update(), fed by
// the frame loop's dt), when the app goes to the background and at close. So a batch stays whole
// from its first try to its last, and a later write never reaches the file without the earlier
// ones. The write-failure observer hears when commits start failing and when the store has caught
// up again.
//
// A store file that is corrupt, not a database or not ours is moved aside (kept), logged, and a
// fresh store is started: at open, and when a write finds the file's header damaged while the
// game runs (then every value in memory is written to the fresh store, so nothing is lost).
// A store in a folder this process cannot write (a read-only mount, another owner) is read from a
// private copy (so nothing is written to or beside it), and every write then waits as a failed
// commit does: the game plays from memory, the observer hears once, and the store catches up when
// the folder takes writes again.
// One game per data folder: open() takes the folder's lock (os::FolderLock in engine/os/Os.h) before
// it touches anything; when another game holds it, it opens and writes nothing.
// The store keeps a write-ahead log; a set never waits for a checkpoint, which a worker thread
// runs (engine/storage/Journal.h says how, and what builds without threads do instead).
// Each set writes a `set` event-log line, whether or not its commit succeeded. Game thread only.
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

    // Seconds of game time between two tries of a commit that failed.
    static constexpr double kRetrySeconds = 0.5;

    // Opens (or creates) "<dir>/settings.db", after taking the lock of dir ("<dir>/settings.lock").
    // Called by the platform at start; calling it again with another directory closes the first
    // store. Returns false if no store could be made at all (then values live in memory for this
    // process) or if another game holds the folder (folderInUse(); nothing was opened or written).
    // True for a store that can be read but not written (its values are read, writes wait).
    static bool open(const std::string& directory);
    // The last open() found the folder locked by another game.
    static bool folderInUse();
    // Commits what is pending (a last try), then closes the store and releases the folder.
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

    // The app went to the background: pending values are tried again, and the log is folded
    // into the main file soon, on the worker thread (this returns at once), so everything written
    // is in the main file while the app may be stopped. Called by the host. The store's close does
    // the same, waiting for it.
    static void didEnterBackground();
    // Advances the retry timer by the frame's dt (seconds of game time); a commit that failed is
    // tried again every kRetrySeconds. Called by the host once per frame; nothing happens while
    // nothing is pending. The timer reads no clock of its own.
    static void update(double seconds);
    // Some value in memory has not reached the file yet (its commit failed).
    static bool writesPending();
    // Called on the game thread with true when commits start failing (the values are kept in
    // memory and retried), and with false once everything pending has been committed. After the
    // `set` lines of the write that failed. Stays across open and close; an empty function
    // removes it.
    static void setWriteFailureObserver(std::function<void(bool failing)> observer);

    // Called on the game thread after every committed write: once for each set that committed on
    // its own (batch false), once for each outermost batch that committed a set (batch true),
    // after the `set` lines. Never for a write kept in memory only or one that failed; a commit
    // that catches up with earlier writes that had failed is heard once, with batch true.
    // `changed` holds what that commit stored: each key's entry as entries() gives it, one per
    // key in the order first set (a key set twice appears once, with its last value). The browser
    // host writes each commit's keys into the browser's storage from it. The observer must not
    // write settings. Stays across open and close; an empty function removes it.
    using CommitObserver = std::function<void(bool batch, const std::vector<Entry>& changed)>;
    static void setCommitObserver(CommitObserver observer);

    // Sets between beginBatch and commitBatch are committed together: a crash or kill in between
    // keeps none of them, so a change made of several keys is never half-stored. Their `set` lines
    // are written once the outermost commitBatch has tried the commit. Batches nest; only the
    // outermost commits.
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
