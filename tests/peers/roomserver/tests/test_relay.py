# ctest: cost 12
"""The peer's file-channel relay, message by message: bare clients on channels 0 and 4
share a picture, a file and a stream, and the record says where each message went."""

import random
import struct
import time
import unittest

from ..codec import create_message
from .test_server import PeerTestCase, TIMEOUT, ask, resource_record

PICTURE, FILE, STREAM, OTHER = 3355443, 3355444, 3355445, 4000000


def message(code, **fields):
    msg = create_message(code)
    for name, value in fields.items():
        setattr(msg, name, value)
    return msg


def data_packet(res_id, index, payload=None):
    return message(163, m_resID=res_id, packet_index=index,
                   data=payload if payload is not None else bytes([index & 255]) * 1400)


def announcement(res_id, size, data_type):
    return message(160, m_resID=res_id, m_dataSize=size, m_type=data_type, m_md5=bytes(16))


class User:
    """One user's logical (0) and file (4) connections."""

    def __init__(self, case, token):
        self.logical = case.client(0)
        self.logical.login(token)
        self.files = case.client(4)
        self.files.login(token)
        self.user_id = self.logical.user_id


class RelayTestCase(PeerTestCase):
    args = ("--channels", "0,4", "--rtt-ms", "0", "--frame-ms", "0")

    def setUp(self):
        super().setUp()
        self.seen = 0
        self.a, self.b = User(self, "A"), User(self, "B")

    def handled(self, count=1):
        """Waits until the peer has read `count` more channel-4 messages."""
        self.seen += count
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            frames = [r for r in self.peer.cmd(cmd="records")["records"]
                      if r.get("event") == "frame" and r.get("channel") == 4 and r.get("type") != 42]
            if len(frames) >= self.seen:
                return
            time.sleep(0.005)
        raise AssertionError("the peer did not take channel-4 message %d" % self.seen)

    def send(self, user, *messages):
        for msg in messages:
            user.files.send(msg)
        self.handled(len(messages))

    def own(self, user, res_id, kind=1):
        """ASK_ADD_RES of the id from the user, taken by the table."""
        before = len(self.peer.records(event="resource"))
        user.logical.send(ask(140, item=resource_record(res_id, kind, 4, owner=user.user_id)))
        self.peer.wait_records(before + 1, event="resource")

    def relays(self, action=None, **match):
        return [r for r in self.peer.records(event="relay")
                if (action is None or r["action"] == action)
                and all(r.get(k) == v for k, v in match.items())]

    def to_users(self, code, res_id, action="relayed"):
        """The users that relays of that type and id went to, in order."""
        return [int(r["to_user"]) for r in self.relays(action, type=code, res_id=res_id)]

    def receive(self, user, code):
        return user.files.receive(code)

    def report(self, res_id):
        reply = self.peer.cmd(cmd="resource_report", res_id=res_id)
        self.assertTrue(reply["ok"], reply)
        return reply["report"]


