"""The browser game as a phone app, in a real headless Chromium: what a phone player meets when
the site is installed, played offline, updated, killed, opened twice, or opened from a crafted
link. Each test gets fresh browser profiles and serves the built site from loopback.

Run one case: /usr/bin/python3 tests/web/test_webapp.py StoreCase.test_name"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402
from test_browser import PLAY, START, kinds, wait_store_copied  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HERO_PANEL = (320, 170)             # the menu's "MORE CANDY": the candy panel
CANDY_ROW = {0: (320, 830), 1: (320, 705)}  # its rows, on a tall screen
BLANK = b"<!doctype html><meta charset=utf-8><title>same site</title>"

# The store's format (engine/storage/BrowserStorage.h): what a page of the site finds in IndexedDB.
OPEN_STORE = r"""
function openStore() {
  return new Promise(function(resolve, reject) {
    var r = indexedDB.open('tavrilo-candy');
    r.onupgradeneeded = function() {
      ['settings', 'files', 'aside'].forEach(function(n) {
        if (!r.result.objectStoreNames.contains(n))
          r.result.createObjectStore(n, n == 'aside' ? {autoIncrement: true} : undefined);
      });
    };
    r.onsuccess = function() { resolve(r.result); };
    r.onerror = function() { reject(r.error); };
  });
}
function record(type, text) { return {type: type, bytes: new TextEncoder().encode(text)}; }
"""


class AppCase(unittest.TestCase):
    def setUp(self):
        if not os.path.isfile(os.path.join(browser.SITE, "index.html")):
            self.fail("no site at %s (scripts/web/build.sh builds it)" % browser.SITE)
        self.site = browser.Server(directory=browser.SITE, routes={"/blank.html": (200, {"Content-Type": "text/html"}, BLANK)})
        self.addCleanup(self.site.close)
        self.shots = browser.shots_folder(self.id())

    def browser(self, **kw):
        b = browser.Browser(**kw)
        self.addCleanup(b.close)
        return b

    def start(self, b, query="event-log&seed=7"):
        b.open(self.site.url("/index.html?" + query))
        b.wait_event("scene Scene_MainMenu", 30)

    def store_script(self, b, body, *args):
        """Runs body (JavaScript with openStore(), record(), done() and the arguments) on a blank
        page of the site."""
        b.open(self.site.url("/blank.html"))
        return b.js_async(OPEN_STORE + body, *args)

    def seed(self, b, settings):
        """Writes settings {key: (type, text)} into the site's store, before the game runs."""
        self.store_script(b, """
            var settings = arguments[0];
            openStore().then(function(db) {
              var tx = db.transaction(['settings'], 'readwrite');
              Object.keys(settings).forEach(function(k) {
                tx.objectStore('settings').put(record(settings[k][0], settings[k][1]), k); });
              tx.oncomplete = function() { db.close(); done(true); };
            });""", settings)

    def stored(self, b):
        """The store as a page of the site finds it: {settings: {key: [type, text]}, aside: n}."""
        return self.store_script(b, """
            openStore().then(function(db) {
              var tx = db.transaction(['settings', 'aside'], 'readonly'), out = {settings: {}};
              var s = tx.objectStore('settings');
              s.getAllKeys().onsuccess = function(e) {
                var keys = e.target.result;
                s.getAll().onsuccess = function(e2) {
                  keys.forEach(function(k, i) {
                    var r = e2.target.result[i];
                    out.settings[k] = [r.type, new TextDecoder().decode(r.bytes)];
                  });
                };
              };
              tx.objectStore('aside').count().onsuccess = function(e) { out.aside = e.target.result; };
              tx.oncomplete = function() { db.close(); done(out); };
            });""")

    def errors(self, b):
        return [e for e in b.entries() if e["level"] in ("error", "exception")]


