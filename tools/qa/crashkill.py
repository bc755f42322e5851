#!/usr/bin/env python3
"""Settings under SIGKILL: starts the autoplaying headless game on one data directory, kills it
with SIGKILL at a random moment while it is writing settings (candy pick-ups, purchases, selections,
best scores), and reopens the same directory with the next start, N times. After each kill:

  * the store was not set aside as corrupt (no settings.db.corrupt-* in the data directory);
  * every value the game committed is in the store: the event log's `set KEY VALUE` lines are
    written after the commit returns, so the last line flushed for a key before the kill is a
    committed value. A kill between a commit and its line may leave the store one write ahead of
    the log, so exactly one key may hold the value of a legal next write (a pick-up adds 1 to
    "Gun", a higher best, ...), or the store may hold the rest of one purchase (its charge, unlock
    and selection commit together, so a charge is never stored without its unlock), never
    anything else; "Gun" in particular never falls below the last logged value except by one
    whole purchase;
  * on the next start the game reads back the same values (the bot's "autoplay: start" line).

The store is read from a copy of its files (settings.db and its WAL), so the check never writes to
the directory the next start opens. To make purchases happen often, some starts prepare a purse
and relock candies with a `set` script (the headless contract's way to prepare a state); those
writes are logged and checked like the game's own.

Exit 0 when every kill passed; prints one summary line. --verbose prints one line per kill.
"""
import argparse
import glob
import os
import random
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOOPBACK_CONFIG = "http://127.0.0.1:9/Game_Ad_Configure.xml"
LOOPBACK_LIST = "http://127.0.0.1:9/Game_Ad.xml"
PRICES = [0, 5000, 10000, 20000, 50000]
HERO_COUNT = 5
# Script time of the preparing writes: after the bot's first step has printed what the store held.
PREP_TIME = 0.2
# Real seconds a start may take to reach its kill point before it counts as hung.
HANG_SECONDS = 30.0
# Early kills fall within this many real seconds of the start.
EARLY_WINDOW = 0.08


def quote(text):
    """The event log's string form: double quotes, with \\ " and line breaks escaped."""
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "\\r")
    return '"' + out + '"'


def read_store(data_dir, scratch):
    """Every row of the store as {key: value in event-log form}, read from a copy of its files."""
    path = os.path.join(data_dir, "settings.db")
    if not os.path.exists(path):
        return {}
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    copy = os.path.join(scratch, "settings.db")
    shutil.copyfile(path, copy)
    if os.path.exists(path + "-wal"):
        shutil.copyfile(path + "-wal", copy + "-wal")
    db = sqlite3.connect(copy)
    try:
        rows = db.execute("SELECT key, type, value FROM settings").fetchall()
    finally:
        db.close()
    store = {}
    for key, kind, value in rows:
        if kind == "bool":
            store[key] = "true" if value else "false"
        elif kind == "int":
            store[key] = str(int(value))
        else:
            store[key] = quote(value if isinstance(value, str) else str(value))
    return store


def legal_next(key, before, after, prepared):
    """May `after` be the value of the one write in flight at the kill, `before` the last logged?"""
    if after in prepared.get(key, ()):
        return True
    if key == "Gun":
        old = int(before) if before is not None else 0
        new = int(after)
        return new == old + 1 or any(p > 0 and old >= p and new == old - p for p in PRICES)
    if key.startswith("Hero_Unlock_") or key in ("Setup_Time_00", "Sound"):
        return after == "true"
    if key == "Hero_Select":
        return after in [str(i) for i in range(HERO_COUNT)]
    if key == "Hi_Score_1":
        return int(after) > (int(before) if before is not None else 0)
    return False


def purchase_tail(differing, store, logged):
    """Is the store ahead of the log by (the rest of) one purchase? A purchase's three writes
    (the charge, the unlock, the selection) commit together and are logged after the commit, so a
    kill while the lines are printed leaves the store holding the whole purchase."""
    unlocks = [k for k in differing if k.startswith("Hero_Unlock_")]
    others = [k for k in differing if k not in unlocks]
    if len(unlocks) > 1 or any(k not in ("Gun", "Hero_Select") for k in others):
        return False
    index = None
    if unlocks:
        if store[unlocks[0]] != "true":
            return False
        index = int(unlocks[0][len("Hero_Unlock_"):])
    else:
        # The unlock's line made it out: the candy is the one the store unlocked most recently
        # and is not yet selected in the log.
        if "Hero_Select" not in differing:
            return False
        index = int(store["Hero_Select"])
        if store.get(f"Hero_Unlock_{index:02d}") != "true":
            return False
    if index is None or not 0 <= index < HERO_COUNT:
        return False
    if "Hero_Select" in differing and store["Hero_Select"] != str(index):
        return False
    if "Gun" in differing:
        old = int(logged.get("Gun") or 0)
        if int(store["Gun"]) != old - PRICES[index]:
            return False
    return True


