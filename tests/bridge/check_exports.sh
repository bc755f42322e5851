#!/bin/sh
# Checks that the shared library exports JNI_OnLoad, SDL_main (what SDL's Java half calls on its
# thread) and every native listed (one per line).
# Usage: check_exports.sh LIBRARY NATIVES_FILE
set -u
lib="$1"
list="$2"
if [ ! -f "$lib" ]; then
  echo "FAIL: $lib was not built" >&2
  exit 1
fi
symbols="$(nm -D --defined-only "$lib" | awk '{print $NF}')" || exit 1
missing=0
for name in JNI_OnLoad SDL_main $(cat "$list"); do
  if ! printf '%s\n' "$symbols" | grep -qx "$name"; then
    echo "FAIL: $name is not exported by $lib" >&2
    missing=$((missing + 1))
  fi
done
if [ "$missing" -ne 0 ]; then
  exit 1
fi
echo "all $(wc -l < "$list") natives, JNI_OnLoad and SDL_main are exported"
