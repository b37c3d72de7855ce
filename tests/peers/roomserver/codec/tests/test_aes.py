import unittest

from ..aes import AesCipher
from .helpers import ref_aes
from .cases import KEY16, KEY32


class AesTest(unittest.TestCase):
    def test_key_from_hex_text(self):
        cases = [  # text, key length, keyed
            ("", 0, False),
            ("zzzz", 0, False),          # nothing decodes: pass-through
            (KEY16, 16, True),
            (KEY16.upper(), 16, True),
            (KEY32, 32, True),
            ("0011223344", 5, True),     # keyed, but no AES key of that length
        ]
        for text, length, keyed in cases:
            c = AesCipher(text)
            self.assertEqual(c.key_length, length, text)
            self.assertEqual(c.keyed, keyed, text)

    def test_pass_through_without_key(self):
        c = AesCipher("")
        self.assertEqual(c.encrypt(b"abc"), b"abc")
        self.assertEqual(c.decrypt(b"abc"), b"abc")

    def test_cbc_pkcs7_under_the_fixed_iv(self):
        c = AesCipher(KEY16)
        for n, out in ((0, 16), (10, 16), (16, 32), (20, 32)):
            data = bytes(range(n))
            enc = c.encrypt(data)
            self.assertEqual(len(enc), out)
            self.assertEqual(enc, ref_aes(KEY16, data))
            self.assertEqual(c.decrypt(enc), data)

    def test_failures_give_none(self):
        c = AesCipher(KEY16)
        self.assertIsNone(c.decrypt(bytes(17)))
        self.assertIsNone(c.decrypt(b""))
        self.assertIsNone(AesCipher(KEY32).decrypt(c.encrypt(b"hello")))
        five = AesCipher("0011223344")
        self.assertIsNone(five.encrypt(b"x"))
        self.assertIsNone(five.decrypt(bytes(16)))


if __name__ == "__main__":
    unittest.main()
