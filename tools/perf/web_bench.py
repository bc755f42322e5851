#!/usr/bin/python3
"""The browser version's figures, printed as a table beside their goals (scripts/bench.sh runs it):

  - page load to the first drawn frame: the site served from loopback, a fresh headless Chromium
    profile per load (nothing cached), from navigation start to the first frame presented
    (the page's own mark, Module.tcFirstFrameMs); the median of --loads;
  - the frame logic of a run, bench/frame_logic.cpp built for WebAssembly and run under node,
    against the same source built natively, in the same run (each build's fastest round, median
    of three alternating runs);
  - on a phone network (DevTools' slow-4G emulation: 1.6 Mbps down, 750 kbps up, 150 ms round
    trips, the browser's cache off), a fresh profile per load: the first picture of the game's own
    (the first contentful paint: the loading screen), the game's first frame, and the menu (its
    event line); then, in the same profile once the service worker has the site, the menu again
    from that copy (the network still slow); the median of --slow-loads;
  - the frames drawn a second during a run the bot plays at 390x844 at 3x, with WebGL and with
    SDL's software renderer (Chromium without WebGL);
  - the whole site's download size, each file gzipped (-9);
  - the peak WebAssembly memory after --runs runs played by the autoplay bot in the page, on the
    real clock (about 1.5 min a run; --runs 0 skips it).

Usage: tools/perf/web_bench.py --site build-web/site --native build/tavrilo-frame-bench
         --wasm build-web/tavrilo-frame-bench.js [--loads 5] [--runs 10] [--json FILE]
       tools/perf/web_bench.py --site build-web/site --heap-only [--runs 10] [--json FILE]"""
import argparse
import gzip
import json
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import browser  # noqa: E402


def site_size(site):
    """(raw, gzipped, as a browser that takes brotli gets it) bytes of the whole site: each file
    gzipped (-9), or its brotli copy where the site has one (scripts/web/site.py)."""
    raw = packed = with_br = 0
    for folder, _, names in os.walk(site):  # the music and icons are in folders of their own
        for name in sorted(names):
            if name.endswith(".br"):
                continue
            path = os.path.join(folder, name)
            data = open(path, "rb").read()
            raw += len(data)
            gz = len(gzip.compress(data, 9))
            packed += gz
            with_br += os.path.getsize(path + ".br") if os.path.isfile(path + ".br") else gz
    return raw, packed, with_br


def first_frame_ms(site, loads):
    server = browser.Server(directory=site)
    samples = []
    try:
        for _ in range(loads):
            b = browser.Browser()
            try:
                b.open(server.url("/index.html"))
                samples.append(b.wait(lambda: b.js("return window.Module && Module.tcFirstFrameMs;"), 30,
                                      "the first frame"))
            finally:
                b.close()
    finally:
        server.close()
    return samples


SLOW_4G = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 750e3 / 8}
# performance.now() at the menu's event line (the page runs with ?event-log).
MENU_MARK = r"""
(function() {
  var log = console.log;
  console.log = function(text) {
    if (window.__menuMs == null && String(text).indexOf('scene Scene_MainMenu') >= 0) window.__menuMs = performance.now();
    return log.apply(console, arguments);
  };
})();"""


def slow_network(site, loads):
    """[{paint, frame, menu, cached_menu}] in ms from navigation start, one per load."""
    server = browser.Server(directory=site, gzip=True)  # as a static host serves it
    samples = []
    try:
        for _ in range(loads):
            b = browser.Browser(width=390, height=844, scale=3)
            try:
                b.cdp("Network.enable")
                b.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
                b.cdp("Network.emulateNetworkConditions", SLOW_4G)
                b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": MENU_MARK})
                b.open(server.url("/index.html?event-log"))
                menu = b.wait(lambda: b.js("return window.__menuMs;"), 90, "the menu")
                got = {"menu": menu,
                       "paint": b.js("var e = performance.getEntriesByName('first-contentful-paint')[0];"
                                     " return e ? e.startTime : null;"),
                       "frame": b.js("return Module.tcPage.firstFrameMs;")}
                b.wait(lambda: b.js_async("navigator.serviceWorker.getRegistration().then(function(r) {"
                                          " done(!!(r && r.active && r.active.state == 'activated')); });"),
                       120, "the service worker's copy")
                b.open(server.url("/index.html?event-log"))
                got["cached_menu"] = b.wait(lambda: b.js("return window.__menuMs;"), 90, "the menu from the copy")
                samples.append(got)
            finally:
                b.close()
    finally:
        server.close()
    return samples