def parse_set(line):
    """(key, value) of a `t=... set KEY VALUE` line, else None."""
    parts = line.split(" ", 3)
    if len(parts) == 4 and parts[0].startswith("t=") and parts[1] == "set":
        return parts[2], parts[3]
    return None


class Run:
    """One start of the game, read as it goes and killed at the chosen moment."""

    def __init__(self, command, stderr_path):
        self.stderr_file = open(stderr_path, "wb")
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.stderr_file)
        self.buffer = b""
        self.lines = []

    def read(self, timeout):
        """Complete stdout lines that arrived within timeout seconds; None at end of output."""
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            return []
        chunk = os.read(self.proc.stdout.fileno(), 65536)
        if not chunk:
            return None
        self.buffer += chunk
        *complete, self.buffer = self.buffer.split(b"\n")
        fresh = [c.decode("utf-8", "replace") for c in complete]
        self.lines.extend(fresh)
        return fresh

    def kill(self):
        try:
            os.kill(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        # What the game flushed before it died is still in the pipe; a partial last line is not
        # a logged event.
        while self.read(0.0) is not None:
            pass
        self.proc.stdout.close()
        self.stderr_file.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kills", nargs="?", type=int, default=200)
    ap.add_argument("--exe", default=os.environ.get("TC_GAME_EXE") or os.path.join(REPO, "build", "tavrilo-candy"))
    ap.add_argument("--seed", type=int, default=1, help="seed of the kill schedule and of the game starts")
    ap.add_argument("--max-sets", type=int, default=40,
                    help="a start is killed after 1..this many of its set lines (then 0-2 ms later)")
    ap.add_argument("--early", type=float, default=0.1, help="share of kills at a random moment of the launch")
    ap.add_argument("--prepare", type=float, default=0.35, help="share of starts that prepare a purse to shop with")
    ap.add_argument("--keep", action="store_true", help="keep the data directory and logs")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    if args.kills < 1:
        ap.error("the number of kills must be positive")
    if not os.access(args.exe, os.X_OK):
        print(f"crashkill: no game executable at {args.exe} (build it, or pass --exe)", file=sys.stderr)
        return 2

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="tavrilo-crashkill-")
    data = os.path.join(work, "data")
    scratch = os.path.join(work, "copy")
    os.makedirs(scratch)
    committed = {}        # key -> value in event-log form, as the store must hold it
    failures = []
    ahead = 0             # kills that left the store one write ahead of the log
    torn_purchases = 0    # kills between a purchase's charge and its unlock
    sets_seen = 0
    early_kills = 0
    purchases_seen = 0
    started = time.monotonic()

    for kill in range(args.kills):
        script_lines, prepared = [], {}
        if rng.random() < args.prepare:
            purse = rng.randint(PRICES[1], sum(PRICES))
            script_lines.append(f"{PREP_TIME} set Gun int {purse}")
            prepared.setdefault("Gun", set()).add(str(purse))
            for hero in range(1, HERO_COUNT):
                if rng.random() < 0.5:
                    script_lines.append(f"{PREP_TIME} set Hero_Unlock_{hero:02d} bool false")
                    prepared.setdefault(f"Hero_Unlock_{hero:02d}", set()).add("false")
        command = [args.exe, "--headless", "--autoplay", "--seed", str(args.seed * 100003 + kill),
                   "--data-dir", data, "--event-log",
                   "--ad-config-url", LOOPBACK_CONFIG, "--ad-list-url", LOOPBACK_LIST]
        if script_lines:
            script = os.path.join(work, "prepare.txt")
            with open(script, "w") as f:
                f.write("\n".join(script_lines) + "\n")
            command += ["--script", script]

        stderr_path = os.path.join(work, f"stderr-{kill:04d}.log")
        # Most kills come 0-3 ms after a chosen set line, in the thick of the writes; some come at
        # a random moment of the launch (opening the store, the intro's first-run writes).
        early = rng.random() < args.early
        target = 0 if early else rng.randint(1, args.max_sets)
        run = Run(command, stderr_path)
        seen = 0
        now = time.monotonic()
        deadline = now + (rng.uniform(0.0, EARLY_WINDOW) if early else HANG_SECONDS)
        ended = False
        while early or seen < target:
            fresh = run.read(max(0.0, min(0.5, deadline - time.monotonic())))
            if fresh is None:
                ended = True
                break
            seen += sum(1 for line in fresh if parse_set(line))
            if time.monotonic() >= deadline:
                break
        if not early and seen >= target:
            time.sleep(rng.uniform(0.0, 0.003))
        run.kill()
        early_kills += early

        label = f"kill {kill + 1}/{args.kills}"
        if ended:
            failures.append(f"{label}: the game exited by itself (code {run.proc.returncode})")
        elif seen < target:
            failures.append(f"{label}: only {seen} set lines in {HANG_SECONDS:.0f} s (hung?)")

        # What this start read back from the store at launch must be what the last kill left.
        with open(stderr_path, errors="replace") as f:
            start_line = next((line for line in f if line.startswith("autoplay: start ")), None)
        if start_line is None:
            if not early:
                failures.append(f"{label}: no start line from the bot")
        else:
            words = dict(w.split("=", 1) for w in start_line.split()[2:] if "=" in w)
            unlocked = "".join("1" if committed.get(f"Hero_Unlock_{i:02d}") == "true" else "0" for i in range(HERO_COUNT))
            expect = {"Gun": committed.get("Gun", "0"), "Hi_Score_1": committed.get("Hi_Score_1", "0"),
                      "Hero_Select": committed.get("Hero_Select", "0"), "Hero_Unlock": unlocked}
            for key, want in expect.items():
                if words.get(key) != want:
                    failures.append(f"{label}: the game read {key}={words.get(key)} at start, the store held {want}")

        # The log: each set line is a committed value, in order.
        log_sets = [kv for kv in map(parse_set, run.lines) if kv]
        sets_seen += len(log_sets)
        logged = dict(committed)
        last_charge = None  # index of a purchase's charge not yet followed by its unlock
        for index, (key, value) in enumerate(log_sets):
            if key == "Gun" and key in logged and int(logged[key]) - int(value) in PRICES[1:]:
                last_charge = index
            if key.startswith("Hero_Unlock_") and value == "true" and last_charge is not None:
                last_charge = None
                purchases_seen += 1
            logged[key] = value

        corrupt = glob.glob(os.path.join(data, "settings.db.corrupt-*"))
        if corrupt:
            failures.append(f"{label}: the store was set aside: {', '.join(os.path.basename(c) for c in corrupt)}")
            break
        try:
            store = read_store(data, scratch)
        except sqlite3.Error as e:
            failures.append(f"{label}: the store cannot be read: {e}")
            break

        differing = sorted(k for k in set(store) | set(logged) if store.get(k) != logged.get(k))
        lost = [k for k in differing if k not in store]
        if lost:
            failures.append(f"{label}: committed values lost: " + ", ".join(f"{k}={logged[k]}" for k in lost))
        elif len(differing) > 1 and purchase_tail(differing, store, logged):
            ahead += 1
        elif len(differing) > 1:
            failures.append(f"{label}: the store differs from the log in " +
                            ", ".join(f"{k} (store {store.get(k)}, log {logged.get(k)})" for k in differing))
        elif differing:
            key = differing[0]
            if legal_next(key, logged.get(key), store[key], prepared):
                ahead += 1
                if key == "Gun" and int(store[key]) < int(logged.get(key, "0")):
                    # A charge without its unlock: purchases commit whole, so this is a fault.
                    failures.append(f"{label}: Gun was charged to {store[key]} without the candy's unlock")
                elif key in ("Hero_Select",) or key.startswith("Hero_Unlock_"):
                    pass
            else:
                failures.append(f"{label}: {key} is {store[key]} in the store, the log's last value is "
                                f"{logged.get(key)}: not a write the game makes next")
        if last_charge is not None and last_charge == len(log_sets) - 1 and not differing:
            torn_purchases += 1  # the charge was the last write and the store kept no unlock
            failures.append(f"{label}: a purchase was stored without its unlock")
        if args.verbose:
            print(f"crashkill: {label} {'early ' if early else ''}sets={len(log_sets)} target={target} Gun={store.get('Gun')} "
                  f"{'ahead ' + differing[0] if differing else 'in step'}")
        committed = store

    real = time.monotonic() - started
    status = "ok" if not failures else "FAIL"
    print(f"crashkill: {status} kills={args.kills} failures={len(failures)} sets_logged={sets_seen} "
          f"purchases_logged={purchases_seen} early_kills={early_kills} store_ahead_of_log={ahead} purchases_cut_before_unlock={torn_purchases} "
          f"final_Gun={committed.get('Gun')} real_seconds={real:.1f}")
    for f in failures[:20]:
        print(f"crashkill: FAIL {f}")
    if args.keep or failures:
        print(f"crashkill: logs kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
