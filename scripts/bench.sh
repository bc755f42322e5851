#!/usr/bin/env bash
# Builds the game (scripts/setup.sh) and measures its performance figures on this machine, then
# prints one table with every figure beside its goal:
#   - the Google Benchmark suite (build/tavrilo-bench): frame logic, heap allocations in steady
#     play, a full frame drawn headless against a bare SDL loop, the intro's loading step and
#     start-up to the first frame, settings writes;
#   - the allocation benchmark once more in a process of its own (the pools start empty there);
#   - the real executable's start to exit, repeated (tools/perf/startup_exe.py);
#   - peak memory of the desktop game while the autoplay bot plays ten runs in a window under
#     Xvfb, once with the renderer SDL picks (OpenGL wherever a GL driver exists) and once with
#     SDL's software renderer (tools/perf/peak_memory.py). The game runs on the real clock, so
#     this part takes about a quarter of an hour; both configurations run side by side, after the
#     timed benchmarks;
#   - the browser version (tools/perf/web_bench.py, unless --no-web): page load to the first frame
#     in headless Chromium, the frame logic built for WebAssembly under node against native, the
#     site's gzipped size and, with the memory runs, the peak WebAssembly memory after ten runs of
#     the bot in the page (real time, beside the desktop's memory runs);
#   - the Windows build (tools/perf/windows_bench.py, unless --no-windows): the zip's size, the
#     .exe's start to exit headless under wine against the Linux executable's, and the frame logic
#     under wine against native Linux, each pair measured alternately in the same run.
#
# Usage: scripts/bench.sh [--no-build] [--build-dir DIR] [--no-memory] [--no-web] [--no-windows]
#                        [--runs N] [--out DIR]
#   --no-build       use what DIR already holds (default DIR: build, made by scripts/setup.sh)
#   --build-dir DIR  build and measure in DIR instead of build/ (cmake --build, bench targets only)
#   --no-memory      skip the peak-memory runs
#   --no-web         skip the browser figures
#   --no-windows     skip the Windows figures
#   --runs N         runs the bot plays for the memory figure (default 10)
#   --out DIR        keep the raw results (JSON, logs) there (default: a temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

BUILD_DIR=build
BUILD=1
MEMORY=1
WEB=1
WINDOWS=1
RUNS=10
OUT=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) BUILD=0 ;;
    --build-dir) BUILD_DIR="${2:?--build-dir needs a folder}"; shift ;;
    --no-memory) MEMORY=0 ;;
    --no-web) WEB=0 ;;
    --runs) RUNS="${2:?--runs needs a number}"; shift ;;
    --out) OUT="${2:?--out needs a folder}"; shift ;;
    --no-windows) WINDOWS=0 ;;
    -h|--help) sed -n '2,32p' "$0"; exit 0 ;;
    *) echo "bench: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$RUNS" in ''|*[!0-9]*|0) echo "bench: --runs takes a whole number above 0" >&2; exit 2 ;; esac

if [ "$BUILD" = 1 ]; then
  if [ "$BUILD_DIR" = build ] || [ "$BUILD_DIR" = "$ROOT/build" ]; then
    scripts/setup.sh --with-tests
  else
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DTC_BUILD_TESTS=ON >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)" --target tavrilo-bench tavrilo-candy
  fi
fi
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
BENCH="$BUILD_DIR/tavrilo-bench"
GAME="$BUILD_DIR/tavrilo-candy"
for exe in "$BENCH" "$GAME"; do
  [ -x "$exe" ] || { echo "bench: $exe is missing (build first)" >&2; exit 1; }
done

if [ -z "$OUT" ]; then
  OUT="$(mktemp -d "${TMPDIR:-/tmp}/tavrilo-bench-XXXXXX")"
  trap 'rm -rf "$OUT"' EXIT
else
  mkdir -p "$OUT"
fi

# No display and no sound card needed; SDL_mixer still decodes and mixes on the dummy driver.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "bench: Google Benchmark suite (the game's and engine's warnings go to $OUT/suite.log)"
"$BENCH" --benchmark_out="$OUT/suite.json" --benchmark_out_format=json 2>"$OUT/suite.log"

echo "bench: heap allocations of steady play in a process of its own"
"$BENCH" --benchmark_filter='^BM_GameSteadyPlayAllocations' \
  --benchmark_out="$OUT/alloc.json" --benchmark_out_format=json >/dev/null 2>>"$OUT/suite.log"

