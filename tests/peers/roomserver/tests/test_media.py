"""The room-server peer's media channels and session behaviour: UDP sockets, keep-alive
modes, media records and relay, the media and UDP inject commands, the user table, the
description, and what the peer does with 79, 80, 81, 82, 63 and 65."""

import socket
import struct
import time

from ..codec import AesCipher, create_message, encode_frame, read_from_byte
from ..codec.aes import KEYLESS
from .test_server import TIMEOUT, PeerTestCase

KEY = "00112233445566778899aabbccddeeff"
ANN, BOB = 0x1A2B, 0x2C3D
USERS = {"jt-ann": {"id": "1a2b", "name": "ann", "contact": "CR-ann"},
         "jt-bob": {"id": "2c3d", "name": "bob", "contact": "CR-bob", "rights_byte": 5,
                    "guest": True}}


class UdpClient:
    """The datagram side of one media channel: frames out as datagrams, frames in."""

    def __init__(self, port, key=""):
        self.port = port
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.cipher = AesCipher(key) if key else KEYLESS

    def send(self, msg, sender):
        msg.sender_id = sender
        self.send_raw(encode_frame(msg, cipher=self.cipher))

    def send_raw(self, data):
        self.sock.sendto(data, ("127.0.0.1", self.port))

    def keep_alive(self, sender, session_id=0):
        ka = create_message(200)
        ka.session_id = session_id
        self.send(ka, sender)

    def receive(self, code=None, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no datagram %r from the peer" % (code,))
            self.sock.settimeout(left)
            data, addr = self.sock.recvfrom(70000)
            self.assert_port(addr)
            res = read_from_byte(bytearray(data), self.cipher)
            if res.result in (0, 1) and (code is None or res.message.code == code):
                return res.message

    def assert_port(self, addr):
        if addr[1] != self.port:
            raise AssertionError("a datagram from port %d, not %d" % (addr[1], self.port))

    def close(self):
        self.sock.close()


class MediaTestCase(PeerTestCase):
    args = ("--key", KEY, "--rtt-ms", "0", "--frame-ms", "0")

    def setUp(self):
        super().setUp()
        self.udps = []
        self.assertTrue(self.peer.cmd(cmd="set", users=USERS)["ok"])

    def tearDown(self):
        for u in self.udps:
            u.close()
        super().tearDown()

    def udp(self, channel):
        u = UdpClient(self.peer.ports(channel)[0], KEY)
        self.udps.append(u)
        return u

    def join(self, token, channels=(0, 1)):
        conns = {}
        for channel in channels:
            c = self.client(channel, key=KEY)
            c.login(token)
            conns[channel] = c
        return conns

    def session_id(self):
        return int(self.peer.cmd(cmd="session")["session"]["session_id"])


class UdpSocketTest(MediaTestCase):
    args = ("--key", KEY, "--ports", "2", "--rtt-ms", "0", "--frame-ms", "0")

    def test_media_ports_take_datagrams_and_keep_alives_are_recorded_and_acknowledged(self):
        self.join("jt-ann", (0,))
        sid = self.session_id()
        for channel in (1, 2):
            for port in self.peer.ports(channel):
                u = UdpClient(port, KEY)
                self.udps.append(u)
                u.keep_alive(ANN, sid)
                self.assertEqual(u.receive(201).code, 201)
                rec = self.peer.wait_records(1, type=200, port=port)[0]
                self.assertEqual((rec["udp"], rec["sender"], rec["user"], rec["channel"]),
                                 (True, str(ANN), str(ANN), channel))
                self.assertEqual(rec["fields"]["session_id"], str(sid))
                self.assertEqual(rec["source"], "127.0.0.1:%d" % u.sock.getsockname()[1])
                self.assertEqual(rec["length"], 31)
        # Channels 0 and 4 have no datagram socket.
        for channel in (0, 4):
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                probe.bind(("127.0.0.1", self.peer.ports(channel)[0]))
            finally:
                probe.close()

    def test_keep_alive_modes_per_user(self):
        ann = self.join("jt-ann")
        u = self.udp(1)
        self.assertTrue(self.peer.cmd(cmd="set", keepalive={str(ANN): "ignore"})["ok"])
        u.keep_alive(ANN)
        self.peer.wait_records(1, type=200)
        self.assertTrue(self.peer.cmd(cmd="set", keepalive={str(ANN): "tcp"})["ok"])
        u.keep_alive(ANN)
        self.assertEqual(ann[1].receive(201).code, 201)
        self.assertTrue(self.peer.cmd(cmd="set", keepalive={"0x1a2b": "udp"})["ok"])
        u.keep_alive(ANN)
        u.receive(201)
        # Only the third keep-alive was answered by datagram, the second on TCP.
        self.assertEqual(len(self.peer.records(type=200)), 3)
        acks = self.peer.records(event="sent", type=201)
        self.assertEqual([(a.get("udp", False), a["user"]) for a in acks],
                         [(False, str(ANN)), (True, str(ANN))])
        self.assertEqual(acks[1]["to"], "127.0.0.1:%d" % u.sock.getsockname()[1])
        self.assertFalse(self.peer.cmd(cmd="set", keepalive={"1": "sometimes"})["ok"])

    def test_datagrams_that_are_no_whole_frame_are_recorded_bad_and_two_frames_both_read(self):
        self.join("jt-ann", (0,))
        u = self.udp(1)
        ka = create_message(200)
        ka.sender_id = ANN
        frame = encode_frame(ka, cipher=u.cipher)
        u.send_raw(frame[:20])
        u.send_raw(b"\x00" * 40)
        u.send_raw(frame + frame)
        self.peer.wait_records(2, type=200)
        bad = self.peer.wait_records(2, event="bad", udp=True)
        self.assertTrue(all(b["channel"] == 1 for b in bad))


class MediaRecordTest(MediaTestCase):
    def test_media_by_tcp_and_udp_recorded_with_path_lengths_and_clear_payload(self):
        ann = self.join("jt-ann")
        sid = self.session_id()
        u = self.udp(1)
        for path in ("tcp", "udp"):
            msg = create_message(170)
            msg.m_sessionId = sid
            msg.m_counter = 77
            msg.media_header = struct.pack("<BBBBHHII", 0, 111, 0, 0, 0, 9, ANN, 960)
            msg.clear_payload = b"hello media"
            if path == "tcp":
                ann[1].send(msg)
            else:
                u.send(msg, ANN)
            rec = self.peer.wait_records(1, type=170, path=path)[0]
            self.assertEqual((rec["sender"], rec["counter"], rec["header_length"],
                              rec["clear_length"], rec["clear"], rec["decrypted"],
                              rec["seq"], rec["ssrc"], rec["session_id"]),
                             (str(ANN), 77, 16, 11, b"hello media".hex(), True, 9, ANN, str(sid)))
            self.assertEqual(rec["payload_length"], 16)  # one AES block
        # A payload under another key does not decrypt.
        msg = create_message(180)
        msg.media_header = bytes(20)
        msg.clear_payload = b"x" * 20
        msg.cipher = AesCipher("ffeeddccbbaa99887766554433221100")
        ann[1].send_raw(encode_frame(msg, cipher=AesCipher("ffeeddccbbaa99887766554433221100")))
        rec = self.peer.wait_records(1, type=180)[0]
        self.assertEqual((rec["decrypted"], rec["clear_length"]), (False, 0))

    def test_relay_by_datagram_to_confirmed_users_else_by_tcp(self):
        ann = self.join("jt-ann")
        bob = self.join("jt-bob")
        ua, ub = self.udp(1), self.udp(1)
        self.peer.cmd(cmd="set", keepalive={str(BOB): "ignore"})
        ua.keep_alive(ANN)
        ua.receive(201)
        ub.keep_alive(BOB)
        self.peer.wait_records(2, type=200)
        self.assertTrue(self.peer.cmd(cmd="set", relay=True)["ok"])
        sent = create_message(170)
        sent.m_counter = 5
        sent.media_header = bytes(16)
        sent.clear_payload = b"from ann"
        ua.send(sent, ANN)
        got = bob[1].receive(170)  # bob's UDP is not confirmed: his TCP channel
        self.assertEqual((got.sender_id, got.m_counter, got.clear_payload), (ANN, 5, b"from ann"))
        back = create_message(170)
        back.m_counter = 6
        back.media_header = bytes(16)
        back.clear_payload = b"from bob"
        bob[1].send(back)
        got = ua.receive(170)
        self.assertEqual((got.sender_id, got.m_counter, got.clear_payload), (BOB, 6, b"from bob"))
        # The sender does not get its own media back, nor does another channel.
        self.assertTrue(self.peer.cmd(cmd="set", relay=False)["ok"])
        ua.send(sent, ANN)
        self.peer.wait_records(2, type=170, path="udp")
        self.assertEqual(self.peer.records(event="error"), [])

    def test_media_command_by_tcp_and_udp(self):
        ann = self.join("jt-ann")
        u = self.udp(1)
        reply = self.peer.cmd(cmd="media", user=str(ANN), channel=1, udp=True, sender=str(BOB),
                              seqs=[1, 2, 4], counters=[10, 11, 12], payload_size=30)
        self.assertFalse(reply["ok"])  # no keep-alive yet: nowhere to send datagrams
        u.keep_alive(ANN)
        u.receive(201)
        reply = self.peer.cmd(cmd="media", user=str(ANN), channel=1, udp=True, sender=str(BOB),
                              seqs=[1, 2, 4], counters=[10, 11, 12], payload_size=30)
        self.assertEqual(reply["sent"], 3)
        sent = self.peer.records(event="media_sent")
        self.assertEqual([(r["count"], r["udp"], r["ssrc"]) for r in sent], [(3, True, BOB)])
        got = [u.receive(170) for _ in range(3)]
        self.assertEqual([(m.sender_id, m.m_counter) for m in got], [(BOB, 10), (BOB, 11), (BOB, 12)])
        self.assertEqual([struct.unpack_from("<HI", m.media_header, 6) for m in got],
                         [(1, BOB), (2, BOB), (4, BOB)])
        self.assertEqual(got[0].clear_payload, bytes(range(1, 31)))
        self.assertEqual(got[0].m_sessionId, self.session_id())
        self.peer.cmd(cmd="media", user=str(ANN), channel=1, type=180, sender="2", ssrc=99,
                      seq=7, count=1, header_size=19, rotation=2, payload_size=0)
        video = ann[1].receive(180)
        self.assertEqual((len(video.media_header), video.clear_payload, video.sender_id),
                         (19, b"", 2))
        self.assertEqual(struct.unpack_from("<HI", video.media_header, 4), (7, 99))
        self.peer.cmd(cmd="media", user=str(ANN), channel=1, type=180, sender="2", rotation=2)
        self.assertEqual(ann[1].receive(180).media_header[19], 2)

    def test_inject_by_udp_rtcp_stat_limit_dummy_and_video_stream(self):
        self.join("jt-ann")
        u = self.udp(1)
        u.keep_alive(ANN)
        u.receive(201)
        messages = [
            {"code": 131, "sender": str(BOB), "fields": {"fraction_lost": 128, "m_cumulative_lost": 3,
                                                        "highest_counter": 19, "m_jitter": 40}},
            {"code": 132, "sender": "1", "fields": {"m_targetBP": -1.0}},
            {"code": 77, "fields": {"dummy": 3}},
            {"code": 183, "fields": {"resID": 5, "width": 640, "height": 480, "codec": 2,
                                     "start": True}},
        ]
        for m in messages:
            self.assertTrue(self.peer.cmd(cmd="inject", user=str(ANN), channel=1, udp=True,
                                          message=m)["ok"])
        stat = u.receive(131)
        self.assertEqual((stat.sender_id, stat.fraction_lost, stat.highest_counter, stat.m_jitter),
                         (BOB, 128, 19, 40))
        limit = u.receive(132)
        self.assertEqual((limit.sender_id, limit.m_targetBP), (1, -1.0))
        self.assertEqual(u.receive(77).dummy, 3)
        stream = u.receive(183)
        self.assertEqual((stream.resID, stream.width, stream.codec, stream.start), (5, 640, 2, True))
        self.peer.cmd(cmd="inject", user=str(ANN), channel=1, udp=True, raw="0011")
        u.sock.settimeout(TIMEOUT)
        self.assertEqual(u.sock.recvfrom(100)[0], b"\x00\x11")


class UsersTest(MediaTestCase):
    def test_set_users_names_the_ids_and_each_description_is_followed_by_rights_and_state(self):
        self.peer.cmd(cmd="set", users={"jt-bob": dict(USERS["jt-bob"], rights={"chat": False},
                                                       infos={"m_user_actionZone": 3})})
        ann = self.join("jt-ann", (0,))[0]
        self.assertEqual(ann.user_id, ANN)
        self.peer.wait_records(1, event="sent", type=68)
        sent = [(r["type"], r["user"]) for r in self.peer.records(event="sent")]
        self.assertEqual(sent, [(43, str(ANN)), (62, str(ANN)), (60, str(ANN)), (67, str(ANN)),
                                (69, str(ANN)), (68, str(ANN))])
        self.assertEqual(ann.receive(62).code, 62)
        self.assertEqual(ann.receive(60).owner_id, ANN)
        first = [ann.receive() for _ in range(3)]
        self.assertEqual([m.code for m in first], [67, 69, 68])
        self.assertEqual((first[0].name, first[0].contact, first[0].slot), ("ann", "CR-ann", 0))
        self.assertTrue(first[1].m_user_isMaster)
        self.assertTrue(all([first[1].m_allowMic, first[1].chat, first[1].last_flag]))
        self.assertEqual((first[2].slot, first[2].m_user_actionZone, first[2].speaking_zones), (0, 1, 1))

        bob = self.join("jt-bob", (0,))[0]
        self.assertEqual(bob.user_id, BOB)
        self.assertEqual(bob.receive(44).slot_id, 1)
        seen = {}
        for _ in range(6):
            m = bob.receive((67, 68, 69))
            seen.setdefault(m.slot, []).append(m)
        self.assertEqual(sorted(seen), [0, 1])
        newcomer = seen[1]
        self.assertEqual([m.code for m in newcomer], [67, 69, 68])
        self.assertEqual((newcomer[0].name, newcomer[0].contact, newcomer[0].rights_byte,
                          newcomer[0].m_user_guest, newcomer[0].m_user_bot), ("bob", "CR-bob", 5, True, False))
        self.assertEqual((newcomer[1].m_user_isMaster, newcomer[1].chat, newcomer[1].m_allowMic),
                         (False, False, True))
        self.assertEqual(newcomer[2].m_user_actionZone, 3)
        # Ann hears of bob once, in the same order, and gets the new description.
        self.assertEqual(ann.receive(60).nb_user, 2)
        self.assertEqual([ann.receive((67, 68, 69)).code for _ in range(3)], [67, 69, 68])
        # Other tokens keep generated ids.
        other = self.client(0, key=KEY)
        other.login("somebody")
        self.assertNotIn(other.user_id, (0, ANN, BOB))
        self.assertFalse(self.peer.cmd(cmd="set", users={"x": {"id": "zz"}})["ok"])
        self.assertFalse(self.peer.cmd(cmd="set", users={"x": {"id": "1", "rights": {"nope": 1}}})["ok"])

    def test_description_settable_and_sent_to_every_channel_of_every_user(self):
        self.assertTrue(self.peer.cmd(cmd="set", description={
            "room_id": "7", "name": "Room 7", "max_user": 10, "duration": 3600, "confidential": True,
            "reserved_slots": [4], "view_follow_id": str(BOB)})["ok"])
        ann = self.join("jt-ann", (0, 1, 2, 4))
        bob = self.join("jt-bob", (0, 1))
        for c in list(ann.values()) + list(bob.values()):
            d = c.receive(60)
            self.assertEqual((d.room_id, d.name, d.max_user, d.duration, d.confidential,
                              d.reserved_slots, d.view_follow_id, d.owner_id),
                             (7, "Room 7", 10, 3600, True, [4], BOB, ANN))
        # Bob's entry (his channel 0) reached every channel of ann: one more each.
        for c in ann.values():
            self.assertEqual(c.receive(60).occupied_slots, [0, 1])
        self.peer.cmd(cmd="set", description={"owner_id": str(BOB), "max_user": None})
        self.assertTrue(self.peer.cmd(cmd="describe")["ok"])
        for c in list(ann.values()) + list(bob.values()):
            d = c.receive(60)
            while d.owner_id != BOB:
                d = c.receive(60)
            self.assertEqual((d.max_user, d.nb_user), (120, 2))
        self.assertFalse(self.peer.cmd(cmd="set", description={"bogus": 1})["ok"])


class SessionActionsTest(MediaTestCase):
    def two(self):
        ann = self.join("jt-ann", (0, 1))
        bob = self.join("jt-bob", (0, 1))
        for c in (ann[0], bob[0]):  # each: its own state and the other's
            c.receive(68)
            c.receive(68)
        return ann, bob

    def test_self_change_and_rights_change(self):
        ann, bob = self.two()
        change = create_message(79)
        change.talkZone, change.listenZone, change.actionZone, change.webcamID = 0x302, 1, 3, 7
        change.hand_up = True
        for c in (ann[0], ann[1]):  # the client sends it on several channels
            c.send(change)
        infos = bob[0].receive(68)
        self.assertEqual((infos.slot, infos.speaking_zones, infos.m_user_actionZone,
                          infos.m_user_webcamId, infos.hand_up), (0, 0x302, 3, 7, True))
        rights = create_message(80)
        rights.m_allowMic = False
        ann[0].send(rights, sender=BOB)
        for c in (ann[0], bob[0]):
            r = c.receive(69)
            self.assertEqual((r.slot, r.m_allowMic, r.m_user_isMaster, r.chat), (1, False, False, True))
        self.peer.wait_records(2, type=79)
        self.peer.cmd(cmd="frame")
        self.assertEqual(bob[0].receive(87).frame.messages, [])  # neither was framed
        # A later newcomer gets the changed state of both.
        carl = self.client(0, key=KEY)
        carl.login("carl")
        by_slot = {}
        for _ in range(6):
            m = carl.receive((68, 69))
            by_slot.setdefault((m.code, m.slot), m)
        self.assertEqual(by_slot[(68, 0)].m_user_actionZone, 3)
        self.assertFalse(by_slot[(69, 1)].m_allowMic)

    def test_update_by_master_changes_the_description_and_kick_disconnects(self):
        ann, bob = self.two()
        update = create_message(81)
        update.m_roomConfidential = True
        update.m_session_max_client = 12
        update.m_roomOpen = False
        update.m_uidToViewFollow = BOB
        update.secrecy = 2
        ann[0].send(update)
        for c in list(ann.values()) + list(bob.values()):
            d = c.receive(60)
            while not d.confidential:
                d = c.receive(60)
            self.assertEqual((d.max_user, d.open, d.view_follow_id, d.secrecy), (12, False, BOB, 2))
        kick = create_message(82)
        kick.m_uidToKick = BOB
        ann[0].send(kick)
        for c in bob.values():
            d = c.receive(64)
            self.assertEqual((d.info, d.session_id), (4, self.session_id()))

    def test_leave_and_destroy(self):
        ann, bob = self.two()
        sid = self.session_id()
        leave = create_message(63)
        leave.session_id = sid
        for c in bob.values():
            c.send(leave)
        d = ann[0].receive(60)
        while d.nb_user != 1:
            d = ann[0].receive(60)
        self.assertEqual(d.occupied_slots, [0])
        self.assertEqual(len(self.peer.wait_records(2, type=63)), 2)
        self.assertEqual([u["user"] for u in self.peer.cmd(cmd="session")["session"]["users"]],
                         [str(ANN)])
        # Bob comes back into slot 1; a 65 from bob is recorded and does nothing.
        again = self.client(0, key=KEY)
        again.login("jt-bob")
        self.assertEqual(again.receive(44).slot_id, 1)
        destroy = create_message(65)
        destroy.session_id = sid
        again.send(destroy)
        self.peer.wait_records(1, type=65)
        self.assertFalse(self.peer.cmd(cmd="session")["session"]["ended"])
        # From the owner: info 0 to the others, the session ends, the next login makes one.
        ann[0].send(destroy)
        self.assertEqual(again.receive(64).info, 0)
        self.peer.wait_records(2, type=65)
        ended = self.peer.cmd(cmd="session")["session"]
        self.assertEqual((ended["ended"], ended["session_id"]), (True, str(sid)))
        fresh = self.client(0, key=KEY)
        fresh.login("jt-bob")
        self.assertEqual(fresh.receive(62).code, 62)
        self.assertNotEqual(self.session_id(), sid)
        self.assertEqual(self.peer.records(event="error"), [])
