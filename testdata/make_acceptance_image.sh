#!/usr/bin/env bash
# Makes testdata/images/acceptance.img.gz and acceptance.manifest, the image on which the whole deep
# scan is checked: a sample of every format that a file-type handler or a sized signature module
# reports, taken from the committed deep-scan images (their manifests say where each lies and what
# the scan reports) and from testdata/signature_samples/ (made by the make_signature_samples*.sh
# scripts). Each sample starts on a sector boundary and is followed by zeros to the
# end of its 4 KiB cluster, as the slack of a file system, then by random bytes and text.
#
# Manifest lines: offset <TAB> length <TAB> reported size <TAB> extension <TAB> name, the length
# being the sample's own and the reported size what the scan gives for it (they differ for the
# formats whose rule does not size the file exactly); and random <TAB> offset <TAB> length for each
# run of random bytes.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
python3 - "$top" <<'PY'
import gzip, os, random, struct, sys, zlib

top = sys.argv[1]
images = os.path.join(top, "images")
samples_dir = os.path.join(top, "signature_samples")
rng = random.Random(25)
SECTOR, CLUSTER = 512, 4096

def manifest(name):
    rows = []
    for line in open(os.path.join(images, name + ".manifest")):
        if line.startswith("#"):
            continue
        state, size, crc, mtime, flags, path = line.rstrip("\n").split("\t")
        offset, ext = path[1:].split(".", 1)
        rows.append((int(offset), int(size), ext, flags.split(",")))
    return rows

def psd_length(data):
    # Header, colour data, resources, layers, then the image data: a byte-count table and the
    # compressed rows when it is packed.
    channels, height = struct.unpack(">HI", data[12:18])
    at = 26
    for _ in range(3):
        (n,) = struct.unpack(">I", data[at:at + 4])
        at += 4 + n
    (compression,) = struct.unpack(">H", data[at:at + 2])
    at += 2
    if compression != 1:
        return None
    rows = channels * height
    counts = struct.unpack(">%dH" % rows, data[at:at + 2 * rows])
    return at + 2 * rows + sum(counts)

def swf_length(data):
    d = zlib.decompressobj()
    d.decompress(data[8:])
    return len(data) - len(d.unused_data)

# (name, bytes, reported size, extension)
chosen = []
pictures = gzip.open(os.path.join(images, "deepscan.img.gz")).read()
kinds = {}
for offset, size, ext, flags in manifest("deepscan"):
    kind = ext + ("-rle" if "rle" in flags else "") + ("-progressive" if "progressive" in flags else "")
    kinds.setdefault(kind, []).append((offset, size, ext, flags))
for kind, rows in sorted(kinds.items()):
    for offset, size, ext, flags in rows[:2]:  # two of each kind of picture
        data = pictures[offset:offset + size]
        length = psd_length(data) if "rle" in flags else size
        chosen.append((f"{kind}-{offset}.{ext}", data[:length], size, ext))
types = gzip.open(os.path.join(images, "deepscan_types.img.gz")).read()
for offset, size, ext, flags in manifest("deepscan_types"):
    data = types[offset:offset + size]
    length = swf_length(data) if "uncompressed-length" in flags else size
    chosen.append((flags[-1], data[:length], size, ext))

# Samples of the sized signature modules, reported whole: (file, extension).
modules = [
    ("rgb-small.fits", "fts"), ("gray.fits", "fts"), ("rgb-large.fits", "fts"), ("small.dpx", "dpx"),
    ("gray.dpx", "dpx"), ("srgb.icc", "icc"),
    ("tables.sqlite", "db"), ("small-pages.sqlite", "db"), ("keys.pfx", "pfx"), ("bookmarks.jsonlz4", "jsonlz4"),
    ("tone.aiff", "aif"), ("tone.aifc", "aif"), ("tone.au", "au"), ("tone.gsm", "gsm"), ("pcm.caf", "caf"),
    ("alac.caf", "caf"), ("tone.wv", "wv"), ("short.wv", "wv"), ("tagged.wv", "wv"),
    ("video/program1.mpg", "mpg"), ("video/program2.mpg", "mpg"), ("video/stream.ts", "ts"),
    ("video/bluray.m2ts", "ts"), ("video/movie.flv", "flv"), ("video/movie.mkv", "mkv"), ("video/movie.webm", "webm"),
    ("video/pal.dv.gz", "dv"), ("video/clip.mxf", "mxf"),
    ("documents/linearized.pdf", "pdf"), ("documents/pages.pdf", "pdf"), ("documents/pages.ps.gz", "ps"),
    ("fonts/mono.ttf", "ttf"), ("fonts/mono.woff", "woff"),
    ("text/notes.txt", "txt"), ("text/backup.sh", "txt"), ("text/report.py", "py"), ("text/files.csv", "csv"),
    ("text/page.html", "html"), ("text/scan.c", "c"),
    ("fixed.vdi.gz", "vdi"), ("notes.wim", "wim"), ("superblock.xfs", "xfs"), ("notes.par2", "par2"),
    ("notes.vol.par2", "par2"), ("notes.cab", "cab"),
]
for name, ext in modules:
    path = os.path.join(samples_dir, name)
    data = gzip.open(path).read() if name.endswith(".gz") else open(path, "rb").read()
    chosen.append((os.path.basename(name[:-3] if name.endswith(".gz") else name), data, len(data), ext))

words = ("recovered photos folder holiday camera the of and sector cluster volume index "
         "table record lost found backup March report draft notes").split()
rng.shuffle(chosen)
img = bytearray(rng.randbytes(3 * SECTOR))
lines = [f"random\t0\t{len(img)}\n"]
for name, data, reported, ext in chosen:
    img.extend(bytes(-len(img) % SECTOR))
    at = len(img)
    lines.append(f"{at}\t{len(data)}\t{reported}\t{ext}\t{name}\n")
    img.extend(data)
    img.extend(bytes(-len(img) % CLUSTER))
    noise = rng.randrange(200, 2500)
    lines.append(f"random\t{len(img)}\t{noise}\n")
    img.extend(rng.randbytes(noise))
    text = " ".join(rng.choice(words) for _ in range(rng.randrange(20, 300))).encode()
    img.extend(text)
    # Sometimes the next sample starts a cluster, sometimes a sector inside one.
    if rng.random() < 0.5:
        img.extend(b" " * (-len(img) % CLUSTER))
img.extend(bytes(-len(img) % SECTOR))
lines.append(f"random\t{len(img)}\t{4 * SECTOR}\n")
img.extend(rng.randbytes(4 * SECTOR))

with open(os.path.join(images, "acceptance.manifest"), "w") as m:
    m.write("# offset\tlength\treported size\textension\tname\n")
    m.writelines(lines)
with gzip.GzipFile(os.path.join(images, "acceptance.img.gz"), "wb", 9, mtime=0) as f:
    f.write(img)
print(f"{len(chosen)} samples, {len(img)} bytes")
PY
