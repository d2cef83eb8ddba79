"""Small builders, from the formats' public documentation, for the sample files of the deep-scan
test image that no Debian tool writes: RAR 2.x/3.x archives (stored entries), Outlook personal
folders and Outlook Express folders (header fields only), AutoCAD R2000 drawings (header, preview
section with a bitmap) and camera raw files (TIFF directory trees as cameras write them).

Every builder answers the file's bytes; the camera raw builders make their farthest data end at the
file's end, as the cameras' files do."""

import random
import struct
import zlib


# --- RAR 2.x/3.x (block layout of the RAR 2.9 technical note) -------------------------------------

RAR_MARK = b"Rar!\x1a\x07\x00"
RAR_END = bytes([0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00])


def _rar_block(type_, flags, body, added=b""):
    size = 7 + len(body)
    head = struct.pack("<BHH", type_, flags, size) + body
    crc = zlib.crc32(head) & 0xFFFF
    return struct.pack("<H", crc) + head + added


def rar(entries, rng):
    """entries: (name with backslash folders, data); stored (method 0x30)."""
    out = bytearray(RAR_MARK)
    out += _rar_block(0x73, 0x0000, b"\x00" * 6)  # main header: reserved fields
    for name, data in entries:
        n = name.encode()
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data) & 0xFFFFFFFF,
                           0x5A6B7C8D, 20, 0x30, len(n), 0x20) + n
        out += _rar_block(0x74, 0x8000, body, data)
    out += RAR_END
    return bytes(out)


# --- Outlook personal folders and Outlook Express folders -----------------------------------------

def pst(size, unicode, rng):
    """A personal-folders file of size bytes: the header's magic, version and end-of-file offset."""
    head = bytearray(rng.randbytes(512))
    head[0:4] = b"!BDN"
    head[8:10] = b"SM"
    if unicode:
        head[10:12] = struct.pack("<H", 23)
        head[184:192] = struct.pack("<Q", size)
    else:
        head[10:12] = struct.pack("<H", 14)
        head[168:172] = struct.pack("<I", size)
    return bytes(head) + rng.randbytes(size - 512)


def dbx(size, rng):
    """An Outlook Express folder of size bytes: its signature and the file size at 124."""
    head = bytearray(rng.randbytes(512))
    head[0:16] = bytes.fromhex("CFAD12FEC5FD746F66E3D1119A4E00C04FA309D4")[:16]
    head[124:128] = struct.pack("<I", size)
    return bytes(head) + rng.randbytes(size - 512)


# --- AutoCAD R2000 drawing --------------------------------------------------------------------------

IMAGE_SENTINEL = bytes.fromhex("1F256D07D43628289D57CA3F9D44102B")
IMAGE_END = bytes.fromhex("E0DA92F82BC9D7D762A835C062BBEFD4")


def _nonzero(rng, n):
    return bytes(rng.randrange(1, 256) for _ in range(n))


def dwg(width, height, length, rng):
    """A drawing of length bytes (a multiple of 4) whose preview section holds an 8-bit bitmap of
    width x height with a 256-entry palette; answers (bytes, offset of the bitmap, its length)."""
    head = bytearray(_nonzero(rng, 0x80))
    head[0:6] = b"AC1015"
    image_at = 0x80
    head[13:17] = struct.pack("<I", image_at)
    header_data = _nonzero(rng, 80)
    palette = b"".join(bytes((i | 1, ((i * 3) & 0xFF) | 1, (255 - i) | 1, 1)) for i in range(256))
    row = (width + 3) & ~3
    pixels = bytes(((x * 7 + y * 5) % 255) + 1 for y in range(height) for x in range(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 256)
    dib = info + palette + pixels
    directory_len = 16 + 4 + 1 + 9 + 9
    header_at = image_at + directory_len
    dib_at = header_at + len(header_data)
    section = IMAGE_SENTINEL + struct.pack("<IB", directory_len - 16 + len(header_data) + len(dib), 2)
    section += struct.pack("<BII", 1, header_at, len(header_data))
    section += struct.pack("<BII", 2, dib_at, len(dib))
    section += header_data + dib + IMAGE_END
    body = bytes(head) + section
    if length < len(body) or length % 4:
        raise ValueError("drawing too short")
    return body + _nonzero(rng, length - len(body)), dib_at, len(dib)


# --- Camera raw files: TIFF directories ----------------------------------------------------------

TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1}


