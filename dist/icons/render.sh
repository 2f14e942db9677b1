#!/bin/sh
# Renders the program icon's PNG sizes from the SVG (needs rsvg-convert, from librsvg2-bin).
cd "$(dirname "$0")" || exit 1
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" pictorvale.svg -o "pictorvale-$size.png"
done
