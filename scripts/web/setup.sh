#!/usr/bin/env bash
# Installs the Debian packages the browser build needs (only the missing ones): Debian's
# emscripten and what it runs on, the desktop's -dev packages (their versions pick the source
# packages the browser libraries are built from), the tools that build those sources, and lame
# for the site's music (scripts/web/music.py). With --with-browser also Chromium, its driver and
# Selenium for the browser tests. Safe to run again.
set -euo pipefail

PACKAGES=(
  emscripten nodejs cmake make pkg-config dpkg-dev tcl python3 python3-brotli xz-utils lame
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libpugixml-dev libfreetype-dev
)
if [ "${1:-}" = "--with-browser" ]; then
  PACKAGES+=(chromium chromium-driver python3-selenium)
fi

"$(dirname "$0")/../install-packages.sh" "${PACKAGES[@]}"
