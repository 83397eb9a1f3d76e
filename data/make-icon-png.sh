#!/bin/bash
# Draws data/brovant.png (128x128), the same picture as data/brovant.svg, with ImageMagick.
# Usage: data/make-icon-png.sh   (needs imagemagick; the PNG is committed, the build does not run this)
set -euo pipefail
cd "$(dirname "$0")"
convert -size 128x128 xc:none \
  -fill '#1f4e79' -draw 'roundrectangle 6,6 121,121 14,14' \
  -fill '#ffffff' -draw 'roundrectangle 16,16 111,83 6,6' \
  -fill '#bebebe' -draw 'roundrectangle 16,78 111,111 6,6' -draw 'rectangle 16,78 111,90' \
  -stroke '#202020' -strokewidth 3 -fill none \
  -draw 'line 30,52 37,58' -draw 'line 43,35 47,43' -draw 'line 64,29 64,38' \
  -draw 'line 85,35 81,43' -draw 'line 98,52 91,58' \
  -stroke '#d00000' -strokewidth 4 -draw 'line 64,86 86,36' \
  -stroke none -fill '#202020' -draw 'circle 64,86 64,92' \
  -stroke '#806c00' -strokewidth 1.5 -fill '#ffd800' \
  -draw 'roundrectangle 24,94 38,104 2,2' -draw 'roundrectangle 44,94 58,104 2,2' \
  -draw 'roundrectangle 90,94 104,104 2,2' \
  -stroke '#404040' -fill '#808080' -draw 'roundrectangle 70,94 84,104 2,2' \
  PNG32:brovant.png
