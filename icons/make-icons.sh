#!/bin/sh
# Draws the Kestu icon (a rounded square with a "K") and writes every size the
# program and its packages use. The outputs are committed; run this again
# only when the design changes. Needs ImageMagick and python3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
magick=/usr/bin/convert   # another "convert" may stand first on PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The design at 1024 x 1024; every size is scaled down from it.
"$magick" -size 1024x1024 xc:none \
  -fill '#3b2fc9' -draw "roundrectangle 0,0 1023,1023 224,224" \
  -fill white -draw "rectangle 257,232 377,792" \
  -draw "polygon 377,470 587,232 747,232 377,650" \
  -draw "polygon 462,555 547,460 767,792 617,792" \
  "$work/master.png"

# No time stamps or comments, so the same design gives the same bytes.
png() {
  "$magick" "$work/master.png" -resize "$1x$1" -strip \
    -define png:exclude-chunks=date,time -depth 8 -define png:bit-depth=8 -define png:color-type=6 "$2"
}

for size in 16 24 32 48 64 128 256 512; do png "$size" "$work/$size.png"; done
cp "$work/32.png" "$here/32x32.png"
cp "$work/128.png" "$here/128x128.png"
cp "$work/256.png" "$here/128x128@2x.png"
cp "$work/128.png" "$here/../web/dist/icon-128.png"

"$magick" "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  "$work/256.png" "$here/icon.ico"

python3 "$here/make_icns.py" "$here/icon.icns" \
  icp4="$work/16.png" icp5="$work/32.png" ic11="$work/32.png" ic12="$work/64.png" \
  ic07="$work/128.png" ic13="$work/256.png" ic08="$work/256.png" \
  ic14="$work/512.png" ic09="$work/512.png"
