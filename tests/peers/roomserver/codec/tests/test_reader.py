"""Cutting frames out of a receive buffer: results, buffer afterwards, log lines."""

import struct
import unittest

from .. import (CodecError, create_message, create_message_from_byte, decode_frame,
                encode_frame, read_from_byte)
from .cases import KEY16, KEY32
from .helpers import raw_frame, raw_keyed_frame, set_length

DATA_ERROR = "S_TMessage::ReadFromByte() Data error ID : %d"


def connect_frame(slot=5, selector=0x10, key=None):
    m = create_message(44)
    m.session_id, m.slot_id = 0x0102030405060708, slot
    return encode_frame(m, cipher=key, selector=selector)


GOOD = connect_frame(7, 3)


class CuttingTableTest(unittest.TestCase):
    def run_steps(self, data, steps, key=None):
        """steps: (result, expected buffer after or None, lines or None, slot or None)."""
        buf = bytearray(data)
        for i, (result, after, lines, slot) in enumerate(steps):
            r = read_from_byte(buf, key)
            self.assertEqual(r.result, result, "step %d: %r" % (i, r))
            if after is not None:
                self.assertEqual(bytes(buf), after, "step %d buffer" % i)
            if lines is not None:
                self.assertEqual(r.lines, lines, "step %d lines" % i)
            if slot is not None:
                self.assertEqual(r.message.slot_id, slot)
            self.assertEqual(r.message is not None, result in (0, 1))

    def test_table(self):
        a = connect_frame(5)
        keyed = connect_frame(5, key=KEY16)
        bad_pc = raw_frame(44, bytes(10), pc=0x12345678)
        unknown = raw_frame(58, b"abc", selector=9)
        bad_em = raw_frame(44, bytes(10), em=0x0000)
        desc_body = (bytes(24) + b"\x00\x00" + bytes(46) + struct.pack("<H", 200) + b"\x01\x02\x03")
        table = [
            ("two frames", a + GOOD, None,
             [(1, GOOD, [], 5), (0, b"", [], 7)]),
            ("wrong constant", bad_pc + GOOD, None,
             [(3, b"", ["S_TMessage::CheckProtocol() Header Invalid"], None)]),
            ("unknown type", unknown + GOOD, None,
             [(3, GOOD, ["S_TMessage::ReadFromByte() Unknown ID : 58"], None), (0, b"", [], 7)]),
            ("wrong end marker", bad_em + GOOD, None,
             [(3, GOOD, ["S_TMessage::FromByte tail invalid.", DATA_ERROR % 44], None),
              (0, b"", [], 7)]),
            ("plain read with a key", a + GOOD, KEY16,
             [(3, GOOD, [DATA_ERROR % 44], None)]),
            ("keyed read under another key", keyed + connect_frame(7, key=KEY32), KEY32,
             [(3, None, [DATA_ERROR % 44], None), (0, b"", [], 7)]),
            ("keyed read under its key", keyed, KEY16, [(0, b"", [], 5)]),
            ("slot count past the body", raw_frame(60, desc_body) + GOOD, None,
             [(3, GOOD, [DATA_ERROR % 60], None), (0, b"", [], 7)]),
            ("plaintext under 10 bytes", raw_keyed_frame(44, KEY16, plaintext=b"\x01" * 9) + GOOD,
             KEY16, [(3, GOOD, [DATA_ERROR % 44], None)]),
            ("19 bytes", a[:19], None, [(2, a[:19], [], None)]),
            ("header whose length passes the buffer", a[:31], None, [(2, a[:31], [], None)]),
        ]
        for n in (0, 1, 20, 21, 0x80000000, 0xFFFFFFFF):
            line = "S_TMessage::CheckProtocol() Invalid length : %d" % n
            table.append(("length %d" % n, set_length(a, n) + GOOD, None, [(3, b"", [line], None)]))
        for label, data, key, steps in table:
            with self.subTest(label):
                self.run_steps(data, steps, key)

    def test_one_byte_at_a_time(self):
        frame = connect_frame(5)
        buf = bytearray()
        for i, byte in enumerate(frame):
            buf.append(byte)
            before = bytes(buf)
            r = read_from_byte(buf)
            if i < len(frame) - 1:
                self.assertEqual(r.result, 2, i)
                self.assertEqual(bytes(buf), before)
            else:
                self.assertEqual(r.result, 0)
                self.assertEqual(r.message.slot_id, 5)

    def test_name_length_ffff_reads_max_user_after_the_length_field(self):
        body = bytes(24) + b"\xff\xff" + struct.pack("<HH", 120, 3) + bytes(44) + bytes(4)
        m = decode_frame(raw_frame(60, body))
        self.assertEqual(m.name, "")
        self.assertEqual((m.max_user, m.nb_user), (120, 3))
        self.assertTrue(m.open is False)

    def test_strict_decoder_reports_outcomes(self):
        a = connect_frame()
        for data, result in ((a[:10], 2), (a[:31], 2), (set_length(a, 21), 3),
                             (raw_frame(58), 3), (a + a[:3], 1)):
            with self.assertRaises(CodecError) as ctx:
                decode_frame(data)
            self.assertEqual(ctx.exception.result, result)
            self.assertTrue(ctx.exception.reason)


class CreateMessageFromByteTest(unittest.TestCase):
    def test_frames_at_an_offset(self):
        good = connect_frame(9)
        pad = b"\xAA" * 100
        m = create_message_from_byte(pad + good, 100)
        self.assertEqual((m.code, m.slot_id, m.received_length), (44, 9, 32))
        # A wrong end marker at offset 100 + length - 2: handed out with its defaults.
        from ..messages import DecodeContext
        ctx = DecodeContext()
        bad = raw_frame(44, bytes.fromhex("08070605040302010005"), em=0x1234)
        m = create_message_from_byte(pad + bad, 100, ctx)
        self.assertEqual((m.code, m.session_id, m.slot_id), (44, 0, 0))
        self.assertEqual(ctx.lines, ["S_TMessage::FromByte tail invalid."])
        # A short body: handed out, fields before the failing one are kept.
        m = create_message_from_byte(raw_frame(44, bytes.fromhex("0807060504030201")), 0)
        self.assertEqual((m.session_id, m.error_id), (0x0102030405060708, 0))

    def test_none_cases(self):
        good = connect_frame()
        cases = [
            ("short buffer", good[:19], 0),
            ("offset past the end", good, 40),
            ("length 0", set_length(good, 0), 0),
            ("length 21", set_length(good, 21), 0),
            ("length past the buffer", set_length(good, 33), 0),
            ("length 0xFFFFFFFF", set_length(good, 0xFFFFFFFF), 0),
            ("unknown type", raw_frame(58), 0),
        ]
        for label, data, offset in cases:
            self.assertIsNone(create_message_from_byte(data, offset), label)


if __name__ == "__main__":
    unittest.main()
