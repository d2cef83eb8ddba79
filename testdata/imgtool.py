#!/usr/bin/env python3
"""Helpers for make_images.sh: file contents, checksums, Recycle Bin records and the checks that
verify what the formatting tools did (exFAT cluster chains, NTFS attributes, surviving sectors)."""
import os
import re
import struct
import sys
import zlib


def sector_text(fid, n):
    # Every 512-byte sector names its file and its number, so a read of the wrong cluster shows.
    s = f"{fid} sector {n:08d} ".encode()
    return s + b"." * (511 - len(s)) + b"\n"


def content(fid, offset, length):
    first = offset // 512
    count = (offset + length + 511) // 512 - first
    data = b"".join(sector_text(fid, first + i) for i in range(count))
    skip = offset - first * 512
    return data[skip:skip + length]


def cmd_gen(fid, size, out):
    size = int(size)
    with open(out, "wb") as f:
        pos = 0
        while pos < size:
            n = min(1 << 20, size - pos)
            f.write(content(fid, pos, n))
            pos += n


def cmd_sparse(fid, size, extents, out):
    # Data only in the listed extents ("offset:length,..."); everything else is a hole.
    size = int(size)
    with open(out, "wb") as f:
        for e in extents.split(","):
            off, ln = (int(x) for x in e.split(":"))
            f.seek(off)
            f.write(content(fid, off, ln))
        f.truncate(size)


def cmd_crc(path):
    c = 0
    n = 0
    with open(path, "rb") as f:
        while True:
            b = f.read(1 << 20)
            if not b:
                break
            c = zlib.crc32(b, c)
            n += len(b)
    print(f"{n} {c & 0xffffffff:08x}")


