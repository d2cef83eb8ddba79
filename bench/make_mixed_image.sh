#!/usr/bin/env bash
# Makes a deep-scan benchmark image of mixed media (default /tmp/velmor-mixed.img, about 640 MB):
# photos, screenshots, bitmaps, GIFs, Photoshop-free picture sets made by ffmpeg, two videos and
# some sound, packed on 4096-byte boundaries as a file system would leave them, between runs of
# zeros, random bytes (compressed data) and text. Not committed: run it once, then point the
# benchmarks at the image.
#
#   bench/make_mixed_image.sh [OUTPUT]
set -euo pipefail
out=${1:-/tmp/velmor-mixed.img}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
export -f ff

# Photos: a picture source with grain, so the JPEG data does not shrink to nothing.
jobs=()
for i in $(seq 1 180); do
  w=$(( (i % 6 + 2) * 480 )); h=$(( w * 3 / 4 ))
  case $((i % 3)) in
    0) src="mandelbrot=s=${w}x${h}:start_scale=$((i % 5 + 1))" ;;
    1) src="testsrc2=s=${w}x${h}" ;;
    *) src="gradients=s=${w}x${h}:seed=$i" ;;
  esac
  jobs+=("ff -f lavfi -i '$src' -vf noise=alls=$((i % 4 * 8 + 8)):allf=t -frames:v 1 -q:v $((i % 4 + 2)) $work/p$i.jpg")
done
for i in $(seq 1 60); do
  w=$(( (i % 4 + 1) * 320 )); h=$(( w * 9 / 16 ))
  jobs+=("ff -f lavfi -i 'cellauto=s=${w}x${h}:seed=$i' -frames:v 1 $work/s$i.png")
  jobs+=("ff -f lavfi -i 'testsrc2=s=${w}x${h}' -vf hue=h=$((i * 6)) -frames:v 1 $work/g$i.gif")
done
for i in $(seq 1 25); do
  jobs+=("ff -f lavfi -i 'testsrc2=s=$(( (i % 3 + 1) * 400 ))x$(( (i % 3 + 1) * 300 ))' -frames:v 1 $work/b$i.bmp")
done
jobs+=("ff -f lavfi -i 'testsrc2=s=960x540:d=60' -vf noise=alls=8:allf=t -c:v mpeg4 -q:v 6 $work/v1.mp4")
jobs+=("ff -f lavfi -i 'mandelbrot=s=960x540:r=25' -t 30 -c:v mpeg4 -q:v 3 $work/v2.avi")
jobs+=("ff -f lavfi -i 'sine=frequency=440:duration=240' $work/a1.wav")
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -I{} bash -c '{}'

python3 - "$work" "$out" <<'PY'
import os, random, sys

work, out = sys.argv[1], sys.argv[2]
rng = random.Random(19)
BLOCK = 4096
names = sorted(os.listdir(work))
rng.shuffle(names)
words = ("recovered photos folder holiday camera the of and sector cluster volume index "
         "table record lost found backup March report draft notes").split()
with open(out, "wb") as img:
    def pad():
        img.write(bytes(-img.tell() % BLOCK))
    def filler(n):
        kind = rng.choice(("zeros", "random", "random", "text"))
        if kind == "zeros":
            img.write(bytes(n))
        elif kind == "random":
            img.write(rng.randbytes(n))
        else:
            img.write(" ".join(rng.choice(words) for _ in range(n // 5)).encode()[:n])
        pad()
    img.write(bytes(1 << 20))
    for name in names:
        filler(rng.randrange(1, 64) * BLOCK if rng.random() < 0.7 else rng.randrange(1, 6) << 20)
        img.write(open(os.path.join(work, name), "rb").read())
        pad()
    while img.tell() < 640 << 20:
        filler(8 << 20)
print(out, os.path.getsize(out), "bytes,", len(names), "files")
PY
