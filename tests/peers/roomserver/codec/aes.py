"""AES-CBC with PKCS #7 padding under the deployment's fixed IV.

A context without a key passes bytes through unchanged. Errors never escape:
``encrypt``/``decrypt`` return None on failure.
"""

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from .constants import AES_IV

_HEX = "0123456789abcdefABCDEF"


class AesCipher:
    """Key bytes and key length (0 = pass-through), set from hexadecimal text."""

    def __init__(self, hex_text=""):
        self.key = b""
        self.key_length = 0
        self.set_key(hex_text)

    def set_key(self, hex_text):
        text = hex_text or ""
        # Characters that are not hex digits are skipped, a lone last digit dropped.
        digits = [c for c in text if c in _HEX]
        if len(digits) % 2:
            digits = digits[:-1]
        self.key = bytes.fromhex("".join(digits))
        self.key_length = len(text) // 2
        if not self.key:
            self.key_length = 0

    @property
    def keyed(self):
        return self.key_length != 0

    def _usable_key(self):
        if self.key_length in (16, 24, 32) and len(self.key) == self.key_length:
            return self.key
        return None

    def encrypt(self, data):
        data = bytes(data)
        if not self.key_length:
            return data
        key = self._usable_key()
        if key is None:
            return None
        try:
            padder = padding.PKCS7(128).padder()
            padded = padder.update(data) + padder.finalize()
            enc = Cipher(algorithms.AES(key), modes.CBC(AES_IV)).encryptor()
            return enc.update(padded) + enc.finalize()
        except (ValueError, TypeError):
            return None

    def decrypt(self, data):
        data = bytes(data)
        if not self.key_length:
            return data
        key = self._usable_key()
        if key is None or not data or len(data) % 16:
            return None
        try:
            dec = Cipher(algorithms.AES(key), modes.CBC(AES_IV)).decryptor()
            padded = dec.update(data) + dec.finalize()
            unpadder = padding.PKCS7(128).unpadder()
            return unpadder.update(padded) + unpadder.finalize()
        except (ValueError, TypeError):
            return None

    def __repr__(self):
        return "AesCipher(key_length=%d)" % self.key_length


KEYLESS = AesCipher("")


def as_cipher(value):
    """None, an AesCipher or hex text → an AesCipher."""
    if value is None:
        return KEYLESS
    if isinstance(value, AesCipher):
        return value
    if isinstance(value, (bytes, bytearray)):
        return AesCipher(bytes(value).hex())
    return AesCipher(str(value))