class PictureTest(RelayTestCase):
    def setUp(self):
        super().setUp()
        self.c = User(self, "C")
        self.own(self.a, PICTURE)

    def test_unasked_answers_go_to_everyone_and_an_answer_to_its_preview_askers_alone(self):
        A, B, C = self.a.user_id, self.b.user_id, self.c.user_id
        self.send(self.a, announcement(PICTURE, 3000, 0), message(154, m_resID=PICTURE, data=b"jpg"))
        for user in (self.b, self.c):
            self.assertEqual(self.receive(user, 160).sender_id, A)
            got = self.receive(user, 154)
            self.assertEqual((got.sender_id, bytes(got.data)), (A, b"jpg"))
        self.send(self.b, message(155, m_resID=PICTURE, m_fullRes=False))
        forwarded = self.receive(self.a, 155)
        self.assertEqual((forwarded.sender_id, forwarded.m_resID, forwarded.m_fullRes),
                         (B, PICTURE, False))
        self.assertEqual(self.report(PICTURE)["preview_askers"], [str(B)])
        self.assertEqual([(r["full_res"], r["to_user"]) for r in self.relays("forwarded")],
                         [(False, str(A))])
        self.send(self.a, announcement(PICTURE, 3000, 0), message(154, m_resID=PICTURE, data=b"jpg2"))
        self.assertEqual(bytes(self.receive(self.b, 154).data), b"jpg2")
        self.assertEqual(self.to_users(160, PICTURE), [B, C, B])
        self.assertEqual(self.to_users(154, PICTURE), [B, C, B])
        self.assertEqual(self.report(PICTURE)["preview_askers"], [])
        self.assertEqual(self.report(PICTURE)["owner"], str(A))

    def test_asks_that_have_nowhere_to_go_and_data_from_another_user_are_dropped(self):
        self.send(self.a, message(155, m_resID=PICTURE, m_fullRes=True))
        self.send(self.b, message(155, m_resID=OTHER, m_fullRes=False))
        self.send(self.b, data_packet(PICTURE, 0), message(154, m_resID=PICTURE, data=b"x"))
        self.send(self.b, message(156, m_resID=PICTURE), message(164, m_resID=PICTURE))
        self.peer.cmd(cmd="set", silent_ask_texture=True)
        self.send(self.b, message(155, m_resID=PICTURE, m_fullRes=True))
        self.assertEqual([(r["type"], r["reason"]) for r in self.relays("dropped")],
                         [(155, "the asker owns the id"), (155, "no owner connected"),
                          (163, "not the owner"), (154, "not the owner"), (156, "the peer grants"),
                          (164, "a server message sent by a client"),
                          (155, "asks answered by nothing on command")])
        self.assertEqual(self.relays("relayed") + self.relays("forwarded"), [])
        self.assertEqual(self.report(PICTURE)["full_askers"], [])

    def test_full_data_reaches_each_full_asker_once_and_a_late_asker_is_asked_for_again(self):
        A, B, C = self.a.user_id, self.b.user_id, self.c.user_id
        self.send(self.a, announcement(PICTURE, 3000, 0))  # three packets
        self.send(self.b, message(155, m_resID=PICTURE, m_fullRes=True))
        self.assertEqual(self.receive(self.a, 155).sender_id, B)
        self.send(self.a, data_packet(PICTURE, 0))
        self.send(self.c, message(155, m_resID=PICTURE, m_fullRes=True))
        self.assertEqual(self.receive(self.a, 155).sender_id, C)
        self.send(self.a, data_packet(PICTURE, 1), data_packet(PICTURE, 2))
        # C lacks packet 0 at the owner's last index: the owner is asked in C's name.
        again = self.receive(self.a, 155)
        self.assertEqual((again.sender_id, again.m_resID, again.m_fullRes), (C, PICTURE, True))
        self.assertEqual([(r["for_user"], r["to_user"]) for r in self.relays("asked", type=155)],
                         [(str(C), str(A))])
        self.send(self.a, data_packet(PICTURE, 0), data_packet(PICTURE, 1), data_packet(PICTURE, 2))
        delivered = [(int(r["to_user"]), r["index"]) for r in self.relays("relayed", type=163)]
        self.assertEqual(delivered, [(B, 0), (B, 1), (C, 1), (B, 2), (C, 2), (C, 0)])
        self.assertEqual([self.receive(self.b, 163).packet_index for _ in range(3)], [0, 1, 2])
        self.assertEqual([self.receive(self.c, 163).packet_index for _ in range(3)], [1, 2, 0])
        report = self.report(PICTURE)
        self.assertEqual(report["full_askers"], [])
        self.assertEqual(sorted(report["delivered"].values()), [3, 3])
        self.assertEqual(len(self.relays("asked")), 1)
        # Packets nobody lacks go nowhere once full askers were served.
        self.send(self.a, data_packet(PICTURE, 1))
        self.assertEqual(self.relays("dropped", type=163)[-1]["reason"], "no full asker lacks it")

    def test_an_answer_to_a_later_preview_ask_keeps_a_pass_going_and_new_data_restarts_it(self):
        B, C = self.b.user_id, self.c.user_id
        self.send(self.a, announcement(PICTURE, 2800, 0))  # two packets
        self.send(self.b, message(155, m_resID=PICTURE, m_fullRes=True))
        self.send(self.a, data_packet(PICTURE, 0))
        self.send(self.c, message(155, m_resID=PICTURE, m_fullRes=False))
        self.send(self.a, announcement(PICTURE, 2800, 0), message(154, m_resID=PICTURE, data=b"p"))
        self.send(self.a, data_packet(PICTURE, 0), data_packet(PICTURE, 1))
        self.assertEqual([(int(r["to_user"]), r["index"]) for r in self.relays("relayed", type=163)],
                         [(B, 0), (B, 1)])
        self.assertEqual(self.relays("asked"), [])
        self.assertEqual(self.to_users(160, PICTURE)[-1], C)
        # Another size is other data: B is served it again when it asks.
        self.send(self.a, message(160, m_resID=PICTURE, m_dataSize=1400, m_type=0, m_md5=bytes(range(16))))
        self.send(self.b, message(155, m_resID=PICTURE, m_fullRes=True))
        self.send(self.a, data_packet(PICTURE, 0))
        self.assertEqual([(int(r["to_user"]), r["index"]) for r in self.relays("relayed", type=163)][-1], (B, 0))
        self.assertEqual(self.report(PICTURE)["packets"], 1)

    def test_unasked_data_goes_to_every_other_user_and_remove_forgets_the_id(self):
        B, C = self.b.user_id, self.c.user_id
        self.send(self.a, announcement(PICTURE, 1400, 0), data_packet(PICTURE, 0))
        self.assertEqual(sorted(self.to_users(163, PICTURE)), sorted([B, C]))
        self.send(self.a, message(142, m_itemID=PICTURE))
        self.assertFalse(self.peer.cmd(cmd="resource_report", res_id=PICTURE)["ok"])
        # An announcement made without ASK_ADD_RES names its sender owner until one comes.
        self.send(self.b, announcement(OTHER, 10, 0))
        self.assertEqual((self.report(OTHER)["owner"], self.report(OTHER)["claimed"]), (str(B), True))
        self.own(self.c, OTHER)
        self.assertEqual((self.report(OTHER)["owner"], self.report(OTHER)["claimed"]), (str(C), False))
        self.b.logical.send(ask(142, m_itemID=OTHER))
        deadline = time.monotonic() + TIMEOUT
        while self.peer.cmd(cmd="resource_report", res_id=OTHER)["ok"]:
            self.assertLess(time.monotonic(), deadline, "REMOVE_RES on channel 0 left the id")
            time.sleep(0.005)


