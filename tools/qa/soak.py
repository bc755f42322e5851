#!/usr/bin/env python3
"""Soak run: the headless game plays itself (--autoplay) for GAME_SECONDS of game time, as fast as
the machine allows, on a fresh data directory, and this reports what it did and what it held.

Report (stdout, key=value words):
  runs, best score, peak resident memory of the process (from wait4, the kernel's ru_maxrss, the
  figure /usr/bin/time -v prints as "Maximum resident set size"), the bot's resident memory and
  pool counts at 10 minutes of game time and at the end, and the live object counts at the end.

Fails (exit 1) when the game exits with an error, the bot's summary is missing, no run was
played, a pool holds more objects than the field can ever have in play, or (for soaks of more than
10 minutes) resident memory grew by more than --rss-slack-kb between 10 minutes and the end.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Nothing listens on the discard port: the remote checks fail at once and count as done, so the
# soak never waits on the network (the runner paces game time to real time during a download).
LOOPBACK_CONFIG = "http://127.0.0.1:9/Game_Ad_Configure.xml"
LOOPBACK_LIST = "http://127.0.0.1:9/Game_Ad.xml"
CHECKPOINT = 600.0  # seconds of game time: the early memory and pool reading

# The field holds at most 12 platform rows at once (rows 120 points apart from y = -100 up to the
# top edge of 1136, plus the one being generated) of at most 3 segments, each with at most one
# candy; and there is one ball. A pool total above these means objects are not being reused.
MAX_LINES = 12 * 3
MAX_CANDIES = MAX_LINES
MAX_BALLS = 1


def parse_words(line):
    return dict(m.groups() for m in re.finditer(r"(\w+)=(\S+)", line))


def default_exe():
    return os.environ.get("TC_GAME_EXE") or os.path.join(REPO, "build", "tavrilo-candy")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("game_seconds", nargs="?", type=float, default=3600.0)
    ap.add_argument("--exe", default=default_exe(), help="the game executable (default: $TC_GAME_EXE or build/tavrilo-candy)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", action="store_true", help="keep the data directory and logs")
    ap.add_argument("--rss-slack-kb", type=int, default=2048,
                    help="allowed growth of resident memory from 10 minutes to the end")
    args = ap.parse_args()
    if args.game_seconds <= 0:
        ap.error("GAME_SECONDS must be positive")
    if not os.access(args.exe, os.X_OK):
        print(f"soak: no game executable at {args.exe} (build it, or pass --exe)", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="tavrilo-soak-")
    data = os.path.join(work, "data")
    events_path = os.path.join(work, "events.log")
    bot_path = os.path.join(work, "stderr.log")
    command = [args.exe, "--headless", "--autoplay", "--quit-after", repr(args.game_seconds),
               "--seed", str(args.seed), "--data-dir", data, "--event-log",
               "--ad-config-url", LOOPBACK_CONFIG, "--ad-list-url", LOOPBACK_LIST]
    started = time.monotonic()
    with open(events_path, "wb") as out, open(bot_path, "wb") as err:
        proc = subprocess.Popen(command, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    real = time.monotonic() - started

    problems = []
    if proc.returncode != 0:
        problems.append(f"the game exited with {proc.returncode}")

    progress, final = [], None
    with open(bot_path, errors="replace") as f:
        for line in f:
            if not line.startswith("autoplay: "):
                continue
            words = parse_words(line)
            if line.startswith("autoplay: progress "):
                progress.append(words)
            elif line.startswith("autoplay: runs=") or line.startswith("autoplay: t="):
                final = words
    scenes = best_logged = 0
    with open(events_path, errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[1] == "scene" and parts[2] == "Scene_MainGame":
                scenes += 1
            if len(parts) >= 4 and parts[1] == "set" and parts[2] == "Hi_Score_1":
                best_logged = max(best_logged, int(parts[3]))

    if final is None:
        problems.append("no autoplay summary line on stderr")
        final = {}
    runs = int(final.get("runs", 0))
    best = int(final.get("best", 0))
    if final and runs < 1:
        problems.append("no run was played")
    if final and best != best_logged:
        problems.append(f"best score {best} differs from the best stored ({best_logged})")

    def pools(words):
        return {k: int(words.get(k, -1)) for k in ("Ball", "Line", "Candy")}

    end_pools = pools(final)
    for name, limit in (("Ball", MAX_BALLS), ("Line", MAX_LINES), ("Candy", MAX_CANDIES)):
        if end_pools[name] > limit:
            problems.append(f"{name} pool holds {end_pools[name]} objects, more than the field can use ({limit})")

    early = None
    for words in progress:
        if abs(float(words["t"]) - CHECKPOINT) < 1e-6:
            early = words
    rss_end = int(final.get("rss_kb", -1))
    if early is not None and rss_end >= 0:
        rss_early = int(early["rss_kb"])
        if rss_end - rss_early > args.rss_slack_kb:
            problems.append(f"resident memory grew from {rss_early} kB at 10 min to {rss_end} kB at the end")

    peak_kb = usage.ru_maxrss  # kilobytes on Linux
    print(f"soak: game_seconds={args.game_seconds:g} real_seconds={real:.1f} seed={args.seed} "
          f"runs={runs} game_scenes={scenes} best={best} peak_rss_kb={peak_kb}")
    if early is not None:
        print(f"soak: at t={CHECKPOINT:g} rss_kb={early['rss_kb']} pool Ball={early['Ball']} "
              f"Line={early['Line']} Candy={early['Candy']} nodes={early['nodes']} "
              f"listeners={early['listeners']} effect_ids={early['effect_ids']}")
    if final:
        print(f"soak: at end t={final.get('t')} rss_kb={final.get('rss_kb')} pool Ball={final.get('Ball')} "
              f"Line={final.get('Line')} Candy={final.get('Candy')} (free Ball={final.get('free_Ball')} "
              f"Line={final.get('free_Line')} Candy={final.get('free_Candy')}) nodes={final.get('nodes')} "
              f"listeners={final.get('listeners')} effect_ids={final.get('effect_ids')}")
    for p in problems:
        print(f"soak: FAIL {p}")
    if args.keep or problems:
        print(f"soak: logs kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
