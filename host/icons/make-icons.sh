#!/usr/bin/env bash
# Regenerates the application icons (an original mark: a rising bar chart on a
# rounded teal tile). Needs ImageMagick; the ICNS container is written by
# write-icns.py. The results are committed; run this only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
$IM -size 1024x1024 xc:none \
  -fill '#0f5e6e' -draw 'roundrectangle 64,64 960,960 180,180' \
  -fill '#f2a516' -draw 'roundrectangle 250,560 370,800 24,24' \
  -fill '#f7c45a' -draw 'roundrectangle 452,420 572,800 24,24' \
  -fill '#ffffff' -draw 'roundrectangle 654,260 774,800 24,24' \
  -fill none -stroke '#ffffff' -strokewidth 36 -draw 'line 250,470 700,200' \
  master.png
$IM master.png -resize 32x32 -depth 8 PNG32:32x32.png
$IM master.png -resize 128x128 -depth 8 PNG32:128x128.png
$IM master.png -resize 256x256 -depth 8 PNG32:128x128@2x.png
$IM master.png -depth 8 -define icon:auto-resize=256,128,64,48,32,16 icon.ico
for s in 16 32 64 128 256 512; do $IM master.png -resize ${s}x${s} -depth 8 "PNG32:icns-$s.png"; done
python3 write-icns.py icon.icns icns-16.png:icp4 icns-32.png:icp5 icns-64.png:icp6 \
  icns-128.png:ic07 icns-256.png:ic08 icns-512.png:ic09
rm -f master.png icns-*.png
