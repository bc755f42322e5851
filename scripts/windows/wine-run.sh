#!/bin/sh
# Runs a Windows program of the tests under wine: CMake's emulator for the Windows build (test
# discovery at build time and every test). Usage: wine-run.sh PROGRAM.exe [ARGS...]
#
# On a loaded machine wine itself has been seen, about once in 10 000 starts, to exit with an
# error status within 10 ms and without a word, before the program's first line (every test
# program prints one at once): the test then failed with no output at all. Such a start is
# reported here with wine's status and made once more. A program that started (printed anything)
# or ran for a second keeps its own result, so a real failure is never retried away.
# The program's output is passed on when it ends (ctest collects it whole anyway).
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavrilo-wine-run-XXXXXX")" || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
attempt=1
while :; do
  start=$(date +%s%N)
  wine "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  cat "$scratch/out"
  cat "$scratch/err" >&2
  if [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] && [ "$ms" -lt 1000 ] &&
     [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ]; then
    echo "wine-run: wine ended with status $status after $ms ms before $1 printed anything; starting it once more" >&2
    attempt=2
    continue
  fi
  exit "$status"
done
