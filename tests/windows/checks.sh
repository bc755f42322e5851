#!/bin/bash
# Checks of the Windows build, run under wine (tests/windows/CMakeLists.txt registers each case).
# Usage: checks.sh CASE GAME_EXE SOURCE_DIR OUT_DIR [LINUX_GAME]
#   executable_form             a GUI program (no console window when double-clicked) that needs
#                               only Windows' own DLLs, with its icon, version and UTF-8 manifest
#   console_output              --help and a refused flag reach a redirected stdout/stderr, LF only
#   non_ascii_data_folder       settings land in (and are read back from) a folder named in
#                               non-ASCII letters, given by a script also under such a name
#   zip_plays_from_anywhere     the zip, unpacked elsewhere and started from a third folder, finds
#                               its media beside the .exe and plays; it stays within 8 MB
#   headless_run_matches_linux  the README's headless run gives the Linux build's event log byte
#                               for byte (download lines without their frame times), and the
#                               same picture
# Runs wine with the project's prefix (scripts/windows/wine-env.sh). What each case wrote stays in
# OUT_DIR/CASE. Nothing reaches the network: the remote files point at the discard port.
set -u
case_name="$1" exe="$2" src="$3" out="$4/$1" linux_game="${5:-}"
source "$src/scripts/windows/wine-env.sh"
wine_start

rm -rf "$out" && mkdir -p "$out" || exit 1
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavrilo-win-XXXXXX")" || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }
offline=(--ad-config-url http://127.0.0.1:9/Game_Ad_Configure.xml --ad-list-url http://127.0.0.1:9/Game_Ad.xml)
has_cr() { grep -q $'\r' "$1"; }

case "$case_name" in
executable_form)
  x86_64-w64-mingw32-objdump -p "$exe" > "$out/headers.txt" || fail "objdump cannot read $exe"
  grep -q "Subsystem.*(Windows GUI)" "$out/headers.txt" ||
    fail "not a GUI program: a double-clicked .exe would open a console window"
  # Windows' own DLLs only: the C++ runtime and winpthreads are linked in.
  allowed="kernel32.dll msvcrt.dll advapi32.dll bcrypt.dll crypt32.dll gdi32.dll imm32.dll ole32.dll
            oleaut32.dll setupapi.dll shell32.dll user32.dll version.dll winmm.dll ws2_32.dll
            iphlpapi.dll"
  allowed=" $(echo $allowed) "
  while read -r dll; do
    lower="$(tr 'A-Z' 'a-z' <<<"$dll")"
    [[ "$allowed" == *" $lower "* ]] || fail "needs $dll, which a Windows machine does not have"
  done < <(sed -n 's/^\s*DLL Name: //p' "$out/headers.txt")
  x86_64-w64-mingw32-windres -i "$exe" -O rc -o "$out/resources.rc" 2>"$out/windres.err" ||
    fail "no resources readable ($(cat "$out/windres.err"))"
  grep -q 'RT_GROUP_ICON' "$out/resources.rc" || fail "no icon"
  grep -q 'VALUE "ProductName", "Tavrilo Candy"' "$out/resources.rc" || fail "no version information"
  # The manifest is stored as bytes in the .rc output: look for its text.
  tr -d '\n' < "$out/resources.rc" | grep -q 'activeCodePage' || fail "no UTF-8 code-page manifest"
  ;;

console_output)
  wine "$exe" --help >"$out/help.txt" 2>"$out/help.err"
  rc=$?
  [ $rc -eq 0 ] || fail "--help exited with $rc"
  grep -q -- "--headless" "$out/help.txt" || fail "--help printed no usage to stdout"
  has_cr "$out/help.txt" && fail "--help wrote CR LF line ends"
  wine "$exe" --no-such-flag >"$out/bad.txt" 2>"$out/bad.err"
  rc=$?
  [ $rc -eq 2 ] || fail "a refused flag exited with $rc, not 2"
  grep -q "no-such-flag" "$out/bad.err" || fail "a refused flag was not named on stderr"
  has_cr "$out/bad.err" && fail "stderr has CR LF line ends"
  ;;

