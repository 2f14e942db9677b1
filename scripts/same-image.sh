#!/usr/bin/env bash
# Makes an image of one folder with the Linux pvdisc and with the Windows pvdisc.exe under Wine
# and compares them: they must be equal but for the dates that say when each was made.
# The folder holds non-ASCII names, a nested non-ASCII folder, CR LF and 0x1A bytes, and is
# handed to pvdisc.exe as a Windows path without a trailing separator.
#   scripts/same-image.sh LINUX_PVDISC WINE WINDOWS_PVDISC_EXE
set -euo pipefail
linux=$1 wine=$2 windows=$3
[ -x "$linux" ] || { echo "no Linux pvdisc at $linux (make test-build makes one)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src=$work/Fotos
mkdir -p "$src/Ärger über Öl/Ωmega 日本"
printf 'line one\r\nline two\n\x1a after the end-of-file byte\r\n' > "$src/CRLF.TXT"
printf 'Ünïcödé\n' > "$src/Ünïcödé.txt"
printf 'Καλημέρα\r\n\x1a' > "$src/Ärger über Öl/Grüße aus Köln.txt"
printf 'x' > "$src/Ärger über Öl/Ωmega 日本/写真 1.jpg"
# Every byte value, over several sectors: the 0x0A and 0x1A of a text-mode file among them.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 1200)' > "$src/Große Datei.bin"
find "$src" -exec touch -d '2004-07-15 12:34:56' {} +

# A zone west of Greenwich would do as well; one with a bias shows that it is the system's.
export TZ=Europe/Berlin
"$linux" mkiso -V HOLIDAY -o "$work/linux.iso" "$src" >/dev/null
"$wine" "$windows" mkiso -V HOLIDAY -o "$(winepath -w "$work/windows.iso")" "$(winepath -w "$src")" >/dev/null
python3 "$here/same-image.py" "$work/linux.iso" "$work/windows.iso" "Ωmega 日本" "Grüße aus Köln.txt"
