"""Factory, creation defaults, body sizes and bytes, round trips, field edge rules."""

import json
import struct
import unittest

from .. import (ALL_CODES, CLASSES, NAMES, C_TFrame, CodecError, create_message, decode_frame,
                encode_frame, message_from_dict, message_to_dict)
from ..messages import LONG_FORM_CODES, SHORT_FORM_CODES
from .cases import KEY16, messages
from .helpers import raw_frame, ref_unscramble_frame

PART_CODES = ([0, 1, 2, 3, 10, 11, 12, 13, 14, 38, 39, 40, 41, 42, 43, 44, 57, 59, 60, 62, 63, 64,
               65, 66, 67, 68, 69, 70, 71, 76, 77, 79, 80, 81, 82, 87, 88, 100]
              + list(range(102, 124)) + [130, 131, 132, 133, 134, 135, 140, 141, 142, 143, 154,
                                          155, 156, 157, 160, 161, 162, 163, 164, 165, 170, 171,
                                          180, 182, 183, 200, 201])


def make(code, **fields):
    m = create_message(code)
    for k, v in fields.items():
        setattr(m, k, v)
    return m


def body_of(m, key=None):
    """The body bytes as they stand in the written frame (plain frames only)."""
    clear = ref_unscramble_frame(encode_frame(m, cipher=key))
    return clear[20:-2]


class FactoryTest(unittest.TestCase):
    def test_exactly_the_87_codes(self):
        self.assertEqual(len(PART_CODES), 87)
        made = [c for c in range(65536) if create_message(c) is not None]
        self.assertEqual(made, sorted(PART_CODES))
        self.assertEqual(list(ALL_CODES), made)
        for c in made:
            self.assertEqual(create_message(c).code, c)

    def test_names_and_shared_classes(self):
        for code, name in ((142, "REMOVE_RES"), (114, "REMOVE_ITEM"), (102, "ASK_ACQUIRE"),
                           (103, "ASK_ACQUIRE"), (107, "S_TAskLock"), (122, "ASK_UPDATE_ITEM"),
                           (123, "RET_UPDATE_ITEM"), (165, "UPDATE_TRANSFERT_RESOURCE_STATUS")):
            self.assertEqual(NAMES[code], name)
        self.assertIs(CLASSES[114], CLASSES[142])
        self.assertIs(CLASSES[110], CLASSES[140])
        self.assertIsNot(CLASSES[102], CLASSES[103])
        self.assertEqual(CLASSES[142].CLASS_NAME, "S_TAskRemoveItem")

    def test_creation_defaults(self):
        sizes = {44: 30, 38: 28, 59: 28, 62: 28, 66: 28, 80: 28, 82: 28, 63: 32, 64: 32, 65: 32,
                 71: 40, 76: 24, 77: 24, 88: 24, 79: 37, 200: 29, 201: 21, 130: 41,
                 0: 20, 1: 20, 2: 20, 116: 20, 118: 20, 119: 20}
        for code, size in sizes.items():
            self.assertEqual(create_message(code).get_size(), size, code)
        self.assertEqual(body_of(create_message(100)), bytes.fromhex("0000000000ff"))
        rights = create_message(80)
        self.assertFalse(rights.m_master)
        self.assertTrue(all(getattr(rights, n) for n in
                            ("m_allowMic", "speaker", "m_allowCam", "chat", "hand", "avatar",
                             "last_flag")))
        self.assertEqual(body_of(create_message(132)), bytes.fromhex("000000000000f0bf"))
        self.assertTrue(create_message(60).open)
        self.assertEqual(sorted(LONG_FORM_CODES), [100, 104, 117, 120, 121, 154])
        self.assertEqual(sorted(SHORT_FORM_CODES), [106, 111, 112, 113, 122, 123, 141, 163])
        for code in LONG_FORM_CODES:
            self.assertEqual(body_of(make(code, data=b"ab"))[:6], b"\x02\x00\x00\x00ab", code)
        for code in SHORT_FORM_CODES:
            self.assertEqual(body_of(make(code, data=b"ab"))[:4], b"\x02\x00ab", code)


