#!/usr/bin/env bash
# Builds the libraries of the Windows build (SDL2, SDL2_image, FreeType, SDL2_ttf, SDL2_mixer,
# SQLite, pugixml, libcurl with Schannel, GoogleTest) for 64-bit Windows with Debian's mingw-w64,
# from Debian's source packages of exactly the versions the desktop build uses (the installed -dev
# packages; GoogleTest from /usr/src/googletest), as static archives in a cache folder outside the
# clone:
#
#   ${TC_WINDOWS_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrilo-candy/windows-libs}/<key>/
#
# <key> names the versions, the compiler, the flags and this script's own text (and the toolchain
# file's), so a changed recipe builds a new folder and an unchanged one is reused at once. A build
# goes into a temporary folder renamed into place only when every library is installed, so an
# interrupted build is never taken for a finished one; concurrent callers wait on a lock.
#
# Prints the finished prefix (include/, lib/, lib/pkgconfig/) as the only line on stdout; progress
# goes to stderr. Needs the packages scripts/windows/setup.sh installs. TC_JOBS caps parallel
# compiles (default: the cores, at most 6).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
toolchain="$repo/cmake/windows-x64.toolchain.cmake"
say() { echo "windows-libs: $*" >&2; }

cores="$(nproc)"
JOBS="${TC_JOBS:-$(( cores < 6 ? cores : 6 ))}"
CC=x86_64-w64-mingw32-gcc-posix
command -v "$CC" >/dev/null || { say "$CC is missing (run scripts/windows/setup.sh)"; exit 1; }

root="${TC_WINDOWS_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrilo-candy/windows-libs}"
mkdir -p "$root"

# ---- what to build: "dev package -> source package and version" ------------------------------
declare -A SRC VER
for dev in libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libsqlite3-dev \
           libpugixml-dev libfreetype-dev libcurl4-openssl-dev googletest; do
  line="$(dpkg-query -W -f='${source:Package} ${source:Version}' "$dev" 2>/dev/null || true)"
  [ -n "$line" ] || { say "$dev is not installed (run scripts/windows/setup.sh)"; exit 1; }
  SRC[$dev]="${line% *}"
  VER[$dev]="${line#* }"
done

CFLAGS="-O2"
SQLITE_FLAGS="-DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED"
ccver="$($CC --version | sed -n 1p)"  # not head: a closed pipe fails pipefail
keytext="$ccver|$CFLAGS|$SQLITE_FLAGS|$(cat "$0" "$toolchain" | sha256sum | cut -c1-16)"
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
mkdir -p "$work/prefix/lib/pkgconfig" "$work/prefix/include" "$work/src"
trap 'rm -rf "$work"' EXIT
P="$work/prefix"

# ---- the source packages, through a private apt state with deb-src entries --------------------
aptdir="$root/apt"
mkdir -p "$aptdir/sources.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$root/sources"
/usr/bin/python3 "$repo/scripts/web/sources.py" > "$aptdir/sources.d/deb-src.sources"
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
for dev in "${!SRC[@]}"; do
  [ "$dev" = googletest ] && continue   # installed as source already
  fetch "${SRC[$dev]}" "${VER[$dev]}"
done
cp -r /usr/src/googletest "$work/src/googletest"

