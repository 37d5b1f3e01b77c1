#!/usr/bin/env python3
"""Writes two photos that are small files but costly to decode into FOLDER:

scan_bomb.jpg  a 4000 x 3000 progressive JPEG of 1,000 scans, about 0.5 MB: a plain progressive
               file from cjpeg with one tiny scan (a band of luma coefficients that are all zero at
               its precision) repeated, each repeat a pass of the decoder over the whole image.
huge.png       an 8192 x 8192 PNG of one green, about 200 KB: 64 megapixels that deflate packs
               to its limit.

The build runs it:  make_heavy_photos.py FOLDER
cjpeg comes with Debian's libjpeg-turbo-progs.
"""

import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zlib

JPEG_SIZE = (4000, 3000)
JPEG_SCANS = 1000
PNG_SIDE = 8192
PNG_COLOUR = bytes((0x20, 0xA0, 0x40))

# DC of every component, then the luma AC band at precision 2^10 (all zero) and its refinements,
# then the chroma AC bands.
SCAN_SCRIPT = (["0,1,2: 0-0, 0, 0;", "0: 1-63, 0, 10;"]
               + ["0: 1-63, %d, %d;" % (bit, bit - 1) for bit in range(10, 0, -1)]
               + ["1: 1-63, 0, 0;", "2: 1-63, 0, 0;"])
REPEATED_SCAN = 1  # the luma band at 2^10


def noisy_ppm(path):
    width, height = JPEG_SIZE
    rng = random.Random(4711)
    row = bytearray()
    for x in range(width):
        row += bytes((x * 255 // width, 128, 200))
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        for _ in range(height):
            noisy = bytearray(row)
            for i in range(rng.randrange(240), len(noisy), 240):
                noisy[i] = rng.randrange(256)
            out.write(noisy)


def segments(data):
    """(start, end, marker) of each marker segment after SOI; a scan runs to the next marker."""
    position = 2
    while position < len(data):
        marker = data[position + 1]
        if marker == 0xD9:
            yield position, position + 2, marker
            return
        end = position + 2 + struct.unpack(">H", data[position + 2:position + 4])[0]
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] != 0x00
                       and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        yield position, end, marker
        position = end


def scan_bomb(path):
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        noisy_ppm(work / "base.ppm")
        (work / "scans.txt").write_text("\n".join(SCAN_SCRIPT) + "\n")
        subprocess.run(["cjpeg", "-quality", "75", "-scans", str(work / "scans.txt"),
                        "-outfile", str(work / "base.jpg"), str(work / "base.ppm")], check=True)
        data = (work / "base.jpg").read_bytes()
    parts = list(segments(data))
    scans = [i for i, part in enumerate(parts) if part[2] == 0xDA]
    index = scans[REPEATED_SCAN]
    # The scan with the Huffman table written for it.
    start = parts[index - 1][0] if parts[index - 1][2] == 0xC4 else parts[index][0]
    end = parts[index][1]
    repeats = JPEG_SCANS - len(scans)
    path.write_bytes(data[:end] + data[start:end] * repeats + data[end:])


def png_chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def huge_png(path):
    row = b"\0" + PNG_COLOUR * PNG_SIDE
    packer = zlib.compressobj(9)
    packed = b"".join(packer.compress(row) for _ in range(PNG_SIDE)) + packer.flush()
    header = struct.pack(">IIBBBBB", PNG_SIDE, PNG_SIDE, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
                     + png_chunk(b"IDAT", packed) + png_chunk(b"IEND", b""))


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    scan_bomb(folder / "scan_bomb.jpg")
    huge_png(folder / "huge.png")


if __name__ == "__main__":
    main()