class BodySizeTest(unittest.TestCase):
    def test_sizes(self):
        item31 = bytes(range(31))
        two_parts = [{"format": 1, "tile_index": 0, "bytes": bytes(100)},
                     {"format": 2, "tile_index": 1, "bytes": bytes(200)}]
        bw2 = dict(flags=[True, False], first_bytes=[1] * 10, second_bytes=[2] * 10,
                   first_u32s=[3] * 10, second_u32s=[4] * 10)
        table = [
            (make(3, m_stringInfo="abc"), 33),
            (make(39, data=b"abcd"), 42), (make(40, data=b"abcd"), 43),
            (make(41, m_tokenBO="tok", m_ip="1.2.3.4"), 36),
            (make(43, m_authorization="abcdef"), 29),
            (make(57, client_token="abcdefghij"), 32),
            (make(60, name="Salle é", reserved_slots=[1, 2], occupied_slots=[3]), 107),
            (make(67, name="Ann", contact="ann@x"), 53),
            (create_message(68), 38), (create_message(69), 29), (create_message(70), 39),
            (make(81, password=b"pw"), 54),
            (make(87, frame=C_TFrame(0)), 40), (create_message(87), 24),
            (make(100, data=b"hi"), 28),
            (create_message(103), 30), (make(103, m_itemsID=[1, 2]), 38),
            (make(109, lockers=[1, 2]), 42),
            (make(105, item=item31), 53),
            (make(117, data=bytes(8)), 32),
            (create_message(130), 41), (create_message(131), 33), (create_message(133), 71),
            (create_message(134), 22), (make(134, **bw2), 124),
            (make(135, values=[1, 2, 3]), 34), (make(171, entries=[1, 2, 3, 4]), 26),
            (create_message(182), 21), (create_message(183), 34),
            (make(154, data=bytes(1000)), 1029), (make(163, data=bytes(1400)), 1430),
            (create_message(157), 32), (make(157, parts=two_parts), 346),
            (make(160, m_md5=bytes(16)), 47),
            (make(11, text="Ann"), 35),
            (make(14, members=[1, 2], text="hi"), 67),
            (make(10, contact_ids=[1, 2, 3], first_flags=[True] * 3, second_flags=[False] * 3), 52),
        ]
        for m, size in table:
            with self.subTest(code=m.code, size=size):
                self.assertEqual(m.get_size(), size)
                self.assertEqual(m.get_size(), size)
                self.assertEqual(len(encode_frame(m)), size + 2)

    def test_unequal_lists_write_an_empty_list(self):
        m = make(10, contact_ids=[1, 2], first_flags=[True], second_flags=[])
        self.assertEqual(m.get_size(), 22)
        self.assertEqual(len(encode_frame(m)), 24)
        self.assertEqual(body_of(m), b"\x00\x00")
        bw = make(134, flags=[True], first_bytes=[1, 2])
        self.assertEqual(bw.get_size(), 22)
        self.assertEqual(body_of(bw), b"\x00\x00")


