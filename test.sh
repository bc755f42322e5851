#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, in three passes; any failing test or
# sanitizer report fails the run:
#   1. the ordinary build (build/): every test, with the browser version (build-web/) tested in
#      headless Chromium and a few seconds of each fuzzer;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/): the whole suite again, but for
#      the fuzzers (they build their own instrumented binaries) and the browser tests;
#   3. ThreadSanitizer (build-tsan/): the tests that use more than one thread (label `threads`);
#   4. the Windows build (build-win/, cross-built with mingw-w64): its tests under wine, and its
#      headless run compared with the Linux build's (scripts/windows/test.sh).
# The sanitizer trees build the tests only, no benchmarks. Objects come through ccache (kept
# outside the clone) and the browser's libraries from a cache keyed by their versions, so a
# machine that has built the tree before rebuilds only what changed; the Windows libraries are
# cached the same way. Each step says how long it took.
set -euo pipefail
cd "$(dirname "$0")"
JOBS="$(nproc)"
BEGIN=$SECONDS

timed() {
    local what="$1" from=$SECONDS
    shift
    # A failing step stops the run, and says so: a script can fail without a word of its own.
    "$@" || { local status=$?; echo "test.sh: $what FAILED (status $status) after $((SECONDS - from)) s" >&2; exit "$status"; }
    echo "test.sh: $what took $((SECONDS - from)) s (total $((SECONDS - BEGIN)) s)"
}

timed "installing and the ordinary build" scripts/setup.sh --with-tests
timed "the browser build" scripts/web/build.sh --with-browser
timed "the ordinary tests" ctest --test-dir build --output-on-failure -j "$JOBS"

sanitized_tree() {  # folder, CMake flag of its sanitizer, target
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -D"$2"=ON -DTC_BUILD_TESTS=ON -DTC_BUILD_BENCH=OFF >/dev/null
    cmake --build "$1" -j "$JOBS" --target "$3"
}

timed "the AddressSanitizer build" sanitized_tree build-asan TC_SANITIZE all
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
  timed "the AddressSanitizer tests" ctest --test-dir build-asan --output-on-failure -j "$JOBS" -LE "fuzz|web"

timed "the ThreadSanitizer build" sanitized_tree build-tsan TC_SANITIZE_THREAD threads_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}" \
  timed "the ThreadSanitizer tests" ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -L threads

export TC_LINUX_GAME="$PWD/build/tavrilo-candy"
timed "the Windows build and its tests under wine" scripts/windows/test.sh
