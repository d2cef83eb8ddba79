#!/usr/bin/env python3
"""Writes a small camera raw file in the public DNG layout (a TIFF whose first directory holds an
uncompressed 16-bit Bayer mosaic, RGGB) from a binary PPM picture, so raw decoding can be tested
without a camera's file. Camera space is linear sRGB: the colour matrix is the XYZ (D65) to linear
sRGB matrix. Usage: dng.py input.ppm output.dng"""
import struct
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def main():
    width, height, rgb = read_ppm(sys.argv[1])
    table = [int(round(linear(v) * 65535)) for v in range(256)]
    mosaic = bytearray()
    for y in range(height):
        for x in range(width):
            colour = (0, 1) if y % 2 == 0 else (1, 2)  # R G / G B
            mosaic += struct.pack("<H", table[rgb[(y * width + x) * 3 + colour[x % 2]]])

    xyz_to_rgb = [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570]
    # (tag, type, values); types: 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL
    entries = [
        (254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [16]), (259, 3, [1]),
        (262, 3, [32803]), (271, 2, b"Velmor\0"), (272, 2, b"Sample\0"), (273, 4, [0]), (274, 3, [1]),
        (277, 3, [1]), (278, 4, [height]), (279, 4, [len(mosaic)]), (284, 3, [1]),
        (33421, 3, [2, 2]), (33422, 1, [0, 1, 1, 2]), (50706, 1, [1, 4, 0, 0]), (50707, 1, [1, 1, 0, 0]),
        (50708, 2, b"Velmor Sample\0"), (50714, 4, [0]), (50717, 4, [65535]),
        (50721, 10, [(int(round(v * 10000)), 10000) for v in xyz_to_rgb]),
        (50728, 5, [(1, 1), (1, 1), (1, 1)]), (50778, 3, [21]),
    ]
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 10: 8}
    directory_at = 8
    blob_at = directory_at + 2 + 12 * len(entries) + 4
    blobs, fields = bytearray(), bytearray()
    strip_field = None
    for tag, type_, values in entries:
        if type_ == 2:
            raw = bytes(values)
        elif type_ in (5, 10):
            raw = b"".join(struct.pack("<ii" if type_ == 10 else "<II", *v) for v in values)
        else:
            raw = b"".join(struct.pack({1: "<B", 3: "<H", 4: "<I"}[type_], v) for v in values)
        count = len(raw) // sizes[type_]
        if tag == 273:
            strip_field = len(fields) + 8
        if len(raw) <= 4:
            value = raw + bytes(4 - len(raw))
        else:
            value = struct.pack("<I", blob_at + len(blobs))
            blobs += raw + (b"\0" if len(raw) % 2 else b"")
        fields += struct.pack("<HHI", tag, type_, count) + value
    strip_at = blob_at + len(blobs)
    fields[strip_field:strip_field + 4] = struct.pack("<I", strip_at)
    out = b"II*\0" + struct.pack("<I", directory_at) + struct.pack("<H", len(entries)) + bytes(fields)
    out += struct.pack("<I", 0) + bytes(blobs) + bytes(mosaic)
    open(sys.argv[2], "wb").write(out)


main()
