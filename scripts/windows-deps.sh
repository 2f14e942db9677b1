#!/usr/bin/env bash
# Builds for 64-bit Windows (MinGW-w64) the libraries the Windows organizer and viewer need and
# Debian ships for Linux only: qtbase, libjpeg-turbo, libexif and libpng. The sources are Debian's
# source packages of the very versions the Linux build uses (Debian's mirror only). Each lands
# once in $PV_MINGW_CACHE/<package>-<version> (default ~/.cache/pictorvale-mingw) and is reused;
# a build cut short resumes where it stopped.
#   windows-deps.sh [--prefixes] [package...]    (default: all four)
# --prefixes prints the install folders, separated by ';', and builds nothing.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${PV_MINGW_CACHE:-$HOME/.cache/pictorvale-mingw}
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64-shared.cmake
host=x86_64-w64-mingw32

# Source package and the installed Linux package whose version it must match.
declare -A linux_package=(
  [qt6-base]=qt6-base-dev [libjpeg-turbo]=libjpeg62-turbo-dev
  [libexif]=libexif-dev [libpng1.6]=libpng-dev
)
all=(libjpeg-turbo libpng1.6 libexif qt6-base)

# The source of the installed Linux package or, when the mirror no longer serves it (a security
# update replaced it), the newest source it does serve. Found once, then kept in the cache.
version() {
  local known=$cache/src/$1.version
  [ -s "$known" ] || resolve "$1" >&2
  cat "$known"
}

# Unpacks (with Debian's patches) the first source of package $1 that the mirror serves.
resolve() {
  local installed v dir
  installed=$(dpkg-query -W -f='${source:Version}' "${linux_package[$1]}")
  mkdir -p "$cache/src"
  ensure_deb_src
  for v in "$installed" $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV); do
    dir=$cache/src/$1-${v#*:}
    if [ ! -f "$dir/.unpacked" ]; then
      rm -rf "$dir" && mkdir -p "$dir"
      if ! (cd "$dir" && apt-get source -qq "$1=$v") || [ -z "$(find "$dir" -mindepth 1 -maxdepth 1 -type d)" ]; then
        rm -rf "$dir"
        continue
      fi
      touch "$dir/.unpacked"
    fi
    echo "$v" >"$cache/src/$1.version"
    return 0
  done
  echo "The mirror serves no source of $1." >&2
  return 1
}

# Folder names carry no epoch ("1:").
prefix_of() {
  local v name=$1
  v=$(version "$1")
  [ "$1" = qt6-base ] && name=qtbase
  echo "$cache/$name-${v#*:}"
}

# apt-get source needs deb-src lines; they are added for the mirror the system already uses.
ensure_deb_src() {
  apt-get source --print-uris -qq libexif >/dev/null 2>&1 && return 0
  local sudo="" list=/etc/apt/sources.list.d/pictorvale-deb-src
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee "$list.sources" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "$list.list" >/dev/null
  fi
  $sudo apt-get update -qq
}

# The folder of package $1's unpacked source.
fetch() {
  local v dir
  v=$(version "$1")
  dir=$cache/src/$1-${v#*:}
  if [ ! -f "$dir/.unpacked" ]; then
    rm -f "$cache/src/$1.version"
    v=$(version "$1")
    dir=$cache/src/$1-${v#*:}
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

cmake_build() { # source build prefix options...
  local src=$1 build=$2 prefix=$3
  shift 3
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@"
  cmake --build "$build" -j "$jobs"
  rm -rf "$prefix"
  cmake --install "$build"
}

# The small C libraries are linked into the programs: no DLLs of theirs to ship.
build_libjpeg-turbo() {
  local simd=OFF
  command -v nasm >/dev/null && simd=ON
  # Its own GNUInstallDirs takes a relative library folder as relative to the current one.
  cmake_build "$1" "$2" "$3" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=$simd -DCMAKE_INSTALL_LIBDIR="$3/lib"
}

build_libpng1.6() {
  cmake_build "$1" "$2" "$3" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include
}

build_libexif() {
  rm -rf "$2" && cp -a "$1" "$2"
  (cd "$2" &&
    autoreconf -fi >/dev/null 2>&1 &&
    ./configure -q --host=$host CC=$host-gcc-posix --prefix="$3" \
      --disable-shared --enable-static --disable-nls --disable-docs &&
    make -j "$jobs" -C libexif && rm -rf "$3" &&
    make -C libexif install && make install-pkgconfigDATA)
}

# Shared Qt, with Linux's Qt as the host tools (moc, rcc, uic). Only what the programs use:
# Core, Gui, Widgets and Test; its own copies of the libraries MinGW lacks.
build_qt6-base() {
  # DirectWrite goes with Direct2D: Qt 6.4 builds its DirectWrite font database into Gui only
  # with Direct2D, yet the Windows platform plugin asks for it whenever DirectWrite is on.
  local off=(network sql dbus xml printsupport concurrent opengl vulkan direct2d directwrite
             directwrite3 icu zstd
             pkg_config androiddeployqt tabletevent
             system_zlib system_png system_jpeg system_freetype system_harfbuzz system_pcre2
             system_doubleconversion)
  local features=()
  for f in "${off[@]}"; do features+=("-DFEATURE_$f=OFF"); done
  cmake_build "$1" "$2" "$3" -DBUILD_SHARED_LIBS=ON -DINPUT_opengl=no \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_testlib=ON "${features[@]}"
}

build() {
  local prefix src
  prefix=$(prefix_of "$1")
  [ -f "$prefix/.complete" ] && return 0
  mkdir -p "$cache"
  # One build per package at a time; a second caller waits and then finds it done.
  exec {lock}>"$cache/$1.lock"
  flock "$lock"
  if [ ! -f "$prefix/.complete" ]; then
    echo "== $1 $(version "$1") for Windows, into $prefix ($(date -u +%T))"
    src=$(fetch "$1")
    "build_$1" "$src" "$cache/build/$(basename "$prefix")" "$prefix"
    touch "$prefix/.complete"
    echo "== $1 done ($(date -u +%T))"
  fi
  exec {lock}>&-
}

if [ "${1:-}" = --prefixes ]; then
  out=()
  for p in "${all[@]}"; do out+=("$(prefix_of "$p")"); done
  (IFS=';'; echo "${out[*]}")
  exit 0
fi
if [ $# -eq 0 ]; then
  # Each in a run of its own: one that fails does not hold back the others.
  failed=()
  for p in "${all[@]}"; do "$0" "$p" || failed+=("$p"); done
  [ ${#failed[@]} -eq 0 ] || { echo "not built: ${failed[*]}" >&2; exit 1; }
  exit 0
fi
for p in "$@"; do
  [ -n "${linux_package[$p]:-}" ] || { echo "unknown package: $p" >&2; exit 2; }
  build "$p"
done
