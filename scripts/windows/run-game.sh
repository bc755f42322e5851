#!/usr/bin/env bash
# Runs a Windows program of this project under wine with the project's prefix and server
# (scripts/windows/wine-env.sh), passing its exit status on:
#   scripts/windows/run-game.sh build-win/tavrilo-candy.exe --headless --event-log ...
# Its stdout and stderr reach ours only once it has exited, through files: a GUI program makes
# wine start its desktop process, which inherits the program's stdout and stderr and outlives it
# while other wine programs run, so whoever reads a pipe from us (ctest, $(...)) would wait for
# that process instead of the game.
set -u
source "$(dirname "$0")/wine-env.sh"
wine_start
exe="$1"
shift
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavrilo-wine-run-XXXXXX")" || exit 1
wine "$exe" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
rc=$?
cat "$scratch/out"
cat "$scratch/err" >&2
rm -rf "$scratch"
exit $rc
