"""The browser version in a real headless Chromium, driven as a player would: touches through the
DevTools protocol, tilt through device-motion events, a reload, a hidden tab. Each test gets a
fresh browser profile and serves the built site (build-web/site) from loopback.

Run one case: /usr/bin/python3 tests/web/test_browser.py BrowserGame.test_name"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GAME_EXE = os.environ.get("TC_GAME_EXE", os.path.join(ROOT, "build", "tavrilo-candy"))
PLAY = (320, 550)   # the menu's play button, canvas points
START = (320, 800)  # a tap anywhere on a fresh run starts the ball
BAR = (60, 33, 23)  # the colour of the bars beside the game

CONFIGURE_XML = b"<Games><Game_06>Yes</Game_06></Games>"
LIST_XML = open(os.path.join(ROOT, "fuzz", "corpus", "ad_list", "full.xml"), "rb").read()


def without_time(line):
    return re.sub(r"^t=\d+\.\d{3} ", "", line)


def kinds(lines, *wanted):
    return [without_time(l) for l in lines if without_time(l).split(" ", 1)[0] in wanted]


def wait_store_copied(b):
    """Everything written so far is in IndexedDB, so a reload finds it: no write is pending or
    running."""
    settled = ("var s = Module.tcStore; return !!s && s.inFlight == 0 && !Object.keys(s.pending).length && "
               "!Object.keys(s.files).length;")
    b.wait(lambda: b.status()["syncs"] >= 1 and b.js(settled), 10, "the store written to IndexedDB")


class BrowserCase(unittest.TestCase):
    def setUp(self):
        if not os.path.isfile(os.path.join(browser.SITE, "index.html")):
            self.fail("no site at %s (scripts/web/build.sh builds it)" % browser.SITE)
        self.site = browser.Server(directory=browser.SITE)
        self.addCleanup(self.site.close)
        self.shots = browser.shots_folder(self.id())

    def start(self, query="event-log&seed=7", **kw):
        b = browser.Browser(**kw)
        self.addCleanup(b.close)
        b.open(self.site.url("/index.html?" + query))
        return b

    def shot(self, b, name):
        """A screenshot of the page, decoded: (path, rows of (r, g, b))."""
        path = os.path.join(self.shots, name)
        b.screenshot(path)
        return path, browser.read_png(path)[2]

    def assert_drawn(self, b, name):
        """The page shows a drawn scene: many colours, not a blank or single-colour canvas."""
        path, rows = self.shot(b, name)
        colours = {rows[y][x] for y in range(0, len(rows), 8) for x in range(0, len(rows[0]), 8)}
        self.assertGreater(len(colours), 200, "the screenshot looks blank: " + path)
        return rows


class BrowserGame(BrowserCase):
    def test_a_run_from_intro_to_game_over_and_a_reload_keeps_the_settings(self):
        b = self.start()
        b.wait_event("scene Scene_MainMenu", 30)
        events = b.events()
        self.assertEqual(without_time(events[0]), "scene Scene_Intro")
        self.assertIn("set Setup_Time_00 true", kinds(events, "set"))
        # Nothing the page did before the first gesture was an error (audio waits for a gesture).
        self.assertEqual([e for e in b.entries() if e["level"] in ("error", "exception")], [])
        self.assert_drawn(b, "menu.png")

        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        b.touch(*START)
        b.wait(lambda: (b.status() or {}).get("ballX") is not None, 5, "the ball on the run")

        # Lowering the right edge (W3C sign: x < 0) steers right, raising it steers left.
        def steer(x_ms2, seconds):
            x0 = b.status()["ballX"]
            end = time.time() + seconds
            while time.time() < end:
                b.motion(x_ms2, 0.0, 8.5)
                time.sleep(0.05)
            s = b.status()
            return x0, s["ballX"], s["tilt"]

        x0, x1, tilt = steer(-4.9, 0.6)
        self.assertAlmostEqual(tilt, 0.5, delta=0.01)
        self.assertGreater(x1, x0 + 50, "tilting right did not move the ball right")
        x0, x1, tilt = steer(4.9, 0.6)
        self.assertAlmostEqual(tilt, -0.5, delta=0.01)
        self.assertLess(x1, x0 - 50, "tilting left did not move the ball left")
        # A reading with a missing axis is dropped: the last good tilt stays.
        b.js("window.dispatchEvent(new DeviceMotionEvent('devicemotion', "
             "{accelerationIncludingGravity: {x: null, y: 1, z: 9}}));")
        time.sleep(0.1)
        self.assertAlmostEqual(b.status()["tilt"], -0.5, delta=0.01)

        # Held flat the ball rides a row up to the top: game over, best score stored.
        b.motion(0.0, 0.0, 9.8)
        b.wait_event("set Hi_Score_1", 40)
        best = [l for l in kinds(b.events(), "set") if l.startswith("set Hi_Score_1 ")][-1].split()[-1]
        self.assertGreater(int(best), 0)
        time.sleep(1.0)
        self.assert_drawn(b, "game_over.png")
        wait_store_copied(b)

        # A reload (same profile) after the copy: the store comes back, first-run defaults are
        # not written again, the best score is kept.
        b.open(self.site.url("/index.html?event-log&seed=7"))
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertTrue(b.status()["persistent"])
        self.assertEqual([l for l in kinds(b.events(), "set") if l.startswith("set Setup_Time_00")], [])
        self.assertEqual(b.js("return Module.setting('Hi_Score_1');"), best)
        self.assertEqual(b.js("return Module.setting('Setup_Time_00');"), "true")

    def test_a_hidden_tab_stops_frames(self):
        b = self.start()
        b.wait_event("scene Scene_MainMenu", 30)
        b.set_hidden(True)
        time.sleep(0.2)
        s1 = b.status()
        time.sleep(0.8)
        s2 = b.status()
        self.assertTrue(s2["background"])
        self.assertEqual(s1["frames"], s2["frames"], "frames went on in a hidden tab")
        self.assertEqual(s1["time"], s2["time"])
        shown = time.monotonic()
        b.set_hidden(False)
        b.wait(lambda: b.status()["frames"] > s2["frames"] + 10, 5, "frames again once visible")
        s3 = b.status()
        visible_for = time.monotonic() - shown
        self.assertFalse(s3["background"])
        # The hidden second is not game time: the game went on by the time it has been visible
        # again (however slow this machine's frames), plus at most one clamped step.
        self.assertLess(s3["time"] - s2["time"], visible_for + 0.25 + 0.05)

    def test_a_rotation_shows_the_launch_picture_centred_and_touches_follow_it(self):
        b = self.start()
        b.wait_event("scene Scene_MainMenu", 30)
        # Portrait 360 x 640 at launch; now landscape 640 x 360: the same picture, scaled by
        # 360 / 640 and centred between bars.
        b.cdp("Emulation.setDeviceMetricsOverride", {"width": 640, "height": 360, "deviceScaleFactor": 1,
                                                     "mobile": False})
        time.sleep(0.5)
        _, rows = self.shot(b, "landscape.png")
        self.assertEqual(rows[180][100], BAR, "no bar left of the picture")
        self.assertEqual(rows[180][540], BAR, "no bar right of the picture")
        self.assertNotEqual(rows[180][320], BAR)
        k = 360.0 / 640.0
        x, y = b.canvas_to_css(*PLAY)  # on the launch viewport
        point = [{"x": (640 - 360 * k) / 2 + x * k, "y": y * k, "id": 1}]
        b.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(0.05)
        b.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        b.wait_event("scene Scene_MainGame", 10)

    def test_a_landscape_window_shows_the_portrait_game_between_bars_and_plays(self):
        # A desktop browser's 1280 x 720: the game gets the 405 x 720 portrait area in the
        # middle (x 437..842) and a canvas of a phone's width.
        b = self.start(width=1280, height=720)
        b.wait_event("scene Scene_MainMenu", 30)
        _, rows = self.shot(b, "landscape_launch.png")
        for y in (5, 360, 715):
            for x in (0, 200, 435, 844, 1279):
                self.assertEqual(rows[y][x], BAR, "not the bar at (%d, %d)" % (x, y))
            for x in (440, 640, 838):
                self.assertNotEqual(rows[y][x], BAR, "a bar inside the game at (%d, %d)" % (x, y))
        # A tap on a bar level with the play button does nothing; one on the button plays.
        _, play_y = b.canvas_to_css(*PLAY)
        for x in (200, 1080):
            b.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": play_y, "id": 1}]})
            time.sleep(0.05)
            b.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        time.sleep(1.0)
        self.assertEqual([e for e in b.events() if "Scene_MainGame" in e or "button" in e], [])
        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        self.assertEqual([e for e in b.entries() if "RenderGeometry" in e["text"]], [])

    def test_escape_is_the_back_key_and_the_arrows_tilt(self):
        b = self.start()
        b.wait_event("scene Scene_MainMenu", 30)
        probe = b.canvas_to_css(100, 580)  # inside the hero panel's rows, sky behind them
        _, menu = self.shot(b, "menu.png")
        b.touch(320, 170)  # "MORE CANDY" opens the hero panel
        b.wait_event("sound Sound/button.mp3", 5)
        time.sleep(0.3)
        _, panel = self.shot(b, "panel.png")
        at = lambda rows: rows[int(probe[1])][int(probe[0])]
        self.assertNotEqual(at(panel), at(menu), "the panel did not open")
        b.key("Escape", "Escape", 27, down=True)
        b.key("Escape", "Escape", 27, down=False)
        time.sleep(0.3)
        _, closed = self.shot(b, "closed.png")
        self.assertEqual(at(closed), at(menu), "Escape did not close the panel")

        b.touch(*PLAY)
        b.wait_event("scene Scene_MainGame", 10)
        b.key("ArrowRight", "ArrowRight", 39, down=True)
        b.wait(lambda: b.status()["tilt"] > 0.45, 3, "the right arrow eases the tilt to +0.5 g")
        b.key("ArrowRight", "ArrowRight", 39, down=False)
        b.wait(lambda: abs(b.status()["tilt"]) < 0.01, 3, "the tilt back to 0 on release")
        b.key("ArrowLeft", "ArrowLeft", 37, down=True)
        b.wait(lambda: b.status()["tilt"] < -0.45, 3, "the left arrow eases the tilt to -0.5 g")
        b.key("ArrowLeft", "ArrowLeft", 37, down=False)


class BrowserContract(BrowserCase):
    def test_bad_query_items_are_warned_about_and_the_game_still_starts(self):
        b = self.start("event-log&seed=abc&fps=30&bogus=1&quit-after=-4&autoplay=maybe&window=9x9")
        b.wait_event("scene Scene_MainMenu", 30)
        warnings = [l for l in b.lines("warn") if l.startswith("page: query item")]
        for item in ("seed=abc", "fps=30", "bogus=1", "quit-after=-4", "autoplay=maybe", "window=9x9"):
            self.assertTrue(any('"%s"' % item in w for w in warnings), "no warning for " + item)
        self.assertEqual(len(warnings), 6)

    def test_offline_the_message_box_is_drawn_in_the_canvas_and_closes_with_ok(self):
        b = self.start()
        b.wait_event("scene Scene_MainMenu", 30)
        b.cdp("Network.enable", {})
        b.cdp("Network.emulateNetworkConditions",
              {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        b.touch(320, 170)  # MORE CANDY: the hero panel
        time.sleep(0.6)
        b.touch(320, 208)  # FREE CANDY: the free-candy panel
        time.sleep(0.6)
        b.touch(320, 700)  # an offer: needs the network
        b.wait_event('messagebox "Error" "No Internet access!', 5)
        time.sleep(0.3)
        centre = b.canvas_to_css(320, 640)
        at = lambda rows: rows[int(centre[1])][int(centre[0])]
        _, shown = self.shot(b, "message.png")
        b.touch(320, 499)  # its OK button
        time.sleep(0.4)
        _, closed = self.shot(b, "closed.png")
        self.assertNotEqual(at(shown), at(closed), "the message box was not drawn, or OK did not close it")
        self.assertIn("java module/Module isInternetAvailable", kinds(b.events(), "java"))

    def test_without_indexeddb_the_game_runs_with_settings_in_memory(self):
        b = browser.Browser()
        self.addCleanup(b.close)
        b.cdp("Page.addScriptToEvaluateOnNewDocument",
              {"source": "Object.defineProperty(window, 'indexedDB', {value: undefined});"})
        b.open(self.site.url("/index.html?event-log"))
        b.wait_event("scene Scene_MainMenu", 30)
        self.assertFalse(b.status()["persistent"])
        notes = [l for l in b.lines("warn") if "IndexedDB" in l]
        self.assertEqual(len(notes), 1, notes)
        self.assertIn("set Setup_Time_00 true", kinds(b.events(), "set"))

    def test_a_failed_download_leaves_no_file_and_no_partial_one(self):
        """The fetch back end's rules: over 1 MiB or an error status is a failed download, which
        writes nothing. (A page with the remote-file flags plays on a temporary store, so each
        visit starts without the earlier file; that a failure keeps an earlier file is the
        downloader's rule, tested natively.)"""
        cors = {"Access-Control-Allow-Origin": "*", "Content-Type": "text/xml"}
        routes = {"/cfg.xml": (200, cors, CONFIGURE_XML), "/list.xml": (200, cors, LIST_XML)}
        remote = browser.Server(routes=routes)
        self.addCleanup(remote.close)
        query = "event-log&ad-config-url=%s&ad-list-url=%s" % (remote.url("/cfg.xml"), remote.url("/list.xml"))
        b = self.start(query)
        b.wait_event("download %s ok" % remote.url("/list.xml"), 30)
        read = lambda: b.js("try { return FS.readFile('/data/Game_Ad.xml', {encoding: 'utf8'}); }"
                            " catch (e) { return null; }")
        self.assertEqual(read(), LIST_XML.decode())
        self.assertEqual(b.js("return Module.setting('Ad_Url');"), "https://tavrilo-studio.example/more")
        for status, body in ((200, b"<Ads>" + b"x" * (1024 * 1024 + 1) + b"</Ads>"), (500, b"broken")):
            routes["/list.xml"] = (status, cors, body)
            b.open(self.site.url("/index.html?" + query))
            b.wait_event("download %s fail" % remote.url("/list.xml"), 30)
            self.assertIsNone(read(), "a failed download wrote the file (status %d)" % status)
            leftovers = b.js("return FS.readdir('/data').filter(function(n) { return n.indexOf('.part-') >= 0; });")
            self.assertEqual(leftovers, [])
            self.assertEqual(b.js("return Module.setting('Ad_Url');"), "", "nothing of the list reached the store")
            why = "body larger than" if status == 200 else "HTTP status 500"
            self.assertTrue(any(why in w for w in b.lines("info")), why)

    def test_remote_files_with_and_without_cors_give_the_lines_headless_gives(self):
        cors = {"Access-Control-Allow-Origin": "*", "Content-Type": "text/xml"}
        plain = {"Content-Type": "text/xml"}
        routes = lambda headers: {"/cfg.xml": (200, headers, CONFIGURE_XML), "/list.xml": (200, headers, LIST_XML)}
        with_cors = browser.Server(routes=routes(cors))
        no_cors = browser.Server(routes=routes(plain))
        self.addCleanup(with_cors.close)
        self.addCleanup(no_cors.close)

        # The intro gives the ad networks the ids it has stored (none yet), and the ad list's
        # download gives them its own: which comes first depends on when the answer arrives (on a
        # loaded machine the page's came after the intro's calls, headless's before them). The
        # servers hold every answer until the intro has made its calls, page and headless alike.
        intro_calls = "java module/NativeX init"

        def page_lines(server):
            server.gate = threading.Event()
            query = "event-log&seed=7&ad-config-url=%s&ad-list-url=%s" % (server.url("/cfg.xml"), server.url("/list.xml"))
            b = self.start(query)
            b.wait_event(intro_calls, 30)
            server.gate.set()
            b.wait_event("scene Scene_MainMenu", 30)
            b.wait(lambda: len(kinds(b.events(), "download")) >= 2, 10, "both downloads")
            time.sleep(0.5)
            lines = b.events()
            b.close()
            return lines

        def headless_lines(server, config_url, list_url):
            server.gate = threading.Event()
            data = tempfile.mkdtemp(prefix="tc-web-headless-")
            self.addCleanup(shutil.rmtree, data, True)
            with open(os.path.join(data, "stderr.txt"), "w+") as err:
                game = subprocess.Popen([GAME_EXE, "--headless", "--ads", "test", "--event-log", "--seed", "7",
                                         "--data-dir", data, "--ad-config-url", config_url, "--ad-list-url", list_url,
                                         "--quit-after", "4"], stdout=subprocess.PIPE, stderr=err, text=True)
                limit = threading.Timer(60, game.kill)
                limit.start()
                lines = []
                for line in game.stdout:  # each event line is flushed as it happens
                    lines.append(line.rstrip("\n"))
                    if intro_calls in line:
                        server.gate.set()
                code = game.wait()
                limit.cancel()
                err.seek(0)
                self.assertEqual(code, 0, err.read()[-2000:])
            self.assertTrue(server.gate.is_set(), "headless never made the intro's calls")
            return lines

        def compare(page, headless, url_map):
            wanted = ("download", "set", "java", "scene")
            got = [l for l in kinds(page, *wanted)]
            expected = []
            for l in kinds(headless, *wanted):
                for a, b in url_map.items():
                    l = l.replace(a, b)
                expected.append(l)
            # Downloads finish on different clocks (real against virtual), so the writes and calls
            # they cause may come before or after the game's own (on a loaded machine the page's
            # answers came after the menu's first writes): compare the downloads and scenes in
            # order, each setting's writes and each Java method's calls in order, and the whole.
            def by_name(lines):
                grouped = {}
                for l in lines:
                    grouped.setdefault((l.split(" ") + [""])[1], []).append(l)
                return grouped
            for kind in wanted:
                mine = [l for l in got if l.startswith(kind + " ")]
                theirs = [l for l in expected if l.startswith(kind + " ")]
                if kind in ("set", "java"):
                    self.assertEqual(by_name(mine), by_name(theirs), kind)
                    self.assertEqual(sorted(mine), sorted(theirs), kind)
                else:
                    self.assertEqual(mine, theirs, kind)

        if not os.path.isfile(GAME_EXE):
            self.skipTest("no native game at " + GAME_EXE)
        # With CORS the browser downloads both files, exactly as headless does.
        page = page_lines(with_cors)
        self.assertIn("download %s ok" % with_cors.url("/list.xml"), kinds(page, "download"))
        compare(page, headless_lines(with_cors, with_cors.url("/cfg.xml"), with_cors.url("/list.xml")), {})
        # Without CORS the browser hides the answers: failed downloads, as headless gets from a
        # server that fails (here: one that answers 404).
        page = page_lines(no_cors)
        self.assertIn("download %s fail" % no_cors.url("/cfg.xml"), kinds(page, "download"))
        missing = browser.Server(routes={})
        self.addCleanup(missing.close)
        compare(page, headless_lines(missing, missing.url("/cfg.xml"), missing.url("/list.xml")),
                {missing.url("/cfg.xml"): no_cors.url("/cfg.xml"), missing.url("/list.xml"): no_cors.url("/list.xml")})


if __name__ == "__main__":
    if not os.path.isfile(os.path.join(browser.SITE, "index.html")):
        print("skipped: no site at %s (scripts/web/build.sh builds it)" % browser.SITE)
        sys.exit(77)
    unittest.main(verbosity=2)
