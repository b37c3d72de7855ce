# ctest: cost 18
"""The room-server test peer as a process: its start line, login, session, frames,
probes, faults and record, seen through plain sockets and the peer codec."""

import json
import os
import random
import socket
import struct
import subprocess
import tempfile
import time
import unittest

from ... import child
from ... import item_records as ir
from ..codec import (AesCipher, create_message, encode_frame, read_from_byte)
from ..codec.aes import KEYLESS
from ..table import Item, Table

KEY = "00112233445566778899aabbccddeeff"
TIMEOUT = 10.0


class PeerProcess:
    def __init__(self, *args):
        self.proc = subprocess.Popen(child.command("roomserver", *args), env=child.environment(),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the peer did not start")
        self.info = json.loads(line)
        self.control_sock = socket.create_connection(("127.0.0.1", self.info["control"]),
                                                     timeout=TIMEOUT)
        self.control_file = self.control_sock.makefile("rwb")

    def ports(self, channel):
        return self.info["ports"][str(channel)]

    def cmd(self, **command):
        self.control_file.write(json.dumps(command).encode() + b"\n")
        self.control_file.flush()
        return json.loads(self.control_file.readline())

    def records(self, event="frame", **match):
        out = []
        for r in self.cmd(cmd="records")["records"]:
            if r.get("event") != event:
                continue
            if all(r.get(k) == v for k, v in match.items()):
                out.append(r)
        return out

    def wait_records(self, count, event="frame", **match):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            found = self.records(event, **match)
            if len(found) >= count:
                return found
            time.sleep(0.01)
        raise AssertionError("fewer than %d %s records matching %r: %r"
                             % (count, event, match, self.records(event)))

    def close(self):
        try:
            self.control_file.close()
            self.control_sock.close()
        finally:
            self.proc.stdin.close()  # the peer ends when its input closes
            try:
                self.proc.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            self.proc.stdout.close()


class Client:
    """A bare protocol client: frames out, frames in, decoded with the codec."""

    def __init__(self, port, key=""):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.cipher = AesCipher(key) if key else KEYLESS
        self.buf = bytearray()
        self.user_id = 0

    def send(self, msg, sender=None):
        msg.sender_id = self.user_id if sender is None else sender
        self.sock.sendall(encode_frame(msg, cipher=self.cipher))

    def send_raw(self, data):
        self.sock.sendall(data)

    def receive(self, code=None):
        """The next message (of that code, or of one of those codes, skipping others)."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            while self.buf:
                res = read_from_byte(self.buf, self.cipher)
                if res.result in (0, 1):
                    wanted = code if isinstance(code, (set, frozenset, tuple, list)) else (code,)
                    if code is None or res.message.code in wanted:
                        return res.message
                    continue
                if res.result == 3:
                    raise AssertionError("bad frame from the peer: %s" % res.reason)
                break
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no message %r from the peer" % (code,))
            self.sock.settimeout(left)
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("the peer closed the connection")
            self.buf += data

    def login(self, token, authorization=""):
        ask = create_message(42)
        ask.m_tokenBO = token
        ask.m_authorization = authorization
        ask.room_open = True
        self.send(ask, sender=0)
        answer = self.receive(43)
        self.user_id = answer.sender_id
        return answer

    def close(self):
        self.sock.close()


def dispatch(text):
    msg = create_message(100)
    msg.data = text.encode()
    return msg


def ask_dummy(value):
    msg = create_message(76)
    msg.m_dummy = value
    return msg


def self_change(webcam):
    msg = create_message(79)
    msg.webcamID = webcam
    return msg


class PeerTestCase(unittest.TestCase):
    args = ("--rtt-ms", "0", "--frame-ms", "0")

    def setUp(self):
        self.peer = PeerProcess(*self.args)
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.close()
        self.peer.close()

    def client(self, channel=0, port_index=0, key=""):
        c = Client(self.peer.ports(channel)[port_index], key)
        self.clients.append(c)
        return c


class StartTest(PeerTestCase):
    args = ("--channels", "0,4", "--ports", "3", "--rtt-ms", "0", "--frame-ms", "0")

    def test_start_line_lists_every_port_and_the_control_port(self):
        info = self.peer.info
        self.assertEqual(sorted(info["ports"]), ["0", "4"])
        ports = info["ports"]["0"] + info["ports"]["4"] + [info["control"]]
        self.assertEqual(len(ports), 7)
        self.assertEqual(len(set(ports)), 7)
        self.assertEqual(info["pid"], self.peer.proc.pid)
        self.assertEqual(self.peer.cmd(cmd="ping"), {"ok": True})

    def test_bad_control_lines_get_an_error_and_the_peer_goes_on(self):
        for line in (b"not json\n", b"[1, 2]\n", b'{"cmd": "nothing"}\n',
                     b'{"cmd": "close", "client": 99}\n', b'{"cmd": "refuse", "port": 1}\n',
                     b'{"cmd": "inject", "channel": 0}\n'):
            self.peer.control_file.write(line)
            self.peer.control_file.flush()
            reply = json.loads(self.peer.control_file.readline())
            self.assertFalse(reply["ok"], line)
            self.assertIn("error", reply)
        self.assertTrue(self.peer.cmd(cmd="ping")["ok"])

    def test_the_peer_ends_when_its_input_closes(self):
        self.peer.proc.stdin.close()
        self.assertEqual(self.peer.proc.wait(TIMEOUT), 0)


class LoginTest(PeerTestCase):
    def test_one_user_id_per_token_on_every_channel(self):
        a0, a1 = self.client(0), self.client(1)
        b0 = self.client(0)
        ua0, ua1, ub0 = a0.login("tokenA"), a1.login("tokenA"), b0.login("tokenB")
        self.assertEqual(ua0.sender_id, ua1.sender_id)
        self.assertNotEqual(ua0.sender_id, ub0.sender_id)
        self.assertNotEqual(ua0.sender_id, 0)
        self.assertEqual(ua0.m_error_id, 0)
        self.assertTrue(ua0.m_authorization)
        self.assertEqual(ua0.m_authorization, ua1.m_authorization)
        asks = self.peer.wait_records(3, type=42)
        self.assertEqual([r["fields"]["m_tokenBO"] for r in asks], ["tokenA", "tokenA", "tokenB"])
        self.assertTrue(all(r["aes"] is False for r in asks))

    def test_the_status_set_for_a_channel_is_answered_and_no_session_follows(self):
        self.peer.cmd(cmd="set", login_status={"2": 1})
        video = self.client(2)
        self.assertEqual(video.login("tok").m_error_id, 1)
        logical = self.client(0)
        self.assertEqual(logical.login("tok").m_error_id, 0)
        self.assertEqual(logical.receive().code, 62)
        self.assertEqual(self.peer.cmd(cmd="session")["session"]["users"][0]["slot"], 0)
        clients = {c["channel"]: c for c in self.peer.cmd(cmd="clients")["clients"]}
        self.assertFalse(clients[2]["in_session"])
        self.assertTrue(clients[0]["in_session"])


class KeyTest(PeerTestCase):
    args = ("--key", KEY, "--rtt-ms", "0", "--frame-ms", "0")

    def test_frames_are_recorded_with_their_aes_step_and_length(self):
        keyed = self.client(0, key=KEY)
        keyed.login("tok")
        keyed.send(create_message(116))
        plain = self.client(1)
        plain.send(create_message(116))
        records = self.peer.wait_records(2, type=116)
        by_channel = {r["channel"]: r for r in records}
        self.assertEqual((by_channel[0]["aes"], by_channel[0]["length"]), (True, 28))
        self.assertEqual((by_channel[1]["aes"], by_channel[1]["length"]), (False, 22))
        login = self.peer.records(type=42)[0]
        self.assertFalse(login["aes"])

    def test_the_peer_answers_under_the_session_key(self):
        c = self.client(0, key=KEY)
        c.login("tok")
        created = c.receive()  # decoded under the key: it took the AES step
        self.assertEqual(created.code, 62)


class SessionTest(PeerTestCase):
    def test_creator_then_joiner_with_descriptions(self):
        a = self.client(0)
        a.login("A")
        created = a.receive()
        self.assertEqual(created.code, 62)
        self.assertNotEqual(created.session_id, 0)
        desc = a.receive()
        self.assertEqual((desc.code, desc.owner_id), (60, a.user_id))
        self.assertEqual(a.receive(67).m_user_ids, a.user_id)

        b = self.client(0)
        b.login("B")
        joined = b.receive()
        self.assertEqual((joined.code, joined.session_id, joined.error_id, joined.slot_id),
                         (44, created.session_id, 0, 1))
        self.assertEqual(b.receive().code, 60)
        seen = {b.receive(67).m_user_ids, b.receive(67).m_user_ids}
        self.assertEqual(seen, {a.user_id, b.user_id})
        self.assertEqual(a.receive(67).m_user_ids, b.user_id)

        # A later channel of the joiner joins the same session, without user descriptions.
        b4 = self.client(4)
        b4.login("B")
        self.assertEqual(b4.receive().code, 44)
        self.assertEqual(b4.receive().code, 60)

    def test_a_joiner_gets_the_session_connect_the_test_set(self):
        self.client(0).login("A")
        self.peer.cmd(cmd="set", session_connect={"error": 1, "slot": 5})
        b = self.client(0)
        b.login("B")
        joined = b.receive(44)
        self.assertEqual((joined.error_id, joined.slot_id), (1, 5))
        self.peer.cmd(cmd="set", session_connect={"session_id": 0})
        c = self.client(1)
        c.login("C")
        self.assertEqual(c.receive(44).session_id, 0)
        # The refused user took no slot: the next free one went to C, the one after to D.
        self.peer.cmd(cmd="set", session_connect=None)
        d = self.client(0)
        d.login("D")
        self.assertEqual(d.receive(44).slot_id, 2)
        slots = {u["token"]: u["slot"] for u in self.peer.cmd(cmd="session")["session"]["users"]}
        self.assertEqual(slots, {"A": 0, "C": 1, "D": 2})


class FrameTest(PeerTestCase):
    def test_logical_messages_of_all_users_in_one_numbered_frame_in_arrival_order(self):
        a, b = self.client(0), self.client(0)
        a.login("A")
        b.login("B")
        a.send(dispatch("a1"))
        self.peer.wait_records(1, type=100)
        b.send(dispatch("b1"))
        self.peer.wait_records(2, type=100)
        a.send(create_message(116))   # recorded, never framed
        a.send(create_message(118))
        a.send(ask_dummy(7))
        a.send(dispatch("a2"))
        self.peer.wait_records(3, type=100)
        self.peer.wait_records(1, type=118)
        self.assertEqual(self.peer.cmd(cmd="frame")["frame"], 1)
        self.assertEqual(self.peer.cmd(cmd="frame")["frame"], 2)
        # A dispatch goes to everyone but its sender; every other message to everyone.
        expected = {a: [(100, b"b1", b.user_id), (76, None, a.user_id)],
                    b: [(100, b"a1", a.user_id), (76, None, a.user_id), (100, b"a2", a.user_id)]}
        for c in (a, b):
            first = c.receive(87)
            self.assertEqual(first.frame.frame_id, 1)
            self.assertEqual([(m.code, m.data if m.code == 100 else None, m.sender_id)
                              for m in first.frame.messages], expected[c])
            second = c.receive(87)
            self.assertEqual((second.frame.frame_id, second.frame.messages), (2, []))

    def test_dispatch_echo_sends_dispatches_back_to_their_sender(self):
        a, b = self.client(0), self.client(0)
        a.login("A")
        b.login("B")
        self.assertTrue(self.peer.cmd(cmd="set", dispatch_echo=True)["ok"])
        a.send(dispatch("a1"))
        self.peer.wait_records(1, type=100)
        self.peer.cmd(cmd="frame")
        for c in (a, b):
            self.assertEqual([m.data for m in c.receive(87).frame.messages], [b"a1"])

    def test_a_channel_stalled_for_frames_gets_none(self):
        a, b = self.client(0), self.client(0)
        a.login("A")
        b.login("B")
        clients = self.peer.cmd(cmd="clients")["clients"]
        self.peer.cmd(cmd="stall", mode="frames", client=clients[0]["client"])
        self.peer.cmd(cmd="frame")
        self.peer.cmd(cmd="resume", mode="frames", client=clients[0]["client"])
        self.peer.cmd(cmd="frame")
        self.assertEqual(a.receive(87).frame.frame_id, 2)
        self.assertEqual(b.receive(87).frame.frame_id, 1)

    def test_a_channel_stalled_for_frames_with_hold_gets_them_at_the_resume(self):
        a, b = self.client(0), self.client(0)
        a.login("A")
        b.login("B")
        clients = self.peer.cmd(cmd="clients")["clients"]
        self.peer.cmd(cmd="stall", mode="frames", hold=True, client=clients[0]["client"])
        b.send(dispatch("b1"))
        self.peer.wait_records(1, type=100)
        self.peer.cmd(cmd="frame")
        self.peer.cmd(cmd="frame")
        self.assertEqual(b.receive(87).frame.frame_id, 1)
        self.assertEqual(b.receive(87).frame.frame_id, 2)
        self.peer.cmd(cmd="resume", mode="frames", client=clients[0]["client"])
        self.peer.cmd(cmd="frame")
        first = a.receive(87)
        self.assertEqual((first.frame.frame_id, [m.data for m in first.frame.messages]), (1, [b"b1"]))
        self.assertEqual([a.receive(87).frame.frame_id for _ in range(2)], [2, 3])


class PeriodicTest(PeerTestCase):
    args = ("--frame-ms", "20", "--rtt-ms", "100")

    def test_frames_and_probes_arrive_on_their_own(self):
        a = self.client(0)
        a.login("A")
        numbers = [a.receive(87).frame.frame_id for _ in range(3)]
        self.assertEqual(numbers, [numbers[0], numbers[0] + 1, numbers[0] + 2])
        probe = a.receive(130)
        self.assertFalse(probe.m_ack)
        answer = probe.clone()
        answer.m_ack = True
        a.send(answer)
        record = self.peer.wait_records(1, type=130)[0]
        self.assertTrue(record["fields"]["m_ack"])
        self.assertGreaterEqual(record["rtt_ms"], 0)


class RttTest(PeerTestCase):
    def test_requests_are_answered_with_an_acknowledged_copy(self):
        c = self.client(1)
        for counter in (7, 8):
            probe = create_message(130)
            probe.send_time, probe.m_packet_size, probe.message_count = 1234, 5000, 3
            probe.counter = counter
            c.send(probe)
            answer = c.receive(130)
            self.assertTrue(answer.m_ack)
            self.assertEqual((answer.send_time, answer.m_packet_size, answer.message_count,
                              answer.counter), (1234, 5000, 3, counter))
            if counter == 7:
                self.assertEqual(answer.m_timeBetweenTwoMessage, 0)

    def test_own_request_on_command_counts_what_the_peer_sent(self):
        c = self.client(0)
        c.login("A")
        self.peer.cmd(cmd="rtt", channel=0)
        first = c.receive(130)
        self.assertFalse(first.m_ack)
        self.assertGreater(first.m_packet_size, 0)  # the login answer and the session
        self.assertGreaterEqual(first.message_count, 3)
        self.peer.cmd(cmd="rtt", channel=0)
        second = c.receive(130)
        self.assertEqual(second.counter, first.counter + 1)


class FaultTest(PeerTestCase):
    args = ("--ports", "2", "--rtt-ms", "0", "--frame-ms", "0")

    def test_refuse_hold_and_serve_a_port(self):
        port = self.peer.ports(0)[0]
        self.assertEqual(self.peer.cmd(cmd="refuse", port=port)["state"], "refuse")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.assertEqual(self.peer.cmd(cmd="hold", port=port)["state"], "hold")
        with self.assertRaises(socket.timeout):
            socket.create_connection(("127.0.0.1", port), timeout=0.3)
        self.assertEqual(self.peer.cmd(cmd="serve", port=port)["state"], "serve")
        self.client(0).login("A")
        # The other port of the channel was never touched.
        self.client(0, 1).login("B")

    def test_close_a_client(self):
        c = self.client(0)
        c.login("A")
        client_id = self.peer.cmd(cmd="clients")["clients"][0]["client"]
        self.assertEqual(self.peer.cmd(cmd="close", client=client_id)["closed"], [client_id])
        with self.assertRaises(ConnectionError):
            while True:
                c.receive()
        self.peer.wait_records(1, event="close", client=client_id)

    def test_stall_holds_reading_and_sending(self):
        c = self.client(0)
        c.login("A")
        c.receive(68)  # the last of the session start
        self.peer.cmd(cmd="stall", channel=0)
        c.send(create_message(116))
        self.peer.cmd(cmd="rtt", channel=0)
        c.sock.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            c.sock.recv(1)
        self.assertEqual(self.peer.records(type=116), [])
        self.peer.cmd(cmd="resume", channel=0)
        self.assertEqual(c.receive(130).code, 130)
        self.peer.wait_records(1, type=116)

    def test_inject_message_raw_and_built_frames(self):
        c = self.client(0)
        c.login("A")
        c.receive(68)  # the last of the session start: its own user's state
        self.peer.cmd(cmd="inject", channel=0, message={
            "code": 44, "sender": "5", "fields": {"session_id": "77", "error_id": 0, "slot_id": 9}})
        joined = c.receive()
        self.assertEqual((joined.code, joined.sender_id, joined.session_id, joined.slot_id),
                         (44, 5, 77, 9))
        self.peer.cmd(cmd="inject", channel=0, raw="00ff")
        self.assertEqual(bytes(c.sock.recv(2)), b"\x00\xff")

        cases = {
            "wrong constant": ({"code": 116, "protocol_constant": 1}, "Header Invalid"),
            "wrong end marker": ({"code": 116, "end_marker": 1}, "tail invalid"),
            "unknown code": ({"code": 58}, "Unknown ID : 58"),
        }
        for name, (fields, line) in cases.items():
            with self.subTest(name):
                self.peer.cmd(cmd="inject", channel=0, build=fields)
                buf = bytearray()
                while len(buf) < 22:
                    buf += c.sock.recv(22 - len(buf))
                res = read_from_byte(buf)
                self.assertEqual(res.result, 3)
                self.assertTrue(any(line in l for l in res.lines), res.lines)
        self.peer.cmd(cmd="inject", channel=0, build={"code": 116, "length": 0x7FFFFFF0})
        buf = bytearray()
        while len(buf) < 22:
            buf += c.sock.recv(22 - len(buf))
        self.assertEqual(struct.unpack_from("<I", buf, 0)[0], 0x7FFFFFF0)

    def test_malformed_bytes_from_a_client_are_recorded_and_later_frames_read(self):
        c = self.client(0)
        c.send_raw(b"\x30\x00\x00\x00" + bytes(40))   # a header that is not a frame's
        self.peer.wait_records(1, event="bad")
        c.send(create_message(116))
        self.peer.wait_records(1, type=116)


# -- the table and its arbitration ------------------------------------------------------
X, Y, Z, C, M1, M2 = 3355443, 3355444, 3355445, 3355450, 3355451, 3355452
MISSING = 3355499


def prop(pid, *values):
    return {"id": pid, "property": {"type": 1, "values": list(values)}}


def record(rid, owner=0, props=(), members=(), lockers=(), flags=(), cls="Card", parent=50,
           zone=3):
    return ir.encode_record({
        "id": rid, "type": 1, "class": cls, "name": "", "owner": str(owner),
        "lockers": [str(v) for v in lockers], "flags": [str(v) for v in flags], "zone": zone,
        "parent": parent, "properties": list(props), "members": list(members)})


def resource_record(rid, kind, location, owner=0, parent=0, entries=()):
    """A resource's synchronised form: entry 0 and the given (key, bytes) entries."""
    return ir.encode_resource({
        "id": rid, "type": 0, "class": "", "name": "", "owner": str(owner), "lockers": [], "flags": [],
        "zone": 1, "parent": parent,
        "entries": [{"key": 0, "bytes": bytes([kind, location]).hex()}]
                   + [{"key": k, "bytes": v.hex()} for k, v in entries], "members": []})


def ask(code, **fields):
    msg = create_message(code)
    for name, value in fields.items():
        setattr(msg, name, value)
    return msg


class ArbitrationTest(PeerTestCase):
    """Two bare clients on channel 0: A created the session, B joined it."""

    def setUp(self):
        super().setUp()
        self.a, self.b = self.client(0), self.client(0)
        self.a.login("A")
        self.b.login("B")
        self.A, self.B = self.a.user_id, self.b.user_id
        self.seen = 0

    def send(self, client, msg):
        """Sends one request and waits until the peer has handled it."""
        client.send(msg)
        self.seen += 1
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            frames = [r for r in self.peer.cmd(cmd="records")["records"]
                      if r.get("event") == "frame" and r.get("channel") == 0 and r.get("type") != 42]
            if len(frames) >= self.seen:
                return
            time.sleep(0.005)
        raise AssertionError("the peer did not take request %d" % self.seen)

    def frame(self, *clients):
        """Sends the next frame; each client's messages in it, by client."""
        number = self.peer.cmd(cmd="frame")["frame"]
        out = {}
        for c in clients or (self.a, self.b):
            got = c.receive(87)
            self.assertEqual(got.frame.frame_id, number)
            out[c] = got.frame.messages
        return out

    def add(self, data, client=None):
        self.send(client or self.a, ask(110, item=data))

    def table(self):
        reply = self.peer.cmd(cmd="table")
        items = {i["id"]: i for i in ir.decode_list(bytes.fromhex(reply["items"]))["items"]}
        entries = {e["id"]: e for e in reply["entries"]}
        return items, entries

    def dropped(self):
        return [(r["type"], r.get("item"), r["reason"]) for r in self.peer.cmd(cmd="dropped")["dropped"]]

    def test_add_keeps_the_record_and_drops_a_duplicate(self):
        self.add(record(X, lockers=[5]))
        self.add(record(X, cls="Other"), self.b)
        self.add(record(0))
        self.send(self.a, ask(140, item=bytes([1]) + struct.pack("<I", Y) + b"opaque"))
        self.send(self.b, ask(140, item=bytes([1]) + struct.pack("<I", Y) + b"again"))
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, bytes(m.data), m.sender_id) for m in frames[c]],
                             [(111, record(X, lockers=[5]), self.A),
                              (141, bytes([1]) + struct.pack("<I", Y) + b"opaque", self.A)])
        self.assertEqual(self.dropped(), [(110, X, "duplicate id"), (110, 0, "id 0"),
                                          (140, Y, "duplicate id")])
        items, entries = self.table()
        self.assertEqual(list(items), [X])
        self.assertEqual(items[X]["class"], "Card")
        self.assertEqual(entries[X]["lockers"], ["5"])

    def test_resources_are_recorded_decoded_and_kept_as_they_came(self):
        picture = resource_record(Y, 1, 4, owner=self.A, entries=[
            (1, struct.pack("<H", 5) + b"a.png"),
            (2, struct.pack("<8HBB", 0, 0, 64, 32, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 0))])
        sub = resource_record(Z, 1, 4, owner=self.A, parent=Y, entries=[
            (1, struct.pack("<H", 5) + b"a.png"),
            (2, struct.pack("<8HBB", 10, 20, 30, 40, 1, 2, 3, 4, 0, 0))])
        stream = resource_record(X, 7, 4, owner=self.A, entries=[(1, struct.pack("<QHHB", self.A, 640, 480, 2))])
        for data in (picture, sub, stream):
            self.send(self.a, ask(140, item=data))
        self.send(self.a, ask(140, item=bytes([1]) + struct.pack("<I", 77) + b"opaque"))
        frames = self.frame()
        self.assertEqual([bytes(m.data) for m in frames[self.b]], [picture, sub, stream,
                                                                  bytes([1]) + struct.pack("<I", 77) + b"opaque"])
        got = self.peer.wait_records(4, event="resource")
        self.assertTrue(all(r["type"] == 140 and r["channel"] == 0 for r in got))
        first, second, third, bad = got
        self.assertEqual((first["resource"]["kind"], first["resource"]["location"]), (1, 4))
        self.assertEqual(first["resource"]["owner"], str(self.A))
        self.assertEqual(first["resource"]["entries"][1]["path"], "a.png")
        self.assertEqual(first["resource"]["entries"][2]["width"], 64)
        self.assertTrue(first["same"])
        image = second["resource"]["entries"][2]
        self.assertEqual(second["resource"]["parent"], Y)
        self.assertEqual((image["x"], image["y"], image["width"], image["height"], image["borders"]),
                         (10, 20, 30, 40, [1, 2, 3, 4]))
        self.assertEqual(third["resource"]["entries"][1]["width"], 640)
        self.assertEqual(third["resource"]["entries"][1]["owner"], str(self.A))
        self.assertIn("error", bad)
        self.assertNotIn("resource", bad)

    def test_acquire_grants_and_refusals(self):
        self.add(record(X))
        self.add(record(Y, owner=self.A))
        self.add(record(Z))
        self.add(record(C, members=[record(M1)]))
        self.frame()
        A, B = self.A, self.B
        # (asker, code, ids, refuse all, granted, ids whose records come back, owners after)
        cases = [
            ("A", 103, [X], False, True, [X], {X: A}),
            ("A", 103, [Y], False, True, [], {Y: A}),
            ("B", 103, [Y], False, False, [], {Y: A}),
            ("B", 103, [Z, MISSING], False, False, [], {Z: 0}),
            ("A", 103, [C, M1], False, True, [C, M1], {C: A, M1: A}),
            ("B", 102, [Y], False, True, [Y], {Y: B}),
            ("B", 103, [Z], True, False, [], {Z: 0}),
            ("A", 102, [Z], True, True, [Z], {Z: A}),
            ("B", 102, [Z, MISSING], False, True, [Z], {Z: A}),
        ]
        for who, code, ids, refuse, granted, records, owners in cases:
            with self.subTest(who=who, code=code, ids=ids, refuse=refuse):
                asker, other = (self.a, self.b) if who == "A" else (self.b, self.a)
                self.peer.cmd(cmd="set", refuse_acquire=refuse)
                self.send(asker, ask(code, m_frameID=1, m_time=2, m_itemsID=ids))
                frames = self.frame()
                if granted:
                    for c in (self.a, self.b):
                        [ret] = frames[c]
                        self.assertEqual((ret.code, ret.m_OK, ret.m_itemsID, ret.sender_id),
                                         (104, True, ids, asker.user_id))
                        states = ir.Reader(ret.data)
                        got = []
                        while states.left():
                            got.append(ir.decode_record(states.block("state")))
                        self.assertEqual([g["id"] for g in got], records)
                        self.assertTrue(all(g["owner"] == str(asker.user_id) for g in got) or MISSING in ids)
                else:
                    self.assertEqual(frames[self.a] + frames[self.b], [])
                    # The refusal comes to the asker alone, after the frame.
                    refusal = asker.receive(104)
                    self.assertEqual((refusal.m_OK, refusal.m_itemsID, bytes(refusal.data)),
                                     (False, ids, b""))
                    self.peer.cmd(cmd="frame")
                    self.assertEqual(other.receive((87, 104)).code, 87)
                    self.assertEqual(asker.receive((87, 104)).code, 87)
                _, entries = self.table()
                for rid, owner in owners.items():
                    self.assertEqual(entries[rid]["owner"], str(owner), rid)
        # The member's owner travels inside its container's record.
        items, _ = self.table()
        self.assertEqual(items[C]["members"][0]["owner"], str(A))
        self.assertEqual(self.dropped(), [])

    def test_release_by_the_owner_and_by_another(self):
        self.add(record(X, owner=self.A, members=[record(M1, owner=self.A)]))
        self.frame()
        self.send(self.b, ask(105, item=record(X, owner=self.B, props=[prop(8, 9)])))
        released = record(X, owner=self.A, props=[prop(8, 1)])
        self.send(self.a, ask(105, item=released))
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, bytes(m.data), m.m_itemID, m.sender_id) for m in frames[c]],
                             [(106, released, X, self.A)])
        self.assertEqual(self.dropped(), [(105, X, "not the owner")])
        items, _ = self.table()
        self.assertEqual(items[X]["owner"], "0")
        self.assertEqual(items[X]["members"][0]["owner"], "0")
        self.assertEqual(items[X]["properties"][0]["property"]["values"], [1])

    def test_lock_and_unlock_send_the_whole_list(self):
        self.add(record(X))
        self.frame()
        steps = [(self.a, 107, [self.A]), (self.b, 107, [self.A, self.B]),
                 (self.a, 107, [self.A, self.B]), (self.a, 108, [self.B]), (self.b, 108, [])]
        for client, code, lockers in steps:
            with self.subTest(code=code, lockers=lockers):
                self.send(client, ask(code, m_itemID=X))
                for c, messages in self.frame().items():
                    self.assertEqual([(m.code, m.m_itemID, m.lockers, m.sender_id) for m in messages],
                                     [(109, X, lockers, client.user_id)])
        self.send(self.a, ask(107, m_itemID=MISSING))
        self.assertEqual(self.dropped(), [(107, MISSING, "unknown item")])

    def test_update_is_applied_as_a_client_reads_it(self):
        kept = dict(lockers=[7], flags=[16])
        # (stored owner, sender, change record, expected owner, property 8, property 9, dropped)
        cases = [
            ("owner", "A", record(X, owner=self.A, props=[prop(8, 2)]), self.A, [2], [1], False),
            ("free", "B", record(X, owner=0, props=[prop(9, 3)]), 0, [1], [3], False),
            ("other", "B", record(X, owner=self.B, props=[prop(8, 4)]), self.A, [1], [1], True),
            ("unreadable entry", "A", record(X, owner=self.A, props=[{"id": 8, "bytes": ""}]),
             self.A, [1], [1], False),
        ]
        for name, who, change, owner, p8, p9, dropped in cases:
            with self.subTest(name):
                self.peer.cmd(cmd="records")
                stored = self.A if name != "free" else 0
                rid = X + len(self.table()[0])
                change = change[:1] + struct.pack("<I", rid) + change[5:]
                self.add(record(rid, owner=stored, props=[prop(8, 1), prop(9, 1)], **kept))
                self.frame()
                sender = self.a if who == "A" else self.b
                self.send(sender, ask(112, data=change, m_itemID=rid))
                frames = self.frame()
                if dropped:
                    self.assertEqual(frames[self.a] + frames[self.b], [])
                    self.assertEqual(self.dropped()[-1], (112, rid, "not the owner"))
                else:
                    for c in (self.a, self.b):
                        self.assertEqual([(m.code, bytes(m.data), m.m_itemID, m.sender_id)
                                          for m in frames[c]], [(113, change, rid, sender.user_id)])
                item = self.table()[0][rid]
                self.assertEqual(item["owner"], str(owner))
                self.assertEqual((item["lockers"], item["flags"]), (["7"], ["16"]))
                values = {p["id"]: p["property"]["values"] for p in item["properties"]}
                self.assertEqual((values[8], values[9]), (p8, p9))

    def test_members_are_merged_by_id_and_never_removed(self):
        self.add(record(C, members=[record(M1, props=[prop(8, 1), prop(9, 1)])]))
        self.frame()
        change = record(C, members=[record(M1, props=[prop(8, 2)]), record(M2)])
        self.send(self.a, ask(112, data=change, m_itemID=C))
        self.send(self.a, ask(112, data=record(C), m_itemID=C))
        # A member is found inside its container's record.
        self.send(self.b, ask(112, data=record(M2, props=[prop(9, 5)]), m_itemID=M2))
        self.frame()
        items, entries = self.table()
        members = {m["id"]: m for m in items[C]["members"]}
        self.assertEqual(sorted(members), [M1, M2])
        values = {p["id"]: p["property"]["values"] for p in members[M1]["properties"]}
        self.assertEqual(values, {8: [2], 9: [1]})
        self.assertEqual(members[M2]["properties"][0]["property"]["values"], [5])
        self.assertEqual((entries[M1]["member_of"], entries[M2]["member_of"]), (C, C))
        self.assertEqual(self.dropped(), [])

    def test_try_change_leaves_the_item_free(self):
        self.add(record(X, owner=self.A))
        self.add(record(Y, owner=self.A))
        self.frame()
        change = record(X, owner=self.A, props=[prop(8, 6)])
        self.send(self.a, ask(122, data=change, m_itemID=X))
        self.send(self.b, ask(122, data=record(Y, owner=self.B), m_itemID=Y))
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, bytes(m.data), m.m_itemID, m.sender_id) for m in frames[c]],
                             [(123, change, X, self.A)])
        items, _ = self.table()
        self.assertEqual((items[X]["owner"], items[Y]["owner"]), ("0", str(self.A)))
        self.assertEqual(items[X]["properties"][0]["property"]["values"], [6])
        self.assertEqual(self.dropped(), [(122, Y, "not the owner")])

    def test_removals_are_relayed(self):
        self.add(record(X))
        self.add(record(Y))
        self.send(self.a, ask(140, item=bytes([1]) + struct.pack("<I", Z) + b"res"))
        self.frame()
        self.send(self.b, ask(114, m_itemID=X))
        self.send(self.b, ask(142, m_itemID=Z))
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, m.m_itemID, m.sender_id) for m in frames[c]],
                             [(115, X, self.B), (143, Z, self.B)])
        reply = self.peer.cmd(cmd="table")
        self.assertEqual([i["id"] for i in ir.decode_list(bytes.fromhex(reply["items"]))["items"]], [Y])
        self.assertEqual(reply["resources"], "030000")

    def test_the_room_chat_is_kept_for_joiners(self):
        self.send(self.a, ask(100, data="bonjour".encode(), m_messageID=1, zone=255))
        self.send(self.a, ask(100, data=b"psst", m_messageID=1, zone=4))
        self.send(self.b, ask(100, data=b"sys", m_messageID=2, zone=4))
        self.send(self.a, ask(119))
        self.send(self.b, ask(116))
        self.frame()
        chat = self.b.receive(121)
        count, = struct.unpack_from("<H", chat.data, 0)
        self.assertEqual(count, 2)
        sender, _, zone, length = struct.unpack_from("<QqBH", chat.data, 2)
        self.assertEqual((sender, zone, bytes(chat.data[21:21 + length])), (self.A, 255, b"bonjour"))
        # A clear of zone 4 takes "psst"; a client's ALL_CHAT replaces the chat and is relayed.
        self.send(self.b, ask(100, data=b"", m_messageID=4, zone=4))
        blob = struct.pack("<H", 1) + struct.pack("<QqBH", 9, 5, 3, 2) + b"hi"
        self.send(self.a, ask(121, data=blob))
        frames = self.frame()
        self.assertEqual([(m.code, bytes(m.data)) for m in frames[self.b] if m.code == 121], [(121, blob)])
        self.assertEqual([m.code for m in frames[self.a] if m.code == 121], [])
        self.send(self.b, ask(116))
        self.frame()
        self.assertEqual(bytes(self.b.receive(121).data), blob)

    def test_the_table_waits_for_the_creators_end_of_init(self):
        self.add(record(Y, owner=self.A))
        self.add(record(X))
        self.add(record(3))                  # a system id stays out of the list
        self.send(self.a, ask(140, item=bytes([1]) + struct.pack("<I", Z) + b"res"))
        self.send(self.b, ask(116))
        self.frame()
        self.send(self.b, ask(119))          # only the creator's end counts
        self.send(self.a, ask(113, data=record(X, owner=self.A), m_itemID=X))
        frames = self.frame()
        self.assertEqual(frames[self.a] + frames[self.b], [])
        self.send(self.a, ask(119))
        self.send(self.a, ask(107, m_itemID=X))
        frames = self.frame()
        self.assertEqual([m.code for m in frames[self.b]], [109])
        table = self.b.receive((87, 117, 121))
        self.assertEqual(table.code, 117)
        self.assertEqual(table.sender_id, self.B)
        items_length = struct.unpack_from("<I", table.data, 0)[0]
        items = ir.decode_list(table.data[4:4 + items_length])["items"]
        resources = ir.Reader(table.data, 8 + items_length + 1)
        self.assertEqual(resources.num("H", "count"), 1)
        self.assertEqual(resources.block("resource"), bytes([1]) + struct.pack("<I", Z) + b"res")
        self.assertEqual([(i["id"], i["owner"], i["lockers"]) for i in items],
                         [(X, "0", [str(self.A)]), (Y, str(self.A), [])])
        chat = self.b.receive((87, 117, 121))
        self.assertEqual((chat.code, bytes(chat.data)), (121, b"\x00\x00"))
        self.assertEqual(bytes.fromhex(self.peer.cmd(cmd="table")["items"]),
                         table.data[4:4 + items_length])
        # Nothing for the creator; a later ask is answered after the next frame.
        self.send(self.b, ask(116))
        self.frame()
        self.assertEqual(self.b.receive((87, 117)).code, 117)
        self.peer.cmd(cmd="frame")
        self.assertEqual(self.a.receive((87, 117, 121)).code, 87)
        self.assertEqual(self.dropped(), [(113, None, "a server message sent by a client")])

    def test_controls_drop_a_type_and_list_the_table(self):
        self.add(record(X, members=[record(M1)]))
        self.peer.cmd(cmd="set", drop_type=107)
        self.send(self.b, ask(107, m_itemID=X))
        self.peer.cmd(cmd="set", drop_type=None)
        self.send(self.a, ask(107, m_itemID=M1))
        self.send(self.a, ask(103, m_itemsID=[X]))
        self.frame()
        self.assertEqual(self.dropped(), [(107, None, "type dropped on command")])
        reply = self.peer.cmd(cmd="table")
        self.assertEqual(reply["frame"], 1)
        self.assertEqual(reply["entries"], [
            {"id": X, "owner": str(self.A), "lockers": [], "member_of": None},
            {"id": M1, "owner": str(self.A), "lockers": [str(self.A)], "member_of": X}])
        self.assertFalse(self.peer.cmd(cmd="set", drop_type="107")["ok"])
        self.assertFalse(self.peer.cmd(cmd="set", refuse_acquires=True)["ok"])


    def test_the_peer_adds_sprites_and_moves_one_as_another_user_would(self):
        reply = self.peer.cmd(cmd="sprites", items=[
            {"id": X, "x": -150, "y": 0, "z": 10, "color": [255, 0, 0, 255]},
            {"id": Y, "x": 0, "y": 0, "z": 1, "w": 4000, "h": 4000, "color": [128, 128, 128, 255]}])
        self.assertEqual(reply, {"ok": True, "added": [X, Y]})
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, m.sender_id) for m in frames[c]], [(111, 0), (111, 0)])
        added = ir.decode_record(bytes(frames[self.a][0].data))
        self.assertEqual((added["id"], added["type"], added["parent"], added["owner"]), (X, 1, 65, "0"))
        props = {p["id"]: p["property"]["values"] for p in added["properties"]}
        self.assertEqual(props, {1: [-150.0, 0.0, 10.0, 0.0], 5: [1], 8: [100.0, 100.0],
                                 19: [255, 0, 0, 255]})
        items, _ = self.table()
        self.assertEqual(sorted(items), [X, Y])
        # An id already on the table is refused, and nothing is sent.
        self.assertFalse(self.peer.cmd(cmd="sprites", items=[{"id": X, "x": 0, "y": 0}])["ok"])

        self.assertEqual(self.peer.cmd(cmd="move_item", id=X, x=-150, y=120), {"ok": True, "moved": X})
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, m.m_itemID, m.sender_id) for m in frames[c]], [(113, X, 0)])
        moved = ir.decode_record(bytes(frames[self.b][0].data))
        position = [p["property"]["values"] for p in moved["properties"] if p["id"] == 1]
        self.assertEqual(position, [[-150.0, 120.0, 10.0, 0.0]], "z and angle kept")
        items, _ = self.table()
        self.assertEqual([p["property"]["values"] for p in items[X]["properties"] if p["id"] == 1],
                         [[-150.0, 120.0, 10.0, 0.0]])
        self.assertFalse(self.peer.cmd(cmd="move_item", id=Z, x=0, y=0)["ok"])

    def test_the_worlds_sprites_come_once_with_the_creators_end_of_init(self):
        sprites = [{"id": X, "x": -150, "y": 0, "z": 10, "color": [255, 0, 0, 255]},
                   {"id": Y, "x": 0, "y": 0, "z": 1, "w": 4000, "h": 4000}]
        self.assertTrue(self.peer.cmd(cmd="set", table_sprites=sprites)["ok"])
        self.send(self.b, ask(119))          # only the creator's end counts
        frames = self.frame()
        self.assertEqual(frames[self.a] + frames[self.b], [])
        self.send(self.a, ask(119))
        self.send(self.a, ask(119))          # a second end lays nothing more
        frames = self.frame()
        for c in (self.a, self.b):
            self.assertEqual([(m.code, m.sender_id) for m in frames[c]], [(111, 0), (111, 0)])
        items, _ = self.table()
        self.assertEqual(sorted(items), [X, Y])
        self.assertEqual({p["id"]: p["property"]["values"] for p in items[X]["properties"]}[1],
                         [-150.0, 0.0, 10.0, 0.0])
        for bad in ({"id": X}, [1, 2]):
            with self.subTest(bad=bad):
                self.assertFalse(self.peer.cmd(cmd="set", table_sprites=bad)["ok"])


