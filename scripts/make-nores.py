#!/usr/bin/env python3
"""Writes plateform/client/resources/nores.png, the picture shown for a missing picture:
64 x 64, a light grey tile with a darker frame and a red cross. Run once; the PNG is kept
in the tree and the build copies it beside the programs."""
import os
import struct
import zlib

SIZE = 64


def pixel(x, y):
    if x < 2 or y < 2 or x >= SIZE - 2 or y >= SIZE - 2:
        return (96, 96, 96, 255)
    if abs(x - y) <= 2 or abs(x + y - (SIZE - 1)) <= 2:
        if 8 <= x < SIZE - 8:
            return (200, 30, 30, 255)
    shade = 224 if ((x // 8) + (y // 8)) % 2 == 0 else 208
    return (shade, shade, shade, 255)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "plateform", "client", "resources", "nores.png"), "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
