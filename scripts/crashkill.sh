#!/bin/sh
# Settings under SIGKILL: N kills (default 200) of the autoplaying game while it writes settings,
# each followed by a check of the reopened store (tools/qa/crashkill.py).
# Usage: scripts/crashkill.sh [N] [--seed N] [--exe PATH] [--keep] [--verbose]
exec python3 "$(dirname "$0")/../tools/qa/crashkill.py" "$@"
