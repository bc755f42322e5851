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
        self.shots = tempfile.mkdtemp(prefix="tc-webapp-shots-")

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
            # (what, Gun before, the row tapped, the line killed after, delay s, what must be kept)
            ("a purchase", "6000", 1, "set Hero_Select 1", 0.050,
             {"Gun": ["int", "1000"], "Hero_Unlock_01": ["bool", "true"], "Hero_Select": ["int", "1"]}),
            ("a choice", None, 0, "set Hero_Select 0", 0.150, {"Hero_Select": ["int", "0"]}),
        ]
        for what, gun, row, line, delay, kept in cases:
            b = browser.Browser(width=390, height=844, scale=3, profile=profile)
            try:
                if gun:
                    self.seed(b, {"Gun": ["int", gun], "Hero_Select": ["int", "2"]})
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
                self.assertLess(timing["killed"] - timing["seen"], delay + 0.01, "the kill came late: the case proves nothing")
            finally:
                b.close()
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
path = os.path.join(tempfile.mkdtemp(), 'settings.db')
db = sqlite3.connect(path)
db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN ('bool','int','string')), value) WITHOUT ROWID")
db.execute("PRAGMA application_id=%d" % 0x54434E44)  # "TCND": the game's store
db.executemany("INSERT INTO settings VALUES(?,?,?)", [('Setup_Time_00','bool',1), ('Sound','bool',0), ('Hero_Unlock_00','bool',1), ('Gun','int',321), ('Ad_Url','string','https://tavrilo-studio.example/more')])
db.commit(); db.close()
sys.stdout.buffer.write(open(path, 'rb').read())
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


if __name__ == "__main__":
    if not os.path.isfile(os.path.join(browser.SITE, "index.html")):
        print("skipped: no site at %s (scripts/web/build.sh builds it)" % browser.SITE)
        sys.exit(77)
    unittest.main(verbosity=2)
