#!/usr/bin/env python3
"""A stand-in for the game executable that speaks the crash-kill tool's side of the headless
contract (start line on stderr, `set` lines on stdout, a settings.db in --data-dir) and breaks one
promise on purpose, chosen by TC_FAKE_MODE, so the tests can prove the tool notices:

  honest       commits every value before logging it (the tool must pass it)
  lose         logs its "Gun" pick-ups but never commits them
  corrupt      leaves a settings.db.corrupt-* file beside the store, as a set-aside would
  stale_start  reports Gun=0 on its start line whatever the store holds

It runs until it is killed.
"""
import argparse
import os
import sqlite3
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data-dir", required=True)
    ap.add_argument("--script")
    ap.add_argument("--seed")
    ap.add_argument("--ad-config-url")
    ap.add_argument("--ad-list-url")
    ap.add_argument("--headless", action="store_true")
    ap.add_argument("--autoplay", action="store_true")
    ap.add_argument("--event-log", action="store_true")
    args = ap.parse_args()
    mode = os.environ.get("TC_FAKE_MODE", "honest")

    os.makedirs(args.data_dir, exist_ok=True)
    db = sqlite3.connect(os.path.join(args.data_dir, "settings.db"), isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, type TEXT, value)")
    row = db.execute("SELECT value FROM settings WHERE key='Gun'").fetchone()
    gun = int(row[0]) if row else 0
    if mode == "corrupt":
        open(os.path.join(args.data_dir, "settings.db.corrupt-1"), "w").close()
    shown = 0 if mode == "stale_start" else gun
    print(f"autoplay: start Gun={shown} Hi_Score_1=0 Hero_Select=0 Hero_Unlock=00000 store=x", file=sys.stderr, flush=True)

    t = 0.0
    while True:
        gun += 1
        t += 0.5
        if mode != "lose":
            db.execute("INSERT INTO settings VALUES('Gun','int',?) ON CONFLICT(key) DO UPDATE SET value=excluded.value", (gun,))
        print(f"t={t:.3f} set Gun {gun}", flush=True)
        time.sleep(0.0005)


if __name__ == "__main__":
    main()
