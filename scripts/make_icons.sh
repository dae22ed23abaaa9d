#!/bin/sh
# Renders the program's SVG icon into the PNG sizes the desktop entry's icon
# theme needs (dist/icons/zunt-SIZE.png). The PNGs are committed; run this
# after changing ui/resources/zunt.svg. Needs rsvg-convert (librsvg2-bin).
set -eu
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "make_icons.sh: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 48 128 256; do
    rsvg-convert -w "$size" -h "$size" ui/resources/zunt.svg -o "dist/icons/zunt-$size.png"
done
