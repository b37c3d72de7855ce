"""SOUND_BUFFER and VIDEO_BUFFER: payload-only AES, media header, lazy clear payload."""

import struct
import unittest

from .. import CodecError, create_message, decode_frame, encode_frame, read_from_byte
from .cases import KEY16, KEY32
from .helpers import ref_aes, ref_unscramble_frame

CLEAR = bytes((i * 3 + 1) & 0xFF for i in range(160))


def sound(clear=CLEAR, key=KEY16, code=170, header=16):
    m = create_message(code)
    m.m_sessionId, m.m_counter = 5, 9
    m.media_header = bytes(range(header))
    m.clear_payload = clear
    if key is not None:
        from ..aes import AesCipher
        m.cipher = AesCipher(key)
    return m


class MediaTest(unittest.TestCase):
    def test_keyed_sound_buffer(self):
        m = sound()
        self.assertEqual(m.get_size(), 228)
        m.clear_payload = bytes(160)  # after the first sizing: no effect on the frame
        self.assertEqual(m.get_size(), 228)
        frame = encode_frame(m)
        self.assertEqual(len(frame), 230)
        clear = ref_unscramble_frame(frame)
        self.assertEqual(struct.unpack_from("<I", clear, 0)[0], 230)
        self.assertEqual(struct.unpack_from("<Q", clear, 20)[0], 5)
        self.assertEqual(struct.unpack_from("<I", clear, 28)[0], 9)
        self.assertEqual(clear[32:50], b"\x10\x00" + bytes(range(16)))
        self.assertEqual(clear[50:52], struct.pack("<H", 176))
        self.assertEqual(clear[52:228], ref_aes(KEY16, CLEAR))

        self.assertEqual(decode_frame(frame, KEY16).clear_payload, CLEAR)
        other = decode_frame(frame, KEY32)
        self.assertEqual(other.clear_payload, b"")
        self.assertEqual(other.payload, ref_aes(KEY16, CLEAR))

    def test_video_buffer_and_keyless(self):
        v = sound(b"v" * 1200, key=KEY16, code=180, header=20)
        self.assertEqual(v.get_size(), 56 + 1216)
        self.assertEqual(decode_frame(encode_frame(v), KEY16).clear_payload, b"v" * 1200)
        plain = sound(key=None)
        self.assertEqual(plain.get_size(), 52 + 160)
        self.assertEqual(plain.payload, CLEAR)
        self.assertEqual(decode_frame(encode_frame(plain)).clear_payload, CLEAR)

    def test_empty_payload(self):
        # Under a key the empty clear payload is encrypted too: one padding block.
        m = sound(b"")
        self.assertEqual(m.get_size(), 52 + 16)
        self.assertEqual(m.payload, ref_aes(KEY16, b""))
        back = decode_frame(encode_frame(m), KEY16)
        self.assertEqual((back.payload, back.clear_payload), (ref_aes(KEY16, b""), b""))
        plain = sound(b"", key=None)
        self.assertEqual(plain.get_size(), 52)
        back = decode_frame(encode_frame(plain))
        self.assertEqual((back.payload, back.clear_payload), (b"", b""))

    def test_received_empty_payload_is_not_encrypted_again(self):
        m = sound(b"", key=None)
        back = decode_frame(encode_frame(m), KEY16)
        self.assertEqual(back.payload, b"")
        self.assertEqual(back.get_size(), 52)
        self.assertEqual(back.clone().get_size(), 52)

    def test_clone_keeps_the_context_and_clear_bytes(self):
        m = decode_frame(encode_frame(sound()), KEY16)
        c = m.clone()
        self.assertIs(c.cipher, m.cipher)
        self.assertEqual(c.clear_payload, CLEAR)
        self.assertEqual(encode_frame(c), encode_frame(m))

    def test_five_byte_key_refuses_the_payload(self):
        m = sound(key="0011223344")
        with self.assertRaises(CodecError):
            encode_frame(m)
        r = read_from_byte(bytearray(encode_frame(sound())), "0011223344")
        self.assertEqual(r.result, 0)  # the frame is plain; only the payload does not decrypt
        self.assertEqual(r.message.clear_payload, b"")


if __name__ == "__main__":
    unittest.main()
