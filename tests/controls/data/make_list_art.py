#!/usr/bin/env python3
"""Writes the art of the list test skin: list_art/list.png and list_cursor_art/cursor.png.

list.png, 140 x 60: three opaque 20 x 8 row swatches (even, odd, highlighted) at x 0, 20, 40, a
translucent 20 x 8 letter-bar swatch at x 60, and at x 80 a 60 x 60 letter prompt with rounded,
transparent corners. cursor.png: an 8 x 8 translucent accent swatch for the keypad cursor.

Run it from the repository root after changing the drawing:
    python3 tests/controls/data/make_list_art.py
"""

import pathlib
import struct
import zlib

EVEN = (0xFF, 0xFF, 0xFF, 0xFF)
ODD = (0xF3, 0xF4, 0xF6, 0xFF)
HIGHLIGHT = (0x2F, 0x6F, 0xEB, 0xFF)
BAR = (0x40, 0x40, 0x48, 0x80)
PROMPT = (0x30, 0x34, 0x3C, 0xFF)
CURSOR = (0x2F, 0x6F, 0xEB, 0x80)
CLEAR = (0, 0, 0, 0)


def write_png(path, pixels):
    """pixels: rows top to bottom of (red, green, blue, alpha) tuples."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def in_prompt(x, y, size=60, radius=10):
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def list_pixel(x, y):
    if x >= 80:
        return PROMPT if in_prompt(x - 80, y) else CLEAR
    if y >= 8:
        return CLEAR
    return (EVEN, ODD, HIGHLIGHT, BAR)[x // 20]


def main():
    data = pathlib.Path("tests/controls/data")
    write_png(data / "list_art" / "list.png",
              [[list_pixel(x, y) for x in range(140)] for y in range(60)])
    write_png(data / "list_cursor_art" / "cursor.png", [[CURSOR] * 8 for _ in range(8)])


if __name__ == "__main__":
    main()
