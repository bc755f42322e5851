#!/usr/bin/env python3
"""The desktop window as a player handles it, on a virtual X screen (Xvfb), with a window
manager (openbox) and without one.

  window_check.py GAME sizes    resize to landscape and narrow portrait, F11 in, F11 in and out,
                                launch in a landscape window (and resize that to portrait): each
                                time the whole portrait launch frame shows, centred between equal
                                bars of the game's bar colour, a click on a bar does nothing and a
                                click on the play button starts a run
  window_check.py GAME default  on a 1366 x 768 screen the default window, frame and title bar
                                included, lies wholly on the screen, at the game's shape
  window_check.py GAME pause    P freezes the frame under a "Paused" panel; a click resumes
  window_check.py GAME quit     maximised, F11 twice comes back maximised (window manager);
                                Ctrl+Q, and the window's close, end the process at once while an
                                ad download hangs on a server that never answers, and M's mute,
                                set just before, is read back by the next launch
  window_check.py GAME second   a second game on the first one's data folder opens no window but
                                a box saying why, and exits with status 3 once it is closed; the
                                first plays on
  window_check.py GAME silent   under a window manager that never shows the window, the game
                                reaches its menu, says so once, and ends on SIGTERM at once,
                                also while it still waits for its window; under one that shows it
                                only late, the window appears then and plays
  window_check.py - screen      the screen itself: a client still in its handshake keeps its
                                connection when the last other client (a short-lived tool) leaves

Needs Xvfb, openbox, xdotool, xwd and xwininfo (scripts/setup.sh --with-tests installs them),
and the tests' own X client x11_manager (fourth argument; the tests' build makes it): it proves
openbox manages windows before a game starts, and plays the window manager that does not.
Screenshots of the last run stay in OUT (third argument, default /tmp/tavrilo-window-check).
Exit status 0 when every check passed; each failure prints one line.
"""
import contextlib
import faulthandler
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

GAME = sys.argv[1]
MODE = sys.argv[2]
OUT = sys.argv[3] if len(sys.argv) > 3 else "/tmp/tavrilo-window-check"
MANAGER_TOOL = sys.argv[4] if len(sys.argv) > 4 else None

# The menu's play button, as fractions of the frame (centre; the canvas is 1136 points high and
# the button's centre lies 585 points below its top edge).
PLAY_AT = (0.5, 585.0 / 1136.0)
# The colour of the bars beside the game (the game's identity), RGB.
BAR = (60, 33, 23)

failures = []


def fail(message, details=None):
    """One failure line; details (what the screen showed) follow it, indented."""
    failures.append(message)
    print("FAIL: " + message, flush=True)
    if details:
        print(details, flush=True)


# ---- the X screen ------------------------------------------------------------------------------

class ScreenError(Exception):
    """The screen could not be set up; the message says what was seen."""


def process_state(p):
    code = p.poll()
    return "running" if code is None else f"exited with status {code}"


def tail(path, lines=12):
    try:
        with open(path, errors="replace") as f:
            text = f.read().splitlines()
    except OSError as e:
        return [f"({e.strerror})"]
    return text[-lines:] or ["(empty)"]


def unix_sockets():
    """Every Unix stream socket of this machine's processes (ss), as rows of
    (state, local address, local inode, peer inode, owner). None where ss is missing."""
    try:
        out = subprocess.run(["ss", "-axpn", "--unix"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True, timeout=20).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    rows = []
    for line in out.splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].startswith("u_"):
            continue
        owner = " ".join(f[8:])
        m = re.search(r'\("([^"]+)",pid=(\d+)', owner)
        rows.append((f[1], f[4], f[5], f[7], f"{m.group(1)} pid {m.group(2)}" if m else "?"))
    return rows


