"""Frame layouts and cipher choice; expected bytes are built by hand here."""

import struct
import unittest

from .. import create_message, decode_frame, encode_frame, ALL_CODES, CodecError
from .cases import KEY16, messages
from .helpers import EM, EXEMPT, PC, ref_aes, ref_scramble_frame, ref_unscramble_frame

SENDER = 0x0102030405060708
SELECTORS = (0, 15, 0x0010, 0xFFFE)


def _pc():
    return struct.pack("<I", PC)


def _em():
    return struct.pack("<H", EM)


class FrameLayoutTest(unittest.TestCase):
    def test_empty_keyless_and_keyed(self):
        for sel in SELECTORS:
            m = create_message(0)
            m.sender_id = SENDER
            plain = (bytes.fromhex("16000000") + struct.pack("<H", sel) + b"\x00\x00" + _pc()
                     + bytes.fromhex("0807060504030201") + _em())
            self.assertEqual(len(plain), 22)
            self.assertEqual(encode_frame(m, selector=sel), ref_scramble_frame(plain))

            keyed = encode_frame(m, cipher=KEY16, selector=sel)
            self.assertEqual(len(keyed), 28)
            clear = ref_unscramble_frame(keyed)
            self.assertEqual(clear[:12], bytes.fromhex("1c000000") + struct.pack("<H", sel)
                             + b"\x00\x00" + _pc())
            self.assertEqual(clear[12:], ref_aes(KEY16, bytes.fromhex("0807060504030201") + _em()))
            back = decode_frame(keyed, KEY16)
            self.assertEqual((back.code, back.sender_id, back.selector), (0, SENDER, sel))

    def test_session_connect(self):
        m = create_message(44)
        m.session_id, m.error_id, m.slot_id = SENDER, 0, 5
        self.assertEqual(m.get_size(), 30)
        frame = encode_frame(m, selector=0x10)
        self.assertEqual(len(frame), 32)
        clear = ref_unscramble_frame(frame)
        self.assertEqual(clear[20:30], bytes.fromhex("08070605040302010005"))
        self.assertEqual(clear[30:], _em())
        keyed = encode_frame(m, cipher=KEY16)
        self.assertEqual(len(keyed), 44)
        back = decode_frame(keyed, KEY16)
        self.assertEqual((back.session_id, back.error_id, back.slot_id), (SENDER, 0, 5))
        self.assertEqual(back.get_size(), 30)
        self.assertEqual(back.received_length, 44)

    def test_cipher_choice_per_type(self):
        for label, m in messages():
            frame = encode_frame(m, cipher=KEY16)
            length = struct.unpack_from("<I", frame)[0]
            self.assertEqual(length, len(frame), label)
            if m.code in EXEMPT:
                self.assertEqual(len(frame), m.get_size() + 2, label)
                clear = ref_unscramble_frame(frame)
                self.assertEqual(clear[-2:], _em(), label)
            else:
                self.assertEqual((len(frame) - 12) % 16, 0, label)
                self.assertGreaterEqual(len(frame), 28, label)
            decode_frame(frame, KEY16)

    def test_exempt_set(self):
        from ..messages import EXEMPT_CODES
        self.assertEqual(set(EXEMPT_CODES), EXEMPT)

    def test_selectors_write_the_reference_bytes(self):
        for sel in SELECTORS:
            for code in ALL_CODES:
                m = create_message(code)
                m.sender_id = 0xABCDEF
                body = m.body_bytes()
                plain = struct.pack("<IHHIQ", 22 + len(body), sel, code, PC, 0xABCDEF) + body + _em()
                self.assertEqual(encode_frame(m, selector=sel), ref_scramble_frame(plain),
                                 "code %d selector %d" % (code, sel))

    def test_random_selectors_stay_below_65535(self):
        seen = {create_message(1).selector for _ in range(100000)}
        self.assertTrue(all(0 <= s <= 65534 for s in seen))
        self.assertGreater(len(seen), 45000)  # about 51,000 expected

    def test_five_byte_key_refuses_non_exempt_frames(self):
        five = "0011223344"
        m = create_message(44)
        with self.assertRaises(CodecError):
            encode_frame(m, cipher=five)
        ask = create_message(42)
        ask.m_tokenBO = "tok"
        frame = encode_frame(ask, cipher=five)
        self.assertEqual(len(frame), ask.get_size() + 2)
        keyed = encode_frame(create_message(44), cipher=KEY16)
        with self.assertRaises(CodecError) as ctx:
            decode_frame(keyed, five)
        self.assertEqual(ctx.exception.result, 3)
        self.assertEqual(ctx.exception.lines[-1], "S_TMessage::ReadFromByte() Data error ID : 44")


if __name__ == "__main__":
    unittest.main()
