#!/usr/bin/env bash
# Builds the Windows version on Linux: installs what is missing (scripts/windows/setup.sh), builds
# the libraries into their cache (scripts/windows/libs.sh; minutes the first time, then at once),
# cross-compiles the game with mingw-w64 into build-win/ and packs
#
#   build-win/TavriloCandy-windows-x64.zip   the .exe, media/, the font's licence, a README
#
#   scripts/windows/build.sh            the game and the zip
#   scripts/windows/build.sh --tests    also the test executables that run under wine
#                                       (scripts/windows/test.sh runs them)
# Prints the zip's path last. TC_JOBS caps parallel compiles (default: the cores, at most 6).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$(pwd)"
say() { echo "windows: $*" >&2; }

TESTS=OFF
if [ "${1:-}" = "--tests" ]; then TESTS=ON; fi
cores="$(nproc)"
JOBS="${TC_JOBS:-$(( cores < 6 ? cores : 6 ))}"

if [ $TESTS = ON ]; then scripts/windows/setup.sh --with-tests; else scripts/windows/setup.sh; fi
prefix="$(scripts/windows/libs.sh)"

build=build-win
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/windows-x64.toolchain.cmake" \
  -DTC_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DTC_BUILD_TESTS=$TESTS \
  -DTC_BUILD_BENCH=$TESTS -DTC_LINUX_GAME="${TC_LINUX_GAME:-}" >/dev/null
if [ $TESTS = ON ]; then
  # Test discovery runs each test .exe under wine at build time: give it a running wineserver.
  source scripts/windows/wine-env.sh
  wine_start
  cmake --build "$build" -j "$JOBS"
  wine_stop
else
  cmake --build "$build" -j "$JOBS" --target tavrilo-candy
fi

# ---- the zip ----------------------------------------------------------------------------------
stage="$build/package/TavriloCandy"
rm -rf "$build/package" && mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/tavrilo-candy.exe" "$build/tavrilo-candy.exe"
cp -r media "$stage/media"
cp media/Fonts/LICENSE-ComicNeue.txt "$stage/LICENSE-font.txt"
sed 's/$/\r/' scripts/windows/README-windows.txt > "$stage/README.txt"   # Notepad's line ends
zip="$repo/$build/TavriloCandy-windows-x64.zip"
rm -f "$zip"
(cd "$build/package" && TZ=UTC zip -qrX9 "$zip" TavriloCandy)
say "$(du -k "$zip" | cut -f1) KiB: $zip"
echo "$zip"
