"""Self-test of the peers' item codec (item_records.py): the byte forms the client must
produce, the reader's refusals at every cut, a bounded mutation loop, and the command line
run as a child process."""

import json
import struct
import random
import subprocess
import unittest

from . import child
from . import item_records as ir
from .roomserver.codec import create_message
from .roomserver.tests.test_server import Client, PeerProcess


def h(text):
    return bytes.fromhex(text.replace(" ", ""))


# Item 3355443, type 1, class "Card", owner 0x0102030405060708, lockers [0x0A], flag 4,
# zone 3, parent 50, property 8 TDouble (100, 50): its full record.
CARD = h("03 33 33 33 00 01 04 00 43 61 72 64 00 00 08 07 06 05 04 03 02 01 01 00 0a 00 00 00 00"
         " 00 00 00 01 00 10 00 00 00 00 00 00 00 03 32 00 00 00 01 00 08 00 0c 00 02 00 02 00 00"
         " 00 c8 42 00 00 48 42 00 00")
# Its change record after the sender cleared its marks.
CARD_CHANGE = h("03 33 33 33 00 01 04 00 43 61 72 64 00 00 08 07 06 05 04 03 02 01 00 00 00 00 03 32"
                " 00 00 00 00 00 00 00")
# Version 1 with a key-0 entry of 16 bytes: flags 4 and 64.
V1 = h("01 33 33 33 00 0a 00 00 00 00 00 00 00 00 00 32 00 00 00 01 00 00 00 10 00 10 00 00 00 00"
       " 00 00 00 01 00 00 00 00 00 00 00")


def bare(rid):
    return ir.encode_record({"id": rid})


class PropertyForms(unittest.TestCase):
    def test_forms(self):
        cases = [
            ({"type": 4, "values": ["ab", None]}, "04 00 02 00 02 00 61 62 00 00"),
            ({"type": 2, "values": [100.0, 50.0]}, "02 00 02 00 00 00 c8 42 00 00 48 42"),
            ({"type": 1, "values": [-2, 0x01020304]}, "01 00 02 00 fe ff ff ff 04 03 02 01"),
            ({"type": 3, "values": [False, True]}, "03 00 02 00 00 01"),
            ({"type": 7, "count": 3}, "07 00 03 00"),
        ]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                data = ir.encode_property(fields)
                self.assertEqual(data, h(expected))
                back = ir.decode_property(data)
                self.assertEqual(ir.encode_property(back), data)

    def test_cut_forms(self):
        self.assertRaises(ir.RecordError, ir.decode_property, h("01 00 02"))
        self.assertRaises(ir.RecordError, ir.decode_property, h("01 00 02 00 05 00 00 00"))
        # A text running past the end reads empty; only its length is consumed.
        self.assertEqual(ir.decode_property(h("04 00 01 00 0a 00 61"))["values"], [""])
        self.assertEqual(ir.decode_property(h("03 00 01 00 02"))["values"], [True])
        nan = ir.decode_property(ir.encode_property({"type": 2, "values": ["nan"]}))
        self.assertEqual(nan["values"], ["nan"])


