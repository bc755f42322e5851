"""Helpers for the browser tests: the built site served from loopback, a headless Chromium with a
fresh profile per test (driven through chromedriver and the DevTools protocol), the page's
console lines, its state, touches, keys, device motion and screenshots.

Console lines are collected by a hook installed before any page script runs: it wraps
console.log/info/warn/error and keeps each call's first argument, so a test sees exactly the lines
the page printed, one entry per call."""
import functools
import http.server
import json
import os
import shutil
import socketserver
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "web"))
import serve  # noqa: E402  the site's own server: brotli copies, else gzip

SITE = os.environ.get("TC_WEB_SITE", os.path.join(os.path.dirname(__file__), "..", "..", "build-web", "site"))
CANVAS_W, CANVAS_H = 640.0, 1136.0  # the design canvas, points

CONSOLE_HOOK = r"""
(function() {
  window.__lines = [];
  ['log', 'info', 'warn', 'error'].forEach(function(level) {
    var original = console[level].bind(console);
    console[level] = function() {
      window.__lines.push({level: level, text: String(arguments[0]), n: arguments.length});
      original.apply(null, arguments);
    };
  });
  window.addEventListener('error', function(e) {
    window.__lines.push({level: 'exception', text: String(e.message), n: 1});
  });
})();
"""


