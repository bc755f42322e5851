#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (index.html, .js, .wasm, .data): installs what
# is missing (scripts/web/setup.sh), reuses or builds the cached libraries (scripts/web/libs.sh),
# then compiles the game with emcc. A rebuild after a change takes seconds.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web/setup.sh "$@"
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
libs="$(scripts/web/libs.sh)" || { echo "web build: scripts/web/libs.sh found or built no browser libraries (status $?)" >&2; exit 1; }
cores="$(nproc)"
JOBS="${TC_JOBS:-$(( cores < 6 ? cores : 6 ))}"
# Configured every time (a second or two): a tree configured by an older checkout may not know
# the targets this one builds, and a build of a target it does not know never regenerates it.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTC_WEB_LIBS:PATH="$libs" >/dev/null
cmake --build build-web -j "$JOBS" --target tavrilo-web-site