class SharedFileTest(RelayTestCase):
    SIZE = 7000  # five packets

    def setUp(self):
        super().setUp()
        self.own(self.a, FILE, kind=6)
        self.send(self.a, announcement(FILE, self.SIZE, 1))
        self.receive(self.b, 160)

    def download(self):
        self.send(self.b, message(161, m_resID=FILE))
        got = self.receive(self.a, 161)
        self.assertEqual((got.sender_id, got.m_resID), (self.b.user_id, FILE))

    def pass_of(self, *indices):
        self.send(self.a, *[data_packet(FILE, i) for i in indices])

    def parts(self):
        return [(r["fields"]["m_offset"], r["fields"]["m_nbPacket"], int(r["for_user"]))
                for r in self.relays("asked", type=164)]

    def test_a_downloader_gets_each_index_once_and_a_gap_is_asked_for_once_per_pass(self):
        B = self.b.user_id
        self.pass_of(0)
        self.assertEqual(self.relays("dropped", type=163)[-1]["reason"], "no active downloader")
        self.download()
        self.pass_of(0, 1, 3, 4)
        part = self.receive(self.a, 164)
        self.assertEqual((part.sender_id, part.m_resID, part.m_offset, part.m_nbPacket),
                         (B, FILE, 2, 1))
        self.pass_of(2)
        self.assertEqual(self.parts(), [(2, 1, B)])
        self.assertEqual([self.receive(self.b, 163).packet_index for _ in range(5)], [0, 1, 3, 4, 2])
        self.assertEqual(list(self.report(FILE)["delivered"].values()), [5])

    def test_the_largest_announced_size_is_relayed_and_asked_for_by_its_indices(self):
        last = (0xFFFFFFFF + 1399) // 1400 - 1
        self.send(self.a, announcement(FILE, 0xFFFFFFFF, 1))
        self.download()
        self.pass_of(0, 2, last)
        self.assertEqual(self.parts(), [(1, 1, self.b.user_id)])
        self.pass_of(1)
        self.assertEqual(self.parts(), [(1, 1, self.b.user_id), (3, last - 3, self.b.user_id)])
        self.assertEqual(self.report(FILE)["packets"], last + 1)

    def test_pause_stops_and_resume_asks_for_the_first_missing_range(self):
        B = self.b.user_id
        self.download()
        self.assertTrue(self.peer.cmd(cmd="drop_data", res_id=FILE, user=str(B), **{"from": 2})["ok"])
        self.pass_of(0, 1, 2, 3, 4)
        self.assertEqual(self.parts(), [])  # dropped packets are not asked for while dropping
        self.send(self.b, message(165, m_resID=FILE, m_status=1))
        self.assertEqual(self.report(FILE)["downloaders"], {str(B): False})
        self.assertEqual(self.report(FILE)["drops"], {})
        self.pass_of(2)
        self.send(self.b, message(165, m_resID=FILE, m_status=2))
        part = self.receive(self.a, 164)
        self.assertEqual((part.sender_id, part.m_offset, part.m_nbPacket), (B, 2, 3))
        self.pass_of(2, 3, 4)
        self.assertEqual(self.parts(), [(2, 3, B)])
        self.assertEqual([self.receive(self.b, 163).packet_index for _ in range(5)], [0, 1, 2, 3, 4])
        self.assertEqual(self.relays("dropped", type=163, reason="dropped on command")[0]["index"], 2)
        self.assertEqual(self.relays("forwarded", type=161)[0]["to_user"], str(self.a.user_id))

    def test_a_later_user_gets_the_announcement_after_its_table_and_delete_ends_the_file(self):
        A, B = self.a.user_id, self.b.user_id
        self.a.logical.send(ask(119))
        c = User(self, "C")
        c.logical.send(ask(116))
        self.peer.wait_records(1, event="frame", channel=0, type=116)
        self.peer.wait_records(1, event="frame", channel=0, type=119)
        self.peer.cmd(cmd="frame")
        c.logical.receive(117)
        kept = self.receive(c, 160)
        self.assertEqual((kept.sender_id, kept.m_resID, kept.m_dataSize, kept.m_type),
                         (A, FILE, self.SIZE, 1))
        self.assertEqual([r["to_user"] for r in self.relays("announced")], [str(c.user_id)])
        self.send(self.a, message(162, m_resID=FILE, m_cause=0))
        for user in (self.b, c):
            self.assertEqual(self.receive(user, 162).m_cause, 0)
        report = self.report(FILE)
        self.assertEqual((report["announced_to"], report["downloaders"]), ([], {}))
        # A new announcement clears the downloaders, and a client's status is for nothing then.
        self.download()
        self.send(self.a, announcement(FILE, self.SIZE, 1))
        self.assertEqual(self.report(FILE)["downloaders"], {})
        self.send(self.b, message(165, m_resID=FILE, m_status=2))
        self.assertEqual(self.relays("dropped", type=165)[-1]["reason"], "not a downloader")
        self.assertEqual(self.to_users(162, FILE), [B, c.user_id])

    def test_a_client_that_comes_back_gets_the_announcement_again(self):
        self.a.logical.send(ask(119))
        self.peer.wait_records(1, event="frame", channel=0, type=119)
        for round_ in (1, 2):
            c = User(self, "C")
            c.logical.send(ask(116))
            self.peer.wait_records(round_, event="frame", channel=0, type=116)
            self.peer.cmd(cmd="frame")
            c.logical.receive(117)
            self.assertEqual(self.receive(c, 160).m_resID, FILE)
            self.assertEqual(len(self.relays("announced")), round_)
            if round_ == 1:
                c.logical.close()
                c.files.close()
                self.peer.wait_records(2, event="close")


