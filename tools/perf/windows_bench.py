#!/usr/bin/env python3
"""The Windows build's figures, each against the Linux build in the same run:

  - the zip's size (goal: at most 8 MB);
  - the .exe's start to exit headless under wine (`--headless --quit-after 0.02`, a fresh data
    folder each time) against the Linux executable's, runs alternated, medians and their ratio;
  - the frame logic (bench/frame_logic.cpp: one 60 Hz frame of a run in progress) under wine
    against native Linux, rounds alternated, medians and their ratio (goal: at most 1.3 times).

  windows_bench.py --zip ZIP --exe WIN_EXE --linux-exe LINUX_EXE --frame-exe WIN_FRAME \
                   --linux-frame-exe LINUX_FRAME [--repeat N] [--rounds N] [--json FILE]

Wine's settings come from scripts/windows/wine-env.sh (its server started first, so no run pays
for it). Prints one table."""
import argparse
import json
import os
import re
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(HERE))
DISCARD = "http://127.0.0.1:9/"


def wine_env():
    script = f'source "{SRC}/scripts/windows/wine-env.sh" && wine_start && env -0'
    raw = subprocess.run(["bash", "-c", script], stdout=subprocess.PIPE, check=True).stdout
    env = dict(item.split("=", 1) for item in raw.decode().split("\0") if "=" in item)
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    return env


def start_to_exit_ms(prefix, exe, env):
    with tempfile.TemporaryDirectory(prefix="tavrilo-winbench-") as data:
        cmd = prefix + [exe, "--headless", "--quit-after", "0.02", "--seed", "1", "--data-dir", data,
                        "--ad-config-url", DISCARD + "c.xml", "--ad-list-url", DISCARD + "l.xml"]
        start = time.perf_counter()
        done = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
        wall = (time.perf_counter() - start) * 1000.0
    if done.returncode != 0:
        raise SystemExit(f"windows_bench: {exe} exited with {done.returncode}: {done.stderr.decode()[-400:]}")
    return wall


def frame_us(prefix, exe, env):
    out = subprocess.run(prefix + [exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, check=True).stdout
    match = re.search(r"us_per_frame=([0-9.]+)", out)
    if not match:
        raise SystemExit(f"windows_bench: no figure from {exe}: {out!r}")
    return float(match.group(1))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--zip", required=True)
    p.add_argument("--exe", required=True, help="the Windows tavrilo-candy.exe")
    p.add_argument("--linux-exe", required=True)
    p.add_argument("--frame-exe", required=True, help="the Windows tavrilo-frame-bench.exe")
    p.add_argument("--linux-frame-exe", required=True)
    p.add_argument("--repeat", type=int, default=20, help="start-to-exit runs of each (default 20)")
    p.add_argument("--rounds", type=int, default=5, help="frame-logic runs of each (default 5)")
    p.add_argument("--json")
    a = p.parse_args()

    wine = wine_env()
    native = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    zip_bytes = os.path.getsize(a.zip)

    # One unmeasured run of each warms the file cache (and wine's).
    start_to_exit_ms(["wine"], a.exe, wine)
    start_to_exit_ms([], a.linux_exe, native)
    win_ms, lin_ms = [], []
    for _ in range(a.repeat):
        win_ms.append(start_to_exit_ms(["wine"], a.exe, wine))
        lin_ms.append(start_to_exit_ms([], a.linux_exe, native))
    win_us, lin_us = [], []
    for _ in range(a.rounds):
        win_us.append(frame_us(["wine"], a.frame_exe, wine))
        lin_us.append(frame_us([], a.linux_frame_exe, native))

    figures = {
        "zip_bytes": zip_bytes,
        "start_to_exit_ms": {"wine_median": statistics.median(win_ms), "linux_median": statistics.median(lin_ms),
                             "wine_min": min(win_ms), "linux_min": min(lin_ms), "runs": a.repeat},
        "frame_logic_us": {"wine_median": statistics.median(win_us), "linux_median": statistics.median(lin_us),
                           "wine": win_us, "linux": lin_us},
    }
    s, f = figures["start_to_exit_ms"], figures["frame_logic_us"]
    s["ratio"] = s["wine_median"] / s["linux_median"]
    f["ratio"] = f["wine_median"] / f["linux_median"]
    rows = [
        ("Windows zip (the .exe, media/, font licence, README)", f"{zip_bytes / 1e6:.2f} MB", "<= 8 MB"),
        (f"Start of the .exe to exit headless, median of {a.repeat}: wine / Linux",
         f"{s['wine_median']:.0f} / {s['linux_median']:.0f} ms = {s['ratio']:.1f}x", "-"),
        (f"Logic of one 60 Hz frame, median of {a.rounds} runs: wine / Linux",
         f"{f['wine_median']:.2f} / {f['linux_median']:.2f} us = {f['ratio']:.2f}x", "<= 1.3x"),
    ]
    width = max(len(r[0]) for r in rows)
    print("windows figure".ljust(width), "| measured".ljust(32), "| goal")
    for name, value, goal in rows:
        print(name.ljust(width), "|", value.ljust(30), "|", goal)
    if a.json:
        with open(a.json, "w") as out:
            json.dump(figures, out, indent=2)


if __name__ == "__main__":
    main()