def frame_rate(site, seconds=5.0, webgl=True, scale=3):
    """Frames drawn a second during a run the autoplay bot plays, at a phone's 390x844 CSS pixels
    at `scale` device pixels each, on the real clock; with webgl False, Chromium has no WebGL and
    SDL draws in software."""
    server = browser.Server(directory=site)
    b = browser.Browser(width=390, height=844, scale=scale, extra_args=() if webgl else ("--disable-3d-apis",))
    try:
        b.open(server.url("/index.html?autoplay&seed=3"))
        b.wait(lambda: (b.status() or {}).get("ballX") is not None, 60, "a run")
        time.sleep(1.0)  # past the run's first frames
        first = b.js("return [Module.status(), performance.now()];")
        time.sleep(seconds)
        last = b.js("return [Module.status(), performance.now()];")
        frames = last[0]["frames"] - first[0]["frames"]
        return frames * 1000.0 / (last[1] - first[1])
    finally:
        b.close()
        server.close()


def frame_logic(native, wasm, repeats=3):
    """Each build's fastest round (of 5) in each of `repeats` alternating runs, then the median:
    the machine's other work only ever adds time, and it comes and goes."""
    best = {"native": [], "wasm": []}
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    for _ in range(repeats):
        for name, cmd in (("native", [native]), ("wasm", ["node", "--no-experimental-fetch", wasm])):
            text = subprocess.run(cmd, capture_output=True, text=True, env=env, check=True).stdout
            m = re.search(r"min=([0-9.]+)", text)
            if m:
                best[name].append(float(m.group(1)))
    return {k: statistics.median(v) if v else None for k, v in best.items()}


