#!/usr/bin/env bash
# Installs what building and running the game needs (only what is missing), builds only the
# game, and starts it; arguments are passed on to the game. ./test.sh installs and builds the rest.
# `./play.sh --web [--port N] [--lan]` builds the browser version instead and serves it on loopback
# (--lan: on the machine's network address as well, for a phone);
# `./play.sh --windows` builds the Windows zip (build-win/TavriloCandy-windows-x64.zip).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  exec scripts/web/serve.sh "${@:2}"
fi
if [ "${1:-}" = "--windows" ]; then
  exec scripts/windows/build.sh "${@:2}"
fi
scripts/setup.sh
exec build/tavrilo-candy "$@"
