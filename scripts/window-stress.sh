#!/usr/bin/env bash
# The window checks, run again and again on two cores while a full build of a scratch copy of
# the tree (no ccache, -j2) keeps the same two cores busy: the setting in which the checks once
# failed now and then. Each run's output stays in OUT; the last line gives the counts.
#   scripts/window-stress.sh [RUNS] [CORES] [OUT]     defaults: 20, 0,1, build/window-stress
# Needs the tests built in BUILD (default build/, as scripts/setup.sh --with-tests makes it; the
# sanitizer trees of test.sh work too). Other tests can be stressed the same way:
# TESTS='^engine_net' scripts/window-stress.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-20}"
CORES="${2:-0,1}"
OUT="${3:-build/window-stress}"
TESTS="${TESTS:-^window\.}"
BUILD="${BUILD:-build}"
SCRATCH="$OUT/scratch-build"

mkdir -p "$OUT" || exit 1
cmake -S . -B "$SCRATCH" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTC_BUILD_TESTS=ON >/dev/null || exit 1

# The load: clean builds one after another until the runs are done. Its own process group, so
# that it and its compilers end together.
setsid bash -c "while true; do CCACHE_DISABLE=1 taskset -c '$CORES' cmake --build '$SCRATCH' --clean-first -j2 \
  >>'$OUT/load.txt' 2>&1; echo \"load: one clean build done \$(date -u +%T)\" >>'$OUT/load.txt'; done" &
LOAD=$!
trap 'kill -- -"$LOAD" 2>/dev/null' EXIT
sleep 20  # the compilers are running before the first run starts

passed=0
failed=0
for i in $(seq 1 "$RUNS"); do
  log="$OUT/run-$i.txt"
  start=$SECONDS
  if taskset -c "$CORES" ctest --test-dir "$BUILD" -R "$TESTS" -j2 --output-on-failure >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "run $i: passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    echo "run $i: FAILED in $((SECONDS - start)) s (see $log):"
    grep -E '^FAIL: |\*\*\*Failed|\*\*\*Timeout' "$log" | sed 's/^/  /'
  fi
done
builds=$(grep -c '^load: one clean build done' "$OUT/load.txt" 2>/dev/null)
echo "window stress on cores $CORES beside a -j2 clean build ($builds finished): $passed of $RUNS runs passed, $failed failed"
[ "$failed" -eq 0 ]
