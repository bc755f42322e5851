#!/usr/bin/env python3
"""Peak memory of the desktop game over a number of runs played by the autoplay bot.

Starts the real executable with a window (`tavrilo-candy --autoplay --event-log`), on its own
Xvfb display (--display xvfb) or on SDL's dummy video driver (--display dummy), with SDL's dummy
audio driver (SDL_mixer still decodes and mixes; nothing reaches the speakers). The game runs on
the real clock, so this takes as long as the runs do (about 1.5 minutes a run).

A run has ended when the event log reports one of the two game-over sounds. Once RUNS runs have
ended, VmHWM and VmRSS are read from /proc/<pid>/status and the resident memory is broken down by
mapping (from /proc/<pid>/smaps), then the game is asked to close (SIGTERM, which SDL turns into
a quit) and its own summary line is read for cross-checking.

Prints progress to stderr, a summary line to stdout, and with --json FILE writes:
  {"label", "display", "renderer_option", "renderer", "runs", "seconds", "hwm_kb", "rss_kb",
   "bot_runs_started", "bot_hwm_kb", "top_mappings": [[name, rss_kb], ...]}
Exit status 1 when the runs did not complete within --timeout seconds or the game died.
"""
import argparse
import collections
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

DISCARD = "http://127.0.0.1:9/"
GAME_OVER = re.compile(r" sound Sound/dead_(top|bottom)\.mp3 ")
BOT_SUMMARY = re.compile(r"^autoplay: t=\S+ runs=(\d+) .* hwm_kb=(-?\d+)")
RENDERER = re.compile(r"^I/window: renderer (.*)$")


def read_status(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmHWM", "VmRSS"):
                    fields[key] = int(value.split()[0])
    except OSError:
        pass
    return fields


def top_mappings(pid, count=10):
    """Resident kB per mapped file (anonymous memory as [heap], [anon], [stack])."""
    totals = collections.Counter()
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                parts = line.split()
                if not parts:
                    continue
                if re.match(r"^[0-9a-f]+-[0-9a-f]+$", parts[0]):
                    name = parts[5] if len(parts) > 5 else "[anon]"
                    if name.startswith("[stack"):
                        name = "[stack]"
                elif parts[0] == "Rss:" and name is not None:
                    totals[name] += int(parts[1])
    except OSError:
        return []
    return [[n, kb] for n, kb in totals.most_common(count)]


def start_xvfb():
    """Starts Xvfb on a free display; returns (process, display string)."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        xvfb.wait()
        raise SystemExit("peak_memory: Xvfb did not start")
    return xvfb, ":" + number


def stop(process, grace):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="path to tavrilo-candy")
    parser.add_argument("--runs", type=int, default=10, help="runs to play (default 10)")
    parser.add_argument("--display", choices=("xvfb", "dummy"), default="xvfb")
    parser.add_argument("--renderer", choices=("default", "software"), default="default",
                        help="default: SDL's choice for the window (OpenGL where a GL driver exists); "
                             "software: SDL's software renderer, and no GL driver loaded to probe it")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=3600, help="seconds of wall time at most")
    parser.add_argument("--label", default="", help="name of this configuration in the output")
    parser.add_argument("--json", help="write the figures to this file")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs takes at least 1")
    label = args.label or args.display + ("+software" if args.renderer == "software" else "")

    env = dict(os.environ)
    env["SDL_AUDIODRIVER"] = "dummy"
    env.pop("SDL_RENDER_DRIVER", None)
    env.pop("SDL_FRAMEBUFFER_ACCELERATION", None)
    if args.renderer == "software":
        env["SDL_RENDER_DRIVER"] = "software"
        # Otherwise SDL opens a hidden OpenGL window to decide how to present the window surface,
        # which loads the system's GL driver (Mesa's llvmpipe here: some 90 MB) for nothing.
        env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
    xvfb = None
    if args.display == "xvfb":
        xvfb, display = start_xvfb()
        env["DISPLAY"] = display
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("WAYLAND_DISPLAY", None)
    else:
        env["SDL_VIDEODRIVER"] = "dummy"

    data = tempfile.TemporaryDirectory(prefix="tavrilo-memory-")
    cmd = [args.exe, "--autoplay", "--event-log", "--seed", str(args.seed), "--data-dir", data.name,
           "--ad-config-url", DISCARD + "Game_Ad_Configure.xml",
           "--ad-list-url", DISCARD + "Game_Ad.xml"]
    game = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    ended = threading.Event()
    state = {"runs": 0, "renderer": "", "bot_runs": None, "bot_hwm_kb": None}
    lock = threading.Lock()

    def read_events():
        for line in game.stdout:
            if GAME_OVER.search(line):
                with lock:
                    state["runs"] += 1
                    if state["runs"] >= args.runs:
                        ended.set()
        ended.set()  # the game closed its output: it has exited

    def read_log():
        for line in game.stderr:
            line = line.rstrip("\n")
            if m := RENDERER.match(line):
                state["renderer"] = m.group(1)
            if m := BOT_SUMMARY.match(line):
                state["bot_runs"], state["bot_hwm_kb"] = int(m.group(1)), int(m.group(2))

    readers = [threading.Thread(target=read_events, daemon=True),
               threading.Thread(target=read_log, daemon=True)]
    for reader in readers:
        reader.start()

    started = time.monotonic()
    last_note = started
    status, mappings = {}, []
    try:
        while not ended.wait(timeout=1.0):
            now = time.monotonic()
            status = read_status(game.pid) or status
            if now - last_note >= 30:
                last_note = now
                with lock:
                    runs = state["runs"]
                sys.stderr.write(f"peak_memory[{label}]: {runs}/{args.runs} runs after {now - started:.0f} s, "
                                 f"peak {status.get('VmHWM', 0) / 1024:.1f} MiB\n")
            if now - started > args.timeout:
                break
        with lock:
            runs = state["runs"]
        seconds = time.monotonic() - started
        if game.poll() is None:
            status = read_status(game.pid) or status
            mappings = top_mappings(game.pid)
    finally:
        stop(game, grace=15)
        for reader in readers:
            reader.join(timeout=5)
        if xvfb:
            stop(xvfb, grace=5)
        data.cleanup()

    figures = {
        "label": label,
        "display": args.display,
        "renderer_option": args.renderer,
        "renderer": state["renderer"],
        "runs": runs,
        "seconds": seconds,
        "hwm_kb": status.get("VmHWM", -1),
        "rss_kb": status.get("VmRSS", -1),
        "bot_runs_started": state["bot_runs"],
        "bot_hwm_kb": state["bot_hwm_kb"],
        "top_mappings": mappings,
    }
    print(f"peak_memory[{label}]: {runs} runs in {seconds:.0f} s, renderer {state['renderer'] or '?'}: "
          f"peak {figures['hwm_kb'] / 1024:.1f} MiB, resident at the end {figures['rss_kb'] / 1024:.1f} MiB")
    for name, kb in mappings[:6]:
        print(f"    {kb / 1024:7.1f} MiB  {name}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(figures, out, indent=2)
    if runs < args.runs:
        sys.stderr.write(f"peak_memory[{label}]: only {runs} of {args.runs} runs ended "
                         f"(exit status {game.returncode})\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
