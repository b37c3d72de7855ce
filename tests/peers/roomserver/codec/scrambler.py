"""The chained XOR scrambler that hides every frame from its byte 6 on.

Four base passes (variants 0-3) and eleven composites (4-14). A base pass is
    f = S_v;  for each i: f = f ^ K[j(i)] ^ T(i) ^ b[i];  b[i] = f
and its inverse
    e = S_v;  for each i: c = b[i]; b[i] = K[j(i)] ^ T(i) ^ e ^ c; e = c.
Both are computed here on whole buffers with big-integer XORs (the encrypting
direction is a prefix XOR, done by doubling), which keeps megabyte frames
cheap in Python. The per-byte form lives in the tests as the reference.
"""

from functools import lru_cache

from .constants import DEPLOYMENT

MASK64 = 0xFFFFFFFFFFFFFFFF

# Composite variants: passes of the encrypting direction; decryption runs
# the inverse passes in reverse order.
PASSES = {
    0: (0,), 1: (1,), 2: (2,), 3: (3,),
    4: (1, 2), 5: (1, 3), 6: (2, 3), 7: (1, 2, 3),
    8: (1, 0), 9: (2, 0), 10: (3, 0),
    11: (1, 2, 0), 12: (1, 3, 0), 13: (2, 3, 0),
    14: (0, 1, 2, 3),
}


def key_from_selector(selector, mixing_constant=None):
    """64-bit key of a 16-bit selector; its low four bits are the variant."""
    m = DEPLOYMENT.mixing_constant if mixing_constant is None else mixing_constant
    r = selector & 0xFFFF
    lanes = r | (r << 16) | (r << 32) | (r << 48)
    key = ((lanes & ~0xF) & MASK64) ^ m
    return (key & ~0xF & MASK64) | ((r & 0xF) % 15)


def variant_of(key):
    return key & 0xF


def _key_index(v, i, dep):
    if v == 0:
        return (dep.key_start_p0 + 3 * i) % 8
    if v == 1:
        return i % 8
    if v == 2:
        return (dep.key_start_p2 + i) % 8
    return (dep.key_start_p3 + 2 * i) % 8


def _position_term(v, i, dep):
    if v == 0:
        return (i + dep.offset_c0) % 256
    if v == 1:
        return (4 * i) % 256
    if v == 2:
        return (i + dep.offset_c2) % 256
    return ((i % 7) + dep.offset_c3) % 256


@lru_cache(maxsize=4096)
def _pattern(key, v):
    """One period of K[j(i)] ^ T(i) for base pass v (256 bytes covers 0-2, 28 covers 3)."""
    dep = DEPLOYMENT
    kb = key.to_bytes(8, "little")
    period = 28 if v == 3 else 256
    return bytes(kb[_key_index(v, i, dep)] ^ _position_term(v, i, dep) for i in range(period))


def _stream_int(key, v, n):
    pat = _pattern(key, v)
    reps = n // len(pat) + 1
    return int.from_bytes((pat * reps)[:n], "little")


def _encrypt_pass(z, n, key, v):
    x = z ^ _stream_int(key, v, n) ^ DEPLOYMENT.start_bytes[v]
    shift = 8
    limit = 8 * n
    while shift < limit:
        x ^= x << shift
        shift <<= 1
    return x & ((1 << limit) - 1)


def _decrypt_pass(z, n, key, v):
    prev = ((z << 8) | DEPLOYMENT.start_bytes[v]) & ((1 << (8 * n)) - 1)
    return z ^ prev ^ _stream_int(key, v, n)


def _run(buf, start, length, variant, key, encrypt):
    variant &= 0xFF
    if variant not in PASSES:
        return False
    if length <= 0:
        return True
    z = int.from_bytes(buf[start:start + length], "little")
    passes = PASSES[variant]
    if encrypt:
        for v in passes:
            z = _encrypt_pass(z, length, key, v)
    else:
        for v in reversed(passes):
            z = _decrypt_pass(z, length, key, v)
    buf[start:start + length] = z.to_bytes(length, "little")
    return True


def encrypt(buf, start, length, variant, key):
    """Scramble buf[start:start+length] in place; False for a variant outside 0-14."""
    return _run(buf, start, length, variant, key, True)


def decrypt(buf, start, length, variant, key):
    """Unscramble in place; False for a variant outside 0-14."""
    return _run(buf, start, length, variant, key, False)


def scramble(buf, start, length, selector):
    key = key_from_selector(selector)
    return encrypt(buf, start, length, variant_of(key), key)


def unscramble(buf, start, length, selector):
    key = key_from_selector(selector)
    return decrypt(buf, start, length, variant_of(key), key)