def cmd_irecord(version, size, unix_time, orig_path, out):
    # $I record of the Windows Recycle Bin: version, original size, deletion FILETIME, path.
    ft = (int(unix_time) + 11644473600) * 10_000_000
    name = orig_path.encode("utf-16-le")
    if version == "1":
        rec = struct.pack("<qqq", 1, int(size), ft) + name.ljust(520, b"\0")
    else:
        rec = struct.pack("<qqqI", 2, int(size), ft, len(name) // 2 + 1) + name + b"\0\0"
    with open(out, "wb") as f:
        f.write(rec)


LFN_OFFSETS = [1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30]


def cmd_patchlfn(img):
    # mtools cannot write names outside the basic plane: names go in with the placeholder pair
    # U+E000 U+E001, and here those two UTF-16 units become the surrogate pair of U+1F600.
    # The LFN checksum covers only the short name, so the entries stay consistent.
    with open(img, "r+b") as f:
        data = bytearray(f.read())
        count = 0
        for i in range(0, len(data) - 31, 32):
            if data[i + 11] != 0x0F or data[i + 12] != 0 or data[i + 26] or data[i + 27]:
                continue
            chars = [data[i + o] | data[i + o + 1] << 8 for o in LFN_OFFSETS]
            changed = False
            for k in range(12):
                if chars[k] == 0xE000 and chars[k + 1] == 0xE001:
                    chars[k], chars[k + 1] = 0xD83D, 0xDE00
                    changed = True
                    count += 1
            if changed:
                for o, c in zip(LFN_OFFSETS, chars):
                    data[i + o] = c & 0xFF
                    data[i + o + 1] = c >> 8
                f.seek(i)
                f.write(data[i:i + 32])
    print(count)


class ExFat:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.img = f.read()
        bs = self.img[:512]
        if bs[3:11] != b"EXFAT   ":
            raise SystemExit("not exFAT")
        self.bps = 1 << bs[108]
        self.csize = self.bps << bs[109]
        self.fat = struct.unpack_from("<I", bs, 80)[0] * self.bps
        self.heap = struct.unpack_from("<I", bs, 88)[0] * self.bps
        self.count = struct.unpack_from("<I", bs, 92)[0]
        self.root = struct.unpack_from("<I", bs, 96)[0]

    def chain(self, first, length, nofat):
        if first < 2:
            return []
        if nofat:
            return list(range(first, first + (length + self.csize - 1) // self.csize))
        out = []
        c = first
        while 2 <= c < self.count + 2 and len(out) <= self.count:
            out.append(c)
            c = struct.unpack_from("<I", self.img, self.fat + 4 * c)[0]
        return out

    def read(self, clusters):
        return b"".join(self.img[self.heap + (c - 2) * self.csize:][:self.csize] for c in clusters)

    def entries(self, clusters):
        d = self.read(clusters)
        i = 0
        while i + 32 <= len(d):
            t = d[i]
            if t == 0:
                return
            if t == 0x85:
                sc = d[i + 1]
                attrs = struct.unpack_from("<H", d, i + 4)[0]
                s = i + 32
                flags = d[s + 1]
                nlen = d[s + 3]
                first = struct.unpack_from("<I", d, s + 20)[0]
                length = struct.unpack_from("<Q", d, s + 24)[0]
                name = b"".join(d[s + 32 * k + 2:s + 32 * k + 32] for k in range(1, sc))
                name = name[:2 * nlen].decode("utf-16-le", "surrogatepass")
                yield name, attrs, first, length, bool(flags & 2)
                i += 32 * (sc + 1)
            else:
                i += 32

    def lookup(self, path):
        clusters = self.chain(self.root, 0, False)
        found = None
        for part in [p for p in path.split("/") if p]:
            found = None
            for e in self.entries(clusters):
                if e[0] == part:
                    found = e
                    break
            if not found:
                return None
            clusters = self.chain(found[2], found[3], found[4])
        return found, clusters


def runs(clusters):
    n = 0
    prev = None
    for c in clusters:
        if prev is None or c != prev + 1:
            n += 1
        prev = c
    return n


def cmd_exfatruns(img, listfile):
    # One path a line in, "runs <TAB> path" out (0 for a file without clusters).
    fs = ExFat(img)
    for path in open(listfile, encoding="utf-8").read().splitlines():
        r = fs.lookup(path)
        print(f"{runs(r[1]) if r else -1}\t{path}")


def cmd_ntfsdata():
    # Reads `ntfsinfo -v` of one record on stdin; prints the facts of its unnamed $DATA.
    text = sys.stdin.read()
    parts = re.split(r"Dumping attribute ", text)
    for p in parts:
        if not p.startswith("$DATA"):
            continue
        m = re.search(r"Name length:\s+(\d+)", p)
        if m and m.group(1) != "0":
            continue
        facts = []
        if re.search(r"Resident:\s+Yes", p):
            facts.append("resident")
        m = re.search(r"Attribute flags:\s+0x([0-9a-fA-F]+)", p)
        if m and int(m.group(1), 16) & 0x8000:
            facts.append("sparse")
        data_runs = []
        for lcn, ln in re.findall(r"^\s+0x[0-9a-f]+\s+(0x[0-9a-f]+|<HOLE>)\s+(0x[0-9a-f]+)\s*$", p, re.M):
            if lcn != "<HOLE>":
                data_runs.append((int(lcn, 16), int(ln, 16)))
        frags = 0
        end = None
        for lcn, ln in data_runs:
            if lcn != end:
                frags += 1
            end = lcn + ln
        if frags > 1:
            facts.append("fragmented")
        print(",".join(facts))
        return
    print("")


def cmd_survives(img, listfile):
    # For each "stagefile <TAB> path": "intact" when every sector of the file (zero sectors aside)
    # still sits at a sector boundary of the image, else "overwritten". Files under 1 KiB may be
    # resident in an NTFS record, whose fixups alter bytes: for them the first 64 bytes suffice.
    with open(img, "rb") as f:
        data = f.read()
    index = {}
    for off in range(0, len(data), 512):
        key = data[off:off + 32]
        if key != b"\0" * 32:
            index.setdefault(key, []).append(off)
    for line in open(listfile, encoding="utf-8").read().splitlines():
        stage, path = line.split("\t", 1)
        with open(stage, "rb") as f:
            body = f.read()
        ok = True
        for pos in range(0, len(body), 512):
            chunk = body[pos:pos + 512]
            if chunk.count(0) == len(chunk):
                continue
            if len(chunk) >= 32:
                hit = any(data[o:o + len(chunk)] == chunk for o in index.get(chunk[:32], []))
            else:
                hit = data.find(chunk) >= 0
            if not hit:
                ok = False
                break
        if not ok and 0 < len(body) < 1024:
            ok = data.find(body[:64]) >= 0
        print(f"{'intact' if ok else 'overwritten'}\t{path}")


def cmd_verify(manifest, root, mode):
    # Compares the live entries of a manifest with a mounted (or extracted) tree: the same set of
    # files, and each file's size, checksum and mtime. mtools shows each half of a surrogate
    # pair as "_", so in mode "fat" a character outside the basic plane is expected as "__".
    def norm(p):
        if mode != "fat":
            return p
        return "".join("__" if ord(ch) > 0xFFFF else ch for ch in p)

    want = {}
    for line in open(manifest, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        state, size, crc, mtime, flags, path = line.rstrip("\n").split("\t")
        if state == "live":
            want[norm(path)] = (int(size), crc, int(mtime))
    have = {}
    for d, _, files in os.walk(root):
        for fn in files:
            full = os.path.join(d, fn)
            have["/" + os.path.relpath(full, root)] = full
    errors = []
    for p in sorted(set(want) | set(have)):
        if p not in have:
            errors.append(f"missing: {p}")
            continue
        if p not in want:
            errors.append(f"not in manifest: {p}")
            continue
        size, crc, mtime = want[p]
        c = 0
        n = 0
        with open(have[p], "rb") as f:
            while True:
                b = f.read(1 << 20)
                if not b:
                    break
                c = zlib.crc32(b, c)
                n += len(b)
        st = os.stat(have[p])
        if n != size or f"{c:08x}" != crc or int(st.st_mtime) != mtime:
            errors.append(f"differs: {p} ({n} {c:08x} {int(st.st_mtime)} vs {size} {crc} {mtime})")
    for e in errors:
        print(e, file=sys.stderr)
    print(f"{manifest}: {len(want)} live files checked, {len(errors)} problems")
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    globals()["cmd_" + cmd](*args)