class Screen:
    """An Xvfb server on a display number it picks itself (-displayfd: no two servers of the
    tests running at the same time can want the same one), optionally with a window manager:
    window_manager True for openbox, "silent" for x11_manager's manager that answers nothing,
    a number for the one that maps windows that many seconds after they asked.

    openbox's check window on the root says that it holds the screen, not that it carries out
    requests: on a busy machine (4 to 7 starts in 10 on two cores beside a build) a map request
    that reaches openbox during its start-up is read into its Xlib queue and left there, while
    its main loop sleeps until the next event of any kind comes; a game started then stayed
    unmapped for good. The screen is ready only once a probe window (x11_manager probe, which
    wakes openbox with a root property change each second it waits) has been mapped, reparented
    into openbox's frame and is viewable: openbox's queue is then drained and its loop running.
    The Screen closes itself when it cannot be set up.

    -noreset: by default Xvfb resets when its last established client leaves, and a reset closes
    every connection, also one it has accepted but whose handshake it has not read yet. The
    checks poll the screen with short-lived tools (xprop, xdotool) while openbox and the game
    connect, so on a busy machine a client that lost the processor between its connect and its
    handshake lost its connection: openbox exited, and the game (SDL falls back to its offscreen
    driver when X fails) reached its menu with no window anywhere.

    The server logs every client with its pid (-audit); a failing check prints that log,
    openbox's, and which server each of the game's connections reaches (describe)."""

    def __init__(self, width, height, window_manager):
        self.width, self.height = width, height
        self.logs = tempfile.mkdtemp(prefix="tavrilo-screen-")
        self.xvfb_log = os.path.join(self.logs, "xvfb.txt")
        self.wm_log = os.path.join(self.logs, "manager.txt")
        self.wm = None
        self.wm_name = None
        self.number = None
        read, write = os.pipe()
        with open(self.xvfb_log, "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
                 "-noreset", "-audit", "4"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([read], [], [], max(0.0, deadline - time.time()))
            if not ready:
                break
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip().isdigit():
            raise ScreenError(f"Xvfb (pid {self.xvfb.pid}, {process_state(self.xvfb)}) named no display "
                              f"within 20 s (it wrote {number!r}); its log:\n    " + "\n    ".join(tail(self.xvfb_log)))
        self.number = number.decode().strip()
        # SDL_VIDEODRIVER=x11: a game that cannot reach the server says so and exits instead of
        # playing on SDL's offscreen driver.
        self.env = dict(os.environ, DISPLAY=":" + self.number, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        if "ASAN_OPTIONS" in self.env:
            # In the sanitizer tree the game still stops at any memory error, but its exit is not
            # checked for leaks: the X11, GL and D-Bus libraries SDL loads leave a few allocations
            # at exit (1272 bytes here, SDL_Quit or not), reported from libdbus and from modules
            # already unloaded, which no suppression can name. The game's own code is checked for
            # leaks by the headless and unit tests of the same tree.
            self.env["ASAN_OPTIONS"] += ":detect_leaks=0"
        self.env.pop("WAYLAND_DISPLAY", None)
        try:
            self.start_manager(window_manager)
        except BaseException:
            self.close()
            raise

    def start_manager(self, window_manager):
        if window_manager is True:
            self.wm_name = "openbox"
            with open(self.wm_log, "w") as log:
                self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=log, stderr=subprocess.STDOUT)
            # openbox announces itself on the root window once it holds the screen...
            deadline = time.time() + 20
            answer = ""
            while True:
                answer = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
                if "_NET_SUPPORTING_WM_CHECK" in answer and "not found" not in answer:
                    break
                if self.wm.poll() is not None or time.time() >= deadline:
                    raise ScreenError(f"openbox never announced itself on the root window (xprop said "
                                      f"{answer.strip()!r})\n" + self.describe())
                time.sleep(0.05)
            # ...and manages windows once a probe window comes out framed and viewable.
            probe = subprocess.run([self.manager_tool(), "probe", "20"], env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, timeout=40)
            if probe.returncode != 0:
                raise ScreenError(f"openbox did not manage a probe window (status {probe.returncode}: "
                                  f"{probe.stdout.strip()!r})\n" + self.describe())
            if " 0 nudge(s)" not in probe.stdout:
                print("screen: openbox's start left the probe's map waiting until woken: " + probe.stdout.strip(),
                      flush=True)
        elif window_manager:
            self.wm_name = "x11_manager"
            argv = [self.manager_tool(), "silent"] + ([] if window_manager == "silent" else [str(window_manager)])
            with open(self.wm_log, "w") as log:
                self.wm = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT)
            deadline = time.time() + 20
            while "managing" not in self.manager_said():
                if self.wm.poll() is not None or time.time() >= deadline:
                    raise ScreenError(f"x11_manager never took the screen ({process_state(self.wm)})\n" +
                                      self.describe())
                time.sleep(0.05)

    @staticmethod
    def manager_tool():
        if not MANAGER_TOOL or not os.access(MANAGER_TOOL, os.X_OK):
            raise ScreenError(f"no x11_manager to run ({MANAGER_TOOL!r}; the tests' build makes it)")
        return MANAGER_TOOL

    def manager_said(self):
        return "\n".join(tail(self.wm_log, 1000))

    def run(self, argv, check=True):
        p = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=20)
        if check and p.returncode != 0:
            raise RuntimeError(" ".join(argv) + ": " + (p.stderr + p.stdout).strip())
        if not check and p.returncode != 0 and p.stderr.strip():
            return p.stdout + p.stderr
        return p.stdout

    def describe(self, game=None):
        """What the screen's server, its window manager and the game were doing: lines for a
        failure report."""
        lines = [f"display :{self.number}: Xvfb pid {self.xvfb.pid} ({process_state(self.xvfb)})"]
        if self.wm:
            lines.append(f"{self.wm_name} pid {self.wm.pid} ({process_state(self.wm)})")
        sockets = unix_sockets()
        if sockets is None:
            lines.append("(ss is not installed: the display's sockets are not shown)")
        else:
            names = (f"@/tmp/.X11-unix/X{self.number}", f"/tmp/.X11-unix/X{self.number}")
            listening = [f"{r[1]} by {r[4]}" for r in sockets if r[0] == "LISTEN" and r[1] in names]
            lines.append("listening on the display: " + (", ".join(listening) or "nobody"))
            by_inode = {r[2]: r for r in sockets}
            for name, proc in (("the game", game.proc if game else None), (self.wm_name, self.wm)):
                if not proc or proc.poll() is not None:
                    continue
                ends = []
                for r in sockets:
                    if r[4].endswith(f" pid {proc.pid}") and r[0] == "ESTAB" and r[3] in by_inode:
                        peer = by_inode[r[3]]
                        if ".X11-unix/X" in peer[1]:
                            ends.append(f"{peer[1]} ({peer[4]})")
                lines.append(f"{name} (pid {proc.pid}) is connected to: " + (", ".join(ends) or "no X server"))
        # The tree's head (the root's number of children) and every named window.
        tree = self.run(["xwininfo", "-root", "-tree"], check=False).splitlines()
        lines.append("xwininfo -root -tree:")
        lines += ["  " + t.strip() for t in tree[:6] if t.strip()]
        lines += ["  " + t.strip() for t in tree[6:] if "\"" in t][:12]
        # The server's own messages, the connections of the game and the window manager, and the
        # last lines (the tools' connections come and go).
        log = tail(self.xvfb_log, 100000)
        pids = {str(p.pid) for p in (game.proc if game else None, self.wm) if p}
        # Display numbers other servers held (Xvfb tried them first), and connections the server
        # closed before their handshake (an "N disconnected" with no "N connected" before it).
        taken = sum("server already running" in t for t in log)
        open_clients, dropped = set(), 0
        for t in log:
            m = re.search(r"client (\d+) (connected|disconnected)", t)
            if m and m.group(2) == "connected":
                open_clients.add(m.group(1))
            elif m and m.group(1) in open_clients:
                open_clients.discard(m.group(1))
            elif m:
                dropped += 1
        keep = [t for t in log if "AUDIT" not in t and "SocketCreateListener" not in t and "server already running" not in t
                or re.search(r"pid=(\d+)", t) and re.search(r"pid=(\d+)", t).group(1) in pids]
        lines.append(f"Xvfb's log: {len(log)} lines; {taken} display number(s) were taken; "
                     f"{dropped} connection(s) closed before their handshake; its messages and the game's "
                     "and the window manager's connections, then its last lines:")
        lines += ["  " + t for t in keep[:16]] + ["  ..."] + ["  " + t for t in log[-6:]]
        if self.wm:
            lines.append(f"{self.wm_name}'s log:")
            lines += ["  " + t for t in tail(self.wm_log)]
        return "\n".join("  " + t for t in lines)

    def close(self):
        for p in (self.wm, self.xvfb):
            if p:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.logs, ignore_errors=True)

    def screenshot(self):
        """The whole screen as (width, height, rows of (r, g, b)).

        xwd asks for the attributes of every window on the screen before it reads the pixels. A
        window that goes away between its listing and that question (the box of a game that has
        just exited, which the server removes only when it reads the closed connection, or the
        window manager's frame around it) ends xwd with BadWindow; the dump is then taken again
        over the windows that are left. Any other failure is reported."""
        for attempt in range(5):
            p = subprocess.run(["xwd", "-root", "-silent"], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=20)
            if p.returncode == 0:
                return read_xwd(p.stdout)
            if b"BadWindow" not in p.stderr or attempt == 4:
                raise RuntimeError("xwd -root: " + p.stderr.decode(errors="replace").strip())
            print("xwd: a window went away during the dump; taking it again", file=sys.stderr, flush=True)


