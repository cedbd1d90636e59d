#!/bin/sh
# Draws the three tray images (64 x 64 RGBA PNG, not interlaced): the mark on
# a coloured rounded square, and the same lines in white and in black on a
# transparent background. Run from anywhere; writes next to this script.
set -eu
cd "$(dirname "$0")"
CONVERT=/usr/bin/convert
# The mark: a speech bubble with a "K" inside it.
mark() {
  colour=$1
  echo "-fill none -stroke $colour -strokewidth 5 -draw 'roundrectangle 10,12 54,44 8,8'" \
       "-draw 'polyline 20,44 18,56 32,44'" \
       "-strokewidth 4 -draw 'line 26,20 26,37' -draw 'line 39,20 27,29' -draw 'line 29,28 40,37'"
}
out() { echo "-strip -define png:color-type=6 -interlace none PNG32:$1"; }
eval "$CONVERT -size 64x64 xc:none -fill '#2f6fd6' -draw 'roundrectangle 0,0 63,63 12,12' $(mark white) $(out tray-colour.png)"
eval "$CONVERT -size 64x64 xc:none $(mark white) $(out tray-white.png)"
eval "$CONVERT -size 64x64 xc:none $(mark black) $(out tray-black.png)"