def find_chromium():
    for name in (os.environ.get("TC_CHROMIUM", ""), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no chromium on PATH (install Debian's chromium)")


class QuietHandler(serve.SiteHandler):

    def log_message(self, *args):
        pass


class Server:
    """A threaded HTTP server on 127.0.0.1 at a free port. routes: path -> (status, headers, body)
    answered from memory; everything else comes from `directory` (if given), with `gzip` set
    encoded as scripts/web/serve.py and static web hosts serve a site (its brotli copies to a
    browser that accepts br, else gzipped)."""

    def __init__(self, directory=None, routes=None, delays=None, gzip=False):
        routes = routes or {}
        delays = self.delays = delays if delays is not None else {}  # path -> seconds to wait before answering
        hits = self.hits = []  # (path with its query, time.monotonic()) of every request, in order
        # A threading.Event, or None: while it is set to an unset event, every request waits for it
        # (at most 30 s) before it is answered, so a test chooses the moment answers arrive.
        self.gate = None
        owner = self

        class Handler(QuietHandler):
            def do_GET(self):
                hits.append((self.path, time.monotonic()))
                gate = owner.gate
                if gate is not None:
                    gate.wait(30)
                path = self.path.split("?", 1)[0]
                if path in delays:
                    time.sleep(delays[path])
                if path in routes:
                    status, headers, body = routes[path]
                    self.send_response(status)
                    for k, v in headers.items():
                        self.send_header(k, v)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if directory is None:
                    self.send_error(404)
                    return
                if gzip and self.send_site_file():
                    return
                http.server.SimpleHTTPRequestHandler.do_GET(self)  # the file as it is

        handler = functools.partial(Handler, directory=directory) if directory else Handler
        socketserver.ThreadingTCPServer.allow_reuse_address = True
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def shots_folder(test_id):
    """An empty folder for one test's screenshots, beside the site it tests
    (build-web/test-shots/<test id>): the last run's pictures stay there to be looked at, and
    runs neither pile folders up in /tmp nor meet another checkout's."""
    folder = os.path.join(os.path.dirname(os.path.abspath(SITE)), "test-shots", test_id)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


class Browser:
    """Headless Chromium with a fresh profile (or the one given, kept); width x height is the
    window in CSS pixels, scale the device's pixels per CSS pixel."""

    def __init__(self, width=360, height=640, profile=None, extra_args=(), scale=1):
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="tc-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = find_chromium()
        for arg in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--enable-unsafe-swiftshader",
                    "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
                    "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height)) + tuple(extra_args):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # the browser's own console lines
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium refuses to start as root otherwise
        driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        # Chromium's own scratch folders (org.chromium.Chromium.*) inside the profile: a browser
        # a test kills leaves them behind, and they go with the profile.
        scratch = os.path.join(self.profile, "tmp")
        os.makedirs(scratch, exist_ok=True)
        service = Service(driver_path, env=dict(os.environ, TMPDIR=scratch))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_script_timeout(60)
        self.width, self.height, self.scale = width, height, scale
        self.prepare_tab()
        self.killed = False

    def prepare_tab(self):
        """The console hook and the viewport, for the tab the driver is on (each tab has its own)."""
        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": CONSOLE_HOOK})
        # The window size includes no browser chrome in headless mode; pin the viewport exactly.
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": self.width, "height": self.height, "deviceScaleFactor": self.scale, "mobile": False})

    def new_tab(self):
        """Opens another tab of this browser and drives it from now on; returns its handle (and
        the first tab's is self.driver.window_handles[0])."""
        self.driver.switch_to.new_window("tab")
        self.prepare_tab()
        return self.driver.current_window_handle

    def to_tab(self, handle):
        self.driver.switch_to.window(handle)

    def cdp(self, method, params=None):
        return self.driver.execute_cdp_cmd(method, params or {})

    def open(self, url):
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args):
        """Runs script with `done` bound to a function that takes its result."""
        return self.driver.execute_async_script(
            "var done = arguments[arguments.length - 1];\n" + script, *args)

    def lines(self, level=None):
        entries = self.js("return window.__lines || [];") or []
        return [e["text"] for e in entries if level is None or e["level"] == level]

    def entries(self):
        return self.js("return window.__lines || [];") or []

    def browser_log(self):
        """The console as the browser itself shows it (its own warnings included): (level, text)."""
        return [(e["level"], e["message"]) for e in self.driver.get_log("browser")]

    def events(self):
        """The page's event lines, in order."""
        return [t for t in self.lines("log") if t.startswith("t=")]

    def status(self):
        return self.js("return (window.Module && Module.status && Module.calledRun) ? Module.status() : null;")

    def wait(self, predicate, timeout=20.0, what="condition"):
        end = time.time() + timeout
        while time.time() < end:
            value = predicate()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("timed out after %.0f s waiting for %s; last lines:\n%s"
                             % (timeout, what, "\n".join(self.lines()[-30:])))

    def wait_event(self, needle, timeout=20.0):
        return self.wait(lambda: any(needle in e for e in self.events()), timeout, repr(needle))

    def game_time(self):
        s = self.status()
        return s["time"] if s else 0.0

    def wait_game_time(self, seconds, timeout=30.0):
        self.wait(lambda: self.game_time() >= seconds, timeout, "game time %.1f s" % seconds)

    # ---- input -------------------------------------------------------------------------------

    def canvas_to_css(self, x, y):
        """A canvas point to CSS pixels of a page whose canvas fills the viewport. A viewport
        wider than tall gives the game the largest 9:16 area inside it, centred; on the game's
        area the launch picks fixed height for tall shapes (ratio >= 1.5), else show-all."""
        w, h = float(self.width), float(self.height)
        left = 0.0
        if w > h:
            area = max(1.0, float(int(h * 9 // 16)))
            left, w = float(int((w - area) // 2)), area
        ratio = max(w, h) / min(w, h)
        if ratio >= 1.5:
            scale = h / CANVAS_H
            return left + x * scale, (CANVAS_H - y) * scale
        scale = min(w / CANVAS_W, h / CANVAS_H)
        ox, oy = (w - CANVAS_W * scale) / 2, (h - CANVAS_H * scale) / 2
        return left + ox + x * scale, oy + (CANVAS_H - y) * scale

    def touch(self, x, y, hold=0.05):
        """A tap with one finger at canvas point (x, y)."""
        cx, cy = self.canvas_to_css(x, y)
        point = [{"x": cx, "y": cy, "id": 1}]
        self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(hold)
        self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def click(self, x, y):
        cx, cy = self.canvas_to_css(x, y)
        for kind in ("mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent",
                     {"type": kind, "x": cx, "y": cy, "button": "left", "clickCount": 1})

    def key(self, name, code, key_code, down=True):
        self.cdp("Input.dispatchKeyEvent", {"type": "keyDown" if down else "keyUp", "key": name,
                                            "code": code, "windowsVirtualKeyCode": key_code})

    def motion(self, x, y, z):
        """A devicemotion event with acceleration including gravity in m/s² (None = missing)."""
        self.js("window.dispatchEvent(new DeviceMotionEvent('devicemotion', "
                "{accelerationIncludingGravity: {x: arguments[0], y: arguments[1], z: arguments[2]}}));",
                x, y, z)

    def set_hidden(self, hidden):
        """The tab is hidden or shown: the page sees document.visibilityState change."""
        self.js("""
            var hidden = arguments[0];
            Object.defineProperty(document, 'visibilityState', {configurable: true, get: function() {
                return hidden ? 'hidden' : 'visible'; }});
            Object.defineProperty(document, 'hidden', {configurable: true, get: function() { return hidden; }});
            document.dispatchEvent(new Event('visibilitychange'));
        """, hidden)

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def browser_pids(self):
        """The browser's main process (the one given this profile, not one of its helpers)."""
        pids = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % name, "rb") as f:
                    args = f.read().split(b"\0")
            except OSError:
                continue
            if b"--user-data-dir=" + self.profile.encode() in args and not any(a.startswith(b"--type=") for a in args):
                pids.append(int(name))
        return pids

    def kill(self, pids=None):
        """SIGKILL to the browser (pids: from browser_pids(), found beforehand), as when a phone's
        system ends it: nothing of it runs on."""
        import signal
        for pid in pids if pids is not None else self.browser_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.killed = True

    def close(self):
        try:
            if self.killed:
                self.driver.service.stop()
            else:
                self.driver.quit()
        finally:
            if self.own_profile:
                shutil.rmtree(self.profile, ignore_errors=True)


def read_png(path):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG, rows as lists of (r, g, b) tuples.
    Enough for the browser's screenshots (non-interlaced); no imaging library needed."""
    import struct
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG: " + path)
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("unsupported PNG format in " + path)
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = previous[x], (previous[x - bpp] if x >= bpp else 0)
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, bpp)])
        previous = line
    return width, height, rows
