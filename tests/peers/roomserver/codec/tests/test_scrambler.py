import random
import unittest

from .. import scrambler
from .helpers import ref_decrypt, ref_encrypt, ref_key


class ScramblerTest(unittest.TestCase):
    def test_every_variant_matches_the_per_byte_passes_and_inverts(self):
        rng = random.Random(1104)
        for variant in range(15):
            for length in (0, 1, 2, 7, 14, 29, 56, 257, 600):
                key = rng.getrandbits(64)
                data = bytes(rng.getrandbits(8) for _ in range(length))
                buf = bytearray(b"xx" + data + b"yy")
                self.assertTrue(scrambler.encrypt(buf, 2, length, variant, key))
                self.assertEqual(bytes(buf[2:2 + length]), ref_encrypt(data, variant, key),
                                 "variant %d length %d" % (variant, length))
                self.assertEqual(buf[:2] + buf[2 + length:], b"xxyy")
                self.assertEqual(ref_decrypt(bytes(buf[2:2 + length]), variant, key), data)
                self.assertTrue(scrambler.decrypt(buf, 2, length, variant, key))
                self.assertEqual(bytes(buf[2:2 + length]), data)

    def test_unknown_variant_fails_and_leaves_the_buffer(self):
        for variant in (15, 16, 255):
            buf = bytearray(b"abcdef")
            self.assertFalse(scrambler.encrypt(buf, 0, 6, variant, 123))
            self.assertFalse(scrambler.decrypt(buf, 0, 6, variant, 123))
            self.assertEqual(buf, b"abcdef")

    def test_unscrambling_a_prefix_gives_the_prefix(self):
        rng = random.Random(7)
        for variant in range(15):
            key = rng.getrandbits(64)
            data = bytes(rng.getrandbits(8) for _ in range(100))
            full = bytearray(data)
            scrambler.encrypt(full, 0, 100, variant, key)
            head = bytearray(full[:14])
            scrambler.decrypt(head, 0, 14, variant, key)
            self.assertEqual(bytes(head), data[:14])

    def test_one_changed_byte_changes_it_and_every_later_byte(self):
        data = bytearray(64)
        for variant in range(4):
            a, b = bytearray(data), bytearray(data)
            b[20] ^= 0x01
            scrambler.encrypt(a, 0, 64, variant, 0x1122334455667788)
            scrambler.encrypt(b, 0, 64, variant, 0x1122334455667788)
            self.assertEqual(a[:20], b[:20])
            self.assertTrue(all(x != y for x, y in zip(a[20:], b[20:])))

    def test_key_from_selector(self):
        for sel in (0, 1, 14, 15, 16, 0x10, 0x1234, 0xFFFE, 0xFFFF):
            self.assertEqual(scrambler.key_from_selector(sel), ref_key(sel), hex(sel))
        k0, k15 = scrambler.key_from_selector(0), scrambler.key_from_selector(15)
        self.assertEqual(k0 & 0xF, 0)
        self.assertEqual(k15 & 0xF, 0)
        self.assertNotEqual(k0, k15)
        self.assertEqual(k0 ^ k15, 0x000F000F000F0000)  # the upper lanes keep the low bits
        self.assertEqual(scrambler.key_from_selector(0x10) & 0xF, 0)
        self.assertEqual(scrambler.key_from_selector(0xFFFE) & 0xF, 14)
        self.assertTrue(all(scrambler.key_from_selector(s) & 0xF <= 14 for s in range(65536)))


if __name__ == "__main__":
    unittest.main()
