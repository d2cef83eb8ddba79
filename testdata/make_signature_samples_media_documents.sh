#!/usr/bin/env bash
# Makes testdata/signature_samples/{video,documents,fonts,text}/: files of the video, document,
# font and text formats the signature modules know, written by their tools. Each section can run
# on its own: make_signature_samples_media_documents.sh [video] [documents] [fonts] [text]
# (all four without arguments). The module case tables and the deep scan's end-to-end test read
# the outputs, which are committed; CI does not need the tools.
#
# Needs: ffmpeg (video), ghostscript, qpdf and LibreOffice Writer and Calc (documents),
# python3-fonttools with fonts-noto-mono and fonts-dejavu-core (fonts), python3 (text).
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=1600000000
top=$(cd "$(dirname "$0")" && pwd)
out=$top/signature_samples
sections=${*:-video documents fonts text}
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }

video() {
  local d=$out/video
  mkdir -p "$d"
  local ff=(ffmpeg -nostdin -y -loglevel error -fflags +bitexact -flags:v +bitexact -flags:a +bitexact)
  # A second of a small test picture at a low rate, and a tone.
  local pic=(-f lavfi -i "testsrc=size=64x48:rate=25:duration=0.6")
  local tone=(-f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1")
  # Program streams: MPEG-1 systems and MPEG-2 (DVD) form.
  "${ff[@]}" "${pic[@]}" "${tone[@]}" -c:v mpeg1video -b:v 64k -c:a mp2 -b:a 32k -f mpeg "$d/program1.mpg"
  "${ff[@]}" "${pic[@]}" -c:v mpeg2video -b:v 64k -an -f vob "$d/program2.mpg"
  # Elementary streams: the plain one and one whose sequence header carries both quantiser
  # matrices.
  "${ff[@]}" -f lavfi -i "testsrc=size=64x48:rate=25:duration=0.2" -c:v mpeg2video -b:v 64k -f mpeg2video "$d/elementary.m2v"
  local m=$(printf '16,%.0s' $(seq 63))16
  "${ff[@]}" -f lavfi -i "testsrc=size=64x48:rate=25:duration=0.2" -c:v mpeg2video -b:v 64k \
    -intra_matrix "$m" -inter_matrix "$m" -f mpeg2video "$d/matrices.m2v"
  # Transport streams: 188-byte packets, and the 192-byte packets of Blu-ray.
  "${ff[@]}" "${pic[@]}" -c:v mpeg2video -b:v 64k -an -f mpegts "$d/stream.ts"
  "${ff[@]}" "${pic[@]}" -c:v mpeg2video -b:v 64k -an -f mpegts -mpegts_m2ts_mode 1 "$d/bluray.m2ts"
  "${ff[@]}" "${pic[@]}" -c:v flv1 -b:v 64k -an -f flv "$d/movie.flv"
  "${ff[@]}" "${pic[@]}" -c:v mpeg2video -b:v 64k -an -f matroska "$d/movie.mkv"
  "${ff[@]}" "${pic[@]}" -c:v libvpx -b:v 64k -an -f webm "$d/movie.webm"
  "${ff[@]}" "${pic[@]}" "${tone[@]}" -c:v wmv2 -b:v 64k -c:a wmav2 -b:a 32k -f asf "$d/movie.wmv"
  # Two DV frames of each television system.
  "${ff[@]}" -f lavfi -i "testsrc=size=720x576:rate=25" -frames:v 2 -pix_fmt yuv420p -c:v dvvideo -f dv "$d/pal.dv"
  "${ff[@]}" -f lavfi -i "testsrc=size=720x480:rate=30000/1001" -frames:v 2 -pix_fmt yuv411p -c:v dvvideo -f dv "$d/ntsc.dv"
  gzip -9nf "$d/pal.dv" "$d/ntsc.dv"
  "${ff[@]}" -f lavfi -i "testsrc=size=64x48:rate=25:duration=0.4" -c:v mpeg2video -b:v 64k -an -f mxf "$d/clip.mxf"
  # QuickTime and ISO base media files.
  "${ff[@]}" "${pic[@]}" -c:v mpeg4 -b:v 64k -an -f mov "$d/movie.mov"
  "${ff[@]}" "${pic[@]}" -c:v mpeg4 -b:v 64k -an -f mp4 "$d/movie.mp4"
  "${ff[@]}" -f lavfi -i "testsrc=size=176x144:rate=25:duration=0.4" -c:v h263 -b:v 64k -an -f 3gp "$d/movie.3gp"
}

documents() {
  local d=$out/documents
  mkdir -p "$d"
  local gs=(gs -q -dBATCH -dNOPAUSE -dSAFER)
  local page=$(mktemp)
  # Two pages of lines and boxes: no fonts, so the outputs stay small.
  cat >"$page" <<'PS'
%!PS
/box { newpath moveto 0 50 rlineto 50 0 rlineto 0 -50 rlineto closepath stroke } def
1 1 2 { pop 40 40 500 { dup box } for showpage } for
PS
  "${gs[@]}" -sDEVICE=ps2write -sOutputFile="$d/pages.ps" "$page"
  "${gs[@]}" -sDEVICE=eps2write -sOutputFile="$d/figure.eps" -dLastPage=1 "$page"
  "${gs[@]}" -sDEVICE=pdfwrite -sOutputFile="$d/pages.pdf" "$page"
  qpdf --linearize --deterministic-id "$d/pages.pdf" "$d/linearized.pdf"
  gzip -9nf "$d/pages.ps" "$d/figure.eps"
  rm -f "$page"
  # Compound documents written by LibreOffice from a text and a table.
  local work=$(mktemp -d)
  printf 'Quarterly notes\nSecond line of the notes.\n' >"$work/notes.txt"
  printf 'a,b\n1,2\n' >"$work/table.csv"
  local office=(soffice --headless "-env:UserInstallation=file://$work/profile")
  quiet "${office[@]}" --convert-to doc --outdir "$d" "$work/notes.txt"
  quiet "${office[@]}" --convert-to xls --outdir "$d" "$work/table.csv"
  rm -rf "$work"
}

fonts() {
  local d=$out/fonts
  mkdir -p "$d"
  # Subsets of Debian's fonts, a few glyphs each: Noto Mono keeps 14 tables, DejaVu Sans more
  # than 16.
  local sub=(/usr/bin/python3 -m fontTools.subset --text=Velmor --no-hinting --desubroutinize)
  "${sub[@]}" /usr/share/fonts/truetype/noto/NotoMono-Regular.ttf --output-file="$d/mono.ttf"
  /usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --text=Velmor --output-file="$d/sans.ttf"
  "${sub[@]}" /usr/share/fonts/truetype/noto/NotoMono-Regular.ttf --flavor=woff --output-file="$d/mono.woff"
}

text() {
  local d=$out/text
  mkdir -p "$d"
  # Lines of prose, a shell and a Python script, a semicolon-separated table, a web page and a C
  # source. Sizes stay clear of a few bytes past a multiple of 4096, where the walk ends early.
  python3 - "$d" <<'PY'
import csv, html, sys
d = sys.argv[1]
words = "the volume was scanned sector by sector and every file found was listed with its size".split()
def prose(n):
    return "".join(" ".join(words[(i + k) % len(words)] for k in range(9)).capitalize() + ".\n" for i in range(n))
open(f"{d}/notes.txt", "w").write(prose(130))
open(f"{d}/backup.sh", "w").write("#!/bin/sh\n# Copies the recovered files.\n" +
    "".join(f'cp "/recovered/F{i:07d}.jpg" /backup/\n' for i in range(120)))
open(f"{d}/report.py", "w").write("#!/usr/bin/env python3\n\"\"\"Lists the recovered files.\"\"\"\n" +
    "".join(f"print('file {i}', {i * 512})\n" for i in range(60)))
with open(f"{d}/files.csv", "w", newline="") as f:
    w = csv.writer(f, delimiter=";", lineterminator="\n")
    w.writerow(["name", "offset", "size"])
    for i in range(200):
        w.writerow([f"F{i:07d}.jpg", i * 4096, 1000 + 37 * i])
rows = "".join(f"<tr><td>{html.escape(w)}</td><td>{i}</td></tr>\n" for i, w in enumerate(words * 12))
open(f"{d}/page.html", "w").write("<!DOCTYPE html>\n<html>\n<head><title>Found files</title></head>\n<body>\n"
    f"<table>\n{rows}</table>\n</body>\n</html>\n")
open(f"{d}/scan.c", "w").write("#include <stdio.h>\n\n" +
    "".join(f"static int step{i}(int x) {{ return x * {i} + 1; }}\n" for i in range(40)) +
    "\nint main(void) { printf(\"%d\\n\", step3(2)); return 0; }\n")
PY
}

for s in $sections; do "$s"; done
