"""The peer's resource packets: the packet rule, the send plans, what a report says of
what arrived, and both control commands over a live file channel."""

import hashlib
import os
import tempfile
import unittest

from .. import packets
from ..codec import decode_frame, to_byte
from .test_server import PeerTestCase


def data_of(size, seed=1):
    out = bytearray()
    block = hashlib.sha256(str(seed).encode()).digest()
    while len(out) < size:
        out += block
        block = hashlib.sha256(block).digest()
    return bytes(out[:size])


class PacketRuleTest(unittest.TestCase):
    def test_sizes_cut_into_1400_byte_payloads(self):
        for size, count, last in ((0, 0, None), (1, 1, 1), (1399, 1, 1399), (1400, 1, 1400),
                                  (1401, 2, 1), (2800, 2, 1400), (10 * 1024 * 1024 + 7, 7490, 1167)):
            with self.subTest(size=size):
                data = data_of(size)
                cut = packets.cut(data)
                self.assertEqual(packets.packet_count(size), count)
                self.assertEqual(len(cut), count)
                self.assertEqual([i for i, _ in cut], list(range(count)))
                self.assertTrue(all(len(p) == 1400 for _, p in cut[:-1]))
                if count:
                    self.assertEqual(len(cut[-1][1]), last)
                self.assertEqual(b"".join(p for _, p in cut), data)

    def test_the_digest_is_rfc_1321_md5(self):
        self.assertEqual(packets.md5(b"").hex(), "d41d8cd98f00b204e9800998ecf8427e")
        self.assertEqual(packets.md5(b"abc").hex(), "900150983cd24fb0d6963f7d28e17f72")

    def test_plans_reorder_repeat_and_flip(self):
        data = data_of(7000)  # 5 packets
        self.assertEqual([i for i, _ in packets.plan(data)], [0, 1, 2, 3, 4])
        self.assertEqual([i for i, _ in packets.plan(data, "reversed")], [4, 3, 2, 1, 0])
        shuffled = [i for i, _ in packets.plan(data, "shuffled", seed=7)]
        self.assertEqual(sorted(shuffled), [0, 1, 2, 3, 4])
        self.assertEqual(shuffled, [i for i, _ in packets.plan(data, "shuffled", seed=7)])
        self.assertNotEqual(shuffled, [0, 1, 2, 3, 4])
        repeated = packets.plan(data, repeat=2)
        self.assertEqual([i for i, _ in repeated], [0, 1, 2, 2, 3, 4])
        flipped = dict(packets.plan(data, flip=(3, 9)))
        changed = [k for k in range(1400) if flipped[3][k] != data[3 * 1400 + k]]
        self.assertEqual(changed, [1])
        self.assertEqual(flipped[3][1] ^ data[3 * 1400 + 1], 2)
        with self.assertRaises(ValueError):
            packets.plan(data, "sideways")
        with self.assertRaises(ValueError):
            packets.plan(data, repeat=5)

    def test_messages_carry_the_description_and_the_packets(self):
        data = data_of(3000)
        d = decode_frame(to_byte(packets.description(0x01020304, data, 1)))
        self.assertEqual((d.code, d.m_resID, d.m_dataSize, d.m_type, bytes(d.m_md5)),
                         (160, 0x01020304, 3000, 1, hashlib.md5(data).digest()))
        self.assertEqual(d.get_size(), 31 + 16)
        p = decode_frame(to_byte(packets.packet_message(9, 2, data[2800:])))
        self.assertEqual((p.code, p.m_resID, p.packet_index, bytes(p.data)), (163, 9, 2, data[2800:]))
        self.assertEqual(p.get_size(), 30 + 200)

    def test_a_report_rebuilds_from_indexed_payloads(self):
        data = data_of(5000)  # 4 packets
        arrival = packets.Arrival(5)
        arrival.announce(5000, hashlib.md5(data).digest(), 1)
        for i, payload in packets.plan(data, "reversed", repeat=1):
            arrival.add(i, payload)
        report = arrival.report(data)
        self.assertEqual(report["packets"], 5)
        self.assertEqual(report["indices"], 4)
        self.assertEqual((report["missing"], report["repeated"], report["outside"]), ([], [1], []))
        self.assertEqual((report["size"], report["md5"], report["equal"]), (5000, hashlib.md5(data).hexdigest(), True))
        self.assertEqual(report["announced"], {"size": 5000, "md5": hashlib.md5(data).hexdigest(), "type": 1})
        # A gap: the joined bytes stop at it.
        gap = packets.Arrival(5)
        for i, payload in packets.cut(data):
            if i != 2:
                gap.add(i, payload)
        report = gap.report(data)
        self.assertEqual((report["missing"], report["size"], report["equal"]), ([2], 2800, False))
        self.assertIsNone(report["announced"])


class FileChannelTest(PeerTestCase):
    args = ("--channels", "0,4", "--rtt-ms", "0", "--frame-ms", "0")

    def setUp(self):
        super().setUp()
        handle, self.path = tempfile.mkstemp()
        os.close(handle)
        self.data = data_of(4300, 3)  # 4 packets, the last of 100 bytes
        with open(self.path, "wb") as f:
            f.write(self.data)

    def tearDown(self):
        os.unlink(self.path)
        super().tearDown()

    def test_send_file_announces_then_sends_every_packet_in_its_order(self):
        c = self.client(4)
        c.login("A")
        answer = self.peer.cmd(cmd="send_file", path=self.path, res_id=77, order="shuffled", seed=3,
                               repeat=1, flip=[2, 0])
        self.assertTrue(answer["ok"], answer)
        self.assertEqual(answer["packets"], 5)
        self.assertEqual(sorted(answer["order"]), [0, 1, 1, 2, 3])
        d = c.receive(160)
        self.assertEqual((d.m_resID, d.m_dataSize, bytes(d.m_md5).hex()), (77, 4300, answer["md5"]))
        got = [c.receive(163) for _ in range(5)]
        self.assertEqual([m.packet_index for m in got], answer["order"])
        by_index = {m.packet_index: bytes(m.data) for m in got}
        self.assertEqual(by_index[2][0] ^ self.data[2800], 1)
        self.assertEqual(by_index[3], self.data[4200:])

    def test_file_report_tells_what_a_client_sent(self):
        c = self.client(4)
        c.login("A")
        c.send(packets.description(12, self.data))
        for i, payload in packets.plan(self.data, "reversed", repeat=0):
            c.send(packets.packet_message(12, i, payload))
        c.send(packets.packet_message(13, 0, b"other id"))
        self.peer.wait_records(6, type=163)
        report = self.peer.cmd(cmd="file_report", res_id=12, path=self.path)["report"]
        self.assertEqual((report["packets"], report["indices"], report["expected_packets"]), (5, 4, 4))
        self.assertEqual((report["missing"], report["repeated"]), ([], [0]))
        self.assertEqual((report["size"], report["equal"]), (4300, True))
        self.assertEqual(report["md5"], hashlib.md5(self.data).hexdigest())
        self.assertEqual(report["announced"]["md5"], hashlib.md5(self.data).hexdigest())
        empty = self.peer.cmd(cmd="file_report", res_id=99)["report"]
        self.assertEqual((empty["packets"], empty["size"], empty["announced"]), (0, 0, None))
        self.assertNotIn("equal", empty)


if __name__ == "__main__":
    unittest.main()
