#!/usr/bin/env python3
"""Writes the art of the button tests: button_art/looks.png and button_hint_art/hint.png.

looks.png holds the six looks of a button side by side, 12 x 12 pixels each, drawn as nine-part
frames with 4-pixel borders: a two-pixel outline, a fill, and a transparent pixel in each corner.
hint.png is the small label of a key hint. Every pixel is either opaque or fully transparent, so
the tests can tell the looks apart by exact pixel values.

Run it from the repository root after changing the drawing:
python3 tests/controls/data/make_button_art.py
"""

import pathlib
import struct
import zlib

SURFACE = (0xF3, 0xF4, 0xF6)
DIVIDER = (0xE1, 0xE3, 0xE6)
ACCENT = (0x2F, 0x6F, 0xEB)
TINT = (0xDC, 0xE7, 0xFC)
WHITE = (0xFF, 0xFF, 0xFF)
SECONDARY = (0x5F, 0x63, 0x68)
CELL = 12

# Outline and fill of Normal, NormalFocus, Pressed, Highlighted, HighlightedFocus, Disabled.
LOOKS = [
    (DIVIDER, SURFACE),
    (ACCENT, SURFACE),
    (ACCENT, ACCENT),
    (DIVIDER, TINT),
    (ACCENT, TINT),
    (DIVIDER, WHITE),
]


def write_png(path, width, height, pixels):
    """pixels: rows top to bottom of (red, green, blue, alpha) tuples."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def cell_pixel(x, y, outline, fill):
    last = CELL - 1
    if x in (0, last) and y in (0, last):
        return (0, 0, 0, 0)
    if min(x, y) < 2 or max(x, y) > last - 2:
        return outline + (255,)
    return fill + (255,)


def main():
    data = pathlib.Path(__file__).resolve().parent
    looks = [[cell_pixel(x % CELL, y, *LOOKS[x // CELL]) for x in range(CELL * len(LOOKS))]
             for y in range(CELL)]
    write_png(data / "button_art" / "looks.png", CELL * len(LOOKS), CELL, looks)
    hint = [[cell_pixel(x, y, SECONDARY, SECONDARY) for x in range(CELL)] for y in range(CELL)]
    write_png(data / "button_hint_art" / "hint.png", CELL, CELL, hint)


if __name__ == "__main__":
    main()
