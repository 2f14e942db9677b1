#!/usr/bin/env bash
# Holds the disc that the Windows CD window wrote (WORK/windows.disc, of WORK/collection) against
# the disc the Linux pvdisc makes of the same collection, then unpacks the Linux disc into
# WORK/linux-disc for the Windows viewer's test.
#   scripts/same-disc.sh LINUX_PVDISC WORK TITLE
set -euo pipefail
linux=$1 work=$2 title=$3
[ -x "$linux" ] || { echo "no Linux pvdisc at $linux (make test-build makes one)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# The Windows programs run with TZ=UTC (cmake/Wine.cmake); the Linux pvdisc is a test build.
export TZ=UTC LSAN_OPTIONS=suppressions=$here/../tests/lsan.supp
rm -rf "$work/linux.iso" "$work/linux-disc"
"$linux" disc --base "$work/collection" --title "$title" -o "$work/linux.iso" >/dev/null
python3 "$here/same-disc.py" "$work/linux.iso" "$work/windows.disc" "$title"
7zz x -bd -o"$work/linux-disc" "$work/linux.iso" >/dev/null
