#!/usr/bin/env python3
"""Reads a PNG file of 4-bit palette pixels as any decoder would, with
Python's zlib, checking every chunk's CRC on the way.

    png_check.py PNG

Prints
    size W H
    palette #rrggbb ...
    alpha A ...        the tRNS chunk's alphas
then one line per row of pixels, a hex digit per pixel (its palette index).
Exits with status 1 and a message for a file that is not such a PNG.
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG file")
    pos, idat, chunks = 8, b"", {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit(f"bad CRC of chunk {kind}")
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        if kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if depth != 4 or colour != 3 or interlace != 0:
        sys.exit(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    palette = chunks[b"PLTE"]
    print("size", width, height)
    print("palette", " ".join("#%02x%02x%02x" % tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)))
    print("alpha", " ".join(str(a) for a in chunks.get(b"tRNS", b"")))
    raw = zlib.decompress(idat)
    stride = (width + 1) // 2
    if len(raw) != height * (stride + 1):
        sys.exit("image data of the wrong length")
    for y in range(height):
        row = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        if row[0] != 0:
            sys.exit(f"row {y} has filter {row[0]}")
        print(row[1:].hex()[:width])


main()