def read_xwd(data):
    # XWD file: a big-endian header of 25 CARD32s (its size includes the window name), colour
    # map entries of 12 bytes, then rows of bytes_per_line bytes with bits_per_pixel per pixel.
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    lsb_first, bits_per_pixel, bytes_per_line = h[7] == 0, h[11], h[12]
    red_mask, green_mask, blue_mask, ncolors = h[14], h[15], h[16], h[19]
    size = bits_per_pixel // 8
    if size not in (3, 4) or bytes_per_line < width * size:
        raise RuntimeError(f"xwd: {bits_per_pixel} bits per pixel, {bytes_per_line} bytes per line")
    start = header_size + 12 * ncolors

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    order = "little" if lsb_first else "big"
    rows = []
    if all(mask == 0xFF << sh and sh % 8 == 0 for mask, sh in ((red_mask, rs), (green_mask, gs), (blue_mask, bs))):
        # Each channel is one whole byte of the pixel (Xvfb's 24-bit depth): slice the rows by
        # byte, many times faster than a pixel at a time on the busy machines the checks run on.
        at = [sh // 8 if lsb_first else size - 1 - sh // 8 for sh in (rs, gs, bs)]
        for y in range(height):
            line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * size]
            rows.append(list(zip(line[at[0]::size], line[at[1]::size], line[at[2]::size])))
        return width, height, rows
    for y in range(height):
        base = start + y * bytes_per_line
        row = []
        for x in range(width):
            v = int.from_bytes(data[base + x * size: base + x * size + size], order)
            row.append(((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs))
        rows.append(row)
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# ---- the game ----------------------------------------------------------------------------------

class Game:
    def __init__(self, screen, extra=(), ads="http://127.0.0.1:9", data=None):
        self.screen = screen
        self.own_data = data is None
        self.data = data or tempfile.mkdtemp(prefix="tavrilo-window-")
        self.log = open(os.path.join(self.data, "events.txt" if data is None else "events-second.txt"), "w+")
        self.err_path = os.path.join(self.data, "stderr.txt" if self.own_data else "stderr-second.txt")
        self.proc = subprocess.Popen(
            [GAME, "--event-log", "--seed", "5", "--data-dir", self.data, "--quit-after", "120",
             "--ad-config-url", ads + "/c.xml", "--ad-list-url", ads + "/l.xml", *extra],
            env=screen.env, stdout=self.log, stderr=open(self.err_path, "w"))
        self.window = None

    def events(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def wait_for(self, pattern, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if re.search(pattern, self.events(), re.M):
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def find_window(self, seconds=30):
        # A busy machine (the other tests run beside this one) can take several seconds to start
        # the game and map its window.
        deadline = time.time() + seconds
        self.search_answer = None
        while time.time() < deadline:
            last = subprocess.run(["xdotool", "search", "--name", "^Tavrilo Candy$"], env=self.screen.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20)
            ids = [w for w in last.stdout.split() if w.isdigit()]
            if ids:
                self.window = ids[0]
                return True
            self.search_answer = f"status {last.returncode}, {(last.stdout + last.stderr).strip()!r}"
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def client(self):
        """The client area on the screen: x, y, width, height (screen pixels)."""
        info = self.screen.run(["xwininfo", "-id", self.window])
        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def reach_menu(self, label):
        """Waits for the window and the main menu; False (after one failure line saying what the
        screen showed) if either never came."""
        # Generous waits: on a busy machine frames are slow, and the real clock's stall clamp then
        # makes game time run slower than real time.
        found = self.find_window()
        wm = self.screen.wm
        state = None
        if found and self.wait_for(r" scene Scene_MainMenu$", 60):
            # Shown: openbox (or, with none, the server) has mapped it. x11_manager may not have.
            deadline = time.time() + (30 if self.screen.wm_name != "x11_manager" else 0)
            state = map_state(self.screen, self.window)
            while state != "IsViewable" and time.time() < deadline and self.proc.poll() is None:
                time.sleep(0.1)
                state = map_state(self.screen, self.window)
            self.settle()
            if (not wm or wm.poll() is None) and (state == "IsViewable" or self.screen.wm_name == "x11_manager"):
                return True
        if wm and wm.poll() is not None:
            what = f"{self.screen.wm_name} exited with status {wm.returncode}"
        elif self.proc.poll() is not None:
            what = f"the game exited with status {self.proc.returncode}"
        elif not found:
            what = f"the game's window never appeared (xdotool search: {self.search_answer})"
        elif state is None:
            what = "the menu never showed"
        else:
            what = f"the game reached its menu but its window stayed {state} for 30 s"
        fail(f"{label}: {what}", self.describe())
        return False

    def describe(self):
        """The screen's state and the game's last words, for a failure report."""
        text = [self.screen.describe(self)]
        for name, lines in (("events", self.events().splitlines()[-12:]),
                            ("stderr", tail(self.err_path))):
            text.append(f"  the game's last {name} lines:\n    " + "\n    ".join(lines))
        return "\n".join(text)

    def settle(self):
        # A few frames, and time for the window manager to finish moving things (more than a
        # 60 Hz machine needs, for a busy one).
        time.sleep(1.0)

    def key(self, name):
        self.screen.run(["xdotool", "windowfocus", "--sync", self.window], check=False)
        self.screen.run(["xdotool", "key", name])

    def resize(self, w, h):
        self.screen.run(["xdotool", "windowsize", "--sync", self.window, str(w), str(h)], check=False)

    def click(self, x, y):
        self.screen.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        self.screen.run(["xdotool", "click", "1"])

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                fail("the game did not close on SIGTERM")
        self.log.close()
        if self.own_data:
            shutil.rmtree(self.data, ignore_errors=True)


def lit(px):
    return max(px) > 24 and max(abs(a - b) for a, b in zip(px, BAR)) > 16


def frame_box(shot, client):
    """The bounding box of the pixels inside the client area that are neither black nor the bars'
    colour, client pixels."""
    _, _, rows = shot
    cx, cy, cw, ch = client
    xs, ys = [], []
    for y in range(max(cy, 0), min(cy + ch, len(rows))):
        row = rows[y]
        for x in range(max(cx, 0), min(cx + cw, len(row))):
            if lit(row[x]):
                xs.append(x - cx)
                ys.append(y - cy)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def game_area(launch):
    """The frame the game launches with on a surface: on one wider than tall the largest 9:16
    area inside it, else the whole surface."""
    lw, lh = launch
    return (max(1, lh * 9 // 16), lh) if lw > lh else (lw, lh)


def expected_box(launch, client):
    fw, fh = game_area(launch)
    cw, ch = client[2], client[3]
    fit = min(cw / fw, ch / fh)
    w, h = round(fw * fit), round(fh * fit)
    x0, y0 = (cw - w) // 2, (ch - h) // 2
    return (x0, y0, x0 + w, y0 + h)


def save(shot, name, client=None):
    os.makedirs(OUT, exist_ok=True)
    width, height, rows = shot
    if client:
        cx, cy, cw, ch = client
        rows = [r[max(cx, 0):cx + cw] for r in rows[max(cy, 0):cy + ch]]
        width, height = len(rows[0]), len(rows)
    write_png(os.path.join(OUT, name + ".png"), width, height, rows)


# ---- the checks --------------------------------------------------------------------------------

# Whatever hangs, a session ends with a trace of where (re-armed for each session).
SESSION_WATCHDOG_S = 300


@contextlib.contextmanager
def session(label, width, height, manager, extra=(), ads="http://127.0.0.1:9"):
    """A fresh width x height screen, with the window manager `manager` names (see Screen), and the game on it at its main
    menu: yields the Game, or None after a failure line saying what was seen. Everything is
    closed on the way out."""
    faulthandler.dump_traceback_later(SESSION_WATCHDOG_S, exit=True)
    screen = game = None
    try:
        try:
            screen = Screen(width, height, manager)
        except ScreenError as e:
            fail(f"{label}: the screen could not be set up", str(e))
            yield None
            return
        game = Game(screen, extra, ads)
        try:
            yield game if game.reach_menu(label) else None
        except (RuntimeError, subprocess.SubprocessError, OSError) as e:
            # A tool that failed (xdotool, xwininfo, xwd): say what it said and what the screen showed.
            fail(f"{label}: {e}", game.describe())
    finally:
        if game:
            game.close()
        if screen:
            screen.close()
        faulthandler.cancel_dump_traceback_later()


def check_sizes():
    # name, what the player does (resize W H / key F11), the game's extra flags
    cases = [
        ("landscape", [("resize", 1000, 560)], ()),
        ("narrow-portrait", [("resize", 300, 900)], ()),
        ("fullscreen", [("key", "F11")], ()),
        ("fullscreen-and-back", [("key", "F11"), ("key", "F11")], ()),
        ("landscape-launch", [], ("--window", "1200x600")),
        # (small enough to stay on the screen where the landscape window was centred)
        ("landscape-launch-then-portrait", [("resize", 450, 780)], ("--window", "1200x600")),
    ]
    for manager in (True, False):
        for name, actions, extra in cases:
            label = f"{name} {'with' if manager else 'without'} a window manager"
            with session(label, 1600, 1000, manager, extra) as game:
                if not game:
                    continue
                screen = game.screen
                launch = game.client()[2:]
                for action in actions:
                    if action[0] == "resize":
                        game.resize(action[1], action[2])
                    else:
                        game.key(action[1])
                    game.settle()
                client = game.client()
                shot = screen.screenshot()
                tag = name + ("-wm" if manager else "-nowm")
                save(shot, tag, client)
                if name == "fullscreen" and (client[2], client[3]) != (screen.width, screen.height):
                    fail(f"{label}: the window is {client[2]}x{client[3]}, not the whole {screen.width}x{screen.height} screen")
                if name == "fullscreen-and-back" and (client[2], client[3]) != launch:
                    fail(f"{label}: back from fullscreen the window is {client[2]}x{client[3]}, was {launch[0]}x{launch[1]}")
                box = frame_box(shot, client)
                want = expected_box(launch, client)
                if box is None:
                    fail(label + ": the window is black")
                    continue
                if any(abs(a - b) > 2 for a, b in zip(box, want)):
                    fail(f"{label}: in a {client[2]}x{client[3]} window the picture covers {box}, expected {want} "
                         f"(the whole {launch[0]}x{launch[1]} launch frame, centred)")
                left, right = box[0], client[2] - box[2]
                top, bottom = box[1], client[3] - box[3]
                if abs(left - right) > 1 or abs(top - bottom) > 1:
                    fail(f"{label}: bars left/right {left}/{right}, top/bottom {top}/{bottom}")
                # The play button, where the picture shows it; first level with it on the left
                # bar, where a click does nothing.
                px = client[0] + box[0] + PLAY_AT[0] * (box[2] - box[0])
                py = client[1] + box[1] + PLAY_AT[1] * (box[3] - box[1])
                if box[0] >= 4:
                    game.click(client[0] + box[0] // 2, int(py))
                    if game.wait_for(r" (scene Scene_MainGame$|sound Sound/button)", 1.5):
                        fail(f"{label}: a click on the bar at ({client[0] + box[0] // 2}, {int(py)}) did something")
                        continue
                game.click(int(px), int(py))
                if not game.wait_for(r" scene Scene_MainGame$", 5):
                    fail(f"{label}: a click on the play button at ({int(px)}, {int(py)}) started no run", game.describe())
                else:
                    print(f"ok: {label}: window {client[2]}x{client[3]}, picture {box}, the click started a run", flush=True)


def check_default():
    for manager in (True, False):
        label = f"1366x768 screen {'with' if manager else 'without'} a window manager"
        with session(label, 1366, 768, manager) as game:
            if not game:
                continue
            screen = game.screen
            x, y, w, h = game.client()
            # The frame the window manager drew around it.
            top = left = bottom = right = 0
            extents = screen.run(["xprop", "-id", game.window, "_NET_FRAME_EXTENTS"], check=False)
            m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
            if m:
                left, right, top, bottom = map(int, m.groups())
            if manager and top == 0:
                fail(f"{label}: the window manager reported no frame (xprop said {extents.strip()!r})", game.describe())
            outer = (x - left, y - top, x + w + right, y + h + bottom)
            if outer[0] < 0 or outer[1] < 0 or outer[2] > screen.width or outer[3] > screen.height:
                fail(f"{label}: the window with its frame spans {outer}, off the {screen.width}x{screen.height} screen")
            if w * 16 != h * 9 or w > 540:
                fail(f"{label}: the window is {w}x{h}, not of the 540x960 shape")
            if h + top + bottom < screen.height - 16:
                fail(f"{label}: the window is {w}x{h}; a larger one of its shape fits")
            save(screen.screenshot(), "default-" + ("wm" if manager else "nowm"))
            print(f"ok: {label}: window {w}x{h} at ({x}, {y}), frame {left},{right},{top},{bottom}", flush=True)


def differs(a, b, client):
    cx, cy, cw, ch = client
    for y in range(cy, cy + ch, 3):
        if a[2][y][cx:cx + cw] != b[2][y][cx:cx + cw]:
            return True
    return False


def check_pause():
    with session("pause", 1600, 1000, True) as game:
        if not game:
            return
        screen = game.screen
        client = game.client()
        before = game.events().count("\n")
        game.key("p")
        game.settle()
        paused = [screen.screenshot()]
        time.sleep(1.0)
        paused.append(screen.screenshot())
        save(paused[0], "paused", client)
        if differs(paused[0], paused[1], client):
            fail("pause: the frame kept changing while paused")
        # The panel dims the frame: the middle band is dark where the menu is bright.
        cx, cy, cw, ch = client
        band = paused[0][2][cy + ch // 2 + 40][cx + 4:cx + cw - 4]
        if sum(sum(p) for p in band) / (3 * len(band)) > 110:
            fail("pause: no dark panel across the middle of the frame")
        # A click anywhere resumes; the menu's play button then starts a run.
        game.click(cx + cw // 2, cy + ch // 5)
        game.settle()
        running = [screen.screenshot()]
        save(running[0], "resumed", client)
        if not differs(paused[1], running[0], client):
            fail("pause: a click did not take the panel away")
        game.key("p")
        game.settle()
        game.key("p")
        game.settle()
        box = frame_box(screen.screenshot(), client)
        game.click(int(cx + box[0] + PLAY_AT[0] * (box[2] - box[0])), int(cy + box[1] + PLAY_AT[1] * (box[3] - box[1])))
        if not game.wait_for(r" scene Scene_MainGame$", 5):
            fail("pause: after P twice the play button started no run", game.describe())
        else:
            print("ok: pause froze the frame under its panel; a click and P resumed", flush=True)


def check_screen():
    # Without -noreset the server resets when its last established client leaves, closing a
    # connection whose handshake it has not read yet. The checks' short-lived tools come and go
    # while openbox and the game connect, so a busy machine once lost one of those: openbox
    # exited, or the game reached its menu with no window.
    label = "a client still in its handshake when the last other client leaves"
    try:
        screen = Screen(320, 240, False)
    except ScreenError as e:
        fail(f"{label}: the screen could not be set up", str(e))
        return
    pending = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    pending.settimeout(20)
    try:
        pending.connect(f"\0/tmp/.X11-unix/X{screen.number}")
        tool = subprocess.Popen(["xprop", "-root"], env=screen.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        tool.wait(20)
        # The server has seen the tool leave (its log says so) before the handshake goes out.
        deadline = time.time() + 20
        gone = False
        while not gone and time.time() < deadline:
            log = "\n".join(tail(screen.xvfb_log, 1000))
            m = re.search(rf"client (\d+) connected from .*pid={tool.pid}\b", log)
            gone = bool(m and re.search(rf"client {m.group(1)} disconnected", log))
            time.sleep(0.05)
        if not gone:
            fail(f"{label}: the server's log never showed the tool (pid {tool.pid}) leave", screen.describe())
            return
        # The handshake (little-endian, protocol 11.0, no authorization), then one request
        # (GetInputFocus: opcode 43, one 4-byte unit) whose 32-byte reply proves the connection
        # lives on.
        try:
            pending.sendall(b"l\0\x0b\0\0\0\0\0\0\0\0\0" + struct.pack("<BxH", 43, 1))
        except OSError as e:
            fail(f"{label}: the server closed the connection before its handshake ({e.strerror})", screen.describe())
            return

        def read(count):
            data = b""
            while len(data) < count:
                chunk = pending.recv(count - len(data))
                if not chunk:
                    raise ConnectionError(f"the server closed the connection after {len(data)} of {count} bytes")
                data += chunk
            return data

        head = read(8)
        if head[0] != 1:
            fail(f"{label}: the server refused the handshake (status {head[0]})", screen.describe())
            return
        read(4 * struct.unpack("<H", head[6:8])[0])
        reply = read(32)
        if reply[0] != 1:
            fail(f"{label}: GetInputFocus got {reply[:8]!r}, not a reply", screen.describe())
            return
        print(f"ok: {label}: the connection's handshake and first request were answered", flush=True)
    except (OSError, subprocess.SubprocessError) as e:
        fail(f"{label}: {e}", screen.describe())
    finally:
        pending.close()
        screen.close()


def named_windows(screen, name):
    """Ids of the screen's windows with that exact name. (xdotool's search misses the message
    box SDL makes, whose name is UTF-8 only; the window tree lists it.)"""
    tree = screen.run(["xwininfo", "-root", "-tree"], check=False)
    return [m.group(1) for m in re.finditer(r'^\s*(0x[0-9a-f]+) "' + re.escape(name) + '"', tree, re.M)]


def check_second():
    screen = Screen(1600, 1000, True)
    first = Game(screen)
    second = None
    try:
        if not first.reach_menu("second"):
            return
        second = Game(screen, data=first.data)
        box = []
        deadline = time.time() + 30
        while not box and second.proc.poll() is None and time.time() < deadline:
            box = named_windows(screen, "Already playing")
            time.sleep(0.1)
        if not box:
            fail(f"second: no box said the folder is in use (the second game {'exited with status ' + str(second.proc.returncode) if second.proc.poll() is not None else 'still runs'})")
            return
        first.settle()
        save(screen.screenshot(), "box")
        if len(named_windows(screen, "Tavrilo Candy")) != 1:
            fail("second: the second game opened a window of its own")
        if second.events().strip():
            fail("second: the second game ran: " + second.events().splitlines()[0])
        screen.run(["xdotool", "windowactivate", "--sync", box[0]], check=False)
        screen.run(["xdotool", "key", "Return"])
        try:
            status = second.proc.wait(10)
        except subprocess.TimeoutExpired:
            fail("second: closing the box did not end the second game")
            return
        if status != 3:
            fail(f"second: the second game exited with status {status}, not 3")
        client = first.client()
        box_at = frame_box(screen.screenshot(), client)
        cx, cy = client[0], client[1]
        first.click(int(cx + box_at[0] + PLAY_AT[0] * (box_at[2] - box_at[0])),
                    int(cy + box_at[1] + PLAY_AT[1] * (box_at[3] - box_at[1])))
        if not first.wait_for(r" scene Scene_MainGame$", 10):
            fail("second: the first game's play button started no run afterwards")
        elif status == 3:
            print("ok: a second game on the folder showed its box alone and exited 3; the first played on", flush=True)
    finally:
        if second:
            second.close()
        first.close()
        screen.close()

def window_state(screen, window):
    return screen.run(["xprop", "-id", window, "_NET_WM_STATE"], check=False)


def wait_exit(game, seconds):
    """Seconds until the game's process ended (None if it did not within `seconds`)."""
    start = time.time()
    try:
        game.proc.wait(seconds)
    except subprocess.TimeoutExpired:
        return None
    return time.time() - start


class SilentServer:
    """A loopback server that accepts connections and never answers: a download to it stays
    under way until it is cancelled."""
    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]

    def was_asked(self):
        """True when a download connected (it waits in the backlog, never answered)."""
        self.sock.setblocking(False)
        try:
            self.sock.accept()[0].close()
            return True
        except BlockingIOError:
            return False

    def close(self):
        self.sock.close()


def check_quit():
    # Maximised, then fullscreen and out again: maximised as before.
    label = "F11 twice from maximised"
    with session(label, 1600, 1000, True) as game:
        if game:
            screen = game.screen
            # As a player maximises: a double click on the title bar (openbox's default binding).
            x, y, w, _ = game.client()
            screen.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(max(0, y - 8))])
            screen.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
            game.settle()
            before = game.client()
            state = window_state(screen, game.window)
            if "MAXIMIZED_HORZ" not in state:
                fail(f"{label}: the window manager did not maximise the window ({state.strip()})", game.describe())
            else:
                game.key("F11")
                game.settle()
                full = game.client()
                game.key("F11")
                game.settle()
                after = game.client()
                state = window_state(screen, game.window)
                if "MAXIMIZED_HORZ" not in state or "MAXIMIZED_VERT" not in state:
                    fail(f"{label}: back from fullscreen the window is not maximised ({state.strip()})")
                elif after[2:] != before[2:]:
                    fail(f"{label}: back from fullscreen the window is {after[2]}x{after[3]}, was {before[2]}x{before[3]}")
                else:
                    print(f"ok: {label}: maximised {before[2]}x{before[3]}, fullscreen {full[2]}x{full[3]}, "
                          f"maximised again {after[2]}x{after[3]}", flush=True)

    # Ctrl+Q and the window's close, each with an ad download hanging; M just before Ctrl+Q.
    # The bound is generous (a loaded machine); the time measured is printed.
    for how in ("ctrl+q", "close"):
        label = f"quitting by {how}"
        server = SilentServer()
        try:
            with session(label, 1000, 1000, True, ads=f"http://127.0.0.1:{server.port}") as game:
                if not game:
                    continue
                if how == "ctrl+q":
                    game.key("m")
                    game.settle()
                    game.key("ctrl+q")
                else:
                    # What the window manager's close button sends (WM_DELETE_WINDOW).
                    game.key("alt+F4")
                took = wait_exit(game, 5)
                if not server.was_asked():
                    fail(f"{label}: no download was under way to quit from")
                if took is None:
                    fail(f"{label}: the process still runs 5 s later", game.describe())
                    continue
                if game.proc.returncode != 0:
                    fail(f"{label}: exit status {game.proc.returncode}", game.describe())
                print(f"ok: {label}: the process ended {took * 1000:.0f} ms after the request, status "
                      f"{game.proc.returncode}", flush=True)
                if how == "ctrl+q":
                    prefs = os.path.join(game.data, "host-preferences.txt")
                    text = open(prefs).read() if os.path.exists(prefs) else ""
                    if "muted 1" not in text and "muted true" not in text:
                        fail(f"{label}: the mute was not kept ({text!r})")
        finally:
            server.close()


def map_state(screen, window):
    """xwininfo's word for the window's map state: IsUnMapped, IsUnviewable, IsViewable (None if
    it said none)."""
    m = re.search(r"Map State:\s+(\w+)", screen.run(["xwininfo", "-id", window], check=False))
    return m.group(1) if m else None


def check_silent():
    # A window manager that takes the game's map request and never carries it out: the game plays
    # on with its window unshown, says so once, and SIGTERM ends it at once, at its menu and
    # while it still waits for the window at its start.
    warning = "W/window: the window manager has not shown the window"
    for when in ("at the menu", "while it waits for its window"):
        label = f"SIGTERM {when} under a window manager that never shows it"
        try:
            screen = Screen(1600, 1000, "silent")
        except ScreenError as e:
            fail(f"{label}: the screen could not be set up", str(e))
            continue
        game = Game(screen)
        try:
            if when == "at the menu":
                if not game.reach_menu(label):
                    continue
                said = open(game.err_path, errors="replace").read().count(warning)
                state = map_state(screen, game.window)
                if said != 1:
                    fail(f"{label}: the warning came {said} times, not once", game.describe())
                if state != "IsUnMapped":
                    fail(f"{label}: the window's map state is {state} though nobody mapped it", game.describe())
            else:
                deadline = time.time() + 30
                while "map request" not in screen.manager_said() and game.proc.poll() is None and time.time() < deadline:
                    time.sleep(0.02)
                if "map request" not in screen.manager_said():
                    fail(f"{label}: the game never asked for its window to be mapped", game.describe())
                    continue
            before = len(failures)
            game.proc.send_signal(signal.SIGTERM)
            took = wait_exit(game, 10)
            if took is None:
                fail(f"{label}: the game still runs 10 s after SIGTERM", game.describe())
            elif game.proc.returncode != 0:
                fail(f"{label}: exit status {game.proc.returncode} after SIGTERM", game.describe())
            elif len(failures) == before:
                print(f"ok: {label}: it ended {took * 1000:.0f} ms after SIGTERM", flush=True)
        finally:
            game.close()
            screen.close()

    # One that maps the window 8 s after it asked (after the game's warning): the window then
    # shows, the menu's play button starts a run, and Ctrl+Q ends the game.
    label = "a window manager that shows the window 8 s late"
    with session(label, 1600, 1000, 8) as game:
        if not game:
            return
        screen = game.screen
        deadline = time.time() + 60
        state = None
        while time.time() < deadline and game.proc.poll() is None:
            state = map_state(screen, game.window)
            if state == "IsViewable":
                break
            time.sleep(0.1)
        errors = open(game.err_path, errors="replace").read()
        if state != "IsViewable":
            fail(f"{label}: the window never showed (its map state: {state})", game.describe())
            return
        said_late = warning in errors and "showed the window" in errors
        if not said_late:
            fail(f"{label}: the game did not say the window came late", game.describe())
        game.settle()
        client = game.client()
        box = frame_box(screen.screenshot(), client)
        if box is None:
            fail(f"{label}: the window is black", game.describe())
            return
        game.click(int(client[0] + box[0] + PLAY_AT[0] * (box[2] - box[0])),
                   int(client[1] + box[1] + PLAY_AT[1] * (box[3] - box[1])))
        if not game.wait_for(r" scene Scene_MainGame$", 10):
            fail(f"{label}: the play button started no run", game.describe())
            return
        game.key("ctrl+q")
        took = wait_exit(game, 5)
        if took is None or game.proc.returncode != 0:
            fail(f"{label}: Ctrl+Q did not end the game (it {process_state(game.proc)})", game.describe())
        elif said_late:
            print(f"ok: {label}: the window showed {client[2]}x{client[3]}, the play button started a run, "
                  f"Ctrl+Q ended it in {took * 1000:.0f} ms", flush=True)


def main():
    for tool in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo", "xprop"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is not installed (scripts/setup.sh --with-tests installs it)")
            return 1
    {"sizes": check_sizes, "default": check_default, "pause": check_pause, "quit": check_quit,
     "second": check_second, "screen": check_screen, "silent": check_silent}[MODE]()
    print(f"{'FAILED' if failures else 'passed'}: window {MODE} ({len(failures)} failure(s)); screenshots in {OUT}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