echo "bench: start-up of the executable"
python3 tools/perf/startup_exe.py --exe "$GAME" --repeat 20 --json "$OUT/startup_exe.json"

if [ "$WINDOWS" = 1 ]; then
  echo "bench: the Windows build under wine (build-win/)"
  TC_LINUX_GAME="$(realpath "$GAME")" scripts/windows/build.sh --tests >"$OUT/windows-build.log" 2>&1 &&
    cmake --build "$BUILD_DIR" --target tavrilo-frame-bench >>"$OUT/windows-build.log" 2>&1 &&
    python3 tools/perf/windows_bench.py --zip build-win/TavriloCandy-windows-x64.zip \
      --exe build-win/tavrilo-candy.exe --linux-exe "$GAME" \
      --frame-exe build-win/tavrilo-frame-bench.exe --linux-frame-exe "$BUILD_DIR/tavrilo-frame-bench" \
      --json "$OUT/windows.json" >"$OUT/windows.log" 2>&1 ||
    echo "bench: the Windows figures failed (see $OUT/windows-build.log, $OUT/windows.log)" >&2
fi

web_pid=""
if [ "$WEB" = 1 ]; then
  echo "bench: the browser version (build-web/site, headless Chromium, node)"
  scripts/web/build.sh --with-browser >"$OUT/web-build.log" 2>&1
  # emcc's JavaScript tools need Debian's node modules (acorn) and its python, as in build.sh.
  NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3 \
    cmake --build build-web --target tavrilo-frame-bench >>"$OUT/web-build.log" 2>&1
  cmake --build "$BUILD_DIR" --target tavrilo-frame-bench >>"$OUT/web-build.log" 2>&1
  # The timed figures first, on a quiet machine; the memory figure beside the desktop's memory runs.
  /usr/bin/python3 tools/perf/web_bench.py --site build-web/site --native "$BUILD_DIR/tavrilo-frame-bench" \
    --wasm build-web/tavrilo-frame-bench.js --runs 0 --json "$OUT/web.json" >"$OUT/web.log" 2>&1 ||
    echo "bench: the browser figures failed (see $OUT/web.log)" >&2
  if [ "$MEMORY" = 1 ]; then
    /usr/bin/python3 tools/perf/web_bench.py --site build-web/site --heap-only --runs "$RUNS" \
      --json "$OUT/web-heap.json" >"$OUT/web-heap.log" 2>&1 &
    web_pid=$!
  fi
fi

memory_args=()
if [ "$MEMORY" = 1 ]; then
  if command -v Xvfb >/dev/null; then
    display=xvfb
  else
    echo "bench: no Xvfb (Debian package xvfb); the memory runs use SDL's dummy video driver" >&2
    display=dummy
  fi
  echo "bench: peak memory over $RUNS runs played by the bot (real time, about 1.5 min a run)"
  pids=()
  for renderer in default software; do
    python3 tools/perf/peak_memory.py --exe "$GAME" --runs "$RUNS" --display "$display" \
      --renderer "$renderer" --json "$OUT/memory-$renderer.json" >"$OUT/memory-$renderer.log" 2>&1 &
    pids+=($!)
    memory_args+=(--memory "$OUT/memory-$renderer.json")
  done
  for pid in "${pids[@]}"; do wait "$pid" || echo "bench: a memory run did not finish (see $OUT)" >&2; done
  cat "$OUT"/memory-*.log | grep -v '^peak_memory\[.*runs after' || true
fi

echo
python3 tools/perf/report.py --suite "$OUT/suite.json" --alloc "$OUT/alloc.json" \
  --startup-exe "$OUT/startup_exe.json" "${memory_args[@]}"
if [ "$WEB" = 1 ]; then
  [ -n "$web_pid" ] && { wait "$web_pid" || echo "bench: the browser memory run did not finish (see $OUT/web-heap.log)" >&2; }
  sed -n '/^browser figure/,$p' "$OUT/web.log"
  [ -n "$web_pid" ] && sed -n '/^Peak WebAssembly/p' "$OUT/web-heap.log"
fi
if [ "$WINDOWS" = 1 ] && [ -f "$OUT/windows.log" ]; then
  sed -n '/^windows figure/,$p' "$OUT/windows.log"
fi
