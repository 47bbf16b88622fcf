#!/usr/bin/env python3
"""Looks at a chart as a person does: reads its axes and labels from the SVG
and its pixels from a screenshot of it.

    plot_probe.py SVG PNG PROBE...

The SVG is parsed with xml.etree, so a file that is not well-formed XML ends
the script with status 1. The labels give the scales: an x-tick label stands
centred under its year, a y-tick label level with its value, a depth-tick
label level with its depth on the second axis, a bar-tick label level with
its value on a heat map's colour bar, and a row-label level with the row of
its id. The PNG is decoded with zlib and struct (8-bit RGB or RGBA, not
interlaced).

Prints
    size W H      the size of the screenshot
    ink F         the share of its pixels that are not white
for each legend swatch (a line of class "swatch"), in order,
    swatch #rrggbb  the colour of the pixel at its middle
and for each PROBE, "v:YEAR:VALUE:#rrggbb" (value axis),
"d:YEAR:DEPTH:#rrggbb" (depth axis), "h:ID:YEAR:#rrggbb" (a heat map's cell
in the row labelled ID) or "b:VALUE:#rrggbb" (a heat map's colour bar),
    PROBE X Y D   the pixel of that point and the smallest distance (in RGB
                  units) between the colour and a pixel within 2 pixels of it
"""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def scale(root, cls, attr):
    """Data to pixels, from the first and the last label of a class."""
    marks = [(float(t.text), float(t.get(attr))) for t in root.iter(SVG + "text") if t.get("class") == cls]
    if len(marks) < 2:
        sys.exit(f"fewer than two labels of class {cls}")
    (v0, p0), (v1, p1) = marks[0], marks[-1]
    return lambda v: p0 + (v - v0) / (v1 - v0) * (p1 - p0)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG file")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    stride = width * bpp
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                line[x] = (line[x] + paeth(a, b, c)) & 255
        rows.append(line)
        prev = line
    return width, height, [[tuple(row[x * bpp:x * bpp + 3]) for x in range(width)] for row in rows]


def main():
    root = ET.parse(sys.argv[1]).getroot()
    width, height, pixels = read_png(sys.argv[2])
    print("size", width, height)
    ink = sum(1 for row in pixels for p in row if min(p) < 240)
    print("ink", ink / (width * height))
    for line in root.iter(SVG + "line"):
        if line.get("class") == "swatch":
            x = round((float(line.get("x1")) + float(line.get("x2"))) / 2)
            y = round(float(line.get("y1")))
            print("swatch", "#%02x%02x%02x" % pixels[y][x])
    rows = {t.text: float(t.get("y")) for t in root.iter(SVG + "text") if t.get("class") == "row-label"}
    bar = [r for r in root.iter(SVG + "rect") if r.get("class") == "bar-step"]
    for probe in sys.argv[3:]:
        parts = probe.split(":")
        kind, colour = parts[0], parts[-1]
        want = tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
        if kind in ("v", "d"):
            level = scale(root, "y-tick" if kind == "v" else "depth-tick", "y")
            x, y = scale(root, "x-tick", "x")(float(parts[1])), level(float(parts[2]))
        elif kind == "h":
            x, y = scale(root, "x-tick", "x")(float(parts[2])), rows[parts[1]]
        else:
            x = float(bar[0].get("x")) + float(bar[0].get("width")) / 2
            y = scale(root, "bar-tick", "y")(float(parts[1]))
        x, y = round(x), round(y)
        near = [pixels[j][i] for j in range(y - 2, y + 3) for i in range(x - 2, x + 3)
                if 0 <= i < width and 0 <= j < height]
        distance = min(sum((p - q) ** 2 for p, q in zip(pixel, want)) ** 0.5 for pixel in near)
        print(probe, x, y, round(distance, 1))


main()
