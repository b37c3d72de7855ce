"""The tour's own checks on pictures it is given: a check that passes a wrong window would
let the display test and the demo run pass with it."""

import os
import struct
import tempfile
import unittest
import zlib

from peers.demo import tour


def _filtered(kind, line, prior, bpp):
    out = bytearray(len(line))
    for i, value in enumerate(line):
        left = line[i - bpp] if i >= bpp else 0
        up = prior[i]
        corner = prior[i - bpp] if i >= bpp else 0
        if kind == 0:
            pred = 0
        elif kind == 1:
            pred = left
        elif kind == 2:
            pred = up
        elif kind == 3:
            pred = (left + up) >> 1
        else:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
        out[i] = (value - pred) & 0xFF
    return bytes([kind]) + bytes(out)


def write_png(path, width, height, pixel, alpha=False, filters=(0,)):
    """pixel(x, y) -> (r, g, b); row y is filtered with filters[y % len(filters)]."""
    bpp = 4 if alpha else 3
    raw, prior = b"", bytes(width * bpp)
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(pixel(x, y)) + (b"\x80" if alpha else b"")
        raw += _filtered(filters[y % len(filters)], line, prior, bpp)
        prior = bytes(line)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def image(width, height, fill=(10, 20, 30), spots=()):
    """An Image of one colour with (x, y, w, h, colour) rectangles painted over it."""
    rows = []
    for y in range(height):
        row = bytearray(bytes(fill) * width)
        for sx, sy, sw, sh, colour in spots:
            if sy <= y < sy + sh:
                for x in range(max(sx, 0), min(sx + sw, width)):
                    row[3 * x:3 * x + 3] = bytes(colour)
        rows.append(bytes(row))
    return tour.Image(width, height, rows)


