#!/bin/sh
# Runs the Android entry's Java driver (java/entry/EntryMain.java) in a plain `java -Xcheck:jni`
# with libtavrilocandy.so and libtavrilo_sdl_half.so from the build folder and a fresh data folder.
# Fails on a non-zero exit, on any JNI warning or error, on an uncaught exception, on a log line the
# driver expects that never came, or without the driver's DONE.
# Usage: run_android_entry.sh JAVA CLASS_PATH LIBRARY_DIR MEDIA_DIR
set -u
java="$1"
classpath="$2"
libdir="$3"
media="$4"
data="$(mktemp -d)"
out="$(mktemp)"
trap 'rm -rf "$data" "$out"' EXIT
# TC_JAVA_PRELOAD: a sanitizer's runtime for java alone.
if [ -n "${TC_JAVA_PRELOAD:-}" ]; then
  TSAN_OPTIONS="${TSAN_OPTIONS:-}:suppressions=$(dirname "$0")/tsan_jvm.supp"
  export TSAN_OPTIONS
  set -- env LD_PRELOAD="$TC_JAVA_PRELOAD" "$java"
else
  set -- "$java"
fi
# No attach listener: nothing here attaches to the VM, and under ThreadSanitizer the listener's
# socket, closed at exit while the listener thread is still setting it up, is reported (inside the
# VM, not the game).
"$@" -XX:+DisableAttachMechanism -Xcheck:jni -Xrs -Djava.library.path="$libdir" -cp "$classpath" entry.EntryMain "$media" "$data" >"$out" 2>&1
status=$?
cat "$out"
fail=0
if [ "$status" -ne 0 ]; then
  echo "FAIL: java exited with $status" >&2
  fail=1
fi
if grep -q -e "WARNING in native method" -e "FATAL ERROR" -e "Exception in thread" -e "exceeds capacity" "$out"; then
  echo "FAIL: the VM reported a JNI problem or an exception" >&2
  fail=1
fi
# Each log line the driver expects (EXPECT-LOG TEXT) must be in the output on a line of its own.
grep '^EXPECT-LOG ' "$out" | cut -c12- | while IFS= read -r text; do
  if ! grep -v '^EXPECT-LOG ' "$out" | grep -qF -- "$text"; then
    echo "FAIL: no log line says: $text" >&2
    echo missing
  fi
done | grep -q missing && fail=1
grep -qx "DONE" "$out" || { echo "FAIL: the driver did not finish every check" >&2; fail=1; }
exit $fail