class Tiff:
    """Lays out a TIFF file: directories are placed as they are added, their out-of-line values
    after them, and pieces of data where asked. Offsets are file offsets."""

    def __init__(self, big):
        self.big = big
        self.bo = ">" if big else "<"
        self.data = bytearray()

    def pack(self, fmt, *v):
        return struct.pack(self.bo + fmt, *v)

    def put(self, at, raw):
        self.data[at:at + len(raw)] = raw

    def blob(self, raw):
        """Appends raw bytes at an even offset; answers the offset."""
        if len(self.data) % 2:
            self.data += b"\x00"
        at = len(self.data)
        self.data += raw
        return at

    def value_bytes(self, type_, values):
        if type_ == 2:
            return values if isinstance(values, bytes) else values.encode() + b"\x00"
        fmt = {1: "B", 3: "H", 4: "I", 5: "II", 7: "B"}[type_]
        out = b""
        for v in values:
            out += self.pack(fmt, *v) if type_ == 5 else self.pack(fmt, v)
        return out

    def directory(self, entries, next_ifd=0):
        """entries: (tag, type, values); answers the directory's offset and a function that sets
        its next-directory link later."""
        entries = sorted(entries, key=lambda e: e[0])
        at = self.blob(bytes(2 + 12 * len(entries) + 4))
        table = self.pack("H", len(entries))
        for tag, type_, values in entries:
            raw = self.value_bytes(type_, values)
            count = len(raw) // TYPE_SIZES[type_]
            if len(raw) <= 4:
                field = raw + bytes(4 - len(raw))
            else:
                field = self.pack("I", self.blob(raw))
            table += self.pack("HHI", tag, type_, count) + field
        table += self.pack("I", next_ifd)
        self.put(at, table)
        link_at = at + 2 + 12 * len(entries)
        return at, lambda nxt: self.put(link_at, self.pack("I", nxt))


