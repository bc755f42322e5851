#pragma once
// The browser's persistent folder. The writable directory lives in memory (the page's file
// system) and the settings store in it is rebuilt at each start from IndexedDB, which holds:
//
//   settings   one record per key: {type: "bool" | "int" | "string", bytes: Uint8Array}, the
//              value's text as Settings::Entry gives it, byte for byte
//   files      one record per file of the folder other than the store (downloads): {bytes}
//   aside      what was moved aside: {time, why, settings: [[key, record]...], files: [...]}
//
// Every committed write reaches IndexedDB as its own transaction of the keys it changed, started
// in the commit itself (a batch's keys together, in one transaction), so what the game has
// committed is in the browser's storage a few milliseconds later. A file that is renamed into the
// folder, or closed after writing, is copied the same way; one that is removed goes too.
//
// A store that cannot be read as ours (a record of another shape, a value that is not of its
// type, a file name that is no plain name) is handled as a damaged store file: all of it is moved
// aside (into `aside`, kept), one console line says why, and the game starts on a fresh store,
// which persists. A write that fails stays pending and goes again with the next write (and a
// second later): until one succeeds, the page does not count as persistent.
//
// The store the previous form of the page kept (the whole folder copied into IndexedDB as files)
// is read once when the new store is empty, and copied into it.
//
// Where the browser has no IndexedDB (some private windows), or for a page in test mode, the
// folder stays in memory: the game runs, its settings last for the page's life, one console line
// says so.
//
// Browser build only. Page thread (the game thread).
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/Settings.h"

namespace eng {

class BrowserStorage {
public:
    using Ready = std::function<void(bool persistent, std::vector<Settings::Entry> stored)>;

    // Mounts the persistent folder at `directory` and loads what IndexedDB holds for it. `ready`
    // runs once, from a later browser task, with true when the folder is backed by IndexedDB,
    // and the stored settings to start from (write them before the game runs).
    static void mount(const std::string& directory, Ready ready);
    // The same folder in memory only, for a page in test mode: IndexedDB is never opened.
    static void mountInMemory(const std::string& directory, Ready ready);
    // From now on committed settings writes and the folder's files reach IndexedDB. Call after
    // the settings store is open and the stored settings are in it.
    static void keepSynced();
    // No write reaches IndexedDB any more (another tab plays on the store now).
    static void stop();
    // Backed by IndexedDB, and every write so far has reached it.
    static bool persistent();
    // IndexedDB transactions finished since the page started (for tests and benchmarks).
    static int completedWrites();
};

}  // namespace eng