class StoreCase(AppCase):
    def kill_after(self, profile, mark, before, row, line, delay):
        """Plays one kill: the store set to `before`, the hero panel open, the row tapped, and the
        browser killed `delay` s after the page printed `line`. Returns {seen, killed} (monotonic s)."""
        b = browser.Browser(width=390, height=844, scale=3, profile=profile)
        try:
            self.seed(b, before)
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": mark})
            self.start(b)
            self.assertEqual(b.status()["backing"][1] * b.status()["backing"][0] <= 2 * 640 * 1136 * 1.01, True,
                             "the drawing buffer is capped at 3x")
            b.touch(*HERO_PANEL)
            time.sleep(0.6)
            since = len(self.site.hits)
            b.js("window.__mark = arguments[0];", line)
            # The kill is timed by a thread of its own from the moment the page printed the
            # line, whatever the test's own calls into the browser are waiting for.
            pids, timing = b.browser_pids(), {}

            def killer():
                end = time.monotonic() + 10
                while time.monotonic() < end and "seen" not in timing:
                    timing["seen"] = next((t for p, t in self.site.hits[since:] if p.startswith("/mark")), None)
                    if timing["seen"] is None:
                        del timing["seen"]
                        time.sleep(0.002)
                if "seen" in timing:
                    time.sleep(max(0.0, timing["seen"] + delay - time.monotonic()))
                    timing["killed"] = time.monotonic()
                    b.kill(pids)
            thread = threading.Thread(target=killer)
            thread.start()
            try:
                b.touch(*CANDY_ROW[row])
            except Exception:  # the browser went while the touch was being delivered
                pass
            thread.join()
            self.assertIn("killed", timing, "the page never printed " + line)
            return timing
        finally:
            b.close()

    def test_a_kill_soon_after_a_write_keeps_it_at_3x(self):
        """At a phone's density (390 x 844 at 3x), the browser killed 50 ms after a purchase's
        event line, or 150 ms after any write's, keeps it."""
        profile = tempfile.mkdtemp(prefix="tc-webapp-kill-")
        self.addCleanup(shutil.rmtree, profile, True)
        # The page tells the test server the moment it prints the line the test waits for.
        mark = r"""
            (function() {
              var log = console.log;
              console.log = function(text) {
                log.apply(console, arguments);
                var want = window.__mark;
                if (want && String(text).indexOf(want) >= 0) {
                  window.__mark = null;
                  var x = new XMLHttpRequest();
                  x.open('GET', '/mark?' + encodeURIComponent(want), false);
                  try { x.send(); } catch (e) {}
                }
              };
            })();"""
        cases = [
            # (what, the store before, the row tapped, the line killed after, delay s, what must be kept)
            ("a purchase", {"Gun": ["int", "6000"], "Hero_Select": ["int", "2"], "Hero_Unlock_01": ["bool", "false"]},
             1, "set Hero_Select 1", 0.050,
             {"Gun": ["int", "1000"], "Hero_Unlock_01": ["bool", "true"], "Hero_Select": ["int", "1"]}),
            ("a choice", {"Hero_Select": ["int", "1"]}, 0, "set Hero_Select 0", 0.150, {"Hero_Select": ["int", "0"]}),
        ]
        for what, before, row, line, delay, kept in cases:
            # A kill that comes late (the killing thread woke late on a busy machine) proves
            # nothing about the delay: the case is played again from its store, a few times.
            for attempt in range(5):
                timing = self.kill_after(profile, mark, before, row, line, delay)
                if timing["killed"] - timing["seen"] < delay + 0.01:
                    break
            self.assertLess(timing["killed"] - timing["seen"], delay + 0.01,
                            "%s: the kill came late in every attempt: the case proves nothing" % what)
            b = browser.Browser(profile=profile)
            try:
                got = self.stored(b)["settings"]
                for key, value in kept.items():
                    self.assertEqual(got.get(key), value, "%s: %s lost by a kill %.0f ms after its line" %
                                     (what, key, delay * 1000))
            finally:
                b.close()

    def test_damaged_records_are_moved_aside_and_a_fresh_store_persists(self):
        damaged = [
            ("an IDBFS file record", "settings", "'/data/settings.db'", "{timestamp: 5, mode: 33206, contents: new Uint8Array(3)}"),
            ("a number", "settings", "'Gun'", "42"),
            ("a text value", "settings", "'Gun'", "{type: 'int', bytes: '42'}"),
            ("an int that is not one", "settings", "'Gun'", "record('int', '4x2')"),
            ("an unknown type", "settings", "'Gun'", "record('float', '1.5')"),
            ("a file with a path", "files", "'../escape'", "{bytes: new Uint8Array(1)}"),
        ]
        b = self.browser()
        for n, (what, store, key, value) in enumerate(damaged, start=1):
            self.store_script(b, """
                openStore().then(function(db) {
                  var tx = db.transaction(['settings', 'files'], 'readwrite');
                  tx.objectStore('settings').clear();
                  tx.objectStore('settings').put(record('int', '777'), 'Hi_Score_1');
                  tx.objectStore('%s').put(%s, %s);
                  tx.oncomplete = function() { db.close(); done(true); };
                });""" % (store, value, key))
            self.start(b)
            notes = [l for l in b.lines("warn") if "damaged" in l]
            self.assertEqual(len(notes), 1, "%s: %s" % (what, notes))
            self.assertIn("kept aside", notes[0])
            self.assertEqual(self.errors(b), [], what)
            # A fresh store: the first run's defaults again, the old best score not read.
            self.assertIn("set Setup_Time_00 true", kinds(b.events(), "set"), what)
            self.assertEqual(b.js("return Module.setting('Hi_Score_1');"), "", what)
            wait_store_copied(b)
            self.assertTrue(b.status()["persistent"], what)
            got = self.stored(b)
            self.assertEqual(got["settings"].get("Setup_Time_00"), ["bool", "true"], what + ": the fresh store persists")
            self.assertEqual(got["aside"], n, what + ": the damaged store is kept")

    def test_the_earlier_pages_store_is_carried_over(self):
        """A player of the page before this one had the whole folder copied into IndexedDB as
        files (the settings store among them): their progress comes over, once."""
        sqlite = subprocess.run(["/usr/bin/python3", "-c", r"""
import sqlite3, sys, os, tempfile
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, 'settings.db')
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN ('bool','int','string')), value) WITHOUT ROWID")
    db.execute("PRAGMA application_id=%d" % 0x54434E44)  # "TCND": the game's store
    db.executemany("INSERT INTO settings VALUES(?,?,?)", [('Setup_Time_00','bool',1), ('Sound','bool',0), ('Hero_Unlock_00','bool',1), ('Gun','int',321), ('Ad_Url','string','https://tavrilo-studio.example/more')])
    db.commit(); db.close()
    with open(path, 'rb') as f:
        sys.stdout.buffer.write(f.read())
"""], capture_output=True, check=True).stdout
        b = self.browser()
        self.store_script(b, """
            var bytes = new Uint8Array(arguments[0]);
            var r = indexedDB.open('/data', 21);
            r.onupgradeneeded = function() { r.result.createObjectStore('FILE_DATA'); };
            r.onsuccess = function() {
              var tx = r.result.transaction(['FILE_DATA'], 'readwrite');
              tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 33206, contents: bytes}, '/data/settings.db');
              tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 33206,
                                               contents: new TextEncoder().encode('<Ads/>')}, '/data/Game_Ad.xml');
              tx.oncomplete = function() { r.result.close(); done(true); };
            };""", list(sqlite))
        self.start(b)
        self.assertEqual([l for l in kinds(b.events(), "set") if "Setup_Time_00" in l], [], "not a first run")
        self.assertEqual(b.js("return Module.setting('Gun');"), "321")
        self.assertEqual(b.js("return Module.setting('Sound');"), "false")
        wait_store_copied(b)
        got = self.stored(b)
        self.assertEqual(got["settings"]["Gun"], ["int", "321"])
        self.assertEqual(got["settings"]["Ad_Url"], ["string", "https://tavrilo-studio.example/more"])
        self.assertEqual(got["aside"], 1, "the earlier store is kept aside")
        self.assertFalse(b.js_async("indexedDB.databases().then(function(l) { done(l.some(function(d) {"
                                    " return d.name == '/data'; })); });"), "read once, then gone")
        self.start(b)
        self.assertEqual(b.js("return Module.setting('Gun');"), "321")
        self.assertEqual(b.js("return FS.readFile('/data/Game_Ad.xml', {encoding: 'utf8'});"), "<Ads/>")

    def test_test_flags_play_on_a_temporary_store(self):
        cors = {"Access-Control-Allow-Origin": "*", "Content-Type": "text/xml"}
        with open(os.path.join(ROOT, "fuzz", "corpus", "ad_list", "full.xml"), "rb") as f:
            ad_list = f.read()
        lists = browser.Server(routes={"/list.xml": (200, cors, ad_list),
                                       "/cfg.xml": (200, cors, b"<Games><Game_06>Yes</Game_06></Games>")})
        self.addCleanup(lists.close)
        b = self.browser()
        self.start(b, "event-log&seed=7&ads=none")  # the player's own store, first run
        self.assertFalse(b.status()["testMode"])
        self.assertFalse(b.js("return !document.getElementById('test-mode').hidden;"))
        wait_store_copied(b)
        before = self.stored(b)["settings"]
        for query in ("event-log&ad-list-url=%s" % lists.url("/list.xml"),
                      "event-log&ad-config-url=%s" % lists.url("/cfg.xml"),
                      "event-log&autoplay"):
            self.start(b, query)
            s = b.status()
            self.assertTrue(s["testMode"], query)
            self.assertFalse(s["persistent"], query)
            self.assertTrue(b.js("return !document.getElementById('test-mode').hidden;"), query + ": says so on screen")
            # A fresh store each time: none of the player's values, the first run's defaults.
            self.assertIn("set Setup_Time_00 true", kinds(b.events(), "set"), query)
            if "ad-list-url" in query:
                b.wait_event("download %s ok" % lists.url("/list.xml"))
                b.wait(lambda: b.js("return Module.setting('Ad_Url');") != "", 5, "the list's link in the test store")
            if "autoplay" in query:
                b.wait_event("scene Scene_MainGame", 20)
        self.assertEqual(self.stored(b)["settings"], before, "the player's store is as it was")

    def test_a_page_opened_from_a_file_says_it_needs_a_web_server(self):
        b = self.browser()
        b.open("file://" + os.path.join(os.path.abspath(browser.SITE), "index.html"))
        text = b.wait(lambda: b.js("return document.getElementById('message').textContent;"), 10, "a message")
        self.assertIn("needs a web server", text)
        self.assertFalse(b.js("return document.getElementById('screen').hidden;"))


