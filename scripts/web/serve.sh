#!/usr/bin/env bash
# Builds the browser version (scripts/web/build.sh) and serves build-web/site/ on
# http://127.0.0.1:8080/ (or --port N) until Ctrl-C. With --lan it serves on every address of the
# machine and prints the one a phone on the same network opens (as a QR code too when Debian's
# qrencode is installed). The folder is the whole site: any static web server can serve it instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
port=8080
lan=0
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="${2:?--port needs a number}"; shift 2 ;;
    --port=*) port="${1#--port=}"; shift ;;
    --lan) lan=1; shift ;;
    --no-build) build=0; shift ;;  # serve the site as last built
    *) echo "play.sh --web: unknown option $1 (use --port N, --lan, --no-build)" >&2; exit 2 ;;
  esac
done
case "$port" in ''|*[!0-9]*) echo "play.sh --web: --port takes a number" >&2; exit 2 ;; esac
[ "$port" -ge 1 ] && [ "$port" -le 65535 ] || { echo "play.sh --web: --port takes 1 to 65535" >&2; exit 2; }
if [ "$build" = 1 ]; then
  scripts/web/build.sh
elif [ ! -f build-web/site/index.html ]; then
  echo "play.sh --web --no-build: no site in build-web/site/ (scripts/web/build.sh builds it)" >&2; exit 1
fi
bind=127.0.0.1
if [ "$lan" = 1 ]; then
  bind=0.0.0.0
  # The address the machine reaches other machines from (the default route's source).
  address="$(ip -4 route get 1.1.1.1 2>/dev/null | sed -n 's/.* src \([0-9.]*\).*/\1/p' | head -n1)"
  [ -n "$address" ] || address="$(hostname -I 2>/dev/null | awk '{print $1}')"
  if [ -z "$address" ]; then
    echo "play.sh --web --lan: this machine has no network address; serving on loopback only" >&2
    bind=127.0.0.1
  else
    url="http://$address:$port/"
    echo "Tavrilo Candy for a phone on this network: $url"
    if command -v qrencode >/dev/null 2>&1; then
      qrencode -t ANSIUTF8 -m 2 "$url"
    fi
    echo "Note: over plain HTTP a phone's browser gives the page no tilt (motion sensors), no offline"
    echo "copy and no screen wake lock; for those serve build-web/site/ over HTTPS (see the README)."
  fi
fi
echo "Tavrilo Candy in a browser: http://127.0.0.1:$port/   (Ctrl-C stops)"
exec /usr/bin/python3 scripts/web/serve.py --port "$port" --bind "$bind" --directory build-web/site