# ---- builds ---------------------------------------------------------------------------------------
cmake_lib() {  # source dir, extra cmake args...
  local src="$1"; shift
  local b="$src/build-win"
  # Release alone would append -O3: here it only defines NDEBUG.
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" -DTC_WINDOWS_PREFIX="$P" \
    -DCMAKE_PREFIX_PATH="$P" -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CFLAGS" \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$src.log" 2>&1
  nice -n 10 cmake --build "$b" -j "$JOBS" >>"$src.log" 2>&1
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

# A .pc file of our own, for libraries whose static build installs none (or a wrong one).
pc() {  # name, description, version, cflags, libs, libs.private, requires.private
  cat > "$P/lib/pkgconfig/$1.pc" <<PC
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $1
Description: $2
Version: $3
Requires.private: $7
Cflags: $4
Libs: -L\${libdir} $5
Libs.private: $6
PC
}

sdl2() {
  cmake_lib "$work/src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  # SDL's own file asks for SDL2main and the GUI subsystem (-Dmain=SDL_main, -mwindows); the game
  # has its own Windows entry (UTF-8 arguments, the console of its parent) and chooses the
  # subsystem itself.
  sed -i -e 's/ *-Dmain=SDL_main//' -e 's/ *-lmingw32//g' -e 's/ *-lSDL2main//g' -e 's/ *-mwindows//g' \
    "$P/lib/pkgconfig/sdl2.pc"
}
freetype() {
  cmake_lib "$work/src/freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
pugixml() {
  cmake_lib "$work/src/pugixml" -DPUGIXML_BUILD_TESTS=OFF
}
sqlite() {
  # Debian ships the full source tree: make the amalgamation natively (tclsh), then compile it
  # for Windows.
  local s="$work/src/sqlite3"
  {
    mkdir -p "$s/native" && cd "$s/native" &&
    ../configure --disable-tcl >/dev/null &&
    make sqlite3.c sqlite3.h >/dev/null &&
    nice -n 10 $CC $CFLAGS $SQLITE_FLAGS -c sqlite3.c -o sqlite3.o &&
    x86_64-w64-mingw32-gcc-ar-posix rcs "$P/lib/libsqlite3.a" sqlite3.o &&
    cp sqlite3.h sqlite3ext.h "$P/include/"
  } >"$s.log" 2>&1
  pc sqlite3 "SQLite" "${VER[libsqlite3-dev]%%-*}" "-I\${includedir}" "-lsqlite3" "" ""
}
curl() {
  # TLS through Schannel (the Windows certificate store); nothing the downloader does not use.
  cmake_lib "$work/src/curl" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_ZLIB=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none
  # curl's file carries CMake's implicit link libraries (which reorder -lmingw32) and omits
  # CURL_STATICLIB (without it curl.h declares every function dllimport).
  pc libcurl "libcurl" "${VER[libcurl4-openssl-dev]%%-*}" "-I\${includedir} -DCURL_STATICLIB" "-lcurl" \
    "-lws2_32 -lcrypt32 -lbcrypt -ladvapi32 -lsecur32 -lnormaliz" ""
}
sdl2_image() {
  cmake_lib "$work/src/libsdl2-image" -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
  pc SDL2_image "SDL2 image loading" "${VER[libsdl2-image-dev]%%+*}" "-I\${includedir}/SDL2" \
    "-lSDL2_image" "" "sdl2"
}
sdl2_ttf() {
  cmake_lib "$work/src/libsdl2-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_INCLUDE_DIRS="$P/include/freetype2" \
    -DFREETYPE_LIBRARY="$P/lib/libfreetype.a"
  pc SDL2_ttf "SDL2 TrueType fonts" "${VER[libsdl2-ttf-dev]%%+*}" "-I\${includedir}/SDL2" \
    "-lSDL2_ttf" "" "sdl2 freetype2"
}
sdl2_mixer() {
  # WAV and MP3 (the built-in dr_mp3); every other codec off.
  cmake_lib "$work/src/libsdl2-mixer" -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF
  pc SDL2_mixer "SDL2 audio mixing" "${VER[libsdl2-mixer-dev]%%+*}" "-I\${includedir}/SDL2" \
    "-lSDL2_mixer" "-lwinmm" "sdl2"
}
googletest() {
  # Windows threads through winpthreads would do, but the tests need none of gtest's own.
  cmake_lib "$work/src/googletest" -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON
}

# The configure steps are long strings of small serial checks, so libraries that do not need
# SDL2 build beside it, and the three SDL2 satellites beside each other.
pids=()
run libsdl2 sdl2 & pids+=($!)
run curl curl & pids+=($!)
run freetype freetype & pids+=($!)
run pugixml pugixml & pids+=($!)
run sqlite3 sqlite & pids+=($!)
run googletest googletest & pids+=($!)
ok=1
for p in "${pids[@]}"; do wait "$p" || ok=0; done
[ $ok = 1 ] || exit 1
pids=()
run libsdl2-image sdl2_image & pids+=($!)
run libsdl2-ttf sdl2_ttf & pids+=($!)
run libsdl2-mixer sdl2_mixer & pids+=($!)
for p in "${pids[@]}"; do wait "$p" || ok=0; done
[ $ok = 1 ] || exit 1

# Every .pc file names its folder relatively, so the prefix works after the rename below.
for f in "$P"/lib/pkgconfig/*.pc; do
  sed -i "s|^prefix=.*|prefix=\${pcfiledir}/../..|; s|$P|\${prefix}|g" "$f"
done
rm -rf "$P/lib/cmake" "$P/share" "$P/bin"   # CMake packages name the temporary folder; unused
{
  echo "compiler: $ccver"
  echo "flags: $CFLAGS; SQLite $SQLITE_FLAGS"
  for dev in $(printf '%s\n' "${!SRC[@]}" | sort); do echo "${SRC[$dev]} ${VER[$dev]}"; done
} > "$P/VERSIONS"
touch "$P/.complete"
mv "$P" "$prefix"
say "libraries built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