class WorldFileTest(unittest.TestCase):
    """--world: the key and the settings of a world file's "roomserver" object."""

    def start(self, world):
        folder = tempfile.TemporaryDirectory(prefix="roomserver-world-")
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "world.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(world if isinstance(world, str) else json.dumps(world))
        return subprocess.Popen(child.command("roomserver", "--world", path, "--frame-ms", "0", "--rtt-ms", "0"),
                                env=child.environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def test_the_key_and_settings_apply_and_bad_files_are_refused(self):
        proc = self.start({"roomserver": {"key": KEY, "settings": {
            "users": {"tok": {"id": "de30", "name": "demo"}}, "description": {"room_id": "42"}}}})
        try:
            info = json.loads(proc.stdout.readline())
            self.assertEqual(info["key"], KEY)
            c = Client(info["ports"]["0"][0], KEY)
            try:
                self.assertEqual(c.login("tok").sender_id, 0xde30)
            finally:
                c.close()
        finally:
            proc.stdin.close()
            self.assertEqual(proc.wait(TIMEOUT), 0)
            proc.stdout.close()
            proc.stderr.close()
        # (world file text, what the error names)
        cases = [("not json", "world.json"),
                 (json.dumps({"roomserver": []}), "roomserver"),
                 (json.dumps({"roomserver": {"settings": {"colour": 1}}}), "unknown settings: colour")]
        for text, named in cases:
            with self.subTest(named=named):
                proc = self.start(text)
                out, err = proc.communicate(timeout=TIMEOUT)
                self.assertEqual((proc.returncode, out), (2, b""))
                self.assertIn(named, err.decode())


class TableReaderTest(unittest.TestCase):
    """The table reads a record into a stored item the way a client's item reads it."""

    def stored(self, table, data):
        item, reason = table.add(data)
        self.assertIsNone(reason)
        return item

    def test_records_change_the_stored_item_as_a_client_reader_does(self):
        v2 = ir.encode_record({"version": 2, "id": X, "type": 1, "owner": "1", "parent": 50,
                               "properties": [prop(8, 1)]})
        v1 = ir.encode_record({"version": 1, "id": X, "owner": "9", "parent": 60, "lockers": [],
                               "properties": [prop(8, 3)]})
        cut = record(X, owner=2, props=[prop(8, 5), prop(9, 5)])
        # (name, record, result, expected fields)
        cases = [
            ("version 2 has no zone byte", v2, True, {"zone": 1, "owner": 1}),
            ("version 4 reads like 2", bytes([4]) + v2[1:], True, {"zone": 1}),
            ("version 1 replaces lockers, keeps the owner", v1, True,
             {"lockers": [], "owner": 1, "parent": 60, "props": {8: [3]}}),
            ("a foreign id takes only the owner", record(Y, owner=5, props=[prop(8, 9)]), False,
             {"owner": 5, "props": {8: [1]}}),
            ("another class is refused", record(X, owner=6, cls="Other", zone=9), False,
             {"owner": 6, "zone": 3, "cls": "Card"}),
            ("a cut record keeps what it read", cut[:-4], False,
             {"owner": 2, "props": {8: [5]}}),
            ("the resource type sets the item type", ir.encode_record(
                {"id": X, "type": 0, "properties": [prop(4, 2)]}), True, {"type": 9}),
        ]
        for name, data, result, expected in cases:
            with self.subTest(name):
                table = Table()
                start = ir.encode_record({"id": X, "type": 0 if "type" in expected else 1,
                                          "class": "Card", "owner": "1", "lockers": ["7"],
                                          "flags": ["16"], "zone": 3, "parent": 50,
                                          "properties": [prop(8, 1)]})
                item = self.stored(table, start)
                self.assertEqual(table.read(item, data), result)
                for field, value in expected.items():
                    if field == "props":
                        got = {pid: ir.decode_property(b)["values"] for pid, b in item.props.items()}
                        self.assertEqual({k: got[k] for k in value}, value)
                    else:
                        self.assertEqual(getattr(item, field), value, field)

    def test_a_full_record_comes_back_byte_for_byte(self):
        from ...test_item_records import CARD  # that module imports this one
        table = Table()
        nested = record(C, owner=4, lockers=[1, 2], flags=[5, 0], props=[
            prop(8, 1, 2), {"id": 9, "property": {"type": 4, "values": ["ab", "é"]}},
            {"id": 12, "property": {"type": 2, "values": [0.5, "nan"]}}],
            members=[record(M1, members=[record(M2)])])
        for data in (CARD, nested):
            with self.subTest(record=data.hex()[:16]):
                self.assertEqual(self.stored(table, data).full_record(), data)
        self.assertEqual(table.item_list(), ir.encode_list([CARD, nested]))

    def test_a_member_cannot_hold_its_container_and_moves_out_of_the_top_level(self):
        table = Table()
        self.stored(table, record(M1, props=[prop(9, 1)]))
        container = self.stored(table, record(C))
        self.assertFalse(table.read(container, record(C, members=[record(C)])))
        self.assertTrue(table.read(container, record(C, members=[record(M1, props=[prop(8, 2)])])))
        self.assertEqual(sorted(table.items), [C])
        self.assertIs(table.find(M1).container, container)
        self.assertEqual(sorted(table.find(M1).props), [8])

    def test_mutated_records_read_or_are_refused_and_what_is_kept_writes_back_whole(self):
        rng = random.Random(15)
        valid = record(C, owner=3, lockers=[1, 2], flags=[5], props=[prop(8, 1, 2), {
            "id": 9, "property": {"type": 4, "values": ["ab", "é"]}}],
            members=[record(M1, members=[record(M2)])])
        for n in range(3000):
            data = bytearray(valid)
            for _ in range(rng.randint(1, 4)):
                at = rng.randrange(len(data))
                kind = rng.randrange(3)
                if kind == 0:
                    data[at] = rng.randrange(256)
                elif kind == 1:
                    del data[at:at + rng.randint(1, 8)]
                else:
                    data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
            table = Table()
            item = Item(0)
            table.read(item, bytes(data))       # never raises
            again = Item(0)
            self.assertTrue(Table().read(again, item.full_record()), n)
            self.assertEqual(again.full_record(), item.full_record(), n)


if __name__ == "__main__":
    unittest.main()
