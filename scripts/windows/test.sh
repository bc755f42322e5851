#!/usr/bin/env bash
# Builds the Windows version with its tests (scripts/windows/build.sh --tests) and runs them under
# wine: the unit and end-to-end tests that make sense on Windows, and the Windows checks
# (tests/windows: the .exe's form, console output, a non-ASCII data folder, the zip played from
# another folder, the window on Xvfb, and, when the Linux build exists, the README's headless run
# compared with the Linux event log). Called by ./test.sh after the Linux tests; on its own it
# uses build/tavrilo-candy if it is there.
#
# Not run here: the tests that fork and kill processes, the Java bridge's and the browser's
# (Linux-only: tests/CMakeLists.txt), and TLS certificate checks (wine's Schannel accepts any
# certificate; the Linux build tests them).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TC_LINUX_GAME:-}" ] && [ -x build/tavrilo-candy ]; then export TC_LINUX_GAME="$PWD/build/tavrilo-candy"; fi
scripts/windows/build.sh --tests >/dev/null
source scripts/windows/wine-env.sh
wine_start
cores="$(nproc)"
ctest --test-dir build-win --output-on-failure -j "${TC_JOBS:-$(( cores < 6 ? cores : 6 ))}" --timeout 180 -LE fuzz
