#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, SDL2_image, FreeType, SDL2_ttf, SDL2_mixer,
# SQLite, pugixml) for WebAssembly from Debian's source packages of exactly the versions the
# desktop build uses (the installed -dev packages), as static libraries in a cache folder outside
# the clone:
#
#   ${TC_WEB_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrilo-candy/web-libs}/<key>/
#
# <key> names the versions, the compiler and this script's own text, so a changed recipe builds a
# new folder and an unchanged one is reused at once. A build goes into a temporary folder that is
# renamed into place only when every library is installed, so an interrupted build is never taken
# for a finished one; concurrent callers wait for each other on a lock.
#
# Prints the finished prefix (include/, lib/) as the only line on stdout; progress goes to stderr.
# Needs the packages scripts/web/setup.sh installs. TC_JOBS caps parallel compiles (default: the
# cores, at most 6).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
say() { echo "web-libs: $*" >&2; }

export EMSDK_PYTHON=/usr/bin/python3        # emcc starts slowly under a shimmed python
export NODE_PATH=/usr/share/nodejs          # emcc's JS tools need Debian's acorn
cores="$(nproc)"
JOBS="${TC_JOBS:-$(( cores < 6 ? cores : 6 ))}"

root="${TC_WEB_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrilo-candy/web-libs}"
mkdir -p "$root"

# ---- what to build: "dev package -> source package and version" ------------------------------
declare -A SRC VER
for dev in libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libsqlite3-dev \
           libpugixml-dev libfreetype-dev; do
  line="$(dpkg-query -W -f='${source:Package} ${source:Version}' "$dev" 2>/dev/null || true)"
  [ -n "$line" ] || { say "$dev is not installed (run scripts/web/setup.sh)"; exit 1; }
  SRC[$dev]="${line% *}"
  VER[$dev]="${line#* }"
done

# Optimisation per library (part of the key, with this script's text). Code the page runs every
# frame or over bulk data (SDL2's renderer and event loop, SDL_mixer's MP3 decoding, SDL_image's
# PNG decoding, SDL_ttf, pugixml) is compiled for speed. SQLite (a few settings writes a minute)
# and FreeType (each glyph drawn once into SDL_ttf's cache) are compiled for size: at -O3 they
# were half of the WebAssembly file.
CFLAGS_SPEED="-O2 -fwasm-exceptions"
CFLAGS_SIZE="-Oz -fwasm-exceptions"
# SQLite features the settings store (engine/storage/Settings.cpp) never uses: its SQL is one
# table (a CHECK, WITHOUT ROWID) written by an upsert, a few pragmas (journal_mode, synchronous,
# quick_check, table_info, application_id, user_version) and transactions; the browser's store
# always keeps a rollback journal (engine/storage/Journal.h). A file whose schema needs one of
# these (a trigger, a view...) fails to open as damaged and is set aside, as any foreign store is.
# configure hands the flags to the parser generator as well, so the grammar matches the code.
SQLITE_OMIT="-DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_AUTHORIZATION
  -DSQLITE_OMIT_AUTOINCREMENT -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_COMPOUND_SELECT -DSQLITE_OMIT_CTE
  -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_DEPRECATED
  -DSQLITE_OMIT_DESERIALIZE -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_FOREIGN_KEY
  -DSQLITE_OMIT_GENERATED_COLUMNS -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_INCRBLOB
  -DSQLITE_OMIT_INTROSPECTION_PRAGMAS -DSQLITE_OMIT_JSON -DSQLITE_OMIT_LOAD_EXTENSION
  -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_SHARED_CACHE
  -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_VIEW
  -DSQLITE_OMIT_VIRTUALTABLE -DSQLITE_OMIT_WAL -DSQLITE_OMIT_WINDOWFUNC"
SQLITE_OMIT="$(echo $SQLITE_OMIT)"  # on one line
# sed reads the whole output: with head, emcc could meet a closed pipe while printing its
# other lines, and under pipefail that failed the script without a word (1 start in 30).
emver="$(emcc --version 2>/dev/null | sed -n 1p)"
keytext="$emver|$CFLAGS_SPEED|$CFLAGS_SIZE|$(sha256sum "$0" | cut -c1-16)"
for dev in $(printf '%s\n' "${!SRC[@]}" | sort); do keytext+="|${SRC[$dev]}=${VER[$dev]}"; done
key="sdl2-${VER[libsdl2-dev]%%+*}-$(printf '%s' "$keytext" | sha256sum | cut -c1-12)"
prefix="$root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

exec 9>"$root/.lock"
say "waiting for the cache lock" && flock 9
if [ -f "$prefix/.complete" ]; then  # another caller finished it meanwhile
  echo "$prefix"
  exit 0
fi

started=$SECONDS
work="$root/$key.partial-$$"
rm -rf "$root/$key".partial-*       # leftovers of interrupted builds (we hold the lock)
mkdir -p "$work/prefix" "$work/src"
trap 'rm -rf "$work"' EXIT
P="$work/prefix"

# ---- the source packages, through a private apt state with deb-src entries --------------------
aptdir="$root/apt"
mkdir -p "$aptdir/sources.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$root/sources"
/usr/bin/python3 "$here/sources.py" > "$aptdir/sources.d/deb-src.sources"
APT=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptdir/sources.d"
     -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o APT::Sandbox::User=root)
