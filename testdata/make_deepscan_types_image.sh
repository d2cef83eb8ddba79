#!/usr/bin/env bash
# Makes testdata/images/deepscan_types.img.gz, deepscan_types.manifest and deepscan_types.listings:
# sample files of every deep-scan handler's formats beyond pictures, made by the tools that write
# them (LibreOffice, zip, 7z, gcab, genisoimage, tar and gzip, ffmpeg, sox, sqlite3, MinGW), and by
# the small builders of deepscan_builders.py where no Debian tool writes the format (RAR, Outlook
# folders, AutoCAD drawings, camera raw files). They are placed on 512-byte boundaries between runs
# of zeros, random bytes and text, each followed by at least one sector of zeros.
#
# Needs: libreoffice-writer, libreoffice-calc, libreoffice-impress, zip, p7zip-full, gcab,
# genisoimage, gzip, ffmpeg, sox with libsox-fmt-all, sqlite3, gcc-mingw-w64-x86-64, python3.
#
# Manifest lines as in make_deepscan_image.sh: live <TAB> size <TAB> crc32 <TAB> 0 <TAB> flags <TAB>
# /<offset>.<ext>, size and ext being what the deep scan reports. Flags: large-window (found only
# with the deep scan's full window), uncompressed-length (a compressed Flash movie, reported with
# the length of its uncompressed form), and the sample's name. Listing lines: offset <TAB> the
# preview listing, with "\n" and "\r" written as escapes.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=1600000000
top=$(cd "$(dirname "$0")" && pwd)
out=$top/images
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
s=$work/samples
mkdir -p "$s"
export HOME=$work/home
mkdir -p "$HOME"
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }

# Text content for the containers (no other format's signature inside them).
tree=$work/tree
mkdir -p "$tree/docs/2021" "$tree/notes"
for i in 1 2 3; do
  # Base64 text: hardly compressible, and no other format's signature in it.
  { printf 'Report %d of the recovered volume.\n' "$i"; head -c $((1500 * i)) /dev/urandom | base64; } >"$tree/docs/report$i.txt"
done
printf 'Minutes of the March meeting.\n%.0s' $(seq 1 60) >"$tree/docs/2021/minutes.txt"
printf 'Shopping list: paper, ink, cables.\n%.0s' $(seq 1 30) >"$tree/notes/list.txt"
printf 'Read me first.\n' >"$tree/readme.txt"

# --- office documents ---------------------------------------------------------------------------
cat >"$work/report.fodt" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:h text:outline-level="1">Quarterly report</text:h>
<text:p>The recovered volume held the files listed below, in the folders they were found in.</text:p>
<text:p>Photos, documents and archives were copied to the backup disk on the first of March.</text:p>
</office:text></office:body></office:document>
EOF
cat >"$work/slides.fodp" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation>
<draw:page draw:name="page1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Recovery plan</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
EOF
printf 'name,size,folder\nphoto.jpg,2048,/DCIM\nnotes.txt,300,/Documents\nbudget.xls,5632,/Work\n' >"$work/sheet.csv"
(cd "$work" &&
  for f in doc docx odt pdf; do quiet soffice --headless --convert-to "$f" --outdir "$s" report.fodt; done &&
  for f in xls xlsx ods; do quiet soffice --headless --convert-to "$f" --outdir "$s" sheet.csv; done &&
  for f in ppt pptx odp; do quiet soffice --headless --convert-to "$f" --outdir "$s" slides.fodp; done)

# --- zip containers -----------------------------------------------------------------------------
(cd "$tree" && zip -qX -r "$s/plain.zip" readme.txt docs notes)
(cd "$tree" && zip -qX -r - docs readme.txt | cat >"$s/streamed.zip")   # data descriptors
(cd "$tree" && zip -qX -fz -r "$s/zip64.zip" notes readme.txt)            # ZIP64 records
mkdir -p "$work/jar/META-INF" "$work/jar/com/example"
printf 'Manifest-Version: 1.0\nMain-Class: com.example.Main\n' >"$work/jar/META-INF/MANIFEST.MF"
printf 'class bytes stand-in\n%.0s' $(seq 1 50) >"$work/jar/com/example/Main.class"
(cd "$work/jar" && zip -qX -r "$s/app.jar" META-INF com)
mkdir -p "$work/epub/META-INF" "$work/epub/OEBPS"
printf 'application/epub+zip' >"$work/epub/mimetype"
printf '<?xml version="1.0"?><container version="1.0"/>\n' >"$work/epub/META-INF/container.xml"
printf '<html><body><p>Chapter one.</p></body></html>\n%.0s' $(seq 1 20) >"$work/epub/OEBPS/ch1.xhtml"
(cd "$work/epub" && zip -qX0 "$s/book.epub" mimetype && zip -qX -r "$s/book.epub" META-INF OEBPS)