def _thumbnail_rgb(width, height):
    return bytes(((x * 255 // width) if c == 0 else (y * 255 // height) if c == 1 else 128)
                 for y in range(height) for x in range(width) for c in range(3))


def nef(rng):
    """Big-endian, "NIKON CORPORATION": IFD0 a 160 x 120 RGB thumbnail, a sub-directory with the
    raw data, an Exif directory."""
    t = Tiff(big=True)
    t.data += b"MM\x00\x2a" + t.pack("I", 0)
    thumb = _thumbnail_rgb(160, 120)
    raw_len = 150000
    # Directories first, data after them: the raw strip ends the file.
    exif, _ = t.directory([(33434, 5, [(1, 250)]), (37386, 5, [(50, 10)]), (36867, 2, "2021:05:01 10:00:00")])
    raw_ifd, set_raw = t.directory([(254, 4, [0]), (256, 4, [400]), (257, 4, [250]), (258, 3, [12]),
                                    (259, 3, [1]), (273, 4, [0]), (279, 4, [raw_len])])
    main, _ = t.directory([(254, 4, [1]), (256, 3, [160]), (257, 3, [120]), (258, 3, [8, 8, 8]),
                           (259, 3, [1]), (262, 3, [2]), (271, 2, "NIKON CORPORATION"), (272, 2, "D7000"),
                           (273, 4, [0]), (277, 3, [3]), (278, 3, [120]), (279, 4, [len(thumb)]),
                           (284, 3, [1]), (330, 4, [raw_ifd]), (34665, 4, [exif])])
    return _place_strips(t, main, [(main, 273, thumb), (raw_ifd, 273, rng.randbytes(raw_len))])


def _place_strips(t, main, strips):
    """Points the header at IFD0, then appends the strips in order (the last one ends the file) and
    writes their offsets into their directories."""
    t.put(4, t.pack("I", main))
    for ifd, tag, raw in strips:
        at = t.blob(raw)
        _patch(t, ifd, tag, at)
    return bytes(t.data)


def _patch(t, ifd, tag, value):
    n = struct.unpack(t.bo + "H", t.data[ifd:ifd + 2])[0]
    for i in range(n):
        e = ifd + 2 + 12 * i
        if struct.unpack(t.bo + "H", t.data[e:e + 2])[0] == tag:
            t.put(e + 8, t.pack("I", value))
            return
    raise KeyError(tag)


def pef(rng):
    """Big-endian, "PENTAX Corporation ": IFD0 with a strip, a chained IFD1 with a thumbnail
    (513/514), an Exif directory holding a maker note."""
    t = Tiff(big=True)
    t.data += b"MM\x00\x2a" + t.pack("I", 0)
    note = rng.randbytes(3000)
    exif, _ = t.directory([(33434, 5, [(1, 60)]), (37500, 7, list(note))])
    ifd1, _ = t.directory([(259, 3, [6]), (513, 4, [0]), (514, 4, [6000])])
    main, link = t.directory([(256, 4, [600]), (257, 4, [400]), (259, 3, [1]), (271, 2, "PENTAX Corporation "),
                              (273, 4, [0]), (279, 4, [120000]), (34665, 4, [exif])])
    link(ifd1)
    return _place_strips(t, main, [(ifd1, 513, rng.randbytes(6000)), (main, 273, rng.randbytes(120000))])


def cr2(rng):
    """Little-endian with "CR" 02 at 8: a chain of four directories (preview, thumbnail, small
    image, raw), the raw one holding its strips as arrays."""
    t = Tiff(big=False)
    t.data += b"II\x2a\x00" + t.pack("I", 16) + b"CR\x02\x00" + t.pack("I", 0)
    raw_parts = [rng.randbytes(40000), rng.randbytes(40000), rng.randbytes(36000)]
    ifd3, _ = t.directory([(259, 3, [6]), (273, 4, [0, 0, 0]), (279, 4, [len(p) for p in raw_parts])])
    ifd2, link2 = t.directory([(256, 4, [384]), (257, 4, [256]), (259, 3, [1]), (273, 4, [0]), (279, 4, [9000])])
    ifd1, link1 = t.directory([(259, 3, [6]), (513, 4, [0]), (514, 4, [5000])])
    exif, _ = t.directory([(33434, 5, [(1, 125)]), (37500, 7, list(rng.randbytes(800)))])
    main, link0 = t.directory([(256, 3, [1536]), (257, 3, [1024]), (259, 3, [6]), (271, 2, "Canon"),
                               (272, 2, "Canon EOS 5D"), (273, 4, [0]), (279, 4, [20000]), (34665, 4, [exif])])
    link0(ifd1)
    link1(ifd2)
    link2(ifd3)
    t.put(4, t.pack("I", main))
    for ifd, tag, raw in [(main, 273, rng.randbytes(20000)), (ifd1, 513, rng.randbytes(5000)),
                          (ifd2, 273, rng.randbytes(9000))]:
        _patch(t, ifd, tag, t.blob(raw))
    offsets = [t.blob(p) for p in raw_parts]
    arr_at = _array_at(t, ifd3, 273)
    t.put(arr_at, b"".join(t.pack("I", o) for o in offsets))
    return bytes(t.data)


def _array_at(t, ifd, tag):
    n = struct.unpack(t.bo + "H", t.data[ifd:ifd + 2])[0]
    for i in range(n):
        e = ifd + 2 + 12 * i
        if struct.unpack(t.bo + "H", t.data[e:e + 2])[0] == tag:
            return struct.unpack(t.bo + "I", t.data[e + 8:e + 12])[0]
    raise KeyError(tag)


def dng(rng):
    """Little-endian with a DNGVersion tag: IFD0 a thumbnail, two sub-directories (an array of
    offsets): the raw image in two strips and a preview."""
    t = Tiff(big=False)
    t.data += b"II\x2a\x00" + t.pack("I", 0)
    preview, _ = t.directory([(254, 4, [1]), (259, 3, [7]), (273, 4, [0]), (279, 4, [7000])])
    raw, _ = t.directory([(254, 4, [0]), (256, 4, [500]), (257, 4, [300]), (259, 3, [1]),
                          (273, 4, [0, 0]), (279, 4, [60000, 52000])])
    main, _ = t.directory([(254, 4, [1]), (256, 4, [256]), (257, 4, [171]), (259, 3, [1]), (271, 2, "Canon"),
                           (273, 4, [0]), (279, 4, [4000]), (330, 4, [raw, preview]), (50706, 1, [1, 4, 0, 0])])
    t.put(4, t.pack("I", main))
    _patch(t, main, 273, t.blob(rng.randbytes(4000)))
    _patch(t, preview, 273, t.blob(rng.randbytes(7000)))
    strips = [t.blob(rng.randbytes(60000)), t.blob(rng.randbytes(52000))]
    t.put(_array_at(t, raw, 273), b"".join(t.pack("I", o) for o in strips))
    return bytes(t.data)


def sr2(rng):
    """Little-endian, Make "SONY": IFD0 with a strip and an Exif directory."""
    t = Tiff(big=False)
    t.data += b"II\x2a\x00" + t.pack("I", 0)
    exif, _ = t.directory([(33434, 5, [(1, 200)]), (37500, 7, list(rng.randbytes(1200)))])
    main, _ = t.directory([(256, 4, [640]), (257, 4, [480]), (259, 3, [1]), (271, 2, "SONY"),
                           (272, 2, "DSC-R1"), (273, 4, [0]), (279, 4, [90000]), (34665, 4, [exif])])
    t.put(4, t.pack("I", main))
    _patch(t, main, 273, t.blob(rng.randbytes(90000)))
    return bytes(t.data)