def heap_after_runs(site, runs):
    server = browser.Server(directory=site)
    b = browser.Browser()
    try:
        b.open(server.url("/index.html?autoplay&seed=3"))
        peak = 0
        deadline = time.time() + runs * 300 + 120
        while time.time() < deadline:
            s = b.status() or {}
            peak = max(peak, s.get("heapBytes", 0))
            if s.get("runs", 0) > runs:  # the next run started: `runs` runs are over
                return peak, s
            time.sleep(2)
        raise RuntimeError("the bot did not finish %d runs in time (last state %s)" % (runs, s))
    finally:
        b.close()
        server.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--native")
    ap.add_argument("--wasm")
    ap.add_argument("--heap-only", action="store_true", help="only the memory figure")
    ap.add_argument("--slow-only", action="store_true", help="only the slow-4G figures")
    ap.add_argument("--fps-only", action="store_true", help="only the frame rates at 390x844 at 3x")
    ap.add_argument("--loads", type=int, default=5)
    ap.add_argument("--slow-loads", type=int, default=3)
    ap.add_argument("--fps-loads", type=int, default=3, help="loads per frame-rate figure (--fps-only)")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--json")
    a = ap.parse_args()

    result = {}
    mib = 1024.0 * 1024.0
    if a.heap_only:
        peak, state = heap_after_runs(a.site, a.runs)
        result["heap_peak_bytes"], result["autoplay_state"] = peak, state
        if a.json:
            with open(a.json, "w") as f:
                json.dump(result, f, indent=2)
        print("Peak WebAssembly memory after %d autoplayed runs  %.0f MiB  < 64 MB" % (a.runs, peak / mib))
        return
    if a.slow_only:
        raw, packed, with_br = site_size(a.site)
        print("site: %.3f MB with brotli, %.3f MB gzipped, %.3f MB raw" % (with_br / 1e6, packed / 1e6, raw / 1e6))
        slow = slow_network(a.site, a.slow_loads)
        if a.json:
            with open(a.json, "w") as f:
                json.dump({"slow_4g_ms": slow}, f, indent=2)
        for key in ("paint", "frame", "menu", "cached_menu"):
            values = [x[key] for x in slow if x[key] is not None]
            print("slow 4G %-12s %s" % (key, " ".join("%.0f" % v for v in values)))
        return
    if a.fps_only:  # at 1x as well: the figure a phone's density is measured against
        for scale in (3, 1):
            for webgl in (True, False):
                rates = [frame_rate(a.site, webgl=webgl, scale=scale) for _ in range(a.fps_loads)]
                print("frames a second at 390x844 at %dx, %s: %s (load average %.1f)" % (
                    scale, "WebGL" if webgl else "software", " ".join("%.1f" % r for r in rates), os.getloadavg()[0]))
        return
    if not a.native or not a.wasm:
        ap.error("--native and --wasm are needed (or --heap-only)")
    raw, packed, with_br = site_size(a.site)
    result["site_bytes"], result["site_gzip_bytes"], result["site_br_bytes"] = raw, packed, with_br
    loads = first_frame_ms(a.site, a.loads)
    result["first_frame_ms"] = loads
    slow = result["slow_4g_ms"] = slow_network(a.site, a.slow_loads) if a.slow_loads > 0 else []
    result["frame_logic_us"] = frame_logic(a.native, a.wasm)
    result["fps_3x"] = {"webgl": frame_rate(a.site), "software": frame_rate(a.site, webgl=False)}
    if a.runs > 0:
        peak, state = heap_after_runs(a.site, a.runs)
        result["heap_peak_bytes"], result["autoplay_state"] = peak, state
    if a.json:
        with open(a.json, "w") as f:
            json.dump(result, f, indent=2)

    fl = result["frame_logic_us"]
    ratio = fl["wasm"] / fl["native"] if fl.get("wasm") and fl.get("native") else None
    rows = [
        ("Page load to the first drawn frame, loopback, headless Chromium (median of %d)" % len(loads),
         "%.0f ms (%.0f–%.0f)" % (statistics.median(loads), min(loads), max(loads)), "< 1500 ms"),
    ]
    if slow:
        def figure(key):
            values = [x[key] for x in slow if x[key] is not None]
            if not values:
                return "not measured"
            return "%.0f ms (%.0f–%.0f)" % (statistics.median(values), min(values), max(values))
        n = len(slow)
        rows += [
            ("Slow 4G, cache off, 390x844 at 3x: the first picture (loading screen) (median of %d)" % n, figure("paint"), "≤ 1500 ms"),
            ("Slow 4G: the game's first frame (median of %d)" % n, figure("frame"), ""),
            ("Slow 4G: the menu (median of %d)" % n, figure("menu"), "≤ 8000 ms"),
            ("Slow 4G: the menu from the service worker's copy (median of %d)" % n, figure("cached_menu"),
             "as fast as the intro allows"),
        ]
    rows += [
        ("Logic of one 60 Hz frame of a run: WebAssembly under node / native",
         "%.2f µs / %.2f µs = %.2f×" % (fl["wasm"], fl["native"], ratio) if ratio else "not measured", "≤ 2×"),
        ("Frames a second in a run at 390x844 at 3x, headless Chromium: WebGL / software renderer",
         "%.1f / %.1f" % (result["fps_3x"]["webgl"], result["fps_3x"]["software"]), "60"),
        ("Download size of the whole site: brotli where it has a copy, else gzipped / all gzipped (raw)",
         "%.2f / %.2f MB (%.2f MB)" % (with_br / 1e6, packed / 1e6, raw / 1e6), "≤ 2 MB"),
    ]
    if "heap_peak_bytes" in result:
        rows.append(("Peak WebAssembly memory after %d autoplayed runs" % a.runs,
                     "%.0f MiB" % (result["heap_peak_bytes"] / mib), "< 64 MB"))
    width = max(len(r[0]) for r in rows)
    print("\n%-*s  %-28s  %s" % (width, "browser figure", "measured", "goal"))
    for r in rows:
        print("%-*s  %-28s  %s" % (width, r[0], r[1], r[2]))


if __name__ == "__main__":
    main()
