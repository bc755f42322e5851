// IndexedDB behind the page's in-memory folder (BrowserStorage.h says what is kept, and how).
//
// The JavaScript side lives in Module.tcStore:
//   db          the open database (null in memory only)
//   persistent  loaded from IndexedDB, and the last write reached it
//   pending     key -> record committed by the game and not yet known to be in IndexedDB
//   files       file name -> true for files to copy (or null to remove) not yet known copied
//   inFlight    transactions running
//   writes      transactions finished (for tests)
//   stopped     no more writes (another tab plays)
// Records are written with the bytes they had when committed; a key written again before its
// transaction ends is written again by the next one, so the last value always lands last
// (IndexedDB runs a database's read-write transactions on one store in the order they began).
#include "engine/storage/BrowserStorage.h"

#include <emscripten.h>

#include <utility>

namespace eng {

namespace {

BrowserStorage::Ready& readyCallback() {
    static BrowserStorage::Ready callback;
    return callback;
}

std::vector<Settings::Entry>& storedEntries() {
    static std::vector<Settings::Entry> entries;
    return entries;
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void tc_store_entry(const char* key, const char* type, const char* bytes, int length) {
    storedEntries().push_back(Settings::Entry{key, type, std::string(bytes, std::size_t(length))});
}
EMSCRIPTEN_KEEPALIVE void tc_store_mounted(int persistent) {
    auto callback = std::move(readyCallback());
    readyCallback() = nullptr;
    std::vector<Settings::Entry> entries;
    entries.swap(storedEntries());
    if (callback) callback(persistent != 0, std::move(entries));
}
}

EM_JS(void, tc_store_mount, (const char* directoryText, int inMemory), {
    var directory = UTF8ToString(directoryText);
    var NAME = 'tavrilo-candy';
    var STORES = ['settings', 'files', 'aside'];
    var LEGACY_STORE = 'FILE_DATA';  // the earlier page's copy of the whole folder (IDBFS)
    var s = Module.tcStore = {db: null, persistent: false, pending: {}, files: {}, inFlight: 0, writes: 0,
                              stopped: false, legacy: null, legacyAside: null, warnedWrite: false, retry: 0,
                              waiters: [], directory: directory};
    FS.mkdirTree(directory);

    // ---- loading -------------------------------------------------------------------------------

    var done = function(persistent, settings) {
        s.persistent = persistent;
        (settings || []).forEach(function(entry) {
            var key = allocateUTF8(entry[0]), type = allocateUTF8(entry[1]);
            var bytes = _malloc(Math.max(1, entry[2].length));
            HEAPU8.set(entry[2], bytes);
            _tc_store_entry(key, type, bytes, entry[2].length);
            _free(key); _free(type); _free(bytes);
        });
        _tc_store_mounted(persistent ? 1 : 0);
    };
    var memoryOnly = function(why) {
        console.warn('storage: ' + why + ': settings are kept for this visit only');
        done(false, []);
    };
    if (inMemory) {
        console.info('storage: test mode: settings are kept for this visit only');
        setTimeout(function() { done(false, []); }, 0);
        return;
    }
    var idb = null;
    try { idb = (typeof indexedDB != 'undefined') ? indexedDB : null; } catch (e) { idb = null; }
    if (!idb) {
        setTimeout(function() { memoryOnly('this browser gives the page no IndexedDB (a private window?)'); }, 0);
        return;
    }

    var fail = function(e) { return (e && (e.message || e.name)) || String(e); };
    var request = function(r) {
        return new Promise(function(resolve, reject) {
            r.onsuccess = function() { resolve(r.result); };
            r.onerror = function() { reject(r.error); };
        });
    };
    var finished = function(tx) {
        return new Promise(function(resolve, reject) {
            tx.oncomplete = function() { resolve(); };
            tx.onerror = function() { reject(tx.error); };
            tx.onabort = function() { reject(tx.error || new Error('aborted')); };
        });
    };
    // Opens the database with our three stores, at whatever version it has (made if missing).
    var open = function(version) {
        return new Promise(function(resolve, reject) {
            var r = version ? idb.open(NAME, version) : idb.open(NAME);
            r.onupgradeneeded = function() {
                STORES.forEach(function(name) {
                    if (!r.result.objectStoreNames.contains(name)) {
                        r.result.createObjectStore(name, name == 'aside' ? {autoIncrement: true} : undefined);
                    }
                });
            };
            r.onsuccess = function() { resolve(r.result); };
            r.onerror = function() { reject(r.error); };
            r.onblocked = function() { reject(new Error('another page holds an older version open')); };
        }).then(function(db) {
            var missing = STORES.some(function(name) { return !db.objectStoreNames.contains(name); });
            if (!missing) return db;
            db.close();
            return open(db.version + 1);
        });
    };

    var INT = /^-?[0-9]+$/;
    var plainName = s.plainName = function(name) {
        return typeof name == 'string' && name.length > 0 && name.indexOf('/') < 0 && name != '.' &&
               name != '..' && name.indexOf('settings.db') != 0;
    };
    var isBytes = function(b) { return b instanceof Uint8Array; };
    // Why a settings record is not ours ("" when it is).
    var settingProblem = function(key, record) {
        if (typeof key != 'string' || !key.length) return 'a key that is no name';
        if (!record || typeof record != 'object' || !isBytes(record.bytes)) return key + ' is not a setting record';
        var text = record.type == 'string' ? "" : new TextDecoder().decode(record.bytes);
        if (record.type == 'bool') return (text == 'true' || text == 'false') ? "" : key + ' is no boolean';
        if (record.type == 'int') {
            var n = Number(text);
            return (INT.test(text) && n >= -2147483648 && n <= 2147483647) ? "" : key + ' is no integer';
        }
        return record.type == 'string' ? "" : key + ' has no known type';
    };

    // The earlier page's copy of the folder, if there is one: {name: bytes} of its regular files.
    var readLegacy = function() {
        return new Promise(function(resolve) {
            var r = idb.open(directory);
            var existed = true;
            r.onupgradeneeded = function() { existed = false; r.transaction.abort(); };
            r.onerror = function() { resolve(null); };
            r.onsuccess = function() {
                var db = r.result;
                if (!existed || !db.objectStoreNames.contains(LEGACY_STORE)) { db.close(); resolve(null); return; }
                var store = db.transaction([LEGACY_STORE], 'readonly').objectStore(LEGACY_STORE);
                Promise.all([request(store.getAllKeys()), request(store.getAll())]).then(function(got) {
                    db.close();
                    var files = {};
                    got[0].forEach(function(path, i) {
                        var record = got[1][i];
                        var name = typeof path == 'string' ? path.substring(directory.length + 1) : "";
                        if (path.indexOf(directory + '/') == 0 && name.indexOf('/') < 0 && record &&
                            isBytes(record.contents)) files[name] = record.contents;
                    });
                    resolve(files);
                }, function() { db.close(); resolve(null); });
            };
        });
    };

    open(0).then(function(db) {
        s.db = db;
        db.onversionchange = function() { db.close(); s.db = null; s.persistent = false; };
        var tx = db.transaction(['settings', 'files'], 'readonly');
        var settings = tx.objectStore('settings'), files = tx.objectStore('files');
        return Promise.all([request(settings.getAllKeys()), request(settings.getAll()),
                            request(files.getAllKeys()), request(files.getAll())]);
    }).then(function(got) {
        var problem = "", settings = [], fileNames = got[2];
        got[0].forEach(function(key, i) {
            var why = settingProblem(key, got[1][i]);
            if (why && !problem) problem = why;
            if (!why) settings.push([key, got[1][i].type, got[1][i].bytes]);
        });
        fileNames.forEach(function(name, i) {
            var record = got[3][i];
            if (!problem && !plainName(name)) problem = 'a file named ' + JSON.stringify(String(name));
            else if (!problem && !(record && isBytes(record.bytes))) problem = 'the file ' + name + ' is no file record';
        });
        if (problem) {
            // As a damaged store file: all of it aside, kept; a fresh store from here on.
            var tx = s.db.transaction(['settings', 'files', 'aside'], 'readwrite');
            var pairs = function(keys, values) { return keys.map(function(k, i) { return [k, values[i]]; }); };
            var aside = tx.objectStore('aside').add({time: Date.now(), why: problem,
                                                      settings: pairs(got[0], got[1]), files: pairs(got[2], got[3])});
            tx.objectStore('settings').clear();
            tx.objectStore('files').clear();
            return finished(tx).then(function() {
                console.warn('storage: the saved game in IndexedDB is damaged (' + problem + '); kept aside as record ' +
                             aside.result + ' of "aside", starting a fresh store');
                done(true, []);
            });
        }
        fileNames.forEach(function(name, i) { FS.writeFile(directory + '/' + name, got[3][i].bytes); });
        if (settings.length || fileNames.length) { done(true, settings); return; }
        return readLegacy().then(function(legacy) {
            if (legacy) {
                // The settings file goes where the store opens it (a damaged one is moved aside
                // there, as on the desktop); keepSynced copies its settings and the files over.
                Object.keys(legacy).forEach(function(name) {
                    FS.writeFile(directory + '/' + name, legacy[name]);
                    if (plainName(name)) s.files[name] = {};
                });
                s.legacy = legacy;
            }
            done(true, []);
        });
    }).catch(function(e) {
        if (s.db) { s.db.close(); s.db = null; }
        memoryOnly('IndexedDB could not be read (' + fail(e) + ')');
    });

    // ---- writing ---------------------------------------------------------------------------------

    var settle = function() {
        if (s.inFlight || Object.keys(s.pending).length || Object.keys(s.files).length) return;
        var waiters = s.waiters;
        s.waiters = [];
        waiters.forEach(function(w) { w(); });
    };
    // One transaction of everything pending: the settings committed and the files changed.
    s.write = function() {
        if (!s.db || s.stopped) { s.pending = {}; s.files = {}; settle(); return; }
        var keys = Object.keys(s.pending), names = Object.keys(s.files);
        if (!keys.length && !names.length) { settle(); return; }
        var sent = {}, sentFiles = {}, legacy = s.legacyAside;
        var tx;
        try {
            tx = s.db.transaction(['settings', 'files', 'aside'], 'readwrite');
            var settings = tx.objectStore('settings'), files = tx.objectStore('files');
            if (legacy) {
                tx.objectStore('aside').add({time: Date.now(), why: 'the earlier form of the store, copied into this one',
                                             files: Object.keys(legacy).map(function(n) { return [n, {bytes: legacy[n]}]; })});
            }
            keys.forEach(function(key) { sent[key] = s.pending[key]; settings.put(sent[key], key); });
            names.forEach(function(name) {
                sentFiles[name] = s.files[name];
                var bytes = null;
                try { bytes = FS.readFile(directory + '/' + name); } catch (e) {}
                if (bytes) files.put({bytes: bytes}, name); else files.delete(name);
            });
            if (tx.commit) tx.commit();  // sent now, not when this task ends
        } catch (e) {
            return s.failed(e);
        }
        s.inFlight++;
        finished(tx).then(function() {
            s.inFlight--;
            s.writes++;
            // Only what was not written again meanwhile is done.
            keys.forEach(function(key) { if (s.pending[key] === sent[key]) delete s.pending[key]; });
            names.forEach(function(name) { if (s.files[name] === sentFiles[name]) delete s.files[name]; });
            s.persistent = true;
            s.warnedWrite = false;
            if (legacy && s.legacyAside === legacy) {
                s.legacyAside = null;
                idb.deleteDatabase(directory);
            }
            settle();
        }, function(e) {
            s.inFlight--;
            s.failed(e);
        });
    };
    s.failed = function(e) {
        s.persistent = false;
        if (!s.warnedWrite) {
            s.warnedWrite = true;
            console.warn('storage: writing to IndexedDB failed (' + fail(e) + '); trying again');
        }
        if (!s.retry) s.retry = setTimeout(function() { s.retry = 0; s.write(); }, 1000);
        // Whoever waits for the writes hears that they are not coming now.
        var waiters = s.waiters;
        s.waiters = [];
        waiters.forEach(function(w) { w(); });
    };
    s.put = function(key, type, bytes) {
        if (!s.db || s.stopped) return;
        s.pending[key] = {type: type, bytes: bytes};
    };
    s.fileChanged = function(name) {
        if (!s.db || s.stopped) return;
        s.files[name] = {};  // a new token: written again if changed while a copy runs
        s.write();
    };
    // Resolves once everything committed so far is in IndexedDB (or has failed to get there).
    s.flush = function() {
        return new Promise(function(resolve) {
            s.waiters.push(resolve);
            if (Object.keys(s.pending).length && !s.inFlight) s.write();
            else settle();
        });
    };
});

EM_JS(int, tc_store_keep_synced, (), {
    var s = Module.tcStore;
    if (!s || !s.db) return 0;
    if (!s.hooked) {
        // The folder's files (downloads) follow the file system's own renames, removals and
        // closes after writing. Temporary files (".part-…") and the store's own are not copied.
        s.hooked = true;
        var prefix = s.directory + '/';
        var tracked = function(path) {
            if (typeof path != 'string' || path.indexOf(prefix) != 0) return null;
            var name = path.substring(prefix.length);
            return s.plainName(name) && name.indexOf('.part-') < 0 ? name : null;
        };
        var rename = FS.rename, unlink = FS.unlink, close = FS.close;
        FS.rename = function(from, to) {
            rename(from, to);
            var gone = tracked(from), came = tracked(to);
            if (gone) s.fileChanged(gone);
            if (came) s.fileChanged(came);
        };
        FS.unlink = function(path) {
            unlink(path);
            var name = tracked(path);
            if (name) s.fileChanged(name);
        };
        FS.close = function(stream) {
            var path = stream && stream.path, wrote = stream && (stream.flags & 3) != 0;
            close(stream);
            var name = wrote ? tracked(path) : null;
            if (name) s.fileChanged(name);
        };
    }
    if (!s.legacy) return 0;
    s.legacyAside = s.legacy;  // kept in "aside" by the first write, then its database goes
    s.legacy = null;
    return 1;
});

EM_JS(void, tc_store_put, (const char* key, const char* type, const char* bytes, int length), {
    if (Module.tcStore) Module.tcStore.put(UTF8ToString(key), UTF8ToString(type), HEAPU8.slice(bytes, bytes + length));
});

EM_JS(void, tc_store_commit, (), {
    if (Module.tcStore && Module.tcStore.write) Module.tcStore.write();
});

EM_JS(void, tc_store_stop, (), {
    if (Module.tcStore) Module.tcStore.stopped = true;
});

EM_JS(int, tc_store_persistent, (), { return Module.tcStore && Module.tcStore.persistent ? 1 : 0; });
EM_JS(int, tc_store_writes, (), { return Module.tcStore ? Module.tcStore.writes : 0; });

void BrowserStorage::mount(const std::string& directory, Ready ready) {
    readyCallback() = std::move(ready);
    tc_store_mount(directory.c_str(), 0);
}

void BrowserStorage::mountInMemory(const std::string& directory, Ready ready) {
    readyCallback() = std::move(ready);
    tc_store_mount(directory.c_str(), 1);
}

void BrowserStorage::keepSynced() {
    auto put = [](const Settings::Entry& e) {
        tc_store_put(e.key.c_str(), e.type.c_str(), e.text.data(), int(e.text.size()));
    };
    if (tc_store_keep_synced()) {
        // The earlier page's store was read from its file: all of it goes over once.
        for (const Settings::Entry& e : Settings::entries()) put(e);
        tc_store_commit();
    }
    Settings::setCommitObserver([put](bool, const std::vector<Settings::Entry>& changed) {
        for (const Settings::Entry& e : changed) put(e);
        tc_store_commit();
    });
}

void BrowserStorage::stop() { tc_store_stop(); }

bool BrowserStorage::persistent() { return tc_store_persistent() != 0; }

int BrowserStorage::completedWrites() { return tc_store_writes(); }

}  // namespace eng
