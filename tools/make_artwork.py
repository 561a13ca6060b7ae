#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the window icon (tb.ico) and the banner (beijing.png) that velquist
carries, into app/resources/, and the same icon for the desktop's icon theme:
PNGs in the hicolor sizes and a scalable SVG, into app/resources/icons/.
Standard library only; the output is deterministic, so running it again
reproduces the committed files (tools/artwork_test.py checks it)."""
import math
import os
import struct
import zlib

import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# app/resources/, or the folder given as the first argument.
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "app", "resources")
ICON_NAME = "org.velquist.velquist"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def lens(x, y, cx, cy, r):
    """Distance-based shading of a magnifying-glass lens and its ring."""
    d = math.hypot(x - cx, y - cy)
    return d, d <= r


def icon_pixel(x, y):
    # A green shield with a white magnifier: "look inside the package".
    cx, cy = 15.5, 15.5
    inside = abs(x - cx) <= 13 and y >= 2 and (y <= 18 or math.hypot(x - cx, y - 18) <= 13.5)
    if not inside:
        return (0, 0, 0, 0)
    r, g, b = 40, 150 + y * 2, 90
    d, in_lens = lens(x, y, 13, 13, 7)
    if 5 <= d <= 7.2:
        r, g, b = 250, 250, 250
    elif in_lens:
        r, g, b = 170, 225, 240
    # handle of the magnifier
    if 17 <= x <= 26 and 17 <= y <= 26 and abs((x - 17) - (y - 17)) <= 1.5:
        r, g, b = 250, 250, 250
    return (r, g, b, 255)


def make_ico():
    size = 32
    pixels = bytearray()
    mask = bytearray()
    for row in range(size - 1, -1, -1):  # BMP rows run bottom-up
        bits = 0
        for x in range(size):
            r, g, b, a = icon_pixel(x, row)
            pixels += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
        mask += struct.pack(">I", bits)
    assert len(pixels) == 4096 and len(mask) == 128
    bmp = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                      len(pixels) + len(mask), 0, 0, 0, 0)
    image = bmp + bytes(pixels) + bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    data = header + entry + image
    assert len(data) == 4286
    return data


def banner_pixel(x, y, w, h):
    t = x / (w - 1)
    u = y / (h - 1)
    r = int(18 + 30 * t)
    g = int(32 + 60 * u)
    b = int(70 + 110 * (1 - u) * (0.6 + 0.4 * t))
    # soft diagonal bands
    band = 0.5 + 0.5 * math.sin((x + 2 * y) / 23.0)
    r += int(10 * band)
    g += int(14 * band)
    # a large magnifier on the right
    d = math.hypot(x - 470, y - 100)
    if 52 <= d <= 62:
        r, g, b = 235, 240, 245
    elif d < 52:
        r, g, b = (r + 120) // 2, (g + 200) // 2, (b + 230) // 2
    if 505 <= x <= 575 and abs((x - 505) - (y - 140)) <= 7 and y >= 140:
        r, g, b = 235, 240, 245
    # rows of "package" tiles on the left
    for i in range(4):
        for j in range(2):
            x0, y0 = 60 + i * 75, 55 + j * 65
            if x0 <= x < x0 + 55 and y0 <= y < y0 + 45:
                edge = x in (x0, x0 + 54) or y in (y0, y0 + 44)
                shade = 120 + 25 * ((i + j) % 3)
                r, g, b = (250, 250, 250) if edge else (40, shade, 90)
    return (min(r, 255), min(g, 255), min(b, 255))


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def make_png(w, h, pixel, colour_type):
    raw = bytearray()
    for y in range(h):
        raw.append(0)  # filter type: none
        for x in range(w):
            raw += bytes(pixel(x, y))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def ico_pixels(ico):
    """The 32 x 32 RGBA pixels of the icon file `ico` (one 32-bit BMP image
    with its AND mask), top row first."""
    size = 32
    bmp = ico[6 + 16:]
    header_size = struct.unpack_from("<I", bmp)[0]
    rows = []
    for row in range(size):
        at = header_size + 4 * size * (size - 1 - row)  # BMP rows run bottom-up
        rows.append([tuple(bmp[at + 4 * x + i] for i in (2, 1, 0, 3)) for x in range(size)])
    return rows


def scaled_icon_pixel(pixels, size):
    """The 32-pixel icon `pixels` at size x size pixels: each new pixel
    takes the colours of the icon pixels it covers, weighted by the area
    it covers of each and by their opacity. At multiples of 32 pixels that
    is each icon pixel repeated, so the theme's icons are tb.ico's pixels
    at every size."""
    scale = 32 / size

    def pixel(x, y):
        r = g = b = a = weight = 0.0
        x0, x1, y0, y1 = x * scale, (x + 1) * scale, y * scale, (y + 1) * scale
        for sy in range(int(y0), min(32, math.ceil(y1))):
            h = min(y1, sy + 1) - max(y0, sy)
            for sx in range(int(x0), min(32, math.ceil(x1))):
                w = (min(x1, sx + 1) - max(x0, sx)) * h
                pr, pg, pb, pa = pixels[sy][sx]
                r += pr * pa * w
                g += pg * pa * w
                b += pb * pa * w
                a += pa * w
                weight += w
        if a == 0:
            return (0, 0, 0, 0)
        return (round(r / a), round(g / a), round(b / a), round(a / weight))

    return pixel


def icon_svg(pixels):
    """The icon as a vector drawing of its own pixels: one unit square per
    opaque pixel of the 32-unit grid, runs of one colour in a row joined."""
    rects = []
    for y, row in enumerate(pixels):
        x = 0
        while x < 32:
            if row[x][3] == 0:
                x += 1
                continue
            end = x
            while end + 1 < 32 and row[end + 1] == row[x]:
                end += 1
            r, g, b, _ = row[x]
            rects.append(f'  <rect x="{x}" y="{y}" width="{end - x + 1}" height="1" '
                         f'fill="#{r:02x}{g:02x}{b:02x}"/>')
            x = end + 1
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
            'viewBox="0 0 32 32" shape-rendering="crispEdges">\n'
            + "\n".join(rects) + "\n</svg>\n")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    ico = make_ico()
    write(os.path.join(OUT, "tb.ico"), ico)
    write(os.path.join(OUT, "beijing.png"),
          make_png(622, 220, lambda x, y: banner_pixel(x, y, 622, 220), 2))
    # The same icon for the desktop's icon theme, drawn from tb.ico's pixels.
    pixels = ico_pixels(ico)
    theme = os.path.join(OUT, "icons", "hicolor")
    for size in ICON_SIZES:
        write(os.path.join(theme, f"{size}x{size}", "apps", ICON_NAME + ".png"),
              make_png(size, size, scaled_icon_pixel(pixels, size), 6))
    write(os.path.join(theme, "scalable", "apps", ICON_NAME + ".svg"),
          icon_svg(pixels).encode("utf-8"))
