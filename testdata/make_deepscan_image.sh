#!/usr/bin/env bash
# Makes testdata/images/deepscan.img.gz and deepscan.manifest: pictures made by ImageMagick (JPEG
# baseline and progressive, PNG, GIF, BMP, multi-size icons, raw and RLE Photoshop files) placed
# on 512-byte boundaries between runs of zeros, random bytes and text. One picture straddles a
# 1 MiB window boundary, the last one ends in the image's last cluster.
#
# Manifest lines: live <TAB> size <TAB> crc32 <TAB> 0 <TAB> flags <TAB> /<offset>.<ext>, where size
# is what the deep scan reports (a Photoshop file's raw pixel size, which an RLE file does not
# take) and crc32 is of the image's bytes [offset, offset + size).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
out=$top/images
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pic() { # seed width height options... output
  local seed=$1 w=$2 h=$3
  shift 3
  local dst=${*: -1}
  set -- "${@:1:$(($# - 1))}"
  convert -seed "$seed" -size "${w}x${h}" plasma:fractal -depth 8 -strip "$@" "$work/$dst"
}

n=0
for s in 64x48 80x64 120x90 160x120 240x160; do
  n=$((n + 1))
  pic $((10 + n)) ${s%x*} ${s#*x} -quality 95 "jpg-$n.jpg"
  pic $((20 + n)) ${s%x*} ${s#*x} -quality 92 -interlace Plane "jpg-p$n.jpg"
  pic $((30 + n)) ${s%x*} ${s#*x} "png-$n.png"
  pic $((40 + n)) ${s%x*} ${s#*x} -colors 64 "gif-$n.gif"
  pic $((50 + n)) ${s%x*} ${s#*x} -type TrueColor "bmp-$n.bmp"
  pic $((60 + n)) ${s%x*} ${s#*x} -compress None "psd-$n.psd"
  pic $((70 + n)) ${s%x*} ${s#*x} -compress RLE "psd-r$n.psd"
done
pic 81 64 64 -define icon:auto-resize=64,48,32,16 "ico-1.ico"
pic 82 48 48 -define icon:auto-resize=48,32,16 "ico-2.ico"
pic 83 32 32 -define icon:auto-resize=32,16 "ico-3.ico"
pic 84 64 64 -define icon:auto-resize=16,32,48,64 "ico-4.ico"
pic 85 48 48 -define icon:auto-resize=48 "ico-5.ico"
# The one that straddles a window boundary, and the one in the last cluster.
pic 91 400 300 -quality 90 -interlace Plane "straddle.jpg"
pic 92 80 60 "last.png"

python3 - "$work" "$out" <<'PY'
import os, random, struct, sys, zlib

work, out = sys.argv[1], sys.argv[2]
rng = random.Random(7)
SECTOR, WINDOW = 512, 1 << 20

def reported_size(name, data):
    if name.endswith(".psd"):
        ch, h, w, depth = struct.unpack(">HIIH", data[12:24])
        at, total = 26, 38
        for _ in range(3):
            (n,) = struct.unpack(">I", data[at:at + 4])
            at += 4 + n
            total += n
        return total + 2 + h * w * ch * (depth // 8)
    return len(data)

names = sorted(f for f in os.listdir(work) if f not in ("straddle.jpg", "last.png"))
rng.shuffle(names)
words = ("recovered photos folder holiday camera the of and sector cluster volume index "
         "table record lost found backup March report draft notes").split()

img = bytearray(32768)
entries = []

def align():
    img.extend(bytes(-len(img) % SECTOR))

def filler():
    kind = rng.choice(("zeros", "random", "text"))
    n = rng.randrange(1, 9) * SECTOR - rng.randrange(0, SECTOR)
    if kind == "zeros":
        img.extend(bytes(n))
    elif kind == "random":
        img.extend(rng.randbytes(n))
    else:
        text = " ".join(rng.choice(words) for _ in range(n // 4)).encode()
        img.extend(text[:n])
    align()

def place(name, flags="-"):
    data = open(os.path.join(work, name), "rb").read()
    at = len(img)
    img.extend(data)
    align() # zeros after the end, to the end of its sector
    entries.append((at, reported_size(name, data), name.rsplit(".", 1)[1], flags))

half = len(names) // 2
for name in names[:half]:
    filler()
    place(name, "progressive" if "-p" in name else "rle" if "-r" in name else "-")
boundary = (len(img) // WINDOW + 1) * WINDOW
if boundary - len(img) < 16384:
    boundary += WINDOW
img.extend(bytes(boundary - 8192 - len(img)))
place("straddle.jpg", "straddle,progressive")
for name in names[half:]:
    filler()
    place(name, "progressive" if "-p" in name else "rle" if "-r" in name else "-")
filler()
data = open(os.path.join(work, "last.png"), "rb").read()
# Ends in the last cluster: the image stops at the end of the picture's sector.
place("last.png", "last-cluster")

# The raw size of a Photoshop file may run past the end of the bytes that follow it.
need = max(a + s for a, s, _, _ in entries)
if need > len(img):
    sys.exit("a reported size runs past the image: reorder")

with open(os.path.join(out, "deepscan.manifest"), "w") as m:
    m.write("# state\tsize\tcrc32\tmtime\tflags\tpath (/offset.ext)\n")
    for at, size, ext, flags in entries:
        crc = zlib.crc32(img[at:at + size]) & 0xFFFFFFFF
        m.write(f"live\t{size}\t{crc:08x}\t0\t{flags}\t/{at}.{ext}\n")
with open(os.path.join(work, "deepscan.img"), "wb") as f:
    f.write(img)
print(f"{len(entries)} pictures, {len(img)} bytes")
PY
gzip -9n -c "$work/deepscan.img" >"$out/deepscan.img.gz"
