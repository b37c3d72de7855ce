"""Test helpers: an independent per-byte scrambler and hand-built frames."""

import json
import struct

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from ..constants import _deployment_path

with open(_deployment_path(), encoding="utf-8") as _f:
    RAW = json.load(_f)

PC = int(RAW["protocol_constant"], 16)
EM = int(RAW["end_marker"], 16)
IV = bytes.fromhex(RAW["aes_iv"])
MIX = int(RAW["mixing_constant"], 16)
_S = RAW["scrambler"]
START = [int(x, 16) for x in _S["start_bytes"]]
P0, P2, P3 = _S["key_start_p0"], _S["key_start_p2"], _S["key_start_p3"]
C0, C2, C3 = (int(_S[k], 16) for k in ("offset_c0", "offset_c2", "offset_c3"))
EXEMPT = {41, 42, 43, 70, 170, 180, 200, 201}

_ENC = {4: [1, 2], 5: [1, 3], 6: [2, 3], 7: [1, 2, 3], 8: [1, 0], 9: [2, 0], 10: [3, 0],
        11: [1, 2, 0], 12: [1, 3, 0], 13: [2, 3, 0], 14: [0, 1, 2, 3]}


def ref_key(selector):
    r = selector & 0xFFFF
    word = (r << 48) | (r << 32) | (r << 16) | r
    word &= 0xFFFFFFFFFFFFFFF0
    return (word ^ MIX) + (r & 0xF) % 15


def _kt(v, i, kb):
    if v == 0:
        return kb[(P0 + 3 * i) % 8] ^ ((i + C0) % 256)
    if v == 1:
        return kb[i % 8] ^ ((4 * i) % 256)
    if v == 2:
        return kb[(P2 + i) % 8] ^ ((i + C2) % 256)
    return kb[(P3 + 2 * i) % 8] ^ (((i % 7) + C3) % 256)


def ref_pass_enc(buf, v, key):
    kb = key.to_bytes(8, "little")
    f = START[v]
    for i in range(len(buf)):
        f = f ^ _kt(v, i, kb) ^ buf[i]
        buf[i] = f


def ref_pass_dec(buf, v, key):
    kb = key.to_bytes(8, "little")
    e = START[v]
    for i in range(len(buf)):
        c = buf[i]
        buf[i] = _kt(v, i, kb) ^ e ^ c
        e = c


def ref_encrypt(data, variant, key):
    buf = bytearray(data)
    for v in _ENC.get(variant, [variant]):
        ref_pass_enc(buf, v, key)
    return bytes(buf)


def ref_decrypt(data, variant, key):
    buf = bytearray(data)
    for v in reversed(_ENC.get(variant, [variant])):
        ref_pass_dec(buf, v, key)
    return bytes(buf)


def ref_aes(key_hex, data):
    p = padding.PKCS7(128).padder()
    padded = p.update(data) + p.finalize()
    e = Cipher(algorithms.AES(bytes.fromhex(key_hex)), modes.CBC(IV)).encryptor()
    return e.update(padded) + e.finalize()


def ref_scramble_frame(plain):
    """Scramble bytes 6.. of an unscrambled frame with the selector at offset 4."""
    sel = struct.unpack_from("<H", plain, 4)[0]
    k = ref_key(sel)
    return bytes(plain[:6]) + ref_encrypt(plain[6:], k & 0xF, k)


def ref_unscramble_frame(frame):
    sel = struct.unpack_from("<H", frame, 4)[0]
    k = ref_key(sel)
    return bytes(frame[:6]) + ref_decrypt(frame[6:], k & 0xF, k)


def raw_frame(code, body=b"", sender=0, selector=0, pc=None, em=None, length=None):
    """A plain frame built by hand, scrambled with the reference scrambler."""
    pc = PC if pc is None else pc
    em = EM if em is None else em
    n = 20 + len(body) + 2 if length is None else length
    plain = struct.pack("<IHHIQ", n, selector, code, pc, sender) + body + struct.pack("<H", em)
    return ref_scramble_frame(plain)


def raw_keyed_frame(code, key_hex, body=b"", sender=0, selector=0, em=None, plaintext=None):
    em = EM if em is None else em
    if plaintext is None:
        plaintext = struct.pack("<Q", sender) + body + struct.pack("<H", em)
    ct = ref_aes(key_hex, plaintext)
    plain = struct.pack("<IHHI", 12 + len(ct), selector, code, PC) + ct
    return ref_scramble_frame(plain)


def set_length(frame, n):
    return struct.pack("<I", n & 0xFFFFFFFF) + bytes(frame[4:])
