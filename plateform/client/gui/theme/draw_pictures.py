#!/usr/bin/python3
"""Draws the five pictures the main window's form names, as plain shapes (RGBA PNG)."""
import math
import struct
import zlib


def png(path, size, pixel):
    w, h = size
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)


def icon(x, y):  # a green disc with a white table top
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15:
        return CLEAR
    if 9 <= y <= 13 and 6 <= x <= 25 or 13 < y <= 22 and (x in (9, 10, 21, 22)):
        return (255, 255, 255, 255)
    return (20, 160, 90, 255)


def options(x, y):  # a ring with eight teeth
    d = math.hypot(x - 15.5, y - 15.5)
    a = math.atan2(y - 15.5, x - 15.5)
    tooth = math.cos(a * 8) > 0.3 and 11 <= d <= 14
    return (200, 200, 200, 255) if 6 <= d <= 11 or tooth else CLEAR


def arrow(colour):
    def pixel(x, y):  # a right-pointing triangle
        return colour if 8 <= x <= 32 and abs(y - 19.5) <= (32 - x) * 0.55 else CLEAR
    return pixel


def hand(x, y):  # a raised open hand: palm and four fingers and a thumb
    palm = 16 <= x <= 47 and 30 <= y <= 58
    fingers = any(16 + 8 * i <= x <= 21 + 8 * i and 8 + (2 if i in (0, 3) else 0) <= y < 30 for i in range(4))
    thumb = 6 <= x < 16 and 30 <= y <= 44 and (x - 6) >= (44 - y) * 0.4
    return (230, 230, 230, 255) if palm or fingers or thumb else CLEAR


png("icon.png", (32, 32), icon)
png("options.png", (32, 32), options)
png("next.png", (40, 40), arrow((131, 131, 131, 255)))
png("next_d.png", (40, 40), arrow((70, 70, 70, 255)))
png("back-hand.png", (64, 64), hand)