class ExactBodyTest(unittest.TestCase):
    def test_bodies(self):
        rtt = make(130, send_time=1000, m_packet_size=3000, message_count=4, counter=7)
        table = [
            (make(42, m_tokenBO="tok", room_open=True), "0300746f6b0000010000 00"),
            (rtt, "e803000000000000 b80b000000000000 0400 0700 00"),
            (make(183, resID=12, width=640, height=480, codec=2, start=True),
             "0c000000 80020000 e0010000 02 01"),
            (make(104, m_OK=True, m_itemsID=[5]), "00000000 01 0100 05000000"),
            (make(44, session_id=0x0102030405060708, slot_id=5), "0807060504030201 00 05"),
        ]
        for m, hexbody in table:
            self.assertEqual(body_of(m), bytes.fromhex(hexbody.replace(" ", "")), m.type_name)
        answer = decode_frame(encode_frame(rtt)).clone()
        answer.m_ack = True
        self.assertEqual(body_of(answer)[8:], bytes.fromhex("b80b000000000000 0400 0700 01"
                                                             .replace(" ", "")))
        keyed_request = decode_frame(encode_frame(rtt, cipher=KEY16), KEY16)
        self.assertEqual(keyed_request.get_size(), 41)
        reply = keyed_request.clone()
        reply.m_ack = True
        self.assertEqual(len(encode_frame(reply)), 43)  # the clone is keyless
        rel = make(106, data=bytes(10), m_itemID=0xDEADBEEF)
        self.assertEqual(body_of(rel)[12:16], struct.pack("<I", 0xDEADBEEF))
        clone = decode_frame(encode_frame(make(44, slot_id=5))).clone()
        self.assertEqual(clone.slot_id, 5)
        self.assertEqual(clone.get_size(), 30)


class RoundTripTest(unittest.TestCase):
    def test_every_case_round_trips_keyless_and_keyed(self):
        for key in (None, KEY16):
            for label, m in messages():
                with self.subTest(label, key=key):
                    frame = encode_frame(m, cipher=key)
                    back = decode_frame(frame, key)
                    self.assertEqual(message_to_dict(back), message_to_dict(m))
                    self.assertEqual(back.received_length, len(frame))
                    copy = back.clone()
                    copy.cipher = back.cipher
                    self.assertEqual(encode_frame(copy), frame)

    def test_dict_form_survives_json(self):
        for label, m in messages():
            with self.subTest(label):
                frame = encode_frame(m, cipher=KEY16)
                text = json.dumps(message_to_dict(m))
                again = message_from_dict(json.loads(text))
                self.assertEqual(encode_frame(again, cipher=KEY16), frame)

    def test_dict_conventions(self):
        d = message_to_dict(make(67, session_id=2 ** 64 - 1, name="é", slot=3))
        self.assertEqual(d["fields"]["session_id"], "18446744073709551615")
        self.assertEqual(d["fields"]["name"], "é")
        self.assertEqual(d["fields"]["slot"], 3)
        self.assertIs(d["fields"]["m_user_bot"], False)
        d = message_to_dict(make(109, lockers=[1, 2 ** 64 - 1]))
        self.assertEqual(d["fields"]["lockers"], ["1", "18446744073709551615"])
        d = message_to_dict(make(111, data=b"\x00\xAB"))
        self.assertEqual(d["fields"]["data"], "00ab")
        self.assertEqual(message_to_dict(create_message(132))["fields"]["m_targetBP"], -1.0)
        self.assertEqual(message_to_dict(make(3, m_intInfo=-5))["fields"]["m_intInfo"], "-5")
        self.assertIsNone(message_to_dict(create_message(105))["fields"]["item"])
        self.assertIsNone(message_to_dict(create_message(87))["fields"]["frame"])
        self.assertEqual(message_to_dict(make(135, values=[1, 2]))["fields"]["m_samplesSize"], 2)

    def test_bad_dicts_raise_codec_errors(self):
        bad = [
            {"code": 58}, {"code": "44"}, {"code": 44, "fields": {"nope": 1}},
            {"code": 44, "fields": {"slot_id": 256}}, {"code": 44, "fields": {"session_id": "x"}},
            {"code": 44, "fields": {"session_id": str(2 ** 64)}},
            {"code": 111, "fields": {"data": "zz"}}, {"code": 44, "selector": 70000},
            {"code": 135, "fields": {"values": [1], "m_samplesSize": 2}},
            {"code": 87, "fields": {"frame": {"messages": [{"code": 3, "fields": {"x": 1}}]}}},
        ]
        for d in bad:
            with self.assertRaises(CodecError, msg=repr(d)):
                message_from_dict(d)