class Records(unittest.TestCase):
    def test_card_full_and_change_records(self):
        fields = ir.decode_record(CARD)
        self.assertEqual(fields["id"], 3355443)
        self.assertEqual(fields["class"], "Card")
        self.assertEqual(fields["owner"], str(0x0102030405060708))
        self.assertEqual(fields["lockers"], ["10"])
        self.assertEqual(fields["flags"], ["16"])
        self.assertEqual((fields["zone"], fields["parent"]), (3, 50))
        self.assertEqual(fields["properties"][0]["property"]["values"], [100.0, 50.0])
        self.assertEqual(ir.encode_record(fields), CARD)
        change = ir.decode_record(CARD_CHANGE)
        self.assertEqual((change["lockers"], change["flags"], change["properties"]), ([], [], []))
        self.assertEqual(ir.encode_record(change), CARD_CHANGE)

    def test_versions(self):
        v1 = ir.decode_record(V1)
        self.assertEqual((v1["version"], v1["id"], v1["owner"], v1["parent"]), (1, 3355443, "10", 50))
        self.assertEqual(v1["flag_entries"], [["16", "1"]])
        self.assertEqual(ir.encode_record(v1), V1)
        v0 = ir.encode_record({"version": 0, "id": 256, "owner": "7", "parent": 50,
                               "properties": [{"id": 3, "property": {"type": 1, "values": [9]}}]})
        self.assertEqual(v0[0], 0)
        self.assertEqual(ir.record_id(v0), 256)
        self.assertEqual(ir.decode_record(v0)["properties"][0]["property"]["values"], [9])
        self.assertRaises(ir.RecordError, ir.encode_record, {"version": 0, "id": 257})
        v2 = ir.encode_record({"version": 2, "id": 9, "zone": 5})
        self.assertEqual(len(v2), 30)
        # 30 bytes is below the smallest record: a version-2 record needs a property or text.
        self.assertRaises(ir.RecordError, ir.decode_record, v2)
        v4 = bytearray(CARD)
        v4[0] = 4
        self.assertRaises(ir.RecordError, ir.decode_record, bytes(v4))  # no zone byte: one byte short
        self.assertEqual(len(bare(1024)), 31)
        self.assertIsNone(ir.decode_record(bytes([4]) + bare(1024)[1:-1] + b"\x00\x00")["zone"])

    def test_nested_members(self):
        inner = {"id": 3355445, "class": "", "properties": [{"id": 5, "property": {"type": 1, "values": [1]}}]}
        middle = {"id": 3355444, "name": "b", "members": [inner]}
        outer = {"id": 3355443, "class": "Deck", "members": [middle]}
        data = ir.encode_record(outer)
        back = ir.decode_record(data)
        self.assertEqual(back["members"][0]["members"][0]["id"], 3355445)
        self.assertEqual(back["members"][0]["name"], "b")
        self.assertEqual(ir.encode_record(back), data)

    def test_every_cut_is_refused(self):
        for record in (CARD, V1, ir.encode_record({"id": 3355443, "members": [{"id": 3355444}]})):
            for cut in range(len(record)):
                with self.subTest(cut=cut):
                    self.assertRaises(ir.RecordError, ir.decode_record, record[:cut])

    def test_mutations_end_in_fields_or_a_refusal(self):
        rng = random.Random(20261216)
        seeds = [CARD, CARD_CHANGE, V1, ir.encode_list({"items": [bare(1024), CARD]})]
        for _ in range(3000):
            data = bytearray(rng.choice(seeds))
            for _ in range(rng.randint(1, 4)):
                at = rng.randrange(len(data))
                data[at] = rng.randrange(256)
            decode = ir.decode_list if data[:1] == b"\x03" and rng.random() < 0.5 else ir.decode_record
            try:
                decode(bytes(data))
            except ir.RecordError:
                pass


class Lists(unittest.TestCase):
    def test_list_form(self):
        data = ir.encode_list({"items": [bare(1024), bare(3355443)]})
        self.assertEqual(len(data), 69)
        self.assertEqual(data[:5], h("03 02 00 1f 00"))
        items = ir.decode_list(data)["items"]
        self.assertEqual([i["entry_id"] for i in items], [1024, 3355443])
        self.assertRaises(ir.RecordError, ir.decode_list, data[:2])
        self.assertRaises(ir.RecordError, ir.decode_list, data[:-1])
        # The first byte is ignored on reading.
        self.assertEqual(len(ir.decode_list(b"\x07" + data[1:])["items"]), 2)

    def test_too_long_entries_are_refused_by_the_writer(self):
        prop = {"type": 1, "values": list(range(20000))}
        self.assertRaises(ir.RecordError, ir.encode_record, {"id": 1, "properties": [{"id": 9, "property": prop}]})


class CommandLine(unittest.TestCase):
    def run_tool(self, op, text):
        return subprocess.run(child.command("item_records", op), env=child.environment(), input=text,
                              capture_output=True, text=True, timeout=60)

    def test_decode_encode_and_batch(self):
        out = self.run_tool("decode-record", CARD.hex())
        self.assertEqual(out.returncode, 0, out.stderr)
        fields = json.loads(out.stdout)
        self.assertEqual(fields["id"], 3355443)
        out = self.run_tool("encode-record", json.dumps(fields))
        self.assertEqual(out.stdout.strip(), CARD.hex())
        bad = self.run_tool("decode-record", CARD[:20].hex())
        self.assertEqual(bad.returncode, 1)
        self.assertTrue(bad.stderr)
        lines = "\n".join(json.dumps(r) for r in (
            {"op": "decode-property", "input": "0200010000004842"},
            {"op": "decode-record", "input": "03"},
            {"op": "no-such-op", "input": ""}))
        out = self.run_tool("batch", lines)
        answers = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual([a["ok"] for a in answers], [True, False, False])
        self.assertEqual(answers[0]["output"]["values"], [50.0])


