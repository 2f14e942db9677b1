#!/usr/bin/env bash
# Regenerates the small JPEG fixtures of the imaging tests (needs python3 and cjpeg).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 64 x 48 colour gradient.
python3 - "$tmp/photo.ppm" <<'PY'
import sys
w, h = 64, 48
data = bytearray()
for y in range(h):
    for x in range(w):
        data += bytes((x * 4, y * 5, 128))
open(sys.argv[1], "wb").write(b"P6 %d %d 255\n" % (w, h) + data)
PY

cjpeg -quality 90 "$tmp/photo.ppm" > "$tmp/baseline.jpg"
cjpeg -quality 90 -progressive "$tmp/photo.ppm" > photo_progressive.jpg
cjpeg -quality 90 -grayscale "$tmp/photo.ppm" > photo_grey.jpg
# libjpeg's own decoding of the progressive file, for a pixel-exact comparison.
djpeg -ppm photo_progressive.jpg > photo_progressive.ppm

python3 - "$tmp/baseline.jpg" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
open("truncated.jpg", "wb").write(data[: len(data) // 2])
open("not_a_jpeg.jpg", "wb").write(b"This is a text file, not a picture.\n")
open("empty.jpg", "wb").write(b"")

# Frame header: FF C0, length, precision, height, width.
sof = data.index(b"\xff\xc0")
huge = bytearray(data)
huge[sof + 5:sof + 9] = (65000).to_bytes(2, "big") * 2
open("huge_dimensions.jpg", "wb").write(bytes(huge))

# A restart marker in the middle of the entropy-coded data of a file without restarts.
sos = data.index(b"\xff\xda")
mid = (sos + len(data)) // 2
open("corrupt_scan.jpg", "wb").write(data[:mid] + b"\xff\xd3" + data[mid:])

# Whole pictures whose files lack only the end marker, as many cameras and cut downloads do.
open("no_end_marker.jpg", "wb").write(data[:-2])
open("truncated_mid_scan.jpg", "wb").write(data[:(data.index(b"\xff\xda") + len(data)) // 2])
progressive = open("photo_progressive.jpg", "rb").read()
open("progressive_no_end_marker.jpg", "wb").write(progressive[:-2])
# A progressive file cut before its last scan: every row decodes, but not to full detail.
open("progressive_cut_between_scans.jpg", "wb").write(progressive[:progressive.rindex(b"\xff\xda")])

# A frame header that claims zero components.
bad = bytearray(data)
bad[sof + 9] = 0
open("corrupt_header.jpg", "wb").write(bytes(bad))
PY
