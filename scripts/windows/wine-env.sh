# Sourced by the Windows scripts: wine's settings for running the Windows build here, and a
# wineserver started before the first Windows program.
#
# The prefix (wine's C: drive and registry, about 0.7 GB) lives outside the clone and is shared
# by every checkout of this user:
#   ${TC_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrilo-candy/wine-prefix}
# wine_start makes it once (under a lock), then starts a wineserver that outlives its last client
# by a while, and wine's own background programs with their output on /dev/null. Without that the
# first Windows program starts them, they inherit its stdout, and whoever reads that pipe (ctest,
# CMake's test discovery, $(...)) waits until they exit: seconds per test, and time-outs.
# wine_stop ends nothing: other checkouts may be using the same server; it leaves by itself.
#
# Windows drawn on an X screen need a prefix of their own: wine's desktop process binds to the
# display it was started with, once per server, so the shared server (started with no display)
# cannot open windows. tests/windows/window_smoke.py uses $TC_WINE_ROOT/wine-window-prefix, one
# session at a time, and ends its server afterwards.
TC_WINE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/tavrilo-candy"
export WINEPREFIX="${TC_WINE_PREFIX:-$TC_WINE_ROOT/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="   # no offer to install Mono or Gecko
export WINEARCH=win64

wine_start() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 8
    if [ ! -f "$WINEPREFIX/.tc-ready" ]; then
      echo "wine: making the prefix $WINEPREFIX (once)" >&2
      wineboot --init </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
      touch "$WINEPREFIX/.tc-ready"
    fi
  ) 8>"$WINEPREFIX.lock"
  wineserver -p120 </dev/null >/dev/null 2>&1 || true   # already running: fine
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() { :; }

