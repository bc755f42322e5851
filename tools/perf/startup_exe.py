#!/usr/bin/env python3
"""Times the real executable from exec to exit: `tavrilo-candy --headless --quit-after 0.02`.

That is process start (loading and linking the shared libraries), the launch of the game (media
root, a fresh settings store, the intro scene with its picture), two frames of 1/60 s game time
and the shutdown, measured on the wall clock from the parent and repeated; nothing is subtracted.
Each run gets a fresh data directory (a first start) and loopback discard endpoints for the
remote checks, so nothing leaves the machine. One unmeasured run first warms the file cache.

Prints a summary line and, with --json FILE, writes the figures:
  {"wall_ms": {"median", "min", "max", "mean"}, "cpu_ms_median", "max_rss_kb", "runs"}
"""
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

DISCARD = "http://127.0.0.1:9/"


def one_run(exe, quit_after):
    with tempfile.TemporaryDirectory(prefix="tavrilo-startup-") as data:
        cmd = [exe, "--headless", "--quit-after", str(quit_after), "--seed", "1",
               "--data-dir", data,
               "--ad-config-url", DISCARD + "Game_Ad_Configure.xml",
               "--ad-list-url", DISCARD + "Game_Ad.xml"]
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        raise SystemExit(f"startup_exe: {exe} exited with {done.returncode}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall * 1000.0, cpu * 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="path to tavrilo-candy")
    parser.add_argument("--repeat", type=int, default=20, help="measured runs (default 20)")
    parser.add_argument("--quit-after", type=float, default=0.02, help="seconds of game time")
    parser.add_argument("--json", help="write the figures to this file")
    args = parser.parse_args()
    if args.repeat < 1:
        parser.error("--repeat takes at least 1")

    env_defaults = {"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
    for key, value in env_defaults.items():
        os.environ.setdefault(key, value)

    one_run(args.exe, args.quit_after)  # warm-up, not counted
    walls, cpus = [], []
    for _ in range(args.repeat):
        wall, cpu = one_run(args.exe, args.quit_after)
        walls.append(wall)
        cpus.append(cpu)
    figures = {
        "runs": args.repeat,
        "quit_after_s": args.quit_after,
        "wall_ms": {
            "median": statistics.median(walls),
            "min": min(walls),
            "max": max(walls),
            "mean": statistics.fmean(walls),
        },
        "cpu_ms_median": statistics.median(cpus),
        # ru_maxrss of children is the largest of any child so far, in kB on Linux.
        "max_rss_kb": resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss,
    }
    w = figures["wall_ms"]
    print(f"startup_exe: {args.repeat} runs: wall median {w['median']:.1f} ms "
          f"(min {w['min']:.1f}, max {w['max']:.1f}), cpu median {figures['cpu_ms_median']:.1f} ms, "
          f"max rss {figures['max_rss_kb'] / 1024:.1f} MB")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(figures, out, indent=2)


if __name__ == "__main__":
    main()
