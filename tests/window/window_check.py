#!/usr/bin/env python3
"""The desktop window as a player handles it, on a virtual X screen (Xvfb), with a window
manager (openbox) and without one.

  window_check.py GAME sizes    resize to landscape and narrow portrait, F11 in, F11 in and out:
                                each time the whole launch frame shows, centred between equal
                                black bars, and a click on the play button starts a run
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

Needs Xvfb, openbox, xdotool, xwd and xwininfo (scripts/setup.sh --with-tests installs them).
Screenshots of the last run stay in OUT (third argument, default /tmp/tavrilo-window-check).
Exit status 0 when every check passed; each failure prints one line.
"""
import faulthandler
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

GAME = sys.argv[1]
MODE = sys.argv[2]
OUT = sys.argv[3] if len(sys.argv) > 3 else "/tmp/tavrilo-window-check"

# The menu's play button, as fractions of the frame (centre; the canvas is 1136 points high and
# the button's centre lies 585 points below its top edge).
PLAY_AT = (0.5, 585.0 / 1136.0)

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


# ---- the X screen ------------------------------------------------------------------------------

class Screen:
    def __init__(self, width, height, window_manager):
        self.width, self.height = width, height
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), SDL_AUDIODRIVER="dummy")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            # openbox announces itself on the root window once it manages the screen.
            deadline = time.time() + 20
            while time.time() < deadline:
                answer = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
                if "_NET_SUPPORTING_WM_CHECK" in answer and "not found" not in answer:
                    break
                time.sleep(0.05)

    def run(self, argv, check=True):
        p = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=20)
        if check and p.returncode != 0:
            raise RuntimeError(" ".join(argv) + ": " + (p.stderr + p.stdout).strip())
        return p.stdout

    def close(self):
        for p in (self.wm, self.xvfb):
            if p:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    def screenshot(self):
        """The whole screen as (width, height, rows of (r, g, b))."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, stdout=subprocess.PIPE, check=True,
                              timeout=20).stdout
        return read_xwd(data)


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
        last = None
        while time.time() < deadline:
            last = subprocess.run(["xdotool", "search", "--name", "^Tavrilo Candy$"], env=self.screen.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20)
            ids = [w for w in last.stdout.split() if w.isdigit()]
            if ids:
                self.window = ids[0]
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        # Seen once on a loaded 2-core machine: the game at its menu, yet xdotool found no window
        # for 30 s. Say what xdotool said and look the window up in the screen's tree instead.
        tree = self.screen.run(["xwininfo", "-root", "-tree"], check=False)
        print(f"  note: xdotool found no window (status {last.returncode if last else '-'}, "
              f"stderr {last.stderr.strip() if last else ''!r}); the screen's windows:\n    "
              + "\n    ".join(tree.splitlines()[:20]), flush=True)
        m = re.search(r'^\s*(0x[0-9a-f]+) "Tavrilo Candy"', tree, re.M)
        if m:
            self.window = str(int(m.group(1), 16))
            return True
        return False

    def client(self):
        """The client area on the screen: x, y, width, height (screen pixels)."""
        info = self.screen.run(["xwininfo", "-id", self.window])
        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def reach_menu(self, label):
        """Waits for the window and the main menu; False (after one failure line) if neither came."""
        # Generous waits: on a busy machine frames are slow, and the real clock's stall clamp then
        # makes game time run slower than real time.
        found = self.find_window()
        if found and self.wait_for(r" scene Scene_MainMenu$", 60):
            self.settle()
            return True
        if self.proc.poll() is not None:
            fail(f"{label}: the game exited with status {self.proc.returncode}")
        elif not found:
            fail(label + ": the game's window never appeared")
        else:
            fail(label + ": the menu never showed")
        for name, text in (("events", self.events()), ("stderr", open(self.err_path).read())):
            print(f"  last {name} lines:\n    " + "\n    ".join(text.splitlines()[-12:]), flush=True)
        return False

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
    return max(px) > 24


def frame_box(shot, client):
    """The bounding box of non-black pixels inside the client area, client pixels."""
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


def expected_box(launch, client):
    fw, fh = launch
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

def check_sizes():
    # name, what the player does (resize W H / key F11)
    cases = [
        ("landscape", [("resize", 1000, 560)]),
        ("narrow-portrait", [("resize", 300, 900)]),
        ("fullscreen", [("key", "F11")]),
        ("fullscreen-and-back", [("key", "F11"), ("key", "F11")]),
    ]
    for manager in (True, False):
        for name, actions in cases:
            label = f"{name} {'with' if manager else 'without'} a window manager"
            screen = Screen(1600, 1000, manager)
            game = Game(screen)
            try:
                if not game.reach_menu(label):
                    continue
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
                # The play button, where the picture shows it.
                px = client[0] + box[0] + PLAY_AT[0] * (box[2] - box[0])
                py = client[1] + box[1] + PLAY_AT[1] * (box[3] - box[1])
                game.click(int(px), int(py))
                if not game.wait_for(r" scene Scene_MainGame$", 5):
                    fail(f"{label}: a click on the play button at ({int(px)}, {int(py)}) started no run")
                else:
                    print(f"ok: {label}: window {client[2]}x{client[3]}, picture {box}, the click started a run", flush=True)
            finally:
                game.close()
                screen.close()


def check_default():
    for manager in (True, False):
        label = f"1366x768 screen {'with' if manager else 'without'} a window manager"
        screen = Screen(1366, 768, manager)
        game = Game(screen)
        try:
            if not game.reach_menu(label):
                continue
            x, y, w, h = game.client()
            # The frame the window manager drew around it.
            top = left = bottom = right = 0
            extents = screen.run(["xprop", "-id", game.window, "_NET_FRAME_EXTENTS"], check=False)
            m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
            if m:
                left, right, top, bottom = map(int, m.groups())
            if manager and top == 0:
                fail(label + ": the window manager reported no frame")
            outer = (x - left, y - top, x + w + right, y + h + bottom)
            if outer[0] < 0 or outer[1] < 0 or outer[2] > screen.width or outer[3] > screen.height:
                fail(f"{label}: the window with its frame spans {outer}, off the {screen.width}x{screen.height} screen")
            if w * 16 != h * 9 or w > 540:
                fail(f"{label}: the window is {w}x{h}, not of the 540x960 shape")
            if h + top + bottom < screen.height - 16:
                fail(f"{label}: the window is {w}x{h}; a larger one of its shape fits")
            save(screen.screenshot(), "default-" + ("wm" if manager else "nowm"))
            print(f"ok: {label}: window {w}x{h} at ({x}, {y}), frame {left},{right},{top},{bottom}", flush=True)
        finally:
            game.close()
            screen.close()


def differs(a, b, client):
    cx, cy, cw, ch = client
    for y in range(cy, cy + ch, 3):
        if a[2][y][cx:cx + cw] != b[2][y][cx:cx + cw]:
            return True
    return False


def check_pause():
    screen = Screen(1600, 1000, True)
    game = Game(screen)
    try:
        if not game.reach_menu("pause"):
            return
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
            fail("pause: after P twice the play button started no run")
        else:
            print("ok: pause froze the frame under its panel; a click and P resumed", flush=True)
    finally:
        game.close()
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
        import socket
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
    screen = Screen(1600, 1000, True)
    game = Game(screen)
    try:
        if game.reach_menu(label):
            # As a player maximises: a double click on the title bar (openbox's default binding).
            x, y, w, _ = game.client()
            screen.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(max(0, y - 8))])
            screen.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
            game.settle()
            before = game.client()
            if "MAXIMIZED_HORZ" not in window_state(screen, game.window):
                fail(label + ": the window manager did not maximise the window")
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
    finally:
        game.close()
        screen.close()

    # Ctrl+Q and the window's close, each with an ad download hanging; M just before Ctrl+Q.
    # The bound is generous (a loaded machine); the time measured is printed.
    for how in ("ctrl+q", "close"):
        label = f"quitting by {how}"
        server = SilentServer()
        screen = Screen(1000, 1000, True)
        url = f"http://127.0.0.1:{server.port}"
        game = Game(screen, ads=url)
        try:
            if not game.reach_menu(label):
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
                fail(f"{label}: the process still runs 5 s later")
                continue
            if game.proc.returncode != 0:
                fail(f"{label}: exit status {game.proc.returncode}")
            print(f"ok: {label}: the process ended {took * 1000:.0f} ms after the request, status "
                  f"{game.proc.returncode}", flush=True)
            if how == "ctrl+q":
                prefs = os.path.join(game.data, "host-preferences.txt")
                text = open(prefs).read() if os.path.exists(prefs) else ""
                if "muted 1" not in text and "muted true" not in text:
                    fail(f"{label}: the mute was not kept ({text!r})")
        finally:
            game.close()
            screen.close()
            server.close()


def main():
    # Whatever hangs, the run ends with a trace of where.
    faulthandler.dump_traceback_later(240, exit=True)
    for tool in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo", "xprop"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is not installed (scripts/setup.sh --with-tests installs it)")
            return 1
    {"sizes": check_sizes, "default": check_default, "pause": check_pause, "quit": check_quit,
     "second": check_second}[MODE]()
    print(f"{'FAILED' if failures else 'passed'}: window {MODE} ({len(failures)} failure(s)); screenshots in {OUT}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
