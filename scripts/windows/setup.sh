#!/usr/bin/env bash
# Installs the Debian packages the Windows build needs (only the missing ones): the mingw-w64
# cross compilers with the posix thread model (the win32 model has no std::thread), wine to run
# what they make, the desktop's -dev packages (their versions pick the source packages the
# Windows libraries are built from), the tools that build those sources (tclsh makes SQLite's
# amalgamation, ImageMagick the icon) and zip. With --with-tests also GoogleTest's sources and
# what the window smoke test drives (Xvfb, xdotool). Safe to run again.
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine wine64
  cmake ninja-build make pkg-config dpkg-dev tcl python3 xz-utils zip imagemagick
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libpugixml-dev libfreetype-dev libcurl4-openssl-dev
)
if [ "${1:-}" = "--with-tests" ]; then
  PACKAGES+=(googletest xvfb xdotool x11-apps x11-utils unzip)
fi

"$(dirname "$0")/../install-packages.sh" "${PACKAGES[@]}"
