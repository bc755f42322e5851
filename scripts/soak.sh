#!/bin/sh
# Soak: the headless game plays itself for GAME_SECONDS of game time (default 3600) on a fresh data
# directory and reports runs, best score, peak memory and pool counts (tools/qa/soak.py).
# Usage: scripts/soak.sh [GAME_SECONDS] [--seed N] [--exe PATH] [--keep]
exec python3 "$(dirname "$0")/../tools/qa/soak.py" "$@"
