"""The peer's contact-server mode: login, routing of chat lines, presence and friendship
notices, the sender check and cut frames, through plain sockets and the peer codec."""

import unittest

from ..codec import create_message
from .test_server import KEY, Client, PeerProcess


def status(contact_id, value):
    msg = create_message(13)
    msg.contact_id = contact_id
    msg.status = value
    return msg


def chat(owner, chat_id, members, text, action=0):
    msg = create_message(14)
    msg.owner = owner
    msg.chat = chat_id
    msg.time = 1765859400000
    msg.members = list(members)
    msg.text = text
    msg.action = action
    return msg


class ContactMode(unittest.TestCase):
    def setUp(self):
        self.peer = PeerProcess("--contact", "--key", KEY, "--rtt-ms", "0")
        self.addCleanup(self.peer.close)
        self.port = self.peer.ports(5)[0]
        self.assertTrue(self.peer.cmd(cmd="set", users={
            "tok-ann": {"id": "1a2b"}, "tok-bob": {"id": "2c3d"}, "tok-full": {"id": "99", "info": 1}})["ok"])

    def client(self, token):
        c = Client(self.port, KEY)
        self.addCleanup(c.close)
        answer = c.login(token)
        return c, answer

    def test_login_answers_plain_with_the_info(self):
        ann, answer = self.client("tok-ann")
        self.assertEqual(answer.m_error_id, 0)
        self.assertEqual(ann.user_id, 0x1A2B)
        _, full = self.client("tok-full")
        self.assertEqual(full.m_error_id, 1)
        ask = self.peer.wait_records(2, type=42)
        self.assertFalse(ask[0]["aes"])
        self.assertEqual(self.peer.records("sent", type=43)[0]["channel"], 5)

    def test_chat_lines_go_to_the_other_members(self):
        ann, _ = self.client("tok-ann")
        bob, _ = self.client("tok-bob")
        ann.send(chat(0x1A2B, 77, [0x1A2B, 0x2C3D, 0x4E5F], "salut"))
        got = bob.receive(14)
        self.assertEqual((got.text, got.sender_id, got.chat, list(got.members)), ("salut", 0x1A2B, 77, [0x1A2B, 0x2C3D, 0x4E5F]))
        undeliverable = self.peer.wait_records(1, event="undeliverable")
        self.assertEqual(undeliverable[0]["to"], str(0x4E5F))
        frame = self.peer.records(type=14)[0]
        self.assertTrue(frame["aes"])
        self.assertEqual((frame["length"] - 12) % 16, 0)

    def test_presence_reaches_later_users_and_follows_the_contact_lists(self):
        ann, _ = self.client("tok-ann")
        ann.send(status(0x1A2B, 1))
        self.peer.wait_records(1, type=13)
        bob, _ = self.client("tok-bob")
        got = bob.receive(13)
        self.assertEqual((got.contact_id, got.status), (0x1A2B, 1))
        self.assertTrue(self.peer.cmd(cmd="set", contacts={"2c3d": []})["ok"])
        bob.send(status(0x2C3D, 3))
        ann.send(status(0x1A2B, 3))
        self.assertEqual(bob.receive(13).status, 3)
        self.peer.wait_records(3, type=13)

    def test_friendship_notices_name_the_sender(self):
        ann, _ = self.client("tok-ann")
        bob, _ = self.client("tok-bob")
        add = create_message(11)
        add.contact_id = 0x2C3D
        add.text = "CR-ann"
        add.pending = True
        ann.send(add)
        got = bob.receive(11)
        self.assertEqual((got.contact_id, got.text, got.pending), (0x1A2B, "CR-ann", True))
        remove = create_message(12)
        remove.contact_id = 0x1A2B
        bob.send(remove)
        self.assertEqual(ann.receive(12).contact_id, 0x2C3D)

    def test_a_wrong_sender_is_recorded(self):
        ann, _ = self.client("tok-ann")
        ann.send(status(5, 1), sender=0x5555)
        wrong = self.peer.wait_records(1, event="wrong_sender")
        self.assertEqual((wrong[0]["sender"], wrong[0]["user"]), (str(0x5555), str(0x1A2B)))

    def test_a_cut_frame_leaves_in_parts(self):
        ann, _ = self.client("tok-ann")
        message = {"code": 13, "sender": "5", "fields": {"contact_id": "5", "status": 1}}
        reply = self.peer.cmd(cmd="inject", user=str(0x1A2B), channel=5, message=message, cut=[3, 10])
        self.assertTrue(reply["ok"], reply)
        ann.sock.settimeout(0.3)
        first = ann.sock.recv(100)
        self.assertEqual(len(first), 3)
        self.assertEqual(len(self.peer.cmd(cmd="release", user=str(0x1A2B), channel=5)["released"]), 1)
        self.assertTrue(self.peer.cmd(cmd="release", user=str(0x1A2B), channel=5)["ok"])
        ann.buf += first
        ann.sock.settimeout(5)
        self.assertEqual(ann.receive(13).contact_id, 5)


if __name__ == "__main__":
    unittest.main()
