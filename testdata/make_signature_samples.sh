#!/usr/bin/env bash
# Makes testdata/signature_samples/: files of the formats the signature modules know, written by
# ImageMagick (FITS, DPX, PCX, Netpbm, PICT, ICC profiles). The module case tables and the deep
# scan's end-to-end test read them.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
out=$top/signature_samples
mkdir -p "$out"
im=${CONVERT:-/usr/bin/convert}

pic() { # width height options... output
  local w=$1 h=$2
  shift 2
  local dst=${*: -1}
  set -- "${@:1:$(($# - 1))}"
  "$im" -seed 5 -size "${w}x${h}" plasma:fractal -strip "$@" "$out/$dst"
}

pic 20 10 -depth 16 rgb-small.fits
pic 100 80 -colorspace Gray -depth 8 gray.fits
pic 64 64 -depth 16 rgb-large.fits
# DPX at 8 bits: at more bits this ImageMagick writes the size of 8-bit samples into the header.
pic 20 10 -depth 8 small.dpx
pic 64 48 -depth 8 -colorspace Gray gray.dpx
pic 20 10 small.pcx
pic 64 48 -colors 16 palette.pcx
# Netpbm files with a comment line after the magic, in the plain and the raw forms.
for kind in pbm pgm ppm; do
  pic 16 8 -set comment '\ made by convert' -compress none "plain.$kind"
  pic 16 8 -set comment '\ made by convert' "raw.$kind"
done
pic 32 16 picture.pct
# ICC profiles as ImageMagick writes an embedded one out.
for p in srgb ps_gray; do
  "$im" -size 8x8 xc:gray -profile "/usr/share/color/icc/ghostscript/$p.icc" "$out/tmp-$p.jpg"
  "$im" "$out/tmp-$p.jpg" "$out/$p.icc"
  rm "$out/tmp-$p.jpg"
done