need_update=1
fetch() {  # source package, version: unpacks into $work/src/<package>
  local pkg="$1" ver="$2" dsc
  dsc="$root/sources/${pkg}_${ver#*:}.dsc"
  if [ ! -f "$dsc" ]; then
    if [ $need_update = 1 ]; then
      say "reading the source indices"
      "${APT[@]}" update >&2 || say "some source indices failed to download; trying what there is"
      need_update=0
    fi
    say "downloading $pkg $ver"
    (cd "$root/sources" && "${APT[@]}" source --download-only "$pkg=$ver" >&2)
  fi
  dpkg-source --no-check -x "$dsc" "$work/src/$pkg" >/dev/null
}
for dev in "${!SRC[@]}"; do fetch "${SRC[$dev]}" "${VER[$dev]}"; done

# ---- builds ---------------------------------------------------------------------------------------
cmake_lib() {  # flags, source dir, extra cmake args...
  local flags="$1" src="$2"; shift 2
  local b="$src/build-web"
  # Release alone would append -O3, overriding the flags: here it only defines NDEBUG.
  emcmake cmake -S "$src" -B "$b" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" \
    -DCMAKE_PREFIX_PATH="$P" -DCMAKE_FIND_ROOT_PATH="$P" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$src.log" 2>&1
  cmake --build "$b" -j "$JOBS" >>"$src.log" 2>&1
  cmake --install "$b" >>"$src.log" 2>&1
}
run() {  # name, command...: runs with its log kept, says how long it took
  local name="$1"; shift
  local t=$SECONDS
  if ! "$@"; then
    say "$name failed; its log:"
    tail -n 40 "$work/src/$name.log" >&2 || true
    return 1
  fi
  say "$name built in $((SECONDS - t)) s"
}

sdl2() {
  # No threads in the browser build; WebGL through the GLES2 renderer. The page asks SDL for no
  # joystick, haptic, sensor (tilt comes from devicemotion), battery, locale or path, and SDL's own
  # UTF-8/16/32 conversions stand in for the C library's iconv (whose CJK tables alone were
  # 130 KB).
  cmake_lib "$CFLAGS_SPEED" "$work/src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_OFFSCREEN=OFF -DSDL_DISKAUDIO=OFF -DSDL_SYSTEM_ICONV=OFF
}
freetype() {
  # Only the modules the game's fonts need (media/Fonts: OpenType with CFF outlines, drawn
  # anti-aliased): the SFNT container, the CFF driver with the PostScript helpers and hinter, and
  # the smooth rasteriser. Glyphs come out exactly as with every module; web/CMakeLists.txt
  # refuses a font with TrueType outlines, which would need the truetype module here.
  printf 'FT_USE_MODULE( %s )\n' "FT_Driver_ClassRec, cff_driver_class" \
    "FT_Module_Class, psaux_module_class" "FT_Module_Class, psnames_module_class" \
    "FT_Module_Class, pshinter_module_class" "FT_Module_Class, sfnt_module_class" \
    "FT_Renderer_Class, ft_smooth_renderer_class" \
    > "$work/src/freetype/include/freetype/config/ftmodule.h"
  cmake_lib "$CFLAGS_SIZE" "$work/src/freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
pugixml() {
  cmake_lib "$CFLAGS_SPEED" "$work/src/pugixml" -DPUGIXML_BUILD_TESTS=OFF
}
sqlite() {
  # Debian ships the full source tree: make the amalgamation natively, then compile it for the
  # browser. No threads there, and the features above left out.
  local s="$work/src/sqlite3"
  {
    mkdir -p "$s/native" && cd "$s/native" &&
    CFLAGS="-O2 $SQLITE_OMIT" ../configure --disable-tcl --disable-math >/dev/null &&
    make sqlite3.c sqlite3.h >/dev/null &&
    emcc $CFLAGS_SIZE -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 $SQLITE_OMIT \
      -c sqlite3.c -o sqlite3.o &&
    emar rcs "$P/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h "$P/include/"
  } >"$s.log" 2>&1
}
sdl2_image() {
  cmake_lib "$CFLAGS_SPEED" "$work/src/libsdl2-image" -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
}
sdl2_ttf() {
  cmake_lib "$CFLAGS_SPEED" "$work/src/libsdl2-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_INCLUDE_DIRS="$P/include/freetype2" \
    -DFREETYPE_LIBRARY="$P/lib/libfreetype.a"
}
sdl2_mixer() {
  # MP3 through the built-in dr_mp3; every other codec off.
  cmake_lib "$CFLAGS_SPEED" "$work/src/libsdl2-mixer" -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF
}

mkdir -p "$P/lib" "$P/include"
# The configure steps are long strings of small serial checks, so libraries that do not need
# SDL2 build beside it, and the three SDL2 satellites beside each other.
pids=()
run libsdl2 sdl2 & pids+=($!)
run freetype freetype & pids+=($!)
run pugixml pugixml & pids+=($!)
run sqlite3 sqlite & pids+=($!)
ok=1
for p in "${pids[@]}"; do wait "$p" || ok=0; done
[ $ok = 1 ] || exit 1
pids=()
run libsdl2-image sdl2_image & pids+=($!)
run libsdl2-ttf sdl2_ttf & pids+=($!)
run libsdl2-mixer sdl2_mixer & pids+=($!)
for p in "${pids[@]}"; do wait "$p" || ok=0; done
[ $ok = 1 ] || exit 1

{
  echo "emcc: $emver"
  echo "flags: $CFLAGS_SPEED; SQLite and FreeType $CFLAGS_SIZE"
  echo "sqlite: $SQLITE_OMIT"
  for dev in $(printf '%s\n' "${!SRC[@]}" | sort); do echo "${SRC[$dev]} ${VER[$dev]}"; done
} > "$P/VERSIONS"
touch "$P/.complete"
mv "$P" "$prefix"
say "libraries built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