class StreamTest(RelayTestCase):
    def splitted(self):
        return message(157, m_resID=STREAM, width=64, height=64, splitSize=64, parts=[])

    def test_one_grant_per_relayed_picture_held_and_given_on_command(self):
        A, B = self.a.user_id, self.b.user_id
        self.own(self.a, STREAM, kind=7)
        self.send(self.a, self.splitted())
        self.assertEqual(self.receive(self.b, 157).sender_id, A)
        grant = self.receive(self.a, 156)
        self.assertEqual((grant.sender_id, grant.m_resID), (0, STREAM))
        self.peer.cmd(cmd="set", hold_grants=True)
        self.send(self.a, self.splitted(), self.splitted())
        self.assertEqual(self.report(STREAM)["grants_held"], 2)
        self.assertEqual(self.peer.cmd(cmd="grant", res_id=STREAM)["granted"], True)
        self.receive(self.a, 156)
        self.peer.cmd(cmd="set", hold_grants=False)
        self.receive(self.a, 156)
        self.assertEqual(len(self.relays("granted")), 3)
        self.assertEqual(len(self.relays("held")), 2)
        self.assertEqual(self.to_users(157, STREAM), [B, B, B])
        self.assertFalse(self.peer.cmd(cmd="grant", res_id=OTHER)["ok"])


