#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game; arguments are passed on to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
exec build/tavrilo-candy "$@"
