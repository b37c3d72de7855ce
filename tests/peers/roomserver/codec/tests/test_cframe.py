"""C_TFrame and LOGICAL_FRAME_SERVER: layout, inner frames, failures, nesting."""

import struct
import unittest

from .. import (MAX_FRAME_NESTING, C_TFrame, build_frame, create_message,
                create_message_from_byte,
                decode_frame, encode_frame, message_to_dict, read_from_byte)
from ..messages import DecodeContext
from .cases import KEY16, sample_frame
from .helpers import raw_frame


def lfs(frame, selector=1):
    m = create_message(87)
    m.frame = frame
    m.selector = selector
    return m


def nested_frame_bytes(levels):
    """A LOGICAL_FRAME_SERVER frame with `levels` envelopes, built without recursion."""
    inner = build_frame(87, 0, struct.pack("<I", 0), levels)
    for level in range(levels - 1, 0, -1):
        cframe = struct.pack("<IQI", level, 0, 1) + inner
        inner = build_frame(87, 0, struct.pack("<I", len(cframe)) + cframe, level)
    return inner


class CFrameTest(unittest.TestCase):
    def test_empty_frame(self):
        data = C_TFrame(0).serialize()
        self.assertEqual(data, bytes(16))
        f = C_TFrame()
        self.assertTrue(f.deserialize(data))
        self.assertEqual((f.frame_id, f.frame_value, f.messages), (0, 0, []))
        self.assertFalse(C_TFrame().deserialize(bytes(15)))

    def test_three_messages_in_order(self):
        frame = sample_frame(7)
        data = frame.serialize()
        self.assertEqual(frame.get_serialized_size(), len(data))
        back = C_TFrame()
        self.assertTrue(back.deserialize(data))
        self.assertEqual(back.frame_id, 7)
        self.assertEqual([m.code for m in back.messages], [113, 100, 88])
        self.assertEqual([message_to_dict(m) for m in back.messages],
                         [message_to_dict(m) for m in frame.messages])

    def test_inner_frames_are_never_aes_encrypted(self):
        frame = sample_frame(7)
        plain_inner = frame.serialize()
        outer = encode_frame(lfs(frame), cipher=KEY16)
        self.assertEqual((len(outer) - 12) % 16, 0)
        back = decode_frame(outer, KEY16)
        self.assertEqual(back.frame.serialize(), plain_inner)
        first = create_message_from_byte(plain_inner, 16)
        self.assertEqual((first.code, first.m_itemID), (113, 3355443))
        self.assertEqual(plain_inner[16:16 + 4], struct.pack("<I", first.received_length))

    def test_count_over_too_few_frames_fails(self):
        data = bytearray(sample_frame(7).serialize())
        two_only = data[:16] + data[16:]  # count 3
        cut = bytes(two_only[:len(two_only) - 24])  # drop the LOGICAL_FRAME_ACK frame
        f = C_TFrame()
        self.assertFalse(f.deserialize(cut))
        self.assertEqual(len(f.messages), 2)
        outer = raw_frame(87, struct.pack("<I", len(cut)) + cut)
        self.assertIsNone(decode_frame(outer).frame)
        huge = bytearray(cut)
        huge[12:16] = struct.pack("<I", 0xFFFFFFFF)
        self.assertFalse(C_TFrame().deserialize(bytes(huge)))

    def test_inner_frame_with_a_bad_end_marker_keeps_defaults(self):
        bad = raw_frame(44, bytes(10), em=0x0101)
        cframe = struct.pack("<IQI", 1, 0, 1) + bad
        m = decode_frame(raw_frame(87, struct.pack("<I", len(cframe)) + cframe))
        self.assertEqual(len(m.frame.messages), 1)
        self.assertEqual(m.frame.messages[0].slot_id, 0)

    def test_clone_owns_its_frame(self):
        m = lfs(sample_frame(7))
        c = m.clone()
        self.assertIsNot(c.frame, m.frame)
        self.assertIsNot(c.frame.messages[0], m.frame.messages[0])
        c.frame.messages.clear()
        self.assertEqual(len(m.frame.messages), 3)
        self.assertEqual(encode_frame(lfs(sample_frame(7))), encode_frame(m))

    def test_nesting_is_bounded(self):
        levels = 1200  # deeper than Python's recursion limit
        data = nested_frame_bytes(levels)
        self.assertEqual(len(data), 42 * levels - 16)
        buf = bytearray(data)
        r = read_from_byte(buf)
        self.assertEqual(r.result, 0)
        m, depth = r.message, 0
        while m.frame is not None:
            depth += 1
            self.assertEqual(len(m.frame.messages), 1)
            m = m.frame.messages[0]
            self.assertEqual(m.code, 87)
        self.assertEqual(depth, MAX_FRAME_NESTING)
        self.assertTrue(any("nested too deep" in line for line in r.lines), r.lines)

    def test_nesting_bound_counts_frames(self):
        for levels in range(1, 7):
            m = decode_frame(nested_frame_bytes(levels))
            depth = 0
            while m.frame is not None:
                depth += 1
                m = m.frame.messages[0]
            self.assertEqual(depth, min(levels - 1, MAX_FRAME_NESTING), levels)
        ctx = DecodeContext()
        f = C_TFrame()
        inner = nested_frame_bytes(6)
        self.assertTrue(f.deserialize(struct.pack("<IQI", 0, 0, 1) + inner, ctx))


if __name__ == "__main__":
    unittest.main()
