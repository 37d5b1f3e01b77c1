#!/usr/bin/env python3
"""Draws a photo for each vCard named and writes it into the card as an inline PNG.

The pictures are simple geometric avatars (a head and shoulders, rings, stripes or tiles on a
coloured ground), chosen and coloured from the card's UID, so a second run draws the same
picture again. A card's old PHOTO is replaced. vCard 3.0 cards get PHOTO;ENCODING=b;TYPE=PNG,
4.0 cards a data: URI; other versions are refused.

    make_demo_photos.py CARD...

The demo address book got its photos with:

    python3 tools/make_demo_photos.py $(grep -l PHOTO data/demo/contacts/*.vcf)
"""

import base64
import hashlib
import math
import struct
import sys
import zlib

SIZE = 96
SAMPLES = 3  # per pixel and axis: soft edges without a drawing library

# Grounds and the lighter tone drawn on each.
PALETTE = [
    ((0x2E, 0x5E, 0xAA), (0xC9, 0xDA, 0xF2)),
    ((0x1B, 0x7F, 0x5B), (0xC4, 0xEB, 0xD8)),
    ((0xB2, 0x3A, 0x48), (0xF4, 0xCB, 0xD0)),
    ((0x8E, 0x5A, 0xB5), (0xE5, 0xD6, 0xF1)),
    ((0xD9, 0x7B, 0x1E), (0xFB, 0xE2, 0xC4)),
    ((0x2A, 0x8C, 0x9E), (0xC8, 0xEC, 0xF1)),
    ((0x5B, 0x6B, 0x2F), (0xE2, 0xE8, 0xC6)),
    ((0x44, 0x4F, 0x5A), (0xD5, 0xDB, 0xE0)),
]


def head_and_shoulders(x, y, seed):
    head = (x - 0.5) ** 2 + (y - 0.40) ** 2 < (0.17 + seed[0] / 255 * 0.03) ** 2
    shoulders = y > 0.64 and ((x - 0.5) / 0.36) ** 2 + ((y - 0.98) / 0.34) ** 2 < 1
    return head or shoulders


def rings(x, y, seed):
    distance = math.hypot(x - seed[0] / 255, y - seed[1] / 255)
    return int(distance * (6 + seed[2] % 4)) % 2 == 0


def stripes(x, y, seed):
    angle = seed[0] / 255 * math.pi
    along = x * math.cos(angle) + y * math.sin(angle)
    disc = math.hypot(x - 0.5, y - 0.5) < 0.22
    return (int(along * (5 + seed[1] % 4)) % 2 == 0) != disc


def tiles(x, y, seed):
    cells = 3 + seed[0] % 3
    column, row = int(x * cells), int(y * cells)
    u, v = x * cells - column, y * cells - row
    corner = seed[(column * 7 + row * 3) % len(seed)] % 4
    return [u > v, u < v, u + v < 1, u + v > 1][corner]


STYLES = [head_and_shoulders, head_and_shoulders, rings, stripes, tiles]


def draw(uid):
    """The picture of a UID: rows of RGB bytes."""
    seed = hashlib.sha256(uid.encode("utf-8")).digest()
    ground, tone = PALETTE[seed[0] % len(PALETTE)]
    inside = STYLES[seed[1] % len(STYLES)]
    shape_seed = seed[2:]
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            hits = sum(
                inside((px + (sx + 0.5) / SAMPLES) / SIZE, (py + (sy + 0.5) / SAMPLES) / SIZE,
                       shape_seed)
                for sy in range(SAMPLES) for sx in range(SAMPLES))
            weight = hits / SAMPLES**2
            row.extend(round(g + (t - g) * weight) for g, t in zip(ground, tone))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    pixels = b"".join(b"\0" + row for row in rows)  # no filter on any row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def fold(line):
    """Folds a line of ASCII at 75 octets, as vCard 3.0 and 4.0 ask."""
    parts = [line[:75]] + [" " + line[i:i + 74] for i in range(75, len(line), 74)]
    return "\r\n".join(parts)


def unfolded(text):
    """The card's logical lines: a line that starts with a blank continues the one before."""
    lines = []
    for line in text.replace("\r\n", "\n").split("\n"):
        if line[:1] in (" ", "\t") and lines:
            lines[-1] += line[1:]
        elif line:
            lines.append(line)
    return lines


def name_of(line):
    return line.split(":", 1)[0].split(";", 1)[0].split(".")[-1].upper()


def value_of(lines, name):
    for line in lines:
        if name_of(line) == name:
            return line.split(":", 1)[1].strip()
    raise SystemExit(f"the card has no {name}")


def photo_line(version, picture):
    data = base64.b64encode(picture).decode("ascii")
    if version == "3.0":
        return "PHOTO;ENCODING=b;TYPE=PNG:" + data
    if version == "4.0":
        return "PHOTO:data:image/png;base64," + data
    raise SystemExit(f"vCard {version} cards get no photo here")


def with_photo(text):
    """The card with its photo. Other lines keep their folding: only PHOTO is rewritten."""
    lines = unfolded(text)
    line = photo_line(value_of(lines, "VERSION"), png(draw(value_of(lines, "UID"))))
    kept = []
    skipping = False
    for physical in text.replace("\r\n", "\n").split("\n"):
        continues = physical[:1] in (" ", "\t")
        if not continues:
            skipping = name_of(physical) == "PHOTO"
        if physical and not skipping:
            kept.append(physical)
    end = next(i for i, physical in enumerate(kept) if physical.upper() == "END:VCARD")
    kept.insert(end, fold(line))
    return "\r\n".join(kept) + "\r\n"


def main(paths):
    if not paths:
        raise SystemExit(__doc__)
    for path in paths:
        with open(path, encoding="utf-8", newline="") as card:
            text = card.read()
        try:
            text = with_photo(text)
        except SystemExit as error:
            raise SystemExit(f"{path}: {error}")
        with open(path, "w", encoding="utf-8", newline="") as card:
            card.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