non_ascii_data_folder)
  # Croatian, German, Japanese and an emoji (outside the BMP: a UTF-16 surrogate pair).
  name=$'\xc4\x90ur\xc4\x91a M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8d\xac'
  mkdir -p "$tmp/$name-scripts"
  printf '0.5 set Gun int 77\n0.6 quit\n' > "$tmp/$name-scripts/first.txt"
  printf '0.5 set Hi_Score_1 int 5\n0.6 quit\n' > "$tmp/$name-scripts/second.txt"
  for script in first second; do
    (cd "$tmp" && wine "$exe" --headless --script "$tmp/$name-scripts/$script.txt" --event-log \
        --data-dir "$tmp/$name" "${offline[@]}" >"$out/$script.log" 2>"$out/$script.err") ||
      fail "the $script run exited with $? (stderr in $out/$script.err)"
  done
  grep -q "set Gun 77" "$out/first.log" || fail "the first run did not write its setting"
  [ -f "$tmp/$name/settings.db" ] || fail "no settings.db in the folder named ($(ls "$tmp" | tr '\n' ' '))"
  # Exactly the two folders made here: nothing under a mangled name beside them.
  [ "$(ls -A "$tmp" | wc -l)" -eq 2 ] || fail "other entries beside the data folder: $(ls -A "$tmp" | tr '\n' ' ')"
  # Both runs' values in the one store: the second opened the first's file.
  stored="$(python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(" ".join(f"{k}={v}" for k, v in db.execute("SELECT key, value FROM settings WHERE key IN (\"Gun\", \"Hi_Score_1\") ORDER BY key")))' \
    "$tmp/$name/settings.db" 2>&1)"
  [ "$stored" = "Gun=77 Hi_Score_1=5" ] || fail "the store holds '$stored', not both runs' values"
  ;;

zip_plays_from_anywhere)
  zip="$(dirname "$exe")/TavriloCandy-windows-x64.zip"
  [ -f "$zip" ] || { fail "$zip is missing (scripts/windows/build.sh makes it)"; exit 1; }
  size=$(stat -c %s "$zip")
  [ "$size" -le $((8 * 1024 * 1024)) ] || fail "the zip is $size bytes, over 8 MB"
  unzip -q "$zip" -d "$tmp/unpacked" || fail "the zip does not unpack"
  game="$tmp/unpacked/TavriloCandy"
  for f in tavrilo-candy.exe README.txt LICENSE-font.txt media/Fonts/Kimberley.ttf media/SpriteBatch/SpriteBatch.png; do
    [ -e "$game/$f" ] || fail "the zip has no $f"
  done
  mkdir -p "$tmp/elsewhere"
  (cd "$tmp/elsewhere" && wine "$game/tavrilo-candy.exe" --headless --script "$src/docs/scripts/first_run.txt" \
      --event-log --seed 7 --data-dir "$tmp/data" "${offline[@]}" >"$out/run.log" 2>"$out/run.err") ||
    fail "the unpacked game exited with $? (stderr in $out/run.err)"
  grep -q "scene Scene_MainGame" "$out/run.log" || fail "the unpacked game never reached a run"
  grep -qiE "missing|cannot load" "$out/run.err" && fail "media missing: $(grep -iE 'missing|cannot load' "$out/run.err" | head -n 3)"
  [ -f "$tmp/elsewhere/first_run.png" ] || fail "no screenshot written in the working folder"
  ;;

headless_run_matches_linux)
  [ -x "$linux_game" ] || { fail "no Linux build at '$linux_game'"; exit 1; }
  mkdir -p "$out/windows" "$out/linux"
  (cd "$out/windows" && wine "$exe" --headless --script "$src/docs/scripts/first_run.txt" --event-log \
      --data-dir "$tmp/w" --seed 7 "${offline[@]}" >events.log 2>stderr.txt) || fail "the Windows run exited with $?"
  (cd "$out/linux" && "$linux_game" --headless --script "$src/docs/scripts/first_run.txt" --event-log \
      --data-dir "$tmp/l" --seed 7 "${offline[@]}" >events.log 2>stderr.txt) || fail "the Linux run exited with $?"
  [ -s "$out/linux/events.log" ] || fail "the Linux run logged nothing"
  # A download's line carries the frame its answer arrived in, and that is the network's and the
  # machine's timing, not the game's: a refused connection under wine on a busy machine can take a
  # frame longer than on Linux. Those lines are compared without their times (same downloads, same
  # order, same outcomes); every other line byte for byte.
  for side in windows linux; do
    sed -E 's/^t=[0-9.]+ (download )/\1/' "$out/$side/events.log" >"$out/$side/events.compared.log"
  done
  cmp -s "$out/windows/events.compared.log" "$out/linux/events.compared.log" ||
    fail "event logs differ: $(diff "$out/linux/events.compared.log" "$out/windows/events.compared.log" | head -n 6 | tr '\n' '|')"
  if command -v compare >/dev/null; then
    differing="$(compare -metric AE "$out/windows/first_run.png" "$out/linux/first_run.png" null: 2>&1)"
    [ "$differing" = "0" ] || fail "the screenshots differ in $differing pixels"
  fi
  ;;

*)
  fail "no such case"
  ;;
esac

if [ $failures -ne 0 ]; then exit 1; fi
echo "ok [$case_name]"
