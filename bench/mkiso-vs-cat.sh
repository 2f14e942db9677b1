#!/usr/bin/env bash
# pvdisc mkiso beside cat and genisoimage -J on the same folder of about 650 MB of JPEG files,
# in one run, all reading and writing on the same disk. The photos are read once before the
# first round, so every round reads them from the page cache; the outputs are not synced.
# Usage: bench/mkiso-vs-cat.sh [PVDISC] [ROUNDS]
set -euo pipefail

pvdisc=${1:-build/release/bin/pvdisc}
rounds=${2:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/pvbench-mkiso-XXXXXX")
trap 'rm -rf "$work"' EXIT
photos="$work/photos"
mkdir -p "$photos"

# A few real JPEG files of noise (hard to compress, about photo size), copied to 650 MB.
for i in 1 2 3 4; do
  python3 -c "
import os, sys
w, h = 3000, 2000
sys.stdout.buffer.write(b'P6 %d %d 255\n' % (w, h) + os.urandom(w * h * 3))" \
    | cjpeg -quality 92 > "$work/sample$i.jpg"
done
size=0
n=0
while [ "$size" -lt $((650 * 1024 * 1024)) ]; do
  src="$work/sample$((n % 4 + 1)).jpg"
  cp "$src" "$photos/IMG_$(printf %04d "$n").jpg"
  size=$((size + $(stat -c %s "$src")))
  n=$((n + 1))
done
cat "$photos"/* > /dev/null
echo "photos: $n files, $((size / 1024 / 1024)) MB in $photos (page cache warm, outputs unsynced)"

# Seconds and peak resident kilobytes of one command.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1
  cat "$work/time"
}

declare -A best
for ((r = 1; r <= rounds; r++)); do
  for tool in cat pvdisc genisoimage; do
    case $tool in
      cat) result=$(measure sh -c "cat '$photos'/* > '$work/out.cat'") ;;
      pvdisc) result=$(measure "$pvdisc" mkiso -o "$work/out.iso" "$photos") ;;
      genisoimage) result=$(measure genisoimage -quiet -J -o "$work/out-geniso.iso" "$photos") ;;
    esac
    rm -f "$work"/out*
    read -r seconds kb <<< "$result"
    echo "round $r: $tool ${seconds}s, peak ${kb} kB"
    if [ -z "${best[$tool]:-}" ] || awk "BEGIN{exit !($seconds < ${best[$tool]%% *})}"; then best[$tool]="$seconds $kb"; fi
  done
done

mbps() { awk "BEGIN{printf \"%.0f\", $size / 1048576 / ${best[$1]%% *}}"; }
echo
for tool in cat pvdisc genisoimage; do
  echo "$tool: $(mbps "$tool") MB/s (best of $rounds), peak ${best[$tool]##* } kB"
done
awk "BEGIN{printf \"pvdisc/cat: %.2f  pvdisc/genisoimage: %.2f\n\", $(mbps pvdisc) / $(mbps cat), $(mbps pvdisc) / $(mbps genisoimage)}"
