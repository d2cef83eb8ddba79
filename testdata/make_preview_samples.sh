#!/usr/bin/env bash
# Makes testdata/preview/: small sample files for the preview windows and the picture decoders,
# written by the tools that make them. Photoshop documents in several modes by ImageMagick, each
# with the PNG that ImageMagick reads from it as the reference; a photo, a TIFF and a raw camera
# file's stand-in (a DNG from dng.py); a two-page PDF and an Illustrator file (PDF-based) by
# Ghostscript; texts; a ZIP archive; a WAV tone by sox, an MP3 with a cover and an MP4 clip by ffmpeg.
#
# Needs: imagemagick, ghostscript, zip, sox, ffmpeg (libx264, libmp3lame), python3.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=1600000000
top=$(cd "$(dirname "$0")" && pwd)
out=$top/preview
rm -rf "$out"
mkdir -p "$out/psd"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -seed 5 -size 48x32 plasma:fractal -depth 8 -strip "$work/base.png"
psd() { # name options...
  local name=$1
  shift
  convert "$work/base.png" "$@" "$out/psd/$name.psd"
  convert "$out/psd/$name.psd[0]" -colorspace sRGB -depth 8 "rgb:$out/psd/$name.rgb"
}
psd rgb8-raw -compress None
psd rgb8-rle -compress RLE
psd rgb16 -depth 16 -compress None
psd gray8 -colorspace Gray -compress RLE
psd gray16 -colorspace Gray -depth 16 -compress None
psd cmyk8 -colorspace CMYK -compress RLE
# ImageMagick does not read back the indexed documents it writes: the reference is the
# quantized picture the document is made from.
convert "$work/base.png" -colors 16 -type Palette -strip "$work/indexed.png"
convert "$work/indexed.png" -type Palette -compress None "$out/psd/indexed.psd"
convert "$work/indexed.png" -depth 8 "rgb:$out/psd/indexed.rgb"

# A photo with something to see, and the same picture as TIFF and as a Photoshop document.
convert -seed 9 -size 360x240 plasma:orange-navy -blur 0x2 \
  -fill white -stroke black -strokewidth 2 -draw "circle 180,120 180,60" -strip -quality 88 "$out/photo.jpg"
convert "$out/photo.jpg" -resize 180x120 -compress lzw "$out/photo.tif"
convert "$out/photo.jpg" -resize 180x120 -compress RLE "$out/photo.psd"
convert "$out/photo.jpg" -resize 120x80! "$work/camera.ppm"
python3 "$top/dng.py" "$work/camera.ppm" "$out/camera.dng"

# Two pages of text and a drawing, through PostScript.
cat >"$work/pages.ps" <<'PS'
/Helvetica findfont 28 scalefont setfont
72 700 moveto (Quarterly report) show
/Helvetica findfont 14 scalefont setfont
72 660 moveto (Found on the volume and shown before recovery.) show
0.2 0.5 0.8 setrgbcolor 72 400 468 200 rectfill
showpage
/Helvetica findfont 28 scalefont setfont
72 700 moveto (Page two) show
0.8 0.3 0.2 setrgbcolor 306 450 120 0 360 arc fill
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/prepress -o "$out/document.pdf" "$work/pages.ps"
cat >"$work/drawing.ps" <<'PS'
<< /PageSize [400 300] >> setpagedevice
0.1 0.6 0.3 setrgbcolor 40 40 320 220 rectfill
1 1 1 setrgbcolor 200 150 80 0 360 arc fill
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o "$out/drawing.ai" "$work/drawing.ps"

printf 'Notes from the recovered volume\n\nCafé, naïve, Straße, 日本語 — all in UTF-8.\n' >"$out/notes.txt"
printf 'Caf\xe9 na\xefve: one byte per letter\n' >"$out/latin1.txt"
mkdir -p "$work/zip/docs"
printf 'Read me first.\n' >"$work/zip/readme.txt"
printf 'Minutes of the March meeting.\n' >"$work/zip/docs/minutes.txt"
(cd "$work/zip" && TZ=UTC touch -d @1600000000 readme.txt docs/minutes.txt docs && zip -q -X -r "$out/archive.zip" readme.txt docs)

sox -n -r 8000 -c 1 -b 16 "$out/tone.wav" synth 0.8 sine 440 fade 0 0.8 0.1
convert "$out/photo.jpg" -resize 120x80 "$work/cover.jpg"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=660:duration=1" -i "$work/cover.jpg" \
  -map 0:a -map 1:v -c:a libmp3lame -b:a 32k -ar 22050 -ac 1 -c:v copy -id3v2_version 3 \
  -metadata:s:v comment="Cover (front)" -fflags +bitexact "$out/cover.mp3"
ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" \
  -f lavfi -i "sine=frequency=440:duration=2" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a aac -b:a 32k -shortest -fflags +bitexact -movflags +faststart "$out/clip.mp4"
ls -l "$out" "$out/psd"
