#!/usr/bin/env bash
# Builds the libFuzzer targets of the remote-file appliers with clang and runs each for SECONDS
# seconds (default 60), starting from the seed corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh [SECONDS]
# Environment: FUZZ_BUILD_DIR (default build-fuzz) is the build folder; new corpus entries go to
# FUZZ_BUILD_DIR/corpus/<target>/ (the seed corpus in the repo is only read) and crash inputs to
# FUZZ_BUILD_DIR/artifacts/. FUZZ_JOBS sets the build parallelism. Exits non-zero on the first
# target that finds a crash, a sanitizer report or a broken property.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${1:-60}"
if ! [[ "$SECONDS_EACH" =~ ^[0-9]+$ ]] || [ "$SECONDS_EACH" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${FUZZ_JOBS:-$(nproc)}"

cmake -S fuzz -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" >/dev/null

mkdir -p "$BUILD_DIR/artifacts"
status=0
for name in ad_configure ad_list; do
  target="$BUILD_DIR/fuzz_$name"
  work="$BUILD_DIR/corpus/$name"
  mkdir -p "$work"
  log="$BUILD_DIR/fuzz_$name.log"
  echo "fuzz: $name for ${SECONDS_EACH}s"
  if "$target" -max_total_time="$SECONDS_EACH" -max_len=8192 -dict=fuzz/remote.dict \
       -use_value_profile=1 -print_final_stats=1 \
       -artifact_prefix="$BUILD_DIR/artifacts/${name}-" \
       "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
    runs="$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)"
    echo "fuzz: $name ok, ${runs:-?} executions, no crash"
  else
    status=1
    echo "fuzz: $name FAILED; last lines of $log:" >&2
    tail -n 40 "$log" >&2
    break
  fi
done
exit "$status"
