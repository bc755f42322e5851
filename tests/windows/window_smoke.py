#!/usr/bin/env python3
"""The Windows game's window under wine on a virtual X screen (Xvfb, no window manager): the menu
is shown (its scene line arrives and the window's picture is lit), and a click on the play button
starts a run.

  window_smoke.py GAME_EXE OUT_DIR

Needs Xvfb, xdotool, xwd and ImageMagick's convert (scripts/windows/setup.sh --with-tests). The
screenshot and the game's output stay in OUT_DIR. Exit status 0 when every check passed."""
import fcntl
import os
import subprocess
import sys
import tempfile
import threading
import time

EXE, OUT = sys.argv[1], sys.argv[2]
SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The menu's play button, as fractions of the frame (the canvas is 1136 points high and the
# button's centre lies 585 points below its top edge).
PLAY_AT = (0.5, 585.0 / 1136.0)
WINDOW = (360, 640)


ENV_SCRIPT = f'source "{SRC}/scripts/windows/wine-env.sh"'


def window_session(display):
    """wine's settings (scripts/windows/wine-env.sh) for a prefix of our own whose server and
    desktop are started on this display: wine binds a server's desktop to the display it starts
    with. One session at a time per machine (a lock held until the process exits); a server left
    by an earlier session is ended first."""
    root = subprocess.run(["bash", "-c", ENV_SCRIPT + ' && printf %s "$TC_WINE_ROOT"'],
                          stdout=subprocess.PIPE, text=True, check=True).stdout
    prefix = os.environ.get("TC_WINE_WINDOW_PREFIX", root + "/wine-window-prefix")
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    lock = open(prefix + ".session.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    script = (ENV_SCRIPT + " && { wineserver -k; wineserver -w; } </dev/null >/dev/null 2>&1;"
              " wine_start && env -0")
    raw = subprocess.run(["bash", "-c", script], stdout=subprocess.PIPE, check=True,
                         env=dict(os.environ, TC_WINE_PREFIX=prefix, DISPLAY=display)).stdout
    env = dict(item.split("=", 1) for item in raw.decode().split("\0") if "=" in item)
    return env, lock


def end_session(env):
    for argv in (["wineserver", "-k"], ["wineserver", "-w"]):
        subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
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
        xvfb.kill()
        raise SystemExit("FAIL: Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


class Game:
    def __init__(self, env, data):
        self.lines = []
        self.cond = threading.Condition()
        self.stderr = open(os.path.join(OUT, "game.stderr"), "w")
        self.proc = subprocess.Popen(
            ["wine", EXE, "--window", f"{WINDOW[0]}x{WINDOW[1]}", "--event-log", "--seed", "1",
             "--data-dir", data, "--ad-config-url", "http://127.0.0.1:9/c.xml",
             "--ad-list-url", "http://127.0.0.1:9/l.xml"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_for(self, text, seconds):
        deadline = time.time() + seconds
        with self.cond:
            while not any(text in line for line in self.lines):
                left = deadline - time.time()
                if left <= 0 or self.proc.poll() is not None:
                    return any(text in line for line in self.lines)
                self.cond.wait(min(left, 0.2))
        return True

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.stderr.close()
        with open(os.path.join(OUT, "events.log"), "w") as f:
            f.write("\n".join(self.lines) + "\n")


def run(env, argv):
    return subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20)


def find_window(env, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = run(env, ["xdotool", "search", "--onlyvisible", "--name", "Tavrilo Candy"]).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def geometry(env, window):
    fields = {}
    for line in run(env, ["xdotool", "getwindowgeometry", "--shell", window]).stdout.splitlines():
        key, _, value = line.partition("=")
        fields[key] = int(value) if value.lstrip("-").isdigit() else value
    return fields["X"], fields["Y"], fields["WIDTH"], fields["HEIGHT"]


def lit_fraction(env, window, path):
    """The share of the window's pixels that are not black, from a screenshot saved at path."""
    xwd = subprocess.run(["xwd", "-silent", "-id", window], env=env, stdout=subprocess.PIPE, timeout=20).stdout
    subprocess.run(["convert", "xwd:-", path], input=xwd, check=True, timeout=20)
    mean = subprocess.run(["convert", path, "-colorspace", "gray", "-threshold", "2%", "-format", "%[fx:mean]", "info:"],
                          stdout=subprocess.PIPE, text=True, check=True, timeout=20).stdout
    return float(mean)


def main():
    os.makedirs(OUT, exist_ok=True)
    failures = []
    xvfb, display = start_xvfb()
    env, lock = window_session(display)
    env = dict(env, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    data = tempfile.mkdtemp(prefix="tavrilo-win-window-")
    game = Game(env, data)
    try:
        if not game.wait_for("scene Scene_MainMenu", 60):
            failures.append("the menu never showed (no scene line within 60 s)")
            return failures
        window = find_window(env)
        if window is None:
            failures.append("no visible window named Tavrilo Candy")
            return failures
        time.sleep(0.5)  # a few frames of the menu
        x, y, w, h = geometry(env, window)
        lit = lit_fraction(env, window, os.path.join(OUT, "menu.png"))
        if lit < 0.3:
            failures.append(f"the menu's window is dark ({lit:.0%} of it lit)")
        px, py = x + int(PLAY_AT[0] * w), y + int(PLAY_AT[1] * h)
        run(env, ["xdotool", "mousemove", str(px), str(py)])
        time.sleep(0.1)
        run(env, ["xdotool", "click", "1"])
        if not game.wait_for("scene Scene_MainGame", 20):
            failures.append(f"a click on the play button at ({px}, {py}) in the {w}x{h} window started no run")
        else:
            print(f"ok: window {w}x{h} at ({x}, {y}), the menu {lit:.0%} lit, the click started a run", flush=True)
        return failures
    finally:
        game.stop()
        end_session(env)
        lock.close()
        xvfb.kill()
        subprocess.run(["rm", "-rf", data])


if __name__ == "__main__":
    problems = main()
    for p in problems:
        print("FAIL: " + p, flush=True)
    sys.exit(1 if problems else 0)