def service_worker(b):
    """The site's service worker as the page sees it: the active and waiting scripts' states."""
    return b.js_async("""
        navigator.serviceWorker.getRegistration().then(function(r) {
          done(r ? {active: r.active && r.active.state, waiting: r.waiting && r.waiting.state,
                    installing: r.installing && r.installing.state,
                    controlled: !!navigator.serviceWorker.controller} : null);
        });""")


def wait_offline_copy(b):
    """The service worker of this visit has precached the whole build."""
    b.wait(lambda: (service_worker(b) or {}).get("active") == "activated", 60, "the service worker's copy of the site")


class SiteCase(AppCase):
    def test_installable_and_played_offline_after_a_first_visit(self):
        b = self.browser()
        self.start(b)
        wait_offline_copy(b)
        self.assertEqual(b.cdp("Page.getInstallabilityErrors")["installabilityErrors"], [])
        manifest = b.cdp("Page.getAppManifest")
        self.assertEqual(manifest["errors"], [])
        # The page's own icons (the tab's and the home screen's on an iPhone), linked by now.
        linked = b.js("return ['icon', 'apple-touch-icon'].map(function(r) {"
                      " var l = document.querySelector('link[rel=\"' + r + '\"]'); return l ? l.href : ''; });")
        for url in [icon["url"] for icon in manifest["manifest"]["icons"]] + linked:
            self.assertRegex(url, r"\.png$")
            self.assertEqual(b.js_async("fetch(arguments[0]).then(function(r) { done(r.status); });", url), 200, url)
        version = b.js("return Module.tcPage.version;")
        self.site.close()  # the server is gone: the phone is offline
        self.start(b)
        self.assertTrue(service_worker(b)["controlled"])
        self.assertEqual(b.js("return Module.tcPage.version;"), version)
        b.wait(lambda: b.js("return Module.tcPage.streamDoneMs !== null;"), 10, "every streamed file from the copy")
        self.assertEqual(self.errors(b), [])
        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)

    # What each start of the tab saw of the service worker, kept in sessionStorage across the
    # tab's pages: the page's controller at its start, the registration's workers and their state
    # changes, controller changes, and whether the page left went into the back/forward cache.
    WORKER_RECORDER = r"""
    (function() {
      if (!navigator.serviceWorker || location.pathname.indexOf('/index.html') < 0) return;
      function note(text) {
        var seen = JSON.parse(sessionStorage.getItem('tc-worker-record') || '[]');
        seen.push(Math.round(performance.timeOrigin + performance.now()) % 100000 + ' ' + text);
        sessionStorage.setItem('tc-worker-record', JSON.stringify(seen));
      }
      function name(worker) { return worker ? worker.scriptURL.replace(/^.*\//, '') : 'none'; }
      function follow(worker) {
        worker.addEventListener('statechange', function() { note(name(worker) + ' ' + worker.state); });
      }
      note('start, controller ' + name(navigator.serviceWorker.controller));
      navigator.serviceWorker.addEventListener('controllerchange', function() {
        note('controller now ' + name(navigator.serviceWorker.controller));
      });
      navigator.serviceWorker.getRegistration().then(function(r) {
        if (!r) return note('no registration');
        ['active', 'waiting', 'installing'].forEach(function(k) {
          if (r[k]) { note(k + ' ' + name(r[k]) + ' ' + r[k].state); follow(r[k]); }
        });
        r.addEventListener('updatefound', function() { note('installing ' + name(r.installing)); follow(r.installing); });
      });
      addEventListener('pagehide', function(e) { note('left' + (e.persisted ? ' into the back/forward cache' : '')); });
    })();"""

    def test_a_new_build_takes_over_at_the_next_start_never_during_a_run(self):
        """A new build deployed while the game plays is installed beside the running one and waits;
        it takes over at the next start however the player starts again: reloading the page,
        opening the site again in the same tab, or leaving it and coming back."""
        served = tempfile.mkdtemp(prefix="tc-webapp-served-")
        self.addCleanup(shutil.rmtree, served, True)
        inputs = os.path.join(os.path.dirname(os.path.abspath(browser.SITE)), "site-inputs.json")
        with open(inputs) as f:
            page = json.load(f)["page"]
        # Build A is the site as built; build B the same with one byte more in the game's script.
        changed = os.path.join(served, "page")
        shutil.copytree(page, changed)
        with open(os.path.join(changed, "index.js"), "a") as f:
            f.write("\n")
        builds = {}
        for name, folder in (("A", page), ("B", changed)):
            builds[name] = os.path.join(served, name)
            subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "web", "site.py"), "--inputs", inputs,
                            "--page", folder, "--out", builds[name]], check=True, capture_output=True)
        for again in ("a reload", "the same tab", "a blank page first"):
            with self.subTest(again):
                self.new_build_at_the_next_start(builds, os.path.join(served, "live"), again)

    def new_build_at_the_next_start(self, builds, live, again):
        shutil.rmtree(live, ignore_errors=True)
        shutil.copytree(builds["A"], live, copy_function=shutil.copyfile)
        # The browser fetches the worker's script again at each start; answering it a second late
        # lets the page decide its start before the new build is installed.
        server = browser.Server(directory=live, delays={"/sw.js": 1.0})
        self.addCleanup(server.close)
        url = server.url("/index.html?event-log&seed=7")
        b = browser.Browser()
        self.addCleanup(b.close)
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": self.WORKER_RECORDER})
        version = lambda: b.js("return Module.tcPage.version;")
        record = lambda: "%s; what the tab saw:\n  %s" % (again, "\n  ".join(
            b.js("return JSON.parse(sessionStorage.getItem('tc-worker-record') || '[]');") or []))
        b.open(url)
        b.wait_event("scene Scene_MainMenu", 30)
        wait_offline_copy(b)
        first = version()

        shutil.rmtree(live)
        # The site is deployed again (the files new, as a deploy writes them: not the earlier times,
        # which would let the server answer the browser's check with "not modified").
        shutil.copytree(builds["B"], live, copy_function=shutil.copyfile)
        b.open(url)
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertEqual(version(), first, "the start before the new build is installed plays the old one")
        b.js("window.__sameDocument = true;")
        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        b.touch(*START)
        b.wait(lambda: (service_worker(b) or {}).get("waiting") == "installed", 30, "the new build installed, waiting")
        time.sleep(1.0)
        self.assertTrue(b.js("return window.__sameDocument === true;"), "the page started again during a run")
        self.assertEqual(version(), first)
        frames = b.status()["frames"]
        b.wait(lambda: b.status()["frames"] > frames + 10, 5, "the run going on")

        # The next start, straight from the running game.
        if again == "a reload":
            b.driver.refresh()
        elif again == "the same tab":
            b.open(url)
        else:
            b.open("about:blank")
            b.open(url)
        try:
            b.wait(lambda: b.status() and b.status()["launched"], 30, "the game started again")
            b.wait(lambda: version() != first, 5, "the new build")
        except AssertionError as e:
            self.fail("%s\n%s" % (e, record()))
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertEqual(service_worker(b)["active"], "activated", record())
        caches = b.js_async("caches.keys().then(done);")
        self.assertEqual(caches, ["tavrilo-candy-" + version()], "the old build's copy is gone")
        self.assertEqual(self.errors(b), [])

    def test_a_static_host_sends_the_brotli_copies_and_the_game_plays_from_them(self):
        """Served as a host with precompressed files serves the site, Chromium gets what the first
        frame needs as the build's brotli copies, decodes them to the build's bytes, and plays; the
        service worker's copy made from them starts the game offline."""
        host = browser.Server(directory=browser.SITE, gzip=True)
        self.addCleanup(host.close)
        b = self.browser()
        b.open(host.url("/index.html?event-log&seed=7"))
        b.wait_event("scene Scene_MainMenu", 30)
        boot = b.js("return TC_SITE.boot;")
        entries = b.js("return performance.getEntriesByType('resource').map(function(e) {"
                       " return [e.name, e.encodedBodySize, e.decodedBodySize]; });")
        for key in ("wasm", "js", "media"):
            name = boot[key]["url"]
            plain = os.path.getsize(os.path.join(browser.SITE, name))
            packed = os.path.getsize(os.path.join(browser.SITE, name + ".br"))
            got = [e for e in entries if e[0].split("?")[0].endswith("/" + name)]
            self.assertEqual(got and got[0][1:], [packed, plain], name)
        wait_offline_copy(b)
        host.close()
        b.open(host.url("/index.html?event-log&seed=7"))
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertTrue(service_worker(b)["controlled"])
        b.wait(lambda: b.js("return Module.tcPage.streamDoneMs !== null;"), 10, "every streamed file from the copy")
        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        self.assertEqual(self.errors(b), [])

    def test_the_page_makes_the_audio_output_the_game_plays_on(self):
        """One audio output for the page, made by the page before the game runs, and the game plays
        on it: SDL makes none of its own. (Headless Chromium runs audio without a gesture, even
        told otherwise, so the hold until the first tap is not seen here.)"""
        b = self.browser()
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": """
            (function() {
              var Made = window.AudioContext;
              window.__contexts = [];
              window.AudioContext = function(options) {
                var context = new Made(options);
                window.__contexts.push([!!(window.Module && Module.calledRun), context]);
                return context;
              };
              window.AudioContext.prototype = Made.prototype;
            })();"""})
        b.open(self.site.url("/index.html?event-log&seed=7"))
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertEqual(b.js("return window.__contexts.length;"), 1, "one audio output")
        self.assertTrue(b.js("return window.__contexts[0][1] === Module.SDL2.audioContext;"), "the game's")
        self.assertFalse(b.js("return window.__contexts[0][0];"), "made before the game's main ran")
        b.wait(lambda: b.status()["music"], 30, "the menu's loop playing")
        b.touch(320, 1100)  # the ground below the menu's buttons
        b.wait(lambda: b.js("return Module.SDL2.audioContext.state;") == "running", 5, "the audio running")
        self.assertEqual(b.js("return window.__contexts.length;"), 1)
        self.assertEqual(self.errors(b), [])

    def test_the_loading_screen_counts_bytes_and_the_first_frame_comes_before_the_music(self):
        """On a slow network (150 ms round trips, cache off) the loading screen's bar follows the
        bytes arrived; the game draws before the music has arrived, and the loop it plays starts
        when it arrives, the next of the loops to come."""
        b = self.browser()
        b.cdp("Network.enable")
        b.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        b.cdp("Network.emulateNetworkConditions", {"offline": False, "latency": 150,
                                                  "downloadThroughput": 600 * 1024, "uploadThroughput": 96 * 1024})
        b.open(self.site.url("/index.html?event-log&seed=7"))
        seen = []
        sample = ("var p = Module.tcPage; return p ? [p.loadedBytes, p.totalBytes, !document.getElementById('screen').hidden,"
                  " document.getElementById('fill').style.width, p.firstFrameMs] : null;")
        while True:
            got = b.js(sample)
            if got:
                seen.append(got)
                if got[4] is not None:
                    break
            self.assertLess(len(seen), 600, "no first frame")
            time.sleep(0.05)
        loading = [g for g in seen if g[4] is None]
        self.assertTrue(all(g[2] for g in loading), "the loading screen stays until the first frame")
        shown = sorted(set(g[0] for g in loading))
        self.assertGreaterEqual(len(shown), 4, "the bar moved as bytes arrived: %s" % shown)
        self.assertTrue(all(0 < g[0] <= g[1] for g in loading if g[0]), "never more than all")
        self.assertTrue(any(0 < g[0] < g[1] for g in loading), "part of it shown on the way")
        self.assertEqual(seen[-1][0], seen[-1][1], "everything the first frame needs arrived before it")
        self.assertTrue(b.js("return document.getElementById('screen').hidden;"), "the screen goes with the first frame")
        first_frame = seen[-1][4]

        b.wait_event("scene Scene_MainMenu", 30)
        track = [l for l in kinds(b.events(), "sound") if " loop " in l][0].split()[1]
        b.wait(lambda: b.status()["music"], 30, "the menu's loop playing once it arrived")
        arrived = b.js("return Module.tcPage.arrived;")
        loops = [a for a in arrived if "/bg_" in a["path"]]
        self.assertGreater(loops[0]["ms"], first_frame, "the music came after the first frame")
        # The loop the menu asked for comes next: at most the one already on its way is before it.
        order = [a["path"] for a in loops]
        self.assertLessEqual(order.index("/media/" + track), 1, order)
        self.assertEqual(self.errors(b), [])
        self.assertEqual([l for l in b.lines("warn") if "Audio" in l or "texture" in l], [])


class TabsCase(AppCase):
    NO_WEB_LOCKS = "Object.defineProperty(navigator, 'locks', {value: undefined, configurable: true});"
    NO_CHANNEL = "Object.defineProperty(window, 'BroadcastChannel', {value: undefined, configurable: true});"

    def test_one_tab_plays_and_play_here_moves_the_game_without_losing_a_write(self):
        for mode in ("locks", "channel"):
            b = browser.Browser()
            try:
                self.seed(b, {"Hero_Unlock_01": ["bool", "true"]})
                self.two_tabs(b, mode)
            finally:
                b.close()

    def two_tabs(self, b, mode):
        url = self.site.url("/index.html?event-log&seed=7")
        message = "return document.getElementById('screen').hidden ? '' : document.getElementById('message').textContent;"
        if mode == "channel":
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": self.NO_WEB_LOCKS})
        first = b.driver.current_window_handle
        self.start(b)
        self.assertEqual(b.js("return Module.tcTabs.mode;"), mode)

        second = b.new_tab()
        if mode == "channel":
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": self.NO_WEB_LOCKS})
        b.open(url)
        b.wait(lambda: b.js(message) == "Tavrilo Candy is open in another tab", 15, mode + ": the message in the second tab")
        time.sleep(1.0)
        self.assertFalse(b.status()["launched"], mode + ": no game in the second tab")
        self.assertEqual(b.events(), [])

        # The first tab writes just before the second takes the game over.
        b.to_tab(first)
        b.touch(*HERO_PANEL)
        time.sleep(0.6)
        b.touch(*CANDY_ROW[1])
        b.to_tab(second)
        b.js("document.getElementById('play-here').click();")
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertEqual([l for l in kinds(b.events(), "set") if "Setup_Time_00" in l], [], mode + ": the same store")
        self.assertEqual(b.js("return Module.setting('Hero_Select');"), "1", mode + ": the first tab's last write")
        b.to_tab(first)
        self.assertTrue(b.status()["stopped"], mode)
        self.assertEqual(b.js(message), "Tavrilo Candy is open in another tab", mode + ": the first tab says why")
        frames = b.status()["frames"]

        # The second tab writes; the first takes the game back and finds it.
        b.to_tab(second)
        b.touch(*HERO_PANEL)
        time.sleep(0.6)
        b.touch(*CANDY_ROW[0])
        b.wait_event("set Hero_Select 0", 5)
        b.to_tab(first)
        self.assertEqual(b.status()["frames"], frames, mode + ": the stopped tab plays no more")
        b.js("document.getElementById('play-here').click();")
        b.wait(lambda: b.status() and b.status()["launched"], 30, mode + ": the first tab playing again")
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertEqual(b.js("return Module.setting('Hero_Select');"), "0", mode + ": the second tab's write")
        b.to_tab(second)
        self.assertTrue(b.status()["stopped"], mode)


    def test_play_here_takes_the_game_from_a_tab_that_does_not_answer(self):
        """The playing tab is frozen (as a phone freezes a background tab, or its page hangs): it
        neither answers "Play here" nor lets the lock go. The other tab takes the game after its
        wait, with everything the frozen tab had written; when the frozen tab runs again it stops
        at once and writes nothing over the new tab's store. The frozen tab either played first
        or had itself taken the game with "Play here". With Web Locks but no channel no tab hears
        "Play here": the lock is taken from the frozen tab all the same."""
        for mode in ("locks", "channel", "locks without a channel"):
            for frozen in ("the first tab", "a tab that took the game"):
                b = browser.Browser()
                try:
                    self.seed(b, {"Hero_Unlock_01": ["bool", "true"]})
                    self.frozen_tab(b, mode, frozen)
                finally:
                    b.close()

    def frozen_tab(self, b, mode, frozen):
        what = "%s, %s frozen" % (mode, frozen)
        url = self.site.url("/index.html?event-log&seed=7")
        message = "return document.getElementById('screen').hidden ? '' : document.getElementById('message').textContent;"
        first = b.driver.current_window_handle
        without = {"channel": self.NO_WEB_LOCKS, "locks without a channel": self.NO_CHANNEL}.get(mode)
        if without:
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": without})
        self.start(b)
        self.assertEqual(b.js("return Module.tcTabs.mode;"), mode.split()[0])
        second = b.new_tab()
        if without:
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": without})
        b.open(url)
        b.wait(lambda: b.js(message) == "Tavrilo Candy is open in another tab", 15, what + ": the message in the second tab")
        player, taker = first, second
        if frozen == "a tab that took the game":
            b.js("document.getElementById('play-here').click();")
            b.wait_event("scene Scene_MainMenu", 30)
            player, taker = second, first

        b.to_tab(player)
        b.touch(*HERO_PANEL)
        time.sleep(0.6)
        b.touch(*CANDY_ROW[1])
        b.wait_event("set Hero_Select 1", 5)
        wait_store_copied(b)
        b.js("window.__frozen = 0; document.addEventListener('freeze', function() { window.__frozen++; });")
        b.cdp("Page.setWebLifecycleState", {"state": "frozen"})

        b.to_tab(taker)
        b.js("document.getElementById('play-here').click();")
        b.wait(lambda: b.status() and b.status()["launched"] and not b.status()["stopped"], 30, what + ": the game taken")
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertEqual(b.js("return Module.setting('Hero_Select');"), "1", what + ": the frozen tab's write")
        b.touch(*HERO_PANEL)
        time.sleep(0.6)
        b.touch(*CANDY_ROW[0])
        b.wait_event("set Hero_Select 0", 5)
        wait_store_copied(b)

        b.to_tab(player)
        b.cdp("Page.setWebLifecycleState", {"state": "active"})
        self.assertEqual(b.js("return window.__frozen;"), 1, what + ": the tab was frozen meanwhile")
        b.wait(lambda: b.status()["stopped"], 10, what + ": the frozen tab stops when it runs again")
        b.wait(lambda: b.js(message) == "Tavrilo Candy is open in another tab", 5, what + ": and says why")
        frames = b.status()["frames"]
        time.sleep(1.0)
        self.assertEqual(b.status()["frames"], frames, what + ": the stopped tab plays no more")
        b.to_tab(taker)
        self.assertFalse(b.status()["stopped"], what + ": the tab that took the game plays on")
        self.assertEqual(b.js("return Module.setting('Hero_Select');"), "0", what)
        b.new_tab()
        self.assertEqual(self.stored(b)["settings"]["Hero_Select"][1], "0", what + ": the store keeps the new tab's write")


class AwakeCase(AppCase):
    RECORDER = r"""
        window.__awake = [];
        Object.defineProperty(navigator, 'wakeLock', {configurable: true, value: {
          request: function(type) {
            window.__awake.push('request ' + type);
            var sentinel = new EventTarget();
            sentinel.release = function() { window.__awake.push('release'); return Promise.resolve(); };
            return Promise.resolve(sentinel);
          }}});"""

    def test_the_screen_stays_awake_while_a_run_is_played(self):
        b = self.browser()
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": self.RECORDER})
        self.start(b)
        awake = lambda: b.js("return window.__awake;")
        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        time.sleep(0.5)
        self.assertEqual(awake(), [], "not in the menu, nor before the run's first tap")
        b.touch(*START)
        b.wait(lambda: awake() == ["request screen"], 5, "a wake lock when the run starts")
        b.set_hidden(True)
        b.wait(lambda: awake()[-1:] == ["release"], 5, "released in a hidden tab")
        b.set_hidden(False)
        b.wait(lambda: awake()[-1:] == ["request screen"], 5, "taken again when visible")
        b.motion(0.0, 0.0, 9.8)  # held flat: the ball rides a row to the top, the run ends
        b.wait_event("sound Sound/dead_", 40)
        b.wait(lambda: awake()[-1:] == ["release"], 5, "released on the game-over panel")
        self.assertEqual(awake(), ["request screen", "release", "request screen", "release"])
        self.assertEqual(self.errors(b), [])


class FullScreenCase(AppCase):
    # Headless Chromium has no orientation lock ("not available on this device"): the recorder
    # notes each request and hands it on.
    ORIENTATION_RECORDER = r"""
        window.__locks = [];
        if (screen.orientation && screen.orientation.lock) {
          var lock = screen.orientation.lock.bind(screen.orientation);
          screen.orientation.lock = function(o) { window.__locks.push(o); return lock(o); };
        }"""
    # Nor an installed app's display mode: the page's media queries see the one given.
    DISPLAY_MODE = r"""
        (function(mode) {
          var match = window.matchMedia.bind(window);
          window.matchMedia = function(q) {
            var asked = /\(\s*display-mode\s*:\s*([a-z-]+)\s*\)/.exec(q);
            return asked ? match(asked[1] == mode ? 'all' : 'not all') : match(q);
          };
        })(%s);"""

    def test_the_first_tap_on_a_phone_enters_full_screen_and_locks_portrait(self):
        """Only in a phone's browser: not in an installed app (already full screen), not on a
        desktop (a mouse, or a touch on a desktop's screen). A player who leaves full screen stays
        out of it."""
        cases = [  # (what, a touch screen, the display mode, by a touch)
            ("a phone's browser", True, None, True),
            ("an app installed full screen", True, "fullscreen", True),
            ("an app installed standalone", True, "standalone", True),
            ("a desktop, a click", False, None, False),
            ("a desktop, a touch", False, None, True),
        ]
        for what, phone, mode, touch in cases:
            with self.subTest(what):
                b = browser.Browser()
                try:
                    self.first_tap(b, what, phone, mode, touch)
                finally:
                    b.close()

    def first_tap(self, b, what, phone, mode, touch):
        if phone:
            b.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": self.ORIENTATION_RECORDER})
        if mode:
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": self.DISPLAY_MODE % json.dumps(mode)})
        self.start(b)
        state = lambda: b.js("return [!!document.fullscreenElement, window.__locks];")
        self.assertEqual(state(), [False, []], what)
        (b.touch if touch else b.click)(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        if phone and not mode:
            b.wait(lambda: state() == [True, ["portrait"]], 5, what + ": full screen, then portrait")
            b.js("document.exitFullscreen();")
            b.wait(lambda: state() == [False, ["portrait"]], 5, what + ": the player left full screen")
            b.touch(*START)
            b.wait(lambda: b.status()["awake"], 5, what + ": the run started")
            time.sleep(0.5)
            self.assertEqual(state(), [False, ["portrait"]], what + ": and stays out of it")
        else:
            time.sleep(0.5)
            self.assertEqual(state(), [False, []], what)
        self.assertEqual(self.errors(b), [], what)


class DrawingCase(AppCase):
    def test_without_webgl_the_whole_frame_is_drawn_and_taps_land(self):
        cases = [
            # (device pixels per CSS pixel, the drawing buffer: one pixel per design point at most)
            (3, [525, 1136]),
            (1, [390, 844]),
        ]
        for scale, backing in cases:
            with self.subTest(scale=scale):
                b = self.browser(width=390, height=844, scale=scale, extra_args=("--disable-webgl", "--disable-3d-apis"))
                self.start(b)
                self.assertTrue(any("drawing in software" in l for l in b.lines()), "the software renderer")
                self.assertEqual(b.status()["backing"], backing)
                path = os.path.join(self.shots, "software_%dx.png" % scale)
                b.screenshot(path)
                width, height, rows = browser.read_png(path)
                self.assertEqual((width, height), (390 * scale, 844 * scale), "the canvas fills the screen")
                # Every part of the page shows the menu (the sky, the buttons, the ground), none is black.
                for qx in range(3):
                    for qy in range(3):
                        x0, y0 = width * qx // 3, height * qy // 3
                        colours = {rows[y][x] for y in range(y0, y0 + height // 3, 12)
                                   for x in range(x0, x0 + width // 3, 12)}
                        self.assertGreater(len(colours), 8, "part %d,%d of the page is blank: %s" % (qx, qy, path))
                b.touch(*PLAY)
                b.wait_event("scene Scene_MainGame", 10)


class ServeCase(unittest.TestCase):
    def serve(self, *args):
        """Starts scripts/web/serve.sh --no-build on a free port; (port, the lines it printed up to
        its loopback address)."""
        import socket
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        serve = subprocess.Popen([os.path.join(ROOT, "scripts", "web", "serve.sh"), "--no-build", "--port", str(port)] + list(args),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.addCleanup(lambda: (os.killpg(serve.pid, 15), serve.wait(), serve.stdout.close()))
        printed = []
        for line in serve.stdout:
            printed.append(line)
            if line.startswith("Tavrilo Candy in a browser"):
                break
        return port, "".join(printed)

    def get(self, url, headers=None):
        """(status, headers, body) once the server answers (it may still be starting)."""
        import urllib.error
        import urllib.request
        deadline = time.monotonic() + 10
        while True:
            try:
                with urllib.request.urlopen(urllib.request.Request(url, headers=headers or {}), timeout=5) as r:
                    return r.status, r.headers, r.read()
            except urllib.error.HTTPError as e:
                return e.code, e.headers, b""
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def test_lan_serves_the_site_on_the_network_address_and_prints_it(self):
        """`./play.sh --web --lan` as a player runs it: the address a phone opens, as text and as a
        QR code, and the note that tilt needs HTTPS; the site served there and on loopback. Where
        the machine's default route names no address, `hostname -I` gives it; with neither, the
        site is served on loopback only and says so."""
        import re
        if not shutil.which("qrencode"):
            self.fail("no qrencode (scripts/web/setup.sh --with-browser installs it)")
        real = subprocess.run(["hostname", "-I"], capture_output=True, text=True).stdout.split()
        real = [a for a in real if re.fullmatch(r"[0-9.]+", a) and not a.startswith("127.")]
        if not real:
            self.skipTest("this machine has no network address")
        cases = [  # (what, tools that answer nothing, the address expected or None)
            ("the default route's address", (), None),
            ("no route: hostname -I", ("ip",), real[0]),
            ("no address at all", ("ip", "hostname"), ""),
        ]
        for what, silent, expected in cases:
            with self.subTest(what):
                self.serve_lan(what, silent, expected, real[0])

    def serve_lan(self, what, silent, expected, address):
        import re
        import socket
        import urllib.request
        fake = tempfile.mkdtemp(prefix="tc-webapp-tools-")
        self.addCleanup(shutil.rmtree, fake, True)
        for tool in silent:
            with open(os.path.join(fake, tool), "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(os.path.join(fake, tool), 0o755)
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        env = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"])
        serve = subprocess.Popen([os.path.join(ROOT, "play.sh"), "--web", "--lan", "--no-build", "--port", str(port)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                                 start_new_session=True)

        def stop():  # the server and anything it started: none is left running
            if serve.poll() is None:
                os.killpg(serve.pid, 15)
                serve.wait()
        self.addCleanup(serve.stderr.close)
        self.addCleanup(serve.stdout.close)
        self.addCleanup(stop)
        printed = []
        for line in serve.stdout:
            printed.append(line)
            if line.startswith("Tavrilo Candy in a browser"):
                break
        text = "".join(printed)

        def fetch(url):
            deadline = time.monotonic() + 10
            while True:
                try:
                    return urllib.request.urlopen(url + "index.html", timeout=5).read()
                except OSError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.1)

        self.assertIn(b'name="tc-build"', fetch("http://127.0.0.1:%d/" % port), what)
        phone = re.search(r"for a phone on this network: (http://([0-9.]+):%d/)\n" % port, text)
        if expected == "":
            self.assertIsNone(phone, text)
            with self.assertRaises(ConnectionRefusedError, msg="served on loopback only"):
                socket.create_connection((address, port), timeout=5).close()
            stop()
            self.assertIn("no network address; serving on loopback only", serve.stderr.read(), what)
            return
        self.assertIsNotNone(phone, what + ":\n" + text)
        if expected:
            self.assertEqual(phone.group(2), expected, text)
        self.assertFalse(phone.group(2).startswith("127."), text)
        self.assertIn("HTTPS", text, "the note that tilt needs HTTPS")
        # The QR code: a square of half-height blocks (two rows of modules a line) between the
        # address and the note, every line as wide as the others.
        after = text[text.index(phone.group(0)) + len(phone.group(0)):text.index("Note:")]
        block = [re.sub(r"\x1b\[[0-9;]*m", "", l) for l in after.splitlines() if l.strip()]
        self.assertTrue(block and all(set(l) <= set(" \u2588\u2580\u2584") for l in block), what + ": a QR code\n" + text)
        widths = {len(l) for l in block}
        self.assertEqual(len(widths), 1, block)
        width = widths.pop()
        self.assertGreaterEqual(width, 21 + 4, "a QR code with its margin")
        self.assertEqual(len(block), (width + 1) // 2, "as tall as it is wide")
        self.assertIn(b'name="tc-build"', fetch(phone.group(1)), what)

    def test_each_file_goes_in_the_encoding_the_browser_takes(self):
        import gzip
        port, _ = self.serve()
        with open(os.path.join(browser.SITE, "index.html")) as f:
            wasm = json.loads(f.read().split("var TC_SITE = ", 1)[1].split(";\n", 1)[0])["boot"]["wasm"]["url"]
        picture = [n for n in os.listdir(os.path.join(browser.SITE, "icons")) if n.startswith("icon-192.")][0]
        cases = [  # (file, Accept-Encoding, the encoding sent)
            (wasm, "gzip, deflate, br, zstd", "br"),
            (wasm, "br;q=1.0, gzip;q=0.5", "br"),
            (wasm, "gzip, br;q=0", "gzip"),
            (wasm, "gzip", "gzip"),
            (wasm, None, None),
            ("index.html", "gzip, deflate, br", "br"),
            ("", "br", "br"),  # the site's address is its index.html
            ("icons/" + picture, "gzip, br", None),  # no copy: a picture is packed already
        ]
        for name, accept, coding in cases:
            with self.subTest(name=name, accept=accept):
                status, headers, body = self.get("http://127.0.0.1:%d/%s" % (port, name),
                                                 {"Accept-Encoding": accept} if accept else {})
                self.assertEqual((status, headers.get("Content-Encoding")), (200, coding))
                with open(os.path.join(browser.SITE, name or "index.html"), "rb") as f:
                    plain = f.read()
                decoded = {"br": lambda d: __import__("brotli").decompress(d), "gzip": gzip.decompress,
                           None: lambda d: d}[coding](body)
                self.assertEqual(decoded, plain)
                self.assertEqual(int(headers["Content-Length"]), len(body))
        # The copies are no files of the site: asked for by name, they are not there.
        self.assertEqual(self.get("http://127.0.0.1:%d/%s.br" % (port, wasm), {"Accept-Encoding": "br"})[0], 404)


if __name__ == "__main__":
    if not os.path.isfile(os.path.join(browser.SITE, "index.html")):
        print("skipped: no site at %s (scripts/web/build.sh builds it)" % browser.SITE)
        sys.exit(77)
    unittest.main(verbosity=2)