# --- archives and disc images -------------------------------------------------------------------
(cd "$tree" && quiet 7z a -bd -t7z "$s/archive.7z" docs notes readme.txt)
(cd "$tree" && quiet gcab -c -z "$s/setup.cab" docs/report1.txt docs/report2.txt docs/2021/minutes.txt notes/list.txt readme.txt)
mkdir -p "$work/disc/MANUALS"
for i in $(seq 1 13); do printf 'Page %d of the manual.\n%.0s' "$i" $(seq 1 20) >"$work/disc/PAGE$(printf %02d "$i").TXT"; done
printf 'Install notes.\n' >"$work/disc/MANUALS/INSTALL.TXT"
quiet genisoimage -quiet -V MANUALS -o "$s/disc.iso" "$work/disc"
(cd "$tree" && tar --sort=name --mtime=@1600000000 --owner=0 --group=0 -cf - docs notes readme.txt | gzip -9n >"$s/backup.tgz")

# --- sound and video ----------------------------------------------------------------------------
ff() { quiet ffmpeg -nostdin -y -hide_banner -loglevel error "$@"; }
ff -f lavfi -i "testsrc=size=64x48:duration=1" -frames:v 1 "$work/cover.jpg"
ff -f lavfi -i "sine=frequency=440:duration=2" -ar 44100 -c:a libmp3lame -b:a 128k -metadata title=Tone "$s/tone.mp3"
ff -f lavfi -i "sine=frequency=660:duration=2" -i "$work/cover.jpg" -map 0 -map 1 -ar 44100 -c:a libmp3lame \
  -b:a 96k -c:v copy -id3v2_version 3 -metadata:s:v comment="Cover (front)" "$s/cover23.mp3"
ff -f lavfi -i "sine=frequency=550:duration=2" -i "$work/cover.jpg" -map 0 -map 1 -ar 44100 -c:a libmp3lame \
  -b:a 112k -c:v copy -metadata:s:v comment="Cover (front)" "$s/cover24.mp3"
ff -f lavfi -i "sine=frequency=330:duration=2" -ar 22050 -c:a libmp3lame -b:a 64k "$s/mpeg2.mp3"
ff -f lavfi -i "sine=frequency=220:duration=2" -ar 8000 -c:a libmp3lame -b:a 24k "$s/mpeg25.mp3"
ff -f lavfi -i "sine=frequency=440:duration=2" -c:a libvorbis "$s/tone.ogg"
ff -f lavfi -i "testsrc=size=96x64:rate=10:duration=1" -c:v mpeg4 -pix_fmt yuv420p "$s/clip.mp4"
ff -f lavfi -i "testsrc=size=96x64:rate=10:duration=1" -c:v mpeg4 -pix_fmt yuv420p "$s/clip.mov"
ff -f lavfi -i "testsrc=size=176x144:rate=10:duration=1" -c:v mpeg4 -pix_fmt yuv420p -f 3gp "$s/clip.3gp"
ff -f lavfi -i "testsrc=size=96x64:rate=10:duration=1" -c:v mpeg4 -pix_fmt yuv420p "$s/clip.avi"
ff -f lavfi -i "testsrc=size=96x64:rate=10:duration=1" -c:v flv1 -f swf "$s/movie.swf"
ff -f lavfi -i "testsrc=size=80x60:duration=1" -frames:v 1 -c:v libwebp "$s/picture.webp"
quiet sox -n -r 22050 -c 1 -b 16 "$s/tone.wav" synth 1 sine 500
quiet sox -n -r 8000 -c 1 -t amr-nb "$s/speech.amr" synth 2 sine 300

# --- databases and programs ---------------------------------------------------------------------
sqlite3 "$s/contacts.db" <<'EOF'
PRAGMA page_size=4096;
CREATE TABLE contacts(id INTEGER PRIMARY KEY, name TEXT, phone TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO contacts(name, phone) SELECT 'Contact ' || i, '555-' || printf('%04d', i) FROM n;
CREATE INDEX by_name ON contacts(name);
EOF
printf '#include <stdio.h>\nint main(void) { puts("hello from a recovered program"); return 0; }\n' >"$work/hello.c"
x86_64-w64-mingw32-gcc -O2 -s -o "$s/hello.exe" "$work/hello.c"

python3 - "$work" "$out" "$top" <<'PY'
import os, random, struct, subprocess, sys, zlib

work, out, top = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, top)
import deepscan_builders as b

s = os.path.join(work, "samples")
rng = random.Random(21)
SECTOR = 512

def read(name):
    return open(os.path.join(s, name), "rb").read()

# A compressed Flash movie: the same movie's body deflated behind a "CWS" header.
swf = read("movie.swf")
open(os.path.join(s, "movie-c.swf"), "wb").write(b"CWS" + swf[3:8] + zlib.compress(swf[8:], 9))

samples = {name: read(name) for name in sorted(os.listdir(s))}
samples["archive.rar"] = b.rar([("docs\\report1.txt", open(os.path.join(work, "tree/docs/report1.txt"), "rb").read()),
                                ("docs\\report2.txt", open(os.path.join(work, "tree/docs/report2.txt"), "rb").read()),
                                ("notes\\list.txt", open(os.path.join(work, "tree/notes/list.txt"), "rb").read()),
                                ("readme.txt", open(os.path.join(work, "tree/readme.txt"), "rb").read())], rng)
