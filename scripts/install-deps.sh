#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Quick when everything is present: apt-get only runs for missing packages.
# "install-deps.sh windows" adds the cross compiler, Wine and GoogleTest's sources for the
# Windows build of the disc engine and pvdisc; and for the Windows organizer and viewer what their
# libraries need to build from source (nasm for libjpeg-turbo's SIMD code, autotools for libexif,
# zlib for libpng), rsvg-convert for their icons (drawn to PNG at build time) and X tools for
# their tests under Wine.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev libjpeg62-turbo-dev libturbojpeg0-dev libexif-dev libsane-dev
  libheif-dev libpng-dev libwebp-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xorriso genisoimage 7zip libarchive-tools libjpeg-turbo-progs libimage-exiftool-perl time
  desktop-file-utils appstream man-db dpkg-dev
  fonts-dejavu-core
  chromium chromium-driver python3-selenium firefox-esr
  xvfb xauth xdotool
)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 googletest nasm autoconf automake libtool autopoint
    libz-mingw-w64-dev x11-apps x11-utils librsvg2-bin)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
