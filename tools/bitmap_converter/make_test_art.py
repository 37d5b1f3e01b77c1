#!/usr/bin/env python3
"""Writes the art of the test skin: tests/skin/data/art/button.png and frame.png.

Both are small RGBA PNGs with every kind of pixel the bitmap converter tells apart: fully
transparent, partly transparent (anti-aliased rounded corners, a see-through middle) and opaque.
Colours are the default skin's palette.

Run it from the repository root after changing the drawing: python3 tools/bitmap_converter/make_test_art.py
"""

import pathlib
import struct
import zlib

SURFACE = (0xF3, 0xF4, 0xF6)
DIVIDER = (0xE1, 0xE3, 0xE6)
ACCENT = (0x2F, 0x6F, 0xEB)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # per axis, for the coverage of a pixel


def write_png(path, width, height, pixels):
    """pixels: rows top to bottom of (red, green, blue, alpha) tuples."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Whether the point lies in the rectangle [left, right) x [top, bottom) with round corners."""
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def coverage(px, py, *shape):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            hits += inside_rounded(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES, *shape)
    return hits / SAMPLES ** 2


def draw(size, layers):
    """layers: (colour, opacity, shape) from the bottom up, each composited over the last."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            colour, alpha = (0, 0, 0), 0.0
            for layer_colour, opacity, shape in layers:
                a = opacity * coverage(x, y, *shape)
                out = a + alpha * (1 - a)
                if out > 0:
                    colour = tuple((c * a + b * alpha * (1 - a)) / out
                                   for c, b in zip(layer_colour, colour))
                alpha = out
            row.append(tuple(round(c) for c in colour) + (round(alpha * 255),))
        rows.append(row)
    return rows


def main():
    folder = pathlib.Path("tests/skin/data/art")
    folder.mkdir(parents=True, exist_ok=True)
    # A button: a light surface with a hairline border and round corners.
    button = draw(16, [(DIVIDER, 1.0, (0, 0, 16, 16, 5)), (SURFACE, 1.0, (1, 1, 15, 15, 4))])
    write_png(folder / "button.png", 16, 16, button)
    # A frame: an accent ring with round corners around a half see-through white middle.
    frame = draw(12, [(ACCENT, 1.0, (0, 0, 12, 12, 4)), (WHITE, 1.0, (2, 2, 10, 10, 2))])
    for y in range(4, 8):
        for x in range(4, 8):
            frame[y][x] = WHITE + (128,)
    write_png(folder / "frame.png", 12, 12, frame)


if __name__ == "__main__":
    main()