class MixedInputTest(RelayTestCase):
    """Seeded mixes of every file-channel message, from every user, for owned, claimed and
    unknown ids, with the controls in between: the relay never fails and keeps answering."""

    IDS = (PICTURE, FILE, STREAM, OTHER)

    def random_message(self, rng):
        res_id = rng.choice(self.IDS)
        code = rng.choice((154, 155, 156, 157, 160, 161, 162, 163, 164, 165, 142))
        if code == 154:
            return message(154, m_resID=res_id, data=bytes(rng.randrange(40)), m_fullRes=rng.random() < 0.2)
        if code == 155:
            return message(155, m_resID=res_id, m_fullRes=rng.random() < 0.5)
        if code in (156, 161):
            return message(code, m_resID=res_id)
        if code == 157:
            return message(157, m_resID=res_id, width=rng.choice((0, 64, 300)), height=64, splitSize=64, parts=[])
        if code == 160:
            return message(160, m_resID=res_id, m_dataSize=rng.choice((0, 1, 1400, 7000, 0xFFFFFFFF)),
                           m_type=rng.choice((0, 1, 2, 255)), m_md5=bytes(rng.choice((0, 15, 16, 17))))
        if code == 162:
            return message(162, m_resID=res_id, m_cause=rng.choice((0, 1, 2, 255)))
        if code == 163:
            return data_packet(res_id, rng.choice((0, 1, 2, 4, 5, 0xFFFFFFFF)), bytes(rng.randrange(30)))
        if code == 164:
            return message(164, m_resID=res_id, m_offset=rng.randrange(8), m_nbPacket=rng.randrange(8))
        if code == 165:
            return message(165, m_resID=res_id, m_status=rng.choice((0, 1, 2, 3)))
        return message(142, m_itemID=res_id)

    def test_seeded_mixes_leave_no_error_and_every_report_readable(self):
        users = [self.a, self.b, User(self, "C")]
        for seed in range(3):
            rng = random.Random(seed)
            self.own(users[seed], PICTURE + seed)
            for step in range(120):
                if step % 40 == 20:
                    self.peer.cmd(cmd="set", hold_grants=rng.random() < 0.5)
                    self.peer.cmd(cmd="grant", res_id=rng.choice(self.IDS))
                    self.peer.cmd(cmd="drop_data", res_id=rng.choice(self.IDS),
                                  user=str(rng.choice(users).user_id), **{"from": rng.randrange(4)})
                self.send(rng.choice(users), self.random_message(rng))
        self.assertEqual(self.peer.records(event="error"), [])
        reports = self.peer.cmd(cmd="resource_report")
        self.assertTrue(reports["ok"], reports)
        self.assertTrue(self.peer.cmd(cmd="ping")["ok"])


class MediaFieldsTest(RelayTestCase):
    def test_video_buffers_carry_the_given_payload_size_and_first_flag(self):
        reply = self.peer.cmd(cmd="media", user=str(self.b.user_id), channel=4, type=180,
                              ssrc=7, count=3, payload="9d012a", width=640, height=480,
                              first=True)
        self.assertTrue(reply["ok"], reply)
        got = [self.b.files.receive(180) for _ in range(3)]
        self.assertEqual([bytes(m.clear_payload) for m in got], [bytes.fromhex("9d012a")] * 3)
        self.assertEqual([struct.unpack_from("<HHB", m.media_header, 14) for m in got],
                         [(640, 480, 1), (640, 480, 0), (640, 480, 0)])
        self.assertEqual(got[0].media_header[1], 100)


if __name__ == "__main__":
    unittest.main()
