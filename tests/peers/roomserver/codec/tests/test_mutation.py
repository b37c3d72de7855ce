# ctest: cost 14
"""Seeded mutation of every case frame: the codec rejects with CodecError only."""

import random
import struct
import unittest

from .. import (C_TFrame, CodecError, build_frame, decode_frame, decode_stream, encode_frame,
                message_to_dict, read_from_byte)
from .. import scrambler
from .cases import KEY16, messages

SEED = 20250611
INTERESTING = (0, 21, 0xFFFF, 0xFFFFFFFF)


def case_frames():
    """(label, key, frame, message) for every case, keyless and keyed."""
    out = []
    for key in (None, KEY16):
        for label, m in messages():
            out.append((label, key, encode_frame(m, cipher=key), m))
    return out


class MutationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frames = case_frames()
        cls.good = encode_frame(messages()[0][1])

    def strict(self, data, key):
        """Decode strictly: a message or CodecError with a reason, nothing else."""
        try:
            return decode_frame(data, key)
        except CodecError as e:
            self.assertTrue(e.reason)
            self.assertIn(e.result, (1, 2, 3))
            self.assertNotIn("internal", e.reason)
            return None

    def read_all(self, data, key):
        """Run the read loop over a buffer; check the result invariants."""
        buf = bytearray(data)
        results = []
        for _ in range(len(data) + 2):
            before = bytes(buf)
            r = read_from_byte(buf, key)
            self.assertIn(r.result, (0, 1, 2, 3))
            self.assertNotIn("internal", r.detail)
            results.append(r)
            if r.result == 2:
                self.assertEqual(bytes(buf), before)
                return results, buf
            if r.result == 3:
                self.assertLess(len(buf), len(before))
            if not buf:
                return results, buf
        self.fail("read loop did not end")

    def test_bit_flips(self):
        rng = random.Random(SEED)
        for label, key, frame, _ in self.frames:
            for _ in range(12):
                data = bytearray(frame)
                pos = rng.randrange(len(data))
                data[pos] ^= 1 << rng.randrange(8)
                self.strict(bytes(data), key)
                results, buf = self.read_all(bytes(data) + self.good, key)
                if pos >= 4 and results[0].result == 3 and buf == self.good:
                    tail, _ = self.read_all(bytes(buf), key)
                    self.assertEqual(tail[0].result, 0 if key is None else 3, label)

    def test_truncation_at_every_length(self):
        for label, key, frame, _ in self.frames:
            for n in range(len(frame)):
                data = frame[:n]
                with self.assertRaises(CodecError) as ctx:
                    decode_frame(data, key)
                self.assertEqual(ctx.exception.result, 2, (label, n))

    def test_bad_frame_lengths(self):
        for label, key, frame, _ in self.frames:
            n = len(frame)
            for value in INTERESTING + (n - 1, n + 1, 1, 22):
                data = struct.pack("<I", value & 0xFFFFFFFF) + frame[4:]
                self.strict(data, key)
                self.read_all(data + self.good, key)

    def test_bad_counts_and_lengths_inside_bodies(self):
        rng = random.Random(SEED + 1)
        for label, key, _, m in self.frames:
            body = m.body_bytes()
            if not body:
                continue
            positions = list(range(len(body)))
            if len(positions) > 24:
                positions = positions[:12] + rng.sample(positions[12:], 12)
            size = len(body)
            for pos in positions:
                for width, fmt in ((2, "<H"), (4, "<I")):
                    if pos + width > size:
                        continue
                    for value in INTERESTING + (size - 1, size + 1):
                        mutated = bytearray(body)
                        mutated[pos:pos + width] = struct.pack(fmt, value & (256 ** width - 1))
                        data = build_frame(m.code, 0, bytes(mutated), m.selector, key)
                        self.strict(data, key)

    def test_truncated_bodies_inside_good_frames(self):
        for label, key, _, m in self.frames:
            body = m.body_bytes()
            for n in range(0, len(body), max(1, len(body) // 40)):
                data = build_frame(m.code, 0, body[:n], m.selector, key)
                self.strict(data, key)

    def test_streams_split_at_random_points(self):
        rng = random.Random(SEED + 2)
        keyless = [(f, m) for _, k, f, m in self.frames if k is None]
        stream = b"".join(f for f, _ in keyless)
        expected = [message_to_dict(m) for _, m in keyless]
        for chunks in ((1, 7), (1, 64), (100, 2000)):
            buf, got = bytearray(), []
            pos = 0
            while pos < len(stream):
                step = rng.randint(*chunks)
                buf += stream[pos:pos + step]
                pos += step
                while True:
                    before = bytes(buf)
                    r = read_from_byte(buf)
                    self.assertIn(r.result, (0, 1, 2))
                    if r.result == 2:
                        self.assertEqual(bytes(buf), before)
                        break
                    got.append(message_to_dict(r.message))
                    if r.result == 0:
                        break
            self.assertEqual(buf, b"")
            self.assertEqual(got, expected)
        whole = bytearray(stream)
        results = []
        while whole:
            results.append(read_from_byte(whole).result)
        self.assertEqual(results, [1] * (len(keyless) - 1) + [0])
        self.assertEqual(len(decode_stream(stream)), len(keyless))

    def test_mutated_streams_always_end(self):
        rng = random.Random(SEED + 3)
        frames = [f for _, k, f, _ in self.frames if k is None]
        for _ in range(40):
            picked = rng.sample(frames, 12)
            data = bytearray(b"".join(picked))
            for _ in range(rng.randint(1, 6)):
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
            if rng.random() < 0.5:
                cut = rng.randrange(len(data))
                del data[cut:cut + rng.randint(1, 30)]
            buf = bytearray()
            pos = 0
            for _ in range(len(data) * 2 + 10):
                if pos < len(data):
                    step = rng.randint(1, 300)
                    buf += data[pos:pos + step]
                    pos += step
                while True:
                    before = bytes(buf)
                    r = read_from_byte(buf)
                    self.assertIn(r.result, (0, 1, 2, 3))
                    self.assertNotIn("internal", r.detail)
                    if r.result == 2:
                        self.assertEqual(bytes(buf), before)
                    if r.result != 1:
                        break
                if pos >= len(data) and (not buf or r.result == 2):
                    break
            else:
                self.fail("read loop did not end")

    def test_mutated_frames_inside_logical_frames(self):
        rng = random.Random(SEED + 4)
        for label, key, frame, _ in self.frames:
            if key is not None:
                continue
            for _ in range(3):
                data = bytearray(frame)
                kind = rng.randrange(3)
                if kind == 0:
                    data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
                elif kind == 1:
                    data = data[:rng.randrange(len(data))]
                else:
                    data[0:4] = struct.pack("<I", rng.choice(INTERESTING + (len(data) + 1,)))
                for count in (1, 2, 0xFFFFFFFF):
                    cframe = struct.pack("<IQI", 1, 2, count) + bytes(data)
                    f = C_TFrame()
                    self.assertIn(f.deserialize(cframe), (True, False))
                    outer = build_frame(87, 0, struct.pack("<I", len(cframe)) + cframe, 5)
                    m = self.strict(outer, None)
                    self.assertIsNotNone(m, label)

    def test_unscrambled_header_flips(self):
        """Flips in the clear header and body, scrambled again: every field gets hit."""
        rng = random.Random(SEED + 5)
        for label, key, frame, _ in self.frames:
            clear = bytearray(frame)
            sel = struct.unpack_from("<H", clear, 4)[0]
            scrambler.unscramble(clear, 6, len(clear) - 6, sel)
            for _ in range(6):
                data = bytearray(clear)
                data[rng.randrange(6, len(data))] ^= 1 << rng.randrange(8)
                scrambler.scramble(data, 6, len(data) - 6, sel)
                self.strict(bytes(data), key)


if __name__ == "__main__":
    unittest.main()
