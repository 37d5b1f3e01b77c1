#!/usr/bin/env python3
"""Writes the art of the contact card test skin: card_art/card.png, 192 x 40.

Top strip (y 0-15): twelve opaque 16 x 16 field-list pictures, one solid colour each, in the
order phone, mobile, postal, e_mail, url, other, delete, delete_pressed, confirm,
confirm_pressed, sms, sms_pressed. Below (y 16-39): a 12 x 12 button swatch at x 0, a pressed
one at x 12, a checked one at x 24, a 12 x 12 frame for the edit fields at x 36, row swatches
20 x 8 (even, odd, highlighted) at x 48, 68, 88 and a 24 x 24 photo placeholder at x 108.

Run it from the repository root after changing the drawing:
    python3 tests/screens/data/make_card_art.py
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "controls" / "data"))
from make_list_art import write_png  # noqa: E402

ICONS = [
    (0x20, 0x80, 0x20), (0x00, 0xA0, 0x60), (0x80, 0x40, 0x00), (0x20, 0x40, 0xC0),
    (0x00, 0x80, 0xC0), (0x80, 0x80, 0x80), (0xC0, 0x20, 0x20), (0x80, 0x00, 0x00),
    (0xE0, 0x80, 0x00), (0xA0, 0x60, 0x00), (0x60, 0x20, 0xA0), (0x40, 0x00, 0x60),
]
BUTTON = (0xDC, 0xDF, 0xE4)
PRESSED = (0x2F, 0x6F, 0xEB)
CHECKED = (0x2F, 0xB0, 0x6F)
FRAME = (0xF3, 0xF4, 0xF6)
FRAME_EDGE = (0x5F, 0x63, 0x68)
EVEN = (0xFF, 0xFF, 0xFF)
ODD = (0xEC, 0xEE, 0xF2)
HIGHLIGHT = (0xC8, 0xD8, 0xF8)
PHOTO = (0xA0, 0xA8, 0xB0)
CLEAR = (0, 0, 0, 0)


def fill(pixels, x0, y0, width, height, colour):
    for y in range(y0, y0 + height):
        for x in range(x0, x0 + width):
            pixels[y][x] = colour + (0xFF,)


def main():
    pixels = [[CLEAR] * 192 for _ in range(40)]
    for index, colour in enumerate(ICONS):
        fill(pixels, 16 * index, 0, 16, 16, colour)
    fill(pixels, 0, 16, 12, 12, BUTTON)
    fill(pixels, 12, 16, 12, 12, PRESSED)
    fill(pixels, 24, 16, 12, 12, CHECKED)
    fill(pixels, 36, 16, 12, 12, FRAME_EDGE)
    fill(pixels, 38, 18, 8, 8, FRAME)
    fill(pixels, 48, 16, 20, 8, EVEN)
    fill(pixels, 68, 16, 20, 8, ODD)
    fill(pixels, 88, 16, 20, 8, HIGHLIGHT)
    fill(pixels, 108, 16, 24, 24, PHOTO)
    folder = pathlib.Path(__file__).parent / "card_art"
    folder.mkdir(exist_ok=True)
    write_png(folder / "card.png", pixels)


if __name__ == "__main__":
    main()