samples["mail.pst"] = b.pst(271360, False, rng)
samples["mail-unicode.pst"] = b.pst(300032, True, rng)
samples["inbox.dbx"] = b.dbx(65536, rng)
drawing, dib_at, dib_len = b.dwg(64, 48, 9000, rng)
samples["plan.dwg"] = drawing
for name, make in (("camera.nef", b.nef), ("camera.pef", b.pef), ("camera.cr2", b.cr2), ("camera.dng", b.dng),
                   ("camera.sr2", b.sr2)):
    samples[name] = make(rng)

# What the deep scan reports for each sample: extension, and flags where it differs from the file.
expected = {
    "report.doc": "doc", "report.docx": "docx", "report.odt": "odt", "report.pdf": "pdf",
    "sheet.xls": "xls", "sheet.xlsx": "xlsx", "sheet.ods": "ods",
    "slides.ppt": "ppt", "slides.pptx": "pptx", "slides.odp": "odp",
    "plain.zip": "zip", "streamed.zip": "zip", "zip64.zip": "zip", "app.jar": "jar", "book.epub": "epub",
    "archive.7z": "7z", "setup.cab": "cab", "disc.iso": "iso", "backup.tgz": "tgz", "archive.rar": "rar",
    "tone.mp3": "mp3", "cover23.mp3": "mp3", "cover24.mp3": "mp3", "mpeg2.mp3": "mp3", "mpeg25.mp3": "mp3",
    "tone.ogg": "ogg", "clip.mp4": "mp4", "clip.mov": "mov", "clip.3gp": "3gp", "clip.avi": "avi",
    "movie.swf": "swf", "movie-c.swf": "swf", "picture.webp": "webp", "tone.wav": "wav", "speech.amr": "amr",
    "contacts.db": "db", "hello.exe": "exe", "mail.pst": "pst", "mail-unicode.pst": "pst", "inbox.dbx": "dbx",
    "plan.dwg": "dwg", "camera.nef": "nef", "camera.pef": "pef", "camera.cr2": "cr2", "camera.dng": "dng",
    "camera.sr2": "sr2",
}
if set(expected) != set(samples):
    sys.exit(f"samples and expectations differ: {set(expected) ^ set(samples)}")

def reported(name, data):
    if name == "movie-c.swf":
        return struct.unpack("<I", data[4:8])[0], "uncompressed-length"
    if name.endswith(".ogg"):
        return len(data), "large-window"
    return len(data), ""

def top_names(names, limit=11):
    lines = []
    for n in names:
        t = n.split("/")[0]
        if t and (not lines or lines[-1] != t):
            if len(lines) == limit:
                break
            lines.append(t)
    return lines

def listing(name, path):
    if name.endswith((".zip", ".jar")):
        names = subprocess.run(["unzip", "-Z1", path], capture_output=True, text=True, check=True).stdout.split()
        return "".join(t + "\n" for t in top_names(names))
    if name.endswith(".cab"):
        names = subprocess.run(["gcab", "-t", path], capture_output=True, text=True, check=True).stdout.split()
        return "".join(n.rsplit("\\", 1)[-1] + "\r\n" for n in names[:10])
    if name.endswith(".iso"):
        names = subprocess.run(["isoinfo", "-i", path, "-f"], capture_output=True, text=True, check=True).stdout.split()
        root = [n[1:] for n in names if n.count("/") == 1]
        return "".join(n + "\n" for n in root[:11])
    if name.endswith(".rar"):
        return "".join(t + "\n" for t in top_names([n.replace("\\", "/") for n in
                       ("docs\\report1.txt", "docs\\report2.txt", "notes\\list.txt", "readme.txt")]))
    return None

for name, data in samples.items():
    open(os.path.join(s, name), "wb").write(data)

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

names = sorted(samples)
rng.shuffle(names)
for name in names:
    filler()
    data = samples[name]
    at = len(img)
    img.extend(data)
    align()
    img.extend(bytes(SECTOR))  # the scans that look for an end see zeros after every sample
    size, flag = reported(name, data)
    entries.append((at, size, expected[name], ",".join(f for f in (flag, name) if f), listing(name, os.path.join(s, name))))
filler()
img.extend(bytes(65536))

with open(os.path.join(out, "deepscan_types.manifest"), "w") as m:
    m.write("# state\tsize\tcrc32\tmtime\tflags\tpath (/offset.ext)\n")
    for at, size, ext, flags, _ in entries:
        crc = zlib.crc32(img[at:at + size]) & 0xFFFFFFFF
        m.write(f"live\t{size}\t{crc:08x}\t0\t{flags}\t/{at}.{ext}\n")
with open(os.path.join(out, "deepscan_types.listings"), "w") as m:
    m.write("# offset\tlisting (\\n and \\r escaped)\n")
    for at, _, _, _, text in entries:
        if text is not None:
            m.write(f"{at}\t" + text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r") + "\n")
with open(os.path.join(work, "deepscan_types.img"), "wb") as f:
    f.write(img)
print(f"{len(entries)} samples, {len(img)} bytes; drawing bitmap at {dib_at} ({dib_len} bytes)")
PY
gzip -9n -c "$work/deepscan_types.img" >"$out/deepscan_types.img.gz"
