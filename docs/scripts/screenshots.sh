#!/usr/bin/env bash
# Takes every picture of docs/screenshots/ again, each from its own script in this folder, with
# the flags the README names. Each headless run starts from a fresh data folder, and the two ad
# downloads point at the discard port so that no answer from the network (or its absence) can
# change what is drawn. The browser picture needs the site built (scripts/web/build.sh) and
# headless Chromium, so it is taken only with --browser.
#   docs/scripts/screenshots.sh [--browser]      then `git status docs/screenshots` shows what changed
set -euo pipefail
cd "$(dirname "$0")/../.."
GAME=build/tavrilo-candy
[ -x "$GAME" ] || { echo "screenshots.sh: build the game first (scripts/setup.sh)" >&2; exit 1; }

shoot() {  # script, extra flags...
    local script="$1" data
    shift
    data="$(mktemp -d)"
    "$GAME" --headless --script "docs/scripts/$script" --data-dir "$data" --log-level warning \
        --ad-config-url http://127.0.0.1:9/Ad_Configure.xml --ad-list-url http://127.0.0.1:9/Ad_List.xml "$@" ||
        { rm -rf "$data"; echo "screenshots.sh: $script failed" >&2; exit 1; }
    rm -rf "$data"
    echo "screenshots.sh: $script"
}

shoot panels_screenshot.txt --seed 11          # menu.png, hero_panel.png, gun_panel.png
shoot run_screenshot.txt --seed 11             # run.png
shoot game_over_screenshot.txt --seed 11       # game_over.png
shoot test_ad_screenshot.txt --seed 11 --ads test --online   # test_ad.png
if [ "${1:-}" = "--browser" ]; then
    /usr/bin/python3 docs/scripts/browser_screenshot.py
fi
