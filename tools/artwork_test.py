#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the carried artwork: tools/make_artwork.py draws again exactly the
committed tb.ico, beijing.png and theme icons, and every theme icon whose
size is a multiple of 32 is tb.ico's own pixels, each repeated, so the menu
shows the icon the window shows."""
import os
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "app", "resources")
sys.path.insert(0, HERE)
import make_artwork  # noqa: E402


def committed_files():
    for folder, _, names in os.walk(RESOURCES):
        for name in names:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, RESOURCES)
            if rel == "tb.ico" or rel == "beijing.png" or rel.startswith("icons" + os.sep):
                yield rel


def png_rgba(data):
    """The pixels of an 8-bit RGBA PNG written without filters."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8:10] == b"\x08\x06", "not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "filtered row"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return rows


def main():
    failures = []
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(HERE, "make_artwork.py"), out], check=True)
        for rel in sorted(committed_files()):
            drawn = os.path.join(out, rel)
            with open(os.path.join(RESOURCES, rel), "rb") as f:
                committed = f.read()
            if not os.path.exists(drawn):
                failures.append(f"{rel}: committed but not drawn by make_artwork.py")
            elif open(drawn, "rb").read() != committed:
                failures.append(f"{rel}: differs from what make_artwork.py draws")
    with open(os.path.join(RESOURCES, "tb.ico"), "rb") as f:
        icon = make_artwork.ico_pixels(f.read())
    for size in make_artwork.ICON_SIZES:
        if size % 32:
            continue
        rel = os.path.join("icons", "hicolor", f"{size}x{size}", "apps",
                           make_artwork.ICON_NAME + ".png")
        with open(os.path.join(RESOURCES, rel), "rb") as f:
            theme = png_rgba(f.read())
        k = size // 32
        expected = [[icon[y // k][x // k] if icon[y // k][x // k][3] else (0, 0, 0, 0)
                     for x in range(size)] for y in range(size)]
        if theme != expected:
            failures.append(f"{rel}: not tb.ico's pixels")
    for failure in failures:
        print("FAIL:", failure)
    print("artwork:", "ok" if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