class FieldEdgeTest(unittest.TestCase):
    def test_reader_edges(self):
        cases = [
            # (code, body, expected fields)
            ("text length 0", 3, struct.pack("<q", -2) + b"\x00\x00",
             {"m_intInfo": -2, "m_stringInfo": ""}),
            ("text past the body", 3, bytes(8) + b"\x05\x00abc", {"m_stringInfo": ""}),
            ("text length field cut", 3, bytes(8) + b"\x05", {"m_stringInfo": ""}),
            ("invalid UTF-8 replaced", 3, bytes(8) + b"\x03\x00a\xffb", {"m_stringInfo": "a\ufffdb"}),
            ("bytes left before the end marker", 44, bytes(10) + b"junk", {"slot_id": 0}),
            ("text 0 then fields read after it", 43, b"\x00\x00\x07", {"m_error_id": 7}),
            ("impossible array then fields after it", 106, b"\x09\x00\x01\x00\x00\x00",
             {"data": b"", "m_itemID": 1}),
            ("nack short of values", 135, struct.pack("<II", 3, 7) + b"\x01\x00",
             {"values": [], "source": 7}),
            ("chat skips member 0", 14,
             bytes(24) + b"\x02\x00" + bytes(8) + struct.pack("<Q", 9) + b"\x02\x00hi\x03",
             {"members": [9], "text": "hi", "action": 3}),
            ("splitted part array past the end", 157,
             bytes(10) + b"\x01\x00" + b"\x01\x02\x00" + b"\xff\x00\x00\x00abc",
             {"parts": [{"format": 1, "tile_index": 2, "bytes": b""}]}),
            ("item record empty", 105, b"\x00\x00", {"item": None}),
        ]
        for label, code, body, expected in cases:
            with self.subTest(label):
                m = decode_frame(raw_frame(code, body))
                for k, v in expected.items():
                    self.assertEqual(getattr(m, k), v, k)

    def test_fixed_fields_past_the_body_fail(self):
        cases = [
            (44, bytes(9)), (3, bytes(7)), (43, b"\x00\x00"), (103, bytes(8) + b"\x02\x00" + bytes(7)),
            (109, bytes(4) + b"\x01\x00" + bytes(7)), (134, b"\x01\x00" + bytes(50)),
            (135, bytes(7)), (171, b"\x05\x00" + bytes(4)), (10, b"\x01\x00" + bytes(9)),
            (14, bytes(24) + b"\x01\x00" + bytes(7)), (157, bytes(10) + b"\x01\x00\x01\x02"),
            (133, bytes(50)), (60, bytes(24) + b"\x00\x00" + bytes(47)),
            (170, bytes(11)), (100, b"\x00\x00\x00\x00\x01"),
        ]
        for code, body in cases:
            with self.subTest(code=code):
                with self.assertRaises(CodecError) as ctx:
                    decode_frame(raw_frame(code, body))
                self.assertEqual(ctx.exception.lines[-1],
                                 "S_TMessage::ReadFromByte() Data error ID : %d" % code)

    def test_writers_refuse_what_does_not_fit(self):
        self.assertEqual(len(encode_frame(make(3, m_stringInfo="a" * 65535))), 30 + 65535 + 2)
        refused = [
            make(3, m_stringInfo="a" * 65536), make(3, m_stringInfo="é" * 32768),
            make(111, data=bytes(65536)), make(44, slot_id=256), make(44, session_id=-1),
            make(3, m_intInfo=2 ** 63), make(103, m_itemsID=[0] * 65536),
            make(105, item=bytes(65536)), make(44, slot_id="5"),
        ]
        for m in refused:
            with self.assertRaises(CodecError, msg=m.type_name):
                encode_frame(m)


if __name__ == "__main__":
    unittest.main()