class PeerHook(unittest.TestCase):
    """The room-server peer reads an added item with this codec and answers it."""

    def setUp(self):
        self.peer = PeerProcess("--rtt-ms", "0", "--frame-ms", "0")
        self.client = Client(self.peer.ports(0)[0])

    def tearDown(self):
        self.client.close()
        self.peer.close()

    def test_ask_add_item_comes_back_as_ret_add_item_in_the_next_frame(self):
        self.client.login("A")
        ask = create_message(110)
        ask.item = CARD
        self.client.send(ask)
        bad = create_message(110)
        bad.item = CARD[:25]
        self.client.send(bad)
        records = self.peer.wait_records(2, event="item")
        item = records[0]["item"]
        self.assertEqual((item["id"], item["type"], item["class"]), (3355443, 1, "Card"))
        self.assertEqual(item["owner"], str(0x0102030405060708))
        self.assertEqual(item["properties"][0]["property"]["values"], [100.0, 50.0])
        self.assertTrue(records[0]["same"])
        self.assertIn("error", records[1])
        self.peer.cmd(cmd="frame")
        frame = self.client.receive(87)
        answers = [m for m in frame.frame.messages if m.code == 111]
        self.assertEqual([bytes(m.data) for m in answers], [CARD])
        self.assertFalse([m for m in frame.frame.messages if m.code == 110])


if __name__ == "__main__":
    unittest.main()


class Resources(unittest.TestCase):
    """A resource's synchronised form, decoded by kind and written back whole."""

    REMOTE = "03 33333300 00 0000 0000 0500000000000000 0000 0000 01 00000000 0100 0000 0200 0606 0000".replace(" ", "")

    @staticmethod
    def form(kind, location, entries, owner=0, parent=0):
        return ir.encode_resource({
            "id": 3355444, "type": 0, "class": "", "name": "", "owner": str(owner), "lockers": [], "flags": [],
            "zone": 1, "parent": parent, "members": [],
            "entries": [{"key": 0, "bytes": bytes([kind, location]).hex()}]
                       + [{"key": k, "bytes": v.hex()} for k, v in entries]})

    def test_the_remote_file_of_37_bytes(self):
        data = bytes.fromhex(self.REMOTE)
        self.assertEqual(len(data), 37)
        fields = ir.decode_resource(data)
        self.assertEqual((fields["id"], fields["owner"], fields["kind"], fields["kind_name"], fields["location"]),
                         (3355443, "5", 6, "TFile", 6))
        self.assertEqual(ir.encode_resource(fields), data)

    def test_entries_by_kind(self):
        path = struct.pack("<H", 10) + b"pics/a.png"
        image = struct.pack("<8HBB", 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 0)
        rows = [
            # kind, location, entries, key, expected fields of that entry
            (1, 4, [(1, path), (2, image)], 1, {"path": "pics/a.png"}),
            (1, 4, [(1, path + struct.pack("<Q", 7)), (2, image)], 1, {"path": "pics/a.png", "owner": "7"}),
            (1, 4, [(1, path), (2, image)], 2, {"x": 0, "width": 65535, "borders": [65535] * 4, "reduced": 1,
                                                "sprite": 0}),
            (1, 4, [(1, path), (2, image[:17])], 2, {"short": True}),
            (6, 4, [(1, path)], 1, {"path": "pics/a.png"}),
            (6, 6, [(1, path)], 1, {}),  # a remote file has no path
            (9, 0, [(1, struct.pack("<H", 5) + b"Arial")], 1, {"family": "Arial"}),
            (5, 4, [(1, struct.pack("<QHHB", 9, 640, 480, 3))], 1, {"owner": "9", "width": 640, "height": 480,
                                                                     "format": 3}),
            (7, 4, [(1, struct.pack("<QHHB", 9, 640, 480, 3)[:12])], 1, {"short": True}),
            (2, 1, [(1, struct.pack("<H", 40) + b"x")], 1, {"short": True}),  # a length past the end
            (4, 5, [(1, struct.pack("<H", 2) + b"\xff\xfe")], 1, {"path": "\ufffd\ufffd"}),
        ]
        for kind, location, entries, key, expected in rows:
            with self.subTest(kind=kind, location=location, key=key):
                data = self.form(kind, location, entries)
                fields = ir.decode_resource(data)
                entry = [e for e in fields["entries"] if e["key"] == key][0]
                for name, value in expected.items():
                    self.assertEqual(entry.get(name), value, name)
                if not expected:
                    self.assertNotIn("path", entry)
                self.assertEqual(ir.encode_resource(fields), data)

    def test_the_parent_of_a_sub_picture_and_a_missing_entry_0(self):
        fields = ir.decode_resource(self.form(1, 4, [], parent=3355443))
        self.assertEqual(fields["parent"], 3355443)
        bare = ir.encode_record({"id": 5, "type": 0, "class": "", "name": "", "owner": "0", "lockers": [],
                                 "flags": [], "zone": 1, "parent": 0, "properties": [], "members": []})
        self.assertIsNone(ir.decode_resource(bare)["kind"])

    def test_every_cut_is_refused(self):
        data = self.form(1, 4, [(1, struct.pack("<H", 1) + b"a")])
        for n in range(len(data)):
            with self.subTest(n=n):
                with self.assertRaises(ir.RecordError):
                    ir.decode_resource(data[:n])