class PngReading(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def test_every_row_filter_and_both_colour_types_read_back_exactly(self):
        def pixel(x, y):
            return ((x * 37 + y) & 0xFF, (y * 91 + 3 * x) & 0xFF, (x * y * 13) & 0xFF)

        cases = [("filter %d" % k, False, (k,)) for k in range(5)] + [("mixed, alpha", True, (0, 1, 2, 3, 4))]
        for name, alpha, filters in cases:
            with self.subTest(name):
                path = os.path.join(self.folder.name, "p.png")
                write_png(path, 9, 7, pixel, alpha, filters)
                picture = tour.read_png(path)
                self.assertEqual((picture.width, picture.height), (9, 7))
                for y in range(7):
                    for x in range(9):
                        self.assertEqual(picture.pixel(x, y), pixel(x, y), (x, y))

    def test_files_it_cannot_read_are_refused(self):
        path = os.path.join(self.folder.name, "bad.png")
        cases = [("not a PNG", b"GIF89a" + bytes(40)),
                 ("16-bit", b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR"
                  + struct.pack(">IIBBBBB", 1, 1, 16, 2, 0, 0, 0) + bytes(4))]
        for name, data in cases:
            with self.subTest(name):
                with open(path, "wb") as f:
                    f.write(data)
                with self.assertRaises(tour.TourError):
                    tour.read_png(path)
        # Rows cut short.
        write_png(path, 4, 4, lambda x, y: (1, 2, 3))
        with open(path, "rb") as f:
            data = f.read()
        idat = data.index(b"IDAT")
        length = struct.unpack(">I", data[idat - 4:idat])[0]
        body = zlib.compress(zlib.decompress(data[idat + 4:idat + 4 + length])[:20])
        with open(path, "wb") as f:
            f.write(data[:idat - 4] + struct.pack(">I", len(body)) + b"IDAT" + body + bytes(4) + data[idat + 8 + length:])
        with self.assertRaises(tour.TourError):
            tour.read_png(path)


class PictureChecks(unittest.TestCase):
    def test_differences_count_inside_and_name_the_outside(self):
        base = image(40, 30)
        rect = (10, 5, 20, 20)
        cases = [
            ("nothing changed", [], 0, []),
            ("inside only", [(12, 6, 3, 2, (200, 0, 0))], 6, []),
            ("the rectangle's last column is inside", [(29, 24, 1, 1, (0, 0, 0))], 1, []),
            ("one pixel right of it", [(30, 10, 1, 1, (0, 0, 0))], 0, [(30, 10)]),
            ("one pixel above it", [(15, 4, 1, 1, (0, 0, 0))], 0, [(15, 4)]),
            ("both", [(11, 6, 1, 1, (9, 9, 9)), (0, 0, 1, 1, (9, 9, 9))], 1, [(0, 0)]),
        ]
        for name, spots, inside, outside in cases:
            with self.subTest(name):
                self.assertEqual(tour.differences(base, image(40, 30, spots=spots), rect), (inside, outside))
        with self.assertRaises(tour.TourError):
            tour.differences(base, image(41, 30), rect)

    def test_a_logo_block_is_found_only_whole_inside_the_rectangle(self):
        rect = (20, 10, 60, 60)
        logo = tour.LOGO
        off = (logo[0] + 9, logo[1], logo[2])
        near = (logo[0] - 8, logo[1] + 8, logo[2])
        cases = [
            ("16 x 16 of the colour", [(30, 20, 16, 16, logo)], (30, 20)),
            ("32 x 32 icon", [(30, 20, 32, 32, logo)], (30, 20)),
            ("within 8 per channel", [(30, 20, 16, 16, near)], (30, 20)),
            ("9 off in one channel", [(30, 20, 16, 16, off)], None),
            ("15 wide", [(30, 20, 15, 16, logo)], None),
            ("15 high", [(30, 20, 16, 15, logo)], None),
            ("across the rectangle's left edge", [(10, 20, 16, 16, logo)], None),
            ("outside it", [(0, 0, 16, 16, logo)], None),
            ("two strips that make no block", [(30, 20, 8, 16, logo), (39, 20, 8, 16, logo)], None),
        ]
        for name, spots, found in cases:
            with self.subTest(name):
                self.assertEqual(tour.find_block(image(100, 80, spots=spots), rect, logo), found)

    def test_the_table_check_names_each_wrong_point(self):
        w, h = 400, 360
        cx, cy = w // 2, h // 2

        def table(red=tour.RED, green=tour.GREEN, grey=tour.GREY):
            return image(w, h, fill=grey, spots=[(cx - 150 - 5, cy - 5, 10, 10, red), (cx - 5, cy - 5, 10, 10, green)])

        self.assertEqual(tour.table_failures(table(), w, h), [])
        self.assertEqual(tour.table_failures(table(red=(247, 8, 8)), w, h), [])
        cases = [("red", table(red=(246, 0, 0))), ("green", table(green=(0, 255, 9))), ("grey", table(grey=(140, 128, 128))),
                 ("green", table(green=tour.GREY))]
        for name, picture in cases:
            with self.subTest(name):
                failures = tour.table_failures(picture, w, h)
                self.assertEqual(len(failures), 1, failures)
                self.assertTrue(failures[0].startswith(name), failures)
        # The log's screen size larger than the picture: the points fall outside it.
        self.assertTrue(any("outside" in f for f in tour.table_failures(table(), w, 2 * h)))

    def test_the_last_screen_size_of_the_log_counts(self):
        log = "[0] Screen size 800 600\r\n[0] other\r\n[0] Screen size 1280 776\r\n"
        self.assertEqual(tour.last_screen_size(log), (1280, 776))
        self.assertIsNone(tour.last_screen_size("[0] Screen sizes unknown\r\n"))


class RecordMatching(unittest.TestCase):
    def test_a_body_holds_the_fields_at_their_depth(self):
        login = {"user": {"email": "demo@example.test", "password": "Demo1234"}, "device": "x"}
        cases = [
            ("top-level field", {"code": "demo_room"}, {"code": "demo_room"}, True),
            ("nested fields", login, {"user": {"email": "demo@example.test", "password": "Demo1234"}}, True),
            ("a wrong password", login, {"user": {"email": "demo@example.test", "password": "demo1234"}}, False),
            ("the field at the top instead", login, {"email": "demo@example.test"}, False),
            ("an object where a text is", {"user": "{}"}, {"user": {"email": "a"}}, False),
            ("no JSON body", None, {"code": "demo_room"}, False),
            ("a list body", ["code"], {"code": "demo_room"}, False),
        ]
        for name, body, fields, expected in cases:
            with self.subTest(name):
                self.assertEqual(tour.holds(body, fields), expected)


class Polling(unittest.TestCase):
    class Gone:
        def alive(self):
            return False

    class Running:
        def alive(self):
            return True

    def test_a_poll_ends_on_its_bound_and_on_the_clients_end(self):
        waiting = tour.Tour(None, self.Running(), None, "/nonexistent", say=lambda text: None)
        self.assertEqual(waiting.poll("x", lambda: 5, 1000), 5)
        with self.assertRaisesRegex(tour.TourError, "no thing within 0 s"):
            waiting.poll("thing", lambda: None, 200, interval=0.01)
        ended = tour.Tour(None, self.Gone(), None, "/nonexistent", say=lambda text: None)
        with self.assertRaisesRegex(tour.TourError, "client ended"):
            ended.poll("thing", lambda: None, 60000)


if __name__ == "__main__":
    unittest.main()
