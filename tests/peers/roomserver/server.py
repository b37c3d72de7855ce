"""Room-server test peer: TCP listeners per channel, the login, a session with logical
frames, round-trip probes, faults on command and a record of every received frame.

Start:  python3 -m peers.roomserver [--channels 0,1,2,4] [--ports N] [--key HEX]
                                    [--record FILE] [--frame-ms 60] [--rtt-ms 2500]
                                    [--world FILE] [--contact]
(--contact: the contact-server mode of contact.py, its listeners channel 5)
(with tests/ as the working directory or on PYTHONPATH). A world file's "roomserver"
object gives the key ("key", when --key gives none) and `set` values applied before the
listeners open ("settings"). The first line on
standard output is JSON:

    {"host": "127.0.0.1", "pid": 1234, "control": 40001,
     "ports": {"0": [40002, 40003], "1": [...], ...}}

The peer ends when its standard input closes (its parent went away), on the
control command "quit", or on SIGTERM.

Control: one JSON object per line on the control port, one JSON reply per line
({"ok": true, ...} or {"ok": false, "error": "..."}). Commands ("cmd"):

  ping                                   -> ok
  set          login_status {"<channel>": status}, session_connect
               {"error", "slot", "session_id"} or null, auto_session bool,
               frames bool (periodic logical frames), frame_ms int, rtt_ms int,
               room_name text, owner_id "<decimal>"
  refuse       port: close that listener (connections to it are refused)
  hold         port: a listener whose accept queue is full, so connection
               attempts stay unanswered
  serve        port: serve the port again (after refuse or hold)
  stall        target, mode "frames" (no logical frames) or "all" (no reading,
               output held back); without a target "frames" stops them for all.
               "frames" with "hold": true keeps the target's frames, and the answers
               that go out right after a frame, instead of leaving them out
  resume       the same target and mode: undo a stall (held output is sent, held
               frames in their order)
  close        target [, reset true]: close the client socket(s) (FIN, or RST)
  inject       target and one of: message (the codec's dict form, "aes" false
               to send it without the AES step), raw (hex bytes), build
               {code, sender, selector, body (hex), protocol_constant,
               end_marker, length, aes, key}
  encode       message (as for inject), aes -> {"hex": the frame's bytes}, sent to nobody
  frame        send the next logical frame now (the messages gathered so far)
  rtt          target: send the peer's own RTT request now
  clients      -> {"clients": [...]}
  session      -> {"session": {...} or null}: the session, or the one that ended last with
               "ended": true
  records      since k -> {"records": [records k...], "next": n}
  quit

A target is {"client": id} or {"channel": c} (every client of that channel), or
{"user": "<decimal user id>", "channel": c}.

Record: one JSON line per received frame (in the record file and in memory):
{"t": ms since start, "event": "frame", "channel", "client", "port", "type",
 "name", "sender", "aes", "length", "user", "fields"}; undecodable bytes give
"event": "bad" with the reader's lines; "accept" and "close" events mark the
connections; "error" records a fault of the peer itself.

Items: the session keeps a table (table.py) of the item records, read and changed with
the peers' own codec: per top-level id the record, members inside their container's
record, resources (140) opaque by the id at bytes 1-4. An ASK_ADD_ITEM (110) is recorded
as {"event": "item", "type": 110, "channel", "client", "item": fields, "same": the
re-encoding equals the received record} ("error" instead of "item" for a record the codec
refuses); an ASK_ADD_RES (140) as {"event": "resource", "type": 140, "channel", "client",
"resource": the codec's decode_resource fields (kind, location, entries by kind), "same"}
("error" for bytes that are no record; the resource is kept all the same). The peer decides, from the user logged in on the connection:

  102 forced acquire   always granted (owners change only when every id is on the table)
  103 acquire          granted when every id is on the table and free or the asker's; the
                       owner becomes the asker (members too); RET_ACQUIRE (104) carries
                       m_OK, the ids and, in list order, the record of each id that the
                       asker did not own. A refusal (m_OK false, no record) goes to the
                       asker alone right after the next frame, outside the frames
  105 release          from the owner: the record is applied, the item left free, and the
                       record goes back as RET_RELEASE (106)
  107/108 lock/unlock  the asker joins the lockers once or leaves them; RET_LOCK (109)
  110/140 add          kept (an item re-encoded by the codec, a resource as it came) and
                       relayed as 111/141; a duplicate id is dropped
  112 update           from the owner or for a free item: applied as a client's reader
                       applies it and relayed as 113 with the same array and id
  122 try-change       the same, then the item is left free; answered as 123
  114/142 remove       the record goes; relayed as 115/143
  116 ask table        held until the creator's END_INIT_TABLE (119); then, right after the
                       next frame, the asker alone gets ALL_TABLE (the user-defined items in
                       ascending id order, then the resources) and ALL_CHAT: the session's
                       room chat blob (a u16 count, then per line u64 sender, i64 ms, u8
                       zone, u16 length and the UTF-8 text, oldest first; 00 00 when empty)
  121 room chat        a client's ALL_CHAT (the saved chat its table starts with) becomes
                       the session's room chat and goes to the others
  100 dispatch         kind 1 (a chat line) is appended to the room chat with the sender,
                       the time and the zone; kind 4 clears its zone (0: every zone)
  100 dispatch         relayed to every client but its sender (unless dispatch_echo)

Answers go into the next logical frame for every client, in arrival order, with the
asker's user id as sender id. A request the peer does not grant, and an answer code sent by
a client, is dropped and recorded as {"event": "dropped", "type", "name", "channel",
"client", "user", "item", "reason"}.

More control commands:

  set          also refuse_acquire bool (every 103 refused), drop_type code or null
               (every received message of that type dropped), dispatch_echo bool
               (dispatches also go back to their sender), table_sprites [items as
               `sprites` takes them]: added to each session's table, as `sprites` adds
               them, when its creator's END_INIT_TABLE comes
  sprites      items [{"id", "x", "y", "z" (default 0), "w", "h" (default 100), "color"
               [r, g, b, a] (default opaque white), "resource" (default 1), "parent"
               (default 65), "class" (default ""), "flags" [flag words] (default [])}],
               owner "<decimal>" (default "0"): Sprite items (type 1,
               properties 1 position, 5 resource, 8 size, 19 colour) put into the session's
               table and sent as RET_ADD_ITEM (111) in the next frame to every client, from
               sender 0 -> {"added": [ids]}; an id already on the table is an error
  move_item    id, x, y: the item's position (property 1, z and angle kept) changed on the
               table, and its record sent as RET_UPDATE_ITEM (113) in the next frame to
               every client, from sender 0 -> {"moved": id}
  table        -> (of the session, or the one that ended last) {"frame", "items": item list hex, "resources": resource list hex,
                   "entries": [{"id", "owner", "lockers", "member_of"}, ...]}
  dropped      -> {"dropped": [the dropped records]}

Media channels: on channels 1 and 2 every TCP port has a UDP socket at the same number.
A datagram's frames are recorded like TCP frames, with "udp": true, "client": null,
"source": "address:port" and "user" (the logged-in user of that sender id, or null); bytes
that are no whole frame give one "bad" record. A UDP_KEEP_ALIVE (200) makes its source the
address of its user's datagrams on that channel and is answered after the user's mode: a
UDP_ACK (201) datagram to the source ("udp", the default), nothing ("ignore"), or a UDP_ACK
on the user's TCP connection of that channel ("tcp"). SOUND_BUFFER (170) and VIDEO_BUFFER
(180), by either path, are recorded with "path" ("udp" or "tcp"), "counter", "session_id",
"header_length", "payload_length", "clear_length" and "clear" (the payload decrypted with
the key, its first 64 bytes in hex), "decrypted", and "seq" and "ssrc" read from a media
header long enough (audio: u16 at 6, u32 at 8; video: u16 at 4, u32 at 6, and "width",
"height" and "first" at 14, 16 and 18). With relay on
they go on as they came (sender and counter kept) to the other users of the session on the
same channel: by datagram to the source of the last keep-alive of a user in "udp" mode,
else on that user's TCP connection.

Users and the session: a user whose join token `set users` names gets that id, and its
NEW_USER_DESCRIPTION carries the entry's name, contact, rights byte and flags; other tokens
get generated ids. When a user's first channel enters the session every channel of every
user gets the SESSION_DESCRIPTION, later channels get it alone. After each
NEW_USER_DESCRIPTION (channel 0: to the newcomer for every user, to the others for the
newcomer) follow that user's USER_RIGHTS (master for the owner, every other right and the
last flag true) and USER_SELF_INFOS (zones 1, webcam 0, no hand), under the fields the
entry's "rights" and "infos" set. Received on channel 0 in a session and never framed:

  79 CLIENT_SELF_CHANGE_INFO   USER_SELF_INFOS of the sender's slot to the other users
  80 CLIENT_RIGHTS_CHANGE_INFO USER_RIGHTS of the target's (header sender) slot to everyone
  81 SESSION_UPDATE_BY_MASTER  follow ids, max_user, open, confidential, password lock and
                               secrecy into the description, sent again to every channel
  82 SESSION_KICK_BY_MASTER    SESSION_DISCONNECT info 4 on every channel of the kicked user

and on any channel: 63 (SESSION_ASK_DISCONNECT) the user leaves the session (its slot is
free; an empty session ends) and the others get the new description; 65
(SESSION_ASK_DESTROY) from the owner: SESSION_DISCONNECT info 0 on every channel of the
others, and the session ends (the next login creates one).

  set          also users {"<join token>": {"id": "<hex>", "name", "contact",
               "rights_byte", "bot", "guest", "device", "rights": {USER_RIGHTS fields},
               "infos": {USER_SELF_INFOS fields}}}, keepalive {"default" or
               "<user id>": "udp" | "ignore" | "tcp"}, relay bool, description
               {SESSION_DESCRIPTION fields by their dict-form names (room_id, owner_id,
               name, max_user, nb_user, view_follow_id, media_follow_id, media_given_id,
               created_time, duration, open, password_protected, confidential, secrecy,
               reserved, m_permanent, reserved_slots, occupied_slots); null gives one
               back to the session}
  describe     the description, now, to every channel of every user
  inject       also "udp": true: the bytes as one datagram to the source of the last
               keep-alive of the target's user on the target's channel. RTCP_STAT (131),
               LIMIT_BPEMITER (132, sender 1 audio, 2 video), DUMMY (77) and VIDEO_STREAM
               (183) go in the message form with their fields.
  media        target, type 170 | 180, sender, ssrc (default the sender's low 32 bits),
               seqs [..] (or seq and count), counters [..] (or counter, the first),
               payload_size (default 100), header_size (default 16 or 20), payload_type,
               rotation, session_id, udp bool, payload (hex: the clear bytes of every
               buffer), width, height, first (bool: the first buffer's first-packet flag,
               or one bool per buffer) -> {"sent": n, "clients": [...]}: one
               buffer per sequence number, payload bytes (seq + k) & 255 unless "payload"
               gives them, encrypted under the key; a video header carries width and
               height (u16 at 14 and 16) and the first-packet flag (u8 at 18).

Resource data on the file channel (packets.py):

  send_file    target (default {"channel": 4}), path, res_id, type (default 1), order
               "in_order" | "reversed" | "shuffled", seed, repeat (an index sent twice),
               flip (an index, or [index, bit]: one bit of its payload inverted), sender
               -> {"packets": n sent, "order": [indices], "md5": hex, "clients": [...]}:
               NEW_RESOURCE_DATA (160), then every RESOURCE_DATA (163) in that order
  file_report  res_id, path (optional: the file the joined bytes should equal), channel
               (default 4) -> {"packets", "indices", "expected_packets", "missing",
               "repeated", "outside", "size", "md5", "equal", "announcements",
               "announced": {"size", "md5", "type"} or null}: what arrived for that id

The file channel (4) in a session is relayed by relay.py's policy (its docstring gives
owners, askers, downloaders, grants and the "relay" records). Its controls:

  set          also hold_grants bool (RECEIVE_TEXTURE grants kept back; false sends one
               per id that had one held), silent_ask_texture bool (ASK_TEXTURE dropped)
  grant        res_id: one RECEIVE_TEXTURE for the id to its stream's sender now
               -> {"granted": bool}
  drop_data    res_id, a target (a user or client), from (an index, or null to stop): the
               id's RESOURCE_DATA to that user dropped from that index until the user's
               next UPDATE_TRANSFERT_RESOURCE_STATUS -> {"users": [...]}
  resource_report [res_id] -> {"report": {"res_id", "owner", "claimed", "size", "type",
               "packets", "preview_askers", "full_askers", "downloaders" {user: active},
               "delivered" {client: count}, "drops", "announced_to", "grants_held"}}, or
               {"reports": [...]} for every id

Sent records: {"event": "sent", "channel", "type", "name", "sender", "user" (the receiving
user), "fields", and "client" (TCP) or "udp": true, "port", "to"} for every SERVER_CONNECT,
SESSION_CONNECT, SESSION_DESCRIPTION, SESSION_CREATE, SESSION_DISCONNECT,
NEW_USER_DESCRIPTION, USER_SELF_INFOS, USER_RIGHTS and UDP_ACK the peer sends; a `media`
command gives {"event": "media_sent", "type", "count", "udp", "sender", "ssrc", "clients"}.
"""

import argparse
import asyncio
import json
import os
import random
import signal
import socket
import struct
import sys
import time

from .codec import (AesCipher, C_TFrame, CLASSES, CodecError, EXEMPT_CODES, NAMES, check_protocol,
                    create_message, message_from_dict, message_to_dict, read_from_byte,
                    to_byte)
from .codec import scrambler
from .codec.aes import KEYLESS
from .codec.constants import END_MARKER, PROTOCOL_CONSTANT
from .audioheader import read_audio_header
from .table import Table
from . import packets
from .relay import FileRelay
from .contact import CONTACT_CHANNEL, ContactRouter
from .. import item_records

DEFAULT_CHANNELS = (0, 1, 2, 4)
LOGICAL_CHANNEL = 0
# Received on channel 0 but never put into a logical frame: the handshake, the table
# start and end requests, leaving, room entry, probes and the UDP upkeep.
NOT_FRAMED = frozenset((41, 42, 57, 59, 63, 65, 70, 88, 116, 118, 119, 130, 200, 201))
MAX_USERS = 120
MEDIA_CHANNELS = frozenset((1, 2))
SOUND_BUFFER, VIDEO_BUFFER = 170, 180
MEDIA_CODES = frozenset((SOUND_BUFFER, VIDEO_BUFFER))
UDP_KEEP_ALIVE, UDP_ACK = 200, 201
SESSION_ASK_DISCONNECT, SESSION_DISCONNECT, SESSION_ASK_DESTROY = 63, 64, 65
CLIENT_SELF_CHANGE_INFO, CLIENT_RIGHTS_CHANGE_INFO = 79, 80
SESSION_UPDATE_BY_MASTER, SESSION_KICK_BY_MASTER = 81, 82
USER_SELF_INFOS, USER_RIGHTS = 68, 69
# Info codes of SESSION_DISCONNECT: the session ended by its owner, a user kicked.
INFO_SESSION_ENDED, INFO_KICKED = 0, 4
KEEPALIVE_MODES = ("udp", "ignore", "tcp")
# What the peer sends that it also records ("event": "sent"): the login and session answers,
# the user messages and the UDP acknowledgements.
RECORDED_SENDS = frozenset((43, 44, 60, 62, 64, 67, 68, 69, 201))
USER_RIGHT_NAMES = ("m_allowMic", "speaker", "m_allowCam", "chat", "hand", "avatar")
DISPATCH_MESSAGE = 100
ASK_ACQUIRE_FORCED, ASK_ACQUIRE, RET_ACQUIRE = 102, 103, 104
ASK_RELEASE, RET_RELEASE = 105, 106
ASK_LOCK, ASK_UNLOCK, RET_LOCK = 107, 108, 109
ASK_ADD_ITEM, RET_ADD_ITEM = 110, 111
ASK_UPDATE_ITEM, RET_UPDATE_ITEM = 112, 113
REMOVE_ITEM, RET_REMOVE_ITEM = 114, 115
ASK_INIT_TABLE, ALL_TABLE, END_INIT_TABLE, ALL_CHAT = 116, 117, 119, 121
ASK_TRY_CHANGE, RET_TRY_CHANGE = 122, 123
ASK_ADD_RESOURCE, RET_ADD_RESOURCE, REMOVE_RES, RET_REMOVE_RES = 140, 141, 142, 143
# The answers of the item exchange: only the server sends them.
SERVER_ONLY = frozenset((87, 104, 106, 109, 111, 113, 115, 117, 120, 121, 123, 141, 143))


# Dispatch kinds of the room chat.
CHAT_LINE, CLEAR_CHAT = 1, 4


def chat_blob(lines):
    """The room chat as ALL_CHAT carries it; the newest 65535 lines."""
    lines = lines[-0xFFFF:]
    out = bytearray(struct.pack("<H", len(lines)))
    for sender, ms, zone, text in lines:
        text = text[:0xFFFF]
        out += struct.pack("<QqBH", sender, ms, zone, len(text)) + text
    return bytes(out)


def read_chat_blob(data):
    """The lines of a blob, those before a fault (a count past the bytes) kept."""
    lines = []
    if len(data) < 2:
        return lines
    (count,) = struct.unpack_from("<H", data, 0)
    at = 2
    for _ in range(count):
        if len(data) - at < 19:
            break
        sender, ms, zone, length = struct.unpack_from("<QqBH", data, at)
        at += 19
        text = b""
        if 0 < length <= len(data) - at:
            text = data[at:at + length]
            at += length
        lines.append((sender, ms, zone, text))
    return lines


def _u64(value, what="value"):
    if isinstance(value, bool):
        raise ValueError("%s: not a number" % what)
    if isinstance(value, int):
        n = value
    else:
        n = int(str(value), 0)
    if not 0 <= n < 2 ** 64:
        raise ValueError("%s: outside u64" % what)
    return n


class User:
    def __init__(self, user_id, token, profile=None):
        self.user_id = user_id
        self.token = token
        self.session_token = "sess%016x" % random.getrandbits(64)
        self.conns = {}          # channel -> Conn (the latest login on that channel)
        self.slot = None
        self.described = False   # NEW_USER_DESCRIPTION sent to the others
        self.profile = profile   # the `set users` entry of its token, or None
        self.udp_sources = {}    # channel -> (address, port) of its last keep-alive
        self.rights = {}         # USER_RIGHTS fields changed by 80 or set by a test
        self.infos = {}          # USER_SELF_INFOS fields changed by 79 or set by a test


class Session:
    def __init__(self, session_id, creator):
        self.session_id = session_id
        self.creator = creator
        self.users = []          # in order of entry
        self.frame_id = 0
        self.pending = []        # (message, user left out or None) since the last frame
        self.after_frame = []    # (conn, message or None for the table) after the next frame
        self.left = []           # users who left (their slot is free again)
        self.table = Table()
        self.init_done = False   # the creator's END_INIT_TABLE has come
        self.held_init = []      # ASK_INIT_TABLE connections waiting for it
        self.created_time = int(time.time())
        self.chat = []           # the room chat: (sender, ms since the epoch, zone, text bytes)
        self.files = None        # the file channel's relay state (relay.py)


class Conn(asyncio.Protocol):
    """One accepted room-server connection."""

    def __init__(self, peer, channel, port):
        self.peer = peer
        self.channel = channel
        self.port = port
        self.client_id = peer.next_client_id()
        self.transport = None
        self.inbuf = bytearray()
        self.user = None
        self.in_session = False
        self.open = False
        self.stalled = False         # no reading, output held
        self.frames_stalled = False
        self.frames_held = None      # while frames are held back: what they carried, in order
        self.held = []
        # RTT: answers to the client's requests and the peer's own requests.
        self.last_request_ms = None
        self.sent_bytes = 0
        self.sent_count = 0
        self.probe_counter = 0

    # -- asyncio.Protocol ------------------------------------------------------
    def connection_made(self, transport):
        self.transport = transport
        self.open = True
        sock = transport.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.peer.conns.append(self)
        self.peer.record({"event": "accept", "channel": self.channel, "client": self.client_id,
                          "port": self.port})

    def connection_lost(self, exc):
        self.open = False
        self.peer.record({"event": "close", "channel": self.channel, "client": self.client_id,
                          "port": self.port})

    def data_received(self, data):
        self.inbuf += data
        self.peer.read_frames(self)

    # -- sending ---------------------------------------------------------------
    def send_bytes(self, data):
        if not self.open:
            return
        if self.stalled:
            self.held.append(bytes(data))
            return
        self.transport.write(data)
        self.sent_bytes += len(data)
        self.sent_count += 1

    def send(self, msg, aes=None):
        """Writes a message under the peer's key (exempt codes and aes=False stay plain)."""
        msg.cipher = self.peer.cipher if aes is not False else KEYLESS
        self.send_bytes(to_byte(msg))
        if msg.code in RECORDED_SENDS and self.open:
            self.peer.record_sent(msg, channel=self.channel, client=self.client_id, user=self.user)

    def stall(self, on):
        if on == self.stalled or not self.open:
            self.stalled = on and self.open
            return
        self.stalled = on
        if on:
            self.transport.pause_reading()
        else:
            self.transport.resume_reading()
            held, self.held = self.held, []
            for data in held:
                self.send_bytes(data)

    def describe(self):
        return {"client": self.client_id, "channel": self.channel, "port": self.port,
                "open": self.open, "in_session": self.in_session,
                "user": str(self.user.user_id) if self.user else None,
                "token": self.user.token if self.user else None,
                "stalled": self.stalled, "frames_stalled": self.frames_stalled}


class Listener:
    """One served port: a normal listener, nothing (refused) or a held one."""

    def __init__(self, peer, channel, port):
        self.peer = peer
        self.channel = channel
        self.port = port
        self.server = None
        self.hold_socket = None
        self.fillers = []

    async def serve(self):
        self.release_hold()
        if self.server is not None:
            return
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((self.peer.host, self.port))
        self.port = sock.getsockname()[1]
        self.server = await self.peer.loop.create_server(
            lambda: Conn(self.peer, self.channel, self.port), sock=sock, backlog=64)

    def refuse(self):
        self.release_hold()
        if self.server is not None:
            self.server.close()
            self.server = None

    def hold(self):
        # A listener with backlog 0 admits one connection into its accept queue; the
        # fillers take it, and the kernel drops every later SYN: connecting never ends.
        self.refuse()
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((self.peer.host, self.port))
        sock.listen(0)
        self.hold_socket = sock
        for _ in range(2):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            try:
                filler.connect((self.peer.host, self.port))
            except (BlockingIOError, InterruptedError):
                pass
            self.fillers.append(filler)

    def release_hold(self):
        for filler in self.fillers:
            filler.close()
        self.fillers = []
        if self.hold_socket is not None:
            self.hold_socket.close()
            self.hold_socket = None

    def state(self):
        if self.server is not None:
            return "serve"
        return "hold" if self.hold_socket is not None else "refuse"


class UdpEndpoint(asyncio.DatagramProtocol):
    """The datagram socket of one media port, bound at the TCP port's number."""

    def __init__(self, peer, channel, port):
        self.peer = peer
        self.channel = channel
        self.port = port
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        try:
            self.peer.read_datagram(self, bytes(data), addr)
        except Exception as e:  # a peer fault must not end the socket
            self.peer.record({"event": "error", "channel": self.channel, "port": self.port,
                              "udp": True, "error": "%s: %s" % (type(e).__name__, e)})

    def error_received(self, exc):
        self.peer.record({"event": "udp_error", "channel": self.channel, "port": self.port,
                          "error": str(exc)})

    def send(self, data, addr, msg=None, user=None):
        if self.transport is not None and not self.transport.is_closing():
            self.transport.sendto(data, addr)
            if msg is not None and msg.code in RECORDED_SENDS:
                self.peer.record_sent(msg, channel=self.channel, port=self.port, user=user,
                                      udp=True, to="%s:%d" % (addr[0], addr[1]))


class ControlConn(asyncio.Protocol):
    def __init__(self, peer):
        self.peer = peer
        self.transport = None
        self.buf = bytearray()
        self.lock = asyncio.Lock()  # replies leave in the order of the commands

    def connection_made(self, transport):
        self.transport = transport

    def data_received(self, data):
        self.buf += data
        while b"\n" in self.buf:
            line, _, rest = bytes(self.buf).partition(b"\n")
            self.buf = bytearray(rest)
            if line.strip():
                self.peer.loop.create_task(self.answer(line))

    async def answer(self, line):
        async with self.lock:
            await self._answer(line)

    async def _answer(self, line):
        try:
            command = json.loads(line.decode("utf-8"))
            if not isinstance(command, dict):
                raise ValueError("a command is a JSON object")
            reply = await self.peer.control(command)
            reply.setdefault("ok", True)
        except (ValueError, KeyError, TypeError, CodecError, OSError) as e:
            reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        if not self.transport.is_closing():
            self.transport.write(json.dumps(reply).encode("utf-8") + b"\n")


class Peer:
    def __init__(self, channels=DEFAULT_CHANNELS, ports=1, key="", record_path=None,
                 frame_ms=60, rtt_ms=2500, host="127.0.0.1", contact=False):
        # The contact mode: channel 5 only, no room session, no logical frames.
        self.contact = ContactRouter(self) if contact else None
        if contact:
            channels = (CONTACT_CHANNEL,)
            frame_ms = 0
        self.channels = list(channels)
        self.ports_per_channel = ports
        self.key_text = key or ""
        self.cipher = AesCipher(self.key_text) if self.key_text else KEYLESS
        self.record_path = record_path
        self.record_file = open(record_path, "a", encoding="utf-8") if record_path else None
        self.records = []
        self.frame_ms = frame_ms
        self.frames_enabled = frame_ms > 0
        self.frames_stalled = False
        self.rtt_ms = rtt_ms
        self.host = host
        self.loop = None
        self.listeners = []
        self.control_server = None
        self.conns = []
        self.users = {}          # token -> User
        self.session = None
        self.last_session = None  # the session now or the one that ended last
        self.login_status = {}   # channel -> SERVER_CONNECT status
        self.session_connect = None
        self.auto_session = True
        self.room_name = "peer room"
        self.owner_id = None
        self.refuse_acquire = False
        self.drop_type = None
        self.dispatch_echo = False
        self.udp = {}            # port -> UdpEndpoint (channels 1 and 2)
        self.profiles = {}       # join token -> `set users` entry
        self.keepalive_modes = {}  # user id -> "udp", "ignore" or "tcp"
        self.keepalive_default = "udp"
        self.relay = False
        self.description_fields = {}  # SESSION_DESCRIPTION fields set by a test or by 81
        self.table_sprites = []  # `sprites` items added to each session at its END_INIT_TABLE
        self.hold_grants = False  # RECEIVE_TEXTURE grants kept back (relay.py)
        self.silent_ask_texture = False  # ASK_TEXTURE answered by nothing (relay.py)
        self._client_ids = 0
        self._user_ids = 0
        self.start_time = time.monotonic()
        self.stopped = None
        self.tasks = []

    # -- helpers -------------------------------------------------------------------
    def now_ms(self):
        return (time.monotonic() - self.start_time) * 1000.0

    def probe_clock(self):
        return int(self.now_ms()) & 0xFFFFFFFF

    def next_client_id(self):
        self._client_ids += 1
        return self._client_ids

    def record(self, entry):
        entry = dict(entry)
        entry["t"] = round(self.now_ms(), 3)
        self.records.append(entry)
        if self.record_file is not None:
            self.record_file.write(json.dumps(entry) + "\n")
            self.record_file.flush()

    def record_sent(self, msg, channel, user=None, **where):
        entry = {"event": "sent", "channel": channel, "type": msg.code,
                 "name": NAMES.get(msg.code, "?"), "sender": str(msg.sender_id),
                 "user": str(user.user_id) if user is not None else None}
        entry.update(where)
        try:
            entry["fields"] = message_to_dict(msg)["fields"]
        except CodecError:
            entry["fields"] = None
        self.record(entry)

    def ports(self):
        out = {}
        for listener in self.listeners:
            out.setdefault(str(listener.channel), []).append(listener.port)
        return out

    def listener_for(self, port):
        for listener in self.listeners:
            if listener.port == port:
                return listener
        raise KeyError("no listener on port %r" % (port,))

    # -- start and stop ----------------------------------------------------------------
    async def start(self):
        self.loop = asyncio.get_running_loop()
        self.stopped = self.loop.create_future()
        for channel in self.channels:
            for _ in range(self.ports_per_channel):
                listener, endpoint = await self.open_port(channel)
                self.listeners.append(listener)
                if endpoint is not None:
                    self.udp[listener.port] = endpoint
        self.control_server = await self.loop.create_server(lambda: ControlConn(self),
                                                            self.host, 0)
        self.tasks.append(self.loop.create_task(self.frame_clock()))
        self.tasks.append(self.loop.create_task(self.rtt_clock()))

    async def open_port(self, channel):
        """A TCP listener and, on a media channel, a UDP socket at the same port number.
        The kernel picks the TCP port; when that number is taken for UDP another is tried."""
        for _ in range(50):
            listener = Listener(self, channel, 0)
            await listener.serve()
            if channel not in MEDIA_CHANNELS:
                return listener, None
            try:
                _, endpoint = await self.loop.create_datagram_endpoint(
                    lambda: UdpEndpoint(self, channel, listener.port),
                    local_addr=(self.host, listener.port))
                return listener, endpoint
            except OSError:
                listener.refuse()
        raise OSError("no port free for both TCP and UDP on channel %d" % channel)

    def startup_line(self):
        return {"host": self.host, "pid": os.getpid(),
                "control": self.control_server.sockets[0].getsockname()[1],
                "ports": self.ports(), "key": self.key_text}

    def stop(self):
        if self.stopped is not None and not self.stopped.done():
            self.stopped.set_result(True)

    async def close(self):
        for task in self.tasks:
            task.cancel()
        for listener in self.listeners:
            listener.refuse()
        for endpoint in self.udp.values():
            if endpoint.transport is not None:
                endpoint.transport.close()
        for conn in self.conns:
            if conn.open:
                conn.transport.abort()
        if self.control_server is not None:
            self.control_server.close()
        if self.record_file is not None:
            self.record_file.close()
            self.record_file = None

    # -- receiving ---------------------------------------------------------------
    def read_frames(self, conn):
        while conn.inbuf:
            lines = []
            result = check_protocol(conn.inbuf, lines)
            if result == 2:
                return
            if result == 3:  # the reader cleared the buffer
                self.record({"event": "bad", "channel": conn.channel, "client": conn.client_id,
                             "port": conn.port, "lines": lines})
                return
            (length,) = struct.unpack_from("<I", conn.inbuf, 0)
            frame = bytes(conn.inbuf[:length])
            del conn.inbuf[:length]
            msg, aes, lines = self.decode(frame)
            if msg is None:
                self.record({"event": "bad", "channel": conn.channel, "client": conn.client_id,
                             "port": conn.port, "length": length, "lines": lines})
                continue
            entry = {"event": "frame", "channel": conn.channel, "client": conn.client_id,
                     "port": conn.port, "type": msg.code, "name": NAMES.get(msg.code, "?"),
                     "sender": str(msg.sender_id), "aes": aes, "length": length,
                     "user": str(conn.user.user_id) if conn.user is not None else None}
            try:
                entry["fields"] = message_to_dict(msg)["fields"]
            except CodecError as e:
                entry["fields"] = None
                entry["lines"] = [e.reason]
            if msg.code == 130 and msg.m_ack:
                entry["rtt_ms"] = (self.probe_clock() - msg.send_time) & 0xFFFFFFFF
            if msg.code in MEDIA_CODES:
                entry.update(self.media_summary(msg, "tcp"))
            self.record(entry)
            try:
                self.handle(conn, msg, frame)
            except Exception as e:  # a peer fault must not end the client's connection
                self.record({"event": "error", "channel": conn.channel, "client": conn.client_id,
                             "type": msg.code, "error": "%s: %s" % (type(e).__name__, e)})

    def decode(self, frame):
        """The frame's message, whether it came AES-encrypted, and the reader's lines."""
        lines = []
        attempts = [(self.cipher, True), (KEYLESS, False)] if self.cipher.keyed else [(KEYLESS, False)]
        for cipher, keyed in attempts:
            buf = bytearray(frame)
            res = read_from_byte(buf, cipher)
            lines.extend(res.lines)
            if res.result in (0, 1):
                aes = keyed and res.message.code not in EXEMPT_CODES
                return res.message, aes, lines
        return None, False, lines

    @staticmethod
    def media_summary(msg, path):
        """What a media record carries: the path, the counter, the header's and the
        payload's lengths, the payload decrypted with the key, and the RTP fields of a
        header long enough to hold them (little-endian, as every scalar of the wire)."""
        header = bytes(msg.media_header)
        clear = msg.clear_payload
        out = {"path": path, "counter": msg.m_counter, "session_id": str(msg.m_sessionId),
               "header_length": len(header), "payload_length": len(msg.payload),
               "clear_length": len(clear),
               "decrypted": not msg.payload or msg.cipher.decrypt(bytes(msg.payload)) is not None,
               "clear": clear[:64].hex()}
        audio = read_audio_header(header) if msg.code == SOUND_BUFFER else None
        if audio is not None:
            out.update(audio)
        elif msg.code == VIDEO_BUFFER and len(header) >= 20:
            out["seq"], out["ssrc"] = struct.unpack_from("<HI", header, 4)
            out["width"], out["height"], first = struct.unpack_from("<HHB", header, 14)
            out["first"] = first != 0
        return out

    def read_datagram(self, endpoint, data, addr):
        """One datagram: every whole frame it holds is recorded and acted on; what is
        left (a cut frame, bytes that are no frame) gives one "bad" record."""
        buf = bytearray(data)
        source = "%s:%d" % (addr[0], addr[1])
        base = {"channel": endpoint.channel, "port": endpoint.port, "client": None,
                "udp": True, "source": source}
        while buf:
            lines = []
            result = check_protocol(buf, lines)
            if result in (2, 3):
                entry = dict(base, event="bad", length=len(data), lines=lines or
                             ["a datagram shorter than its frame"])
                self.record(entry)
                return
            (length,) = struct.unpack_from("<I", buf, 0)
            frame = bytes(buf[:length])
            del buf[:length]
            msg, aes, lines = self.decode(frame)
            if msg is None:
                self.record(dict(base, event="bad", length=length, lines=lines))
                continue
            user = self.user_by_id(msg.sender_id)
            entry = dict(base, event="frame", type=msg.code, name=NAMES.get(msg.code, "?"),
                         sender=str(msg.sender_id), aes=aes, length=length,
                         user=str(user.user_id) if user is not None else None)
            try:
                entry["fields"] = message_to_dict(msg)["fields"]
            except CodecError as e:
                entry["fields"] = None
                entry["lines"] = [e.reason]
            if msg.code in MEDIA_CODES:
                entry.update(self.media_summary(msg, "udp"))
            self.record(entry)
            if msg.code == UDP_KEEP_ALIVE:
                self.keep_alive(endpoint, addr, user, msg)
            elif msg.code in MEDIA_CODES and user is not None:
                self.relay_media(user, endpoint.channel, frame)

    def user_by_id(self, user_id):
        for user in self.users.values():
            if user.user_id == user_id:
                return user
        return None

    def keepalive_mode(self, user):
        if user is None:
            return self.keepalive_default
        return self.keepalive_modes.get(user.user_id, self.keepalive_default)

    def keep_alive(self, endpoint, addr, user, msg, conn=None):
        """UDP_KEEP_ALIVE: its source is where the user's datagrams go; the answer follows
        the user's mode (a datagram to the source, nothing, or the user's TCP channel)."""
        mode = self.keepalive_mode(user)
        if user is not None and endpoint is not None:
            user.udp_sources[endpoint.channel] = (addr, endpoint.port)
        ack = create_message(UDP_ACK)
        ack.sender_id = 0
        ack.cipher = KEYLESS
        if mode == "udp" and endpoint is not None:
            endpoint.send(to_byte(ack), addr, msg=ack, user=user)
        elif mode == "udp" and conn is not None:
            conn.send(ack)  # a keep-alive that came by TCP is answered where it came from
        elif mode == "tcp":
            channel = endpoint.channel if endpoint is not None else conn.channel
            tcp = conn or (user.conns.get(channel) if user is not None else None)
            if tcp is not None and tcp.open:
                tcp.send(ack)

    def udp_target(self, user, channel):
        """(endpoint, address) of the user's last keep-alive on the channel, or None."""
        source = user.udp_sources.get(channel)
        if source is None:
            return None
        addr, port = source
        endpoint = self.udp.get(port)
        return (endpoint, addr) if endpoint is not None else None

    def relay_media(self, sender, channel, frame):
        """With relay on, a media frame goes as it came (sender and counter kept) to the
        other users of the session on its channel: by datagram to a user whose UDP is
        confirmed (keep-alives answered by datagram), else by that user's TCP channel."""
        session = self.session
        if not self.relay or session is None or sender not in session.users:
            return
        for other in session.users:
            if other is sender:
                continue
            target = self.udp_target(other, channel) if self.keepalive_mode(other) == "udp" else None
            if target is not None:
                target[0].send(frame, target[1])
                continue
            conn = other.conns.get(channel)
            if conn is not None and conn.open and conn.in_session:
                conn.send_bytes(frame)

    def handle(self, conn, msg, frame=b""):
        code = msg.code
        if self.drop_type is not None and code == self.drop_type:
            self.drop(conn, msg, "type dropped on command")
            return
        if self.contact is not None:
            self.contact.handle(conn, msg)
            return
        if code == 42:
            self.login(conn, msg)
        elif code == 130:
            if not msg.m_ack:
                self.answer_rtt(conn, msg)
        elif code == UDP_KEEP_ALIVE:
            self.keep_alive(None, None, conn.user, msg, conn=conn)
        elif code in (SESSION_ASK_DISCONNECT, SESSION_ASK_DESTROY):
            if conn.user is not None and self.session is not None and conn.in_session:
                if code == SESSION_ASK_DISCONNECT:
                    self.leave(conn.user)
                else:
                    self.destroy(conn.user)
        elif code in MEDIA_CODES:
            if conn.user is not None and conn.in_session:
                self.relay_media(conn.user, conn.channel, frame)
        elif (conn.channel == LOGICAL_CHANNEL and conn.in_session and self.session is not None
              and conn.user is not None):
            self.handle_logical(conn, msg)
        elif (conn.channel == packets.FILE_CHANNEL and conn.in_session and self.session is not None
              and conn.user is not None and self.session.files is not None):
            self.session.files.handle(conn, msg)

    def handle_logical(self, conn, msg):
        code = msg.code
        handler = self.ARBITRATED.get(code)
        if code == ALL_CHAT:
            self.session.chat = read_chat_blob(bytes(msg.data))
            copy = msg.clone()
            self.queue(copy, exclude=conn.user.user_id)
            return
        if code == DISPATCH_MESSAGE:
            self.keep_chat_line(conn, msg)
        if handler is not None:
            handler(self, conn, msg)
        elif code in SERVER_ONLY:
            # Only the server answers these: a client's copy would change the other
            # clients' tables behind the peer's.
            self.drop(conn, msg, "a server message sent by a client")
        elif code not in NOT_FRAMED:
            copy = msg.clone()
            copy.cipher = KEYLESS
            self.queue(copy, exclude=conn.user.user_id if code == DISPATCH_MESSAGE else None)

    def keep_chat_line(self, conn, msg):
        chat = self.session.chat
        if msg.m_messageID == CHAT_LINE and msg.data:
            chat.append((conn.user.user_id, int(time.time() * 1000), msg.zone, bytes(msg.data)))
        elif msg.m_messageID == CLEAR_CHAT:
            chat[:] = [line for line in chat if msg.zone != 0 and line[2] != msg.zone]

    # -- arbitration ---------------------------------------------------------------
    def queue(self, msg, exclude=None):
        """Into the next logical frame for every client of the session (but the user
        excluded, unless dispatches are echoed), in arrival order."""
        msg.cipher = KEYLESS
        if self.dispatch_echo:
            exclude = None
        self.session.pending.append((msg, exclude))

    def answer(self, code, conn, **fields):
        msg = create_message(code)
        msg.sender_id = conn.user.user_id
        for name, value in fields.items():
            setattr(msg, name, value)
        msg.cipher = KEYLESS
        return msg

    def drop(self, conn, msg, reason, item_id=None):
        entry = {"event": "dropped", "channel": conn.channel, "client": conn.client_id,
                 "type": msg.code, "name": NAMES.get(msg.code, "?"),
                 "user": str(conn.user.user_id) if conn.user is not None else None,
                 "reason": reason}
        if item_id is not None:
            entry["item"] = item_id
        self.record(entry)

    def acquire(self, conn, msg):
        asker = conn.user.user_id
        table = self.session.table
        ids = list(msg.m_itemsID)
        items = [table.find(i) for i in ids]
        forced = msg.code == ASK_ACQUIRE_FORCED
        granted = forced or (not self.refuse_acquire and all(
            item is not None and item.owner in (0, asker) for item in items))
        if not granted:
            refusal = self.answer(RET_ACQUIRE, conn, data=b"", m_OK=False, m_itemsID=ids)
            self.session.after_frame.append((conn, refusal))
            return
        foreign = [item is not None and item.owner != asker for item in items]
        # A client applies nothing of an answer naming an id it lacks: neither does the table.
        if all(item is not None for item in items):
            for item in items:
                item.set_owner(asker)
        states = bytearray()
        for item, other in zip(items, foreign):
            if other:
                record = item.full_record()
                if len(record) <= 0xFFFF:
                    states += struct.pack("<H", len(record)) + record
        self.queue(self.answer(RET_ACQUIRE, conn, data=bytes(states), m_OK=True, m_itemsID=ids))

    def release(self, conn, msg):
        record = bytes(msg.item or b"")
        item_id = item_records.record_id(record) if record else None
        item = self.session.table.find(item_id) if item_id else None
        if item is None:
            self.drop(conn, msg, "unknown item", item_id)
            return
        if item.owner != conn.user.user_id:
            self.drop(conn, msg, "not the owner", item_id)
            return
        self.session.table.read(item, record)
        item.set_owner(0)
        self.queue(self.answer(RET_RELEASE, conn, data=record, m_itemID=item_id))

    def lock(self, conn, msg):
        item = self.session.table.find(msg.m_itemID)
        if item is None:
            self.drop(conn, msg, "unknown item", msg.m_itemID)
            return
        user = conn.user.user_id
        lockers = []
        for v in item.lockers:
            if v not in lockers and not (msg.code == ASK_UNLOCK and v == user):
                lockers.append(v)
        if msg.code == ASK_LOCK and user not in lockers:
            lockers.append(user)
        item.lockers = lockers
        self.queue(self.answer(RET_LOCK, conn, m_itemID=msg.m_itemID, lockers=list(lockers)))

    def add_item(self, conn, msg):
        """Reads the item with the peers' own codec, keeps it in the table and answers it,
        written again by that codec, as RET_ADD_ITEM in the next logical frame. A resource
        is kept and relayed as it came."""
        record = bytes(msg.item or b"")
        if msg.code == ASK_ADD_RESOURCE:
            entry = {"event": "resource", "type": ASK_ADD_RESOURCE, "channel": conn.channel, "client": conn.client_id}
            try:
                fields = item_records.decode_resource(record)
                entry["resource"] = fields
                entry["same"] = item_records.encode_resource(fields) == record
            except item_records.RecordError as e:
                entry["error"] = str(e)
            self.record(entry)
            rid, reason = self.session.table.add_resource(record)
            if reason is not None:
                self.drop(conn, msg, reason, item_records.record_id(record) if record else None)
                return
            self.session.files.resource_added(rid, conn.user.user_id)
            self.queue(self.answer(RET_ADD_RESOURCE, conn, data=record))
            return
        entry = {"event": "item", "type": ASK_ADD_ITEM, "channel": conn.channel, "client": conn.client_id}
        try:
            fields = item_records.decode_record(record)
            again = item_records.encode_record(fields)
        except item_records.RecordError as e:
            entry["error"] = str(e)
            self.record(entry)
            self.drop(conn, msg, "record refused: %s" % e)
            return
        entry["item"] = fields
        entry["same"] = again == record
        self.record(entry)
        item, reason = self.session.table.add(again)
        if reason is not None:
            self.drop(conn, msg, reason, fields.get("id"))
            return
        self.queue(self.answer(RET_ADD_ITEM, conn, data=again))

    def update_item(self, conn, msg):
        """112 relayed as 113; the try-change 122 answered as 123, the item left free."""
        item = self.session.table.find(msg.m_itemID)
        if item is None:
            self.drop(conn, msg, "unknown item", msg.m_itemID)
            return
        if item.owner not in (0, conn.user.user_id):
            self.drop(conn, msg, "not the owner", msg.m_itemID)
            return
        data = bytes(msg.data)
        self.session.table.read(item, data)
        if msg.code == ASK_TRY_CHANGE:
            item.set_owner(0)
            code = RET_TRY_CHANGE
        else:
            code = RET_UPDATE_ITEM
        self.queue(self.answer(code, conn, data=data, m_itemID=msg.m_itemID))

    # -- the table's own items, as another user would add and move them -------------
    SPRITE_TYPE = 1
    PROPERTY_POSITION, PROPERTY_RESOURCE, PROPERTY_SIZE, PROPERTY_COLOR = 1, 5, 8, 19

    def server_message(self, code, **fields):
        msg = create_message(code)
        msg.sender_id = 0
        for name, value in fields.items():
            setattr(msg, name, value)
        msg.cipher = KEYLESS
        return msg

    def add_sprites(self, command):
        if self.session is None:
            raise KeyError("no session")
        owner = str(_u64(command.get("owner", 0), "owner"))
        records = []
        for spec in command["items"]:
            floats = lambda *v: {"type": 2, "values": [float(x) for x in v]}
            longs = lambda *v: {"type": 1, "values": [int(x) for x in v]}
            props = [
                {"id": self.PROPERTY_POSITION,
                 "property": floats(spec["x"], spec["y"], spec.get("z", 0), spec.get("angle", 0))},
                {"id": self.PROPERTY_RESOURCE, "property": longs(spec.get("resource", 1))},
                {"id": self.PROPERTY_SIZE, "property": floats(spec.get("w", 100), spec.get("h", 100))},
                {"id": self.PROPERTY_COLOR, "property": longs(*spec.get("color", (255, 255, 255, 255)))},
            ]
            records.append(item_records.encode_record({
                "id": int(spec["id"]), "type": self.SPRITE_TYPE, "class": str(spec.get("class", "")), "name": "",
                "flags": [int(word) for word in spec.get("flags", [])],
                "owner": owner, "zone": 1, "parent": int(spec.get("parent", 65)),
                "properties": props}))
        added = []
        for data in records:
            item, reason = self.session.table.add(data)
            if reason is not None:
                raise ValueError("item %d: %s" % (item_records.record_id(data), reason))
            self.queue(self.server_message(RET_ADD_ITEM, data=data))
            added.append(item.id)
        return {"added": added}

    def move_item(self, command):
        if self.session is None:
            raise KeyError("no session")
        item_id = int(command["id"])
        item = self.session.table.find(item_id)
        if item is None:
            raise KeyError("no item %d" % item_id)
        old = item.props.get(self.PROPERTY_POSITION)
        values = list(struct.unpack_from("<4f", old, 4)) if old and len(old) >= 20 else [0.0] * 4
        values[0], values[1] = float(command["x"]), float(command["y"])
        item.props[self.PROPERTY_POSITION] = struct.pack("<HH4f", 2, 4, *values)
        self.queue(self.server_message(RET_UPDATE_ITEM, data=item.full_record(), m_itemID=item_id))
        return {"moved": item_id}

    def remove_item(self, conn, msg):
        table = self.session.table
        if msg.code == REMOVE_RES:
            table.resources.pop(msg.m_itemID, None)
            self.session.files.resource_removed(msg.m_itemID)
            code = RET_REMOVE_RES
        else:
            table.remove(msg.m_itemID)
            code = RET_REMOVE_ITEM
        self.queue(self.answer(code, conn, m_itemID=msg.m_itemID))

    def init_table(self, conn, msg):
        session = self.session
        if session.init_done:
            session.after_frame.append((conn, None))
        else:
            session.held_init.append(conn)

    def end_init_table(self, conn, msg):
        session = self.session
        if conn.user is not session.creator or session.init_done:
            return
        session.init_done = True
        session.after_frame.extend((held, None) for held in session.held_init)
        session.held_init = []
        if self.table_sprites:
            # The world's own table, laid out once the creator's table exists, as another
            # user's items would come.
            try:
                self.add_sprites({"items": self.table_sprites})
            except (KeyError, ValueError, TypeError) as error:
                self.record({"event": "error", "error": "table_sprites: %s" % error})

    def all_table(self, conn):
        """ALL_TABLE for the asker: the item list, then the resource list, each a long array
        inside the message's long array."""
        table = self.session.table
        items, resources = table.item_list(), table.resource_list()
        data = (struct.pack("<I", len(items)) + items
                + struct.pack("<I", len(resources)) + resources)
        return [self.answer(ALL_TABLE, conn, data=data),
                self.answer(ALL_CHAT, conn, data=chat_blob(self.session.chat))]

    # -- the session messages a client sends, acted on instead of framed ---------
    def self_change(self, conn, msg):
        """79: the sender's state, as USER_SELF_INFOS for its slot, to the other users."""
        user = conn.user
        if user not in self.session.users:
            return
        user.infos.update({
            "speaking_zones": msg.talkZone, "listening_zones": msg.listenZone,
            "m_user_videoShowZone": msg.m_user_videoShowZone,
            "m_user_videoReceiveZone": msg.m_user_videoReceiveZone,
            "m_user_actionZone": msg.actionZone, "m_user_webcamId": msg.webcamID,
            "hand_up": msg.hand_up, "animator": msg.animator})
        infos = self.user_infos(user)
        for other in self.session.users:
            if other is not user:
                self.send_logical(other, infos)

    def rights_change(self, conn, msg):
        """80: the target's (the header's sender) rights, as USER_RIGHTS, to everyone."""
        target = self.user_by_id(msg.sender_id)
        if target is None or target not in self.session.users:
            self.drop(conn, msg, "no such user in the session")
            return
        target.rights.update({"m_user_isMaster": msg.m_master,
                              **{n: getattr(msg, n) for n in USER_RIGHT_NAMES + ("last_flag",)}})
        rights = self.user_rights(target)
        for other in self.session.users:
            self.send_logical(other, rights)

    def update_by_master(self, conn, msg):
        """81: the room state into the description, which every channel gets again."""
        self.description_fields.update({
            "view_follow_id": msg.m_uidToViewFollow, "media_follow_id": msg.m_uidToMediaFollow,
            "media_given_id": msg.m_uidMediaFollowGiven, "max_user": msg.m_session_max_client,
            "open": msg.m_roomOpen, "confidential": msg.m_roomConfidential,
            "password_protected": msg.m_roomPwdLock, "secrecy": msg.secrecy})
        self.broadcast_description()

    def kick(self, conn, msg):
        """82: SESSION_DISCONNECT with info 4 on every channel of the kicked user."""
        kicked = self.user_by_id(msg.m_uidToKick)
        if kicked is None:
            self.drop(conn, msg, "no such user")
            return
        for other_conn in kicked.conns.values():
            if other_conn.open:
                other_conn.send(self.disconnect_message(INFO_KICKED))

    def disconnect_message(self, info):
        msg = create_message(SESSION_DISCONNECT)
        msg.session_id = self.session.session_id if self.session is not None else 0
        msg.info = info
        return msg

    def send_logical(self, user, msg):
        conn = user.conns.get(LOGICAL_CHANNEL)
        if conn is not None and conn.open and conn.in_session:
            conn.send(msg)

    def leave(self, user):
        """63: the user leaves (its later 63s find it gone); the others get the new
        description. An empty session ends: the next login creates one."""
        session = self.session
        for conn in user.conns.values():
            conn.in_session = False
        if user not in session.users:
            return
        session.users.remove(user)
        user.described = False
        session.left.append(user)
        if not session.users:
            self.end_session()
            return
        self.broadcast_description()

    def destroy(self, user):
        """65 from the owner: SESSION_DISCONNECT info 0 to the others and the session ends.
        From anyone else it is only recorded."""
        if user.user_id != self.session_owner():
            return
        for other in self.session.users:
            if other is user:
                continue
            for conn in other.conns.values():
                if conn.open and conn.in_session:
                    conn.send(self.disconnect_message(INFO_SESSION_ENDED))
        self.end_session()

    def end_session(self):
        session = self.session
        for user in session.users + session.left:
            user.described = False
            user.slot = None
            for conn in user.conns.values():
                conn.in_session = False
        self.session = None  # last_session keeps it readable

    ARBITRATED = {
        ASK_ACQUIRE_FORCED: acquire, ASK_ACQUIRE: acquire, ASK_RELEASE: release,
        ASK_LOCK: lock, ASK_UNLOCK: lock, ASK_ADD_ITEM: add_item, ASK_ADD_RESOURCE: add_item,
        ASK_UPDATE_ITEM: update_item, ASK_TRY_CHANGE: update_item,
        REMOVE_ITEM: remove_item, REMOVE_RES: remove_item,
        ASK_INIT_TABLE: init_table, END_INIT_TABLE: end_init_table,
        CLIENT_SELF_CHANGE_INFO: self_change, CLIENT_RIGHTS_CHANGE_INFO: rights_change,
        SESSION_UPDATE_BY_MASTER: update_by_master, SESSION_KICK_BY_MASTER: kick,
    }

    # -- login and session -----------------------------------------------------
    def user_for(self, token):
        user = self.users.get(token)
        if user is None:
            profile = self.profiles.get(token)
            if profile is not None:
                user = User(profile["id"], token, profile)
            else:
                self._user_ids += 1
                # A value whose hexadecimal text has more than one digit group.
                user = User(0x7A1000000000 + self._user_ids, token)
            user.rights.update((profile or {}).get("rights", {}))
            user.infos.update((profile or {}).get("infos", {}))
            self.users[token] = user
        return user

    def login(self, conn, msg):
        user = self.user_for(msg.m_tokenBO)
        conn.user = user
        user.conns[conn.channel] = conn
        status = int(self.login_status.get(conn.channel, 0))
        answer = create_message(43)
        answer.sender_id = user.user_id
        answer.m_authorization = user.session_token
        answer.m_error_id = status & 0xFF
        conn.send(answer)
        if status == 0 and self.auto_session:
            self.enter_session(conn, user)

    def free_slot(self):
        taken = {u.slot for u in self.session.users if u.slot is not None}
        for slot in range(MAX_USERS):
            if slot not in taken:
                return slot
        return 255

    def enter_session(self, conn, user):
        if self.session is None:
            self.session = Session(random.getrandbits(63) | 1, user)
            self.session.files = FileRelay(self, self.session)
            self.last_session = self.session
        session = self.session
        error = 0
        if user is session.creator:
            if user not in session.users:
                user.slot = 0
                session.users.append(user)
            created = create_message(62)
            created.session_id = session.session_id
            conn.send(created)
        else:
            setting = self.session_connect or {}
            error = int(setting.get("error", 0))
            slot = user.slot if user in session.users else self.free_slot()
            slot = int(setting.get("slot", slot)) & 0xFF
            joined = create_message(44)
            joined.session_id = _u64(setting.get("session_id", session.session_id), "session_id")
            joined.error_id = error & 0xFF
            joined.slot_id = slot
            conn.send(joined)
            # A refused user takes no slot.
            if error == 0 and user not in session.users:
                user.slot = slot
                session.users.append(user)
        if error != 0:
            return
        joined = not any(c.in_session for c in user.conns.values() if c is not conn)
        conn.in_session = True
        if user in session.left:
            session.left.remove(user)
        if conn.channel == packets.FILE_CHANNEL:
            session.files.entered(user)
        if joined:
            # A user's first channel in the session: every channel of every user learns it.
            self.broadcast_description()
        else:
            conn.send(self.description())
        if conn.channel != LOGICAL_CHANNEL:
            return
        for other in session.users:
            if other.conns.get(LOGICAL_CHANNEL) is not None:
                self.send_user(conn, other)
        if not user.described:
            user.described = True
            for other in session.users:
                other_conn = other.conns.get(LOGICAL_CHANNEL)
                if (other is not user and other_conn is not None and other_conn.open
                        and other_conn.in_session):
                    self.send_user(other_conn, user)

    def send_user(self, conn, user):
        """NEW_USER_DESCRIPTION, then that user's USER_RIGHTS and USER_SELF_INFOS."""
        conn.send(self.user_description(user))
        conn.send(self.user_rights(user))
        conn.send(self.user_infos(user))

    def broadcast_description(self):
        if self.session is None:
            return
        for user in self.session.users:
            for conn in user.conns.values():
                if conn.open and conn.in_session:
                    conn.send(self.description())

    def session_owner(self, session=None):
        fields = self.description_fields
        if "owner_id" in fields:
            return fields["owner_id"]
        session = session or self.session
        return self.owner_id if self.owner_id is not None else session.creator.user_id

    def description(self):
        """SESSION_DESCRIPTION: the session as it stands, under the fields a test set or
        a master's 81 changed."""
        session = self.session
        msg = create_message(60)
        msg.session_id = session.session_id
        msg.room_id = 1
        msg.owner_id = self.session_owner()
        msg.name = self.room_name
        msg.max_user = MAX_USERS
        msg.nb_user = len(session.users)
        msg.created_time = session.created_time
        msg.occupied_slots = [u.slot for u in session.users if u.slot is not None]
        for name, value in self.description_fields.items():
            setattr(msg, name, value)
        return msg

    def user_description(self, user):
        msg = create_message(67)
        msg.session_id = self.session.session_id
        msg.m_user_ids = user.user_id
        msg.slot = user.slot if user.slot is not None else 255
        profile = user.profile
        if profile is None:
            msg.name = "user%d" % msg.slot
            msg.contact = user.token[:3]
        else:
            msg.name = profile["name"]
            msg.contact = profile["contact"]
            msg.rights_byte = profile["rights_byte"]
            msg.m_user_bot = profile["bot"]
            msg.m_user_guest = profile["guest"]
            msg.m_user_is_device = profile["device"]
        return msg

    def user_rights(self, user):
        """USER_RIGHTS of the user's slot: master for the owner, every other right true."""
        msg = create_message(USER_RIGHTS)
        msg.slot = user.slot if user.slot is not None else 255
        msg.m_user_isMaster = user.user_id == self.session_owner()
        for name in USER_RIGHT_NAMES + ("last_flag",):
            setattr(msg, name, True)
        for name, value in user.rights.items():
            setattr(msg, name, value)
        return msg

    def user_infos(self, user):
        """USER_SELF_INFOS of the user's slot: zone 1 everywhere, no webcam, no hand."""
        msg = create_message(USER_SELF_INFOS)
        msg.slot = user.slot if user.slot is not None else 255
        msg.speaking_zones = 1
        msg.listening_zones = 1
        msg.m_user_videoShowZone = 1
        msg.m_user_videoReceiveZone = 1
        msg.m_user_actionZone = 1
        for name, value in user.infos.items():
            setattr(msg, name, value)
        return msg

    def send_frame(self):
        session = self.session
        if session is None:
            return None
        session.frame_id += 1
        pending, session.pending = session.pending, []
        after, session.after_frame = session.after_frame, []
        framed = {}   # user left out -> the frame message without that user's messages
        for conn in self.conns:
            if (conn.open and conn.in_session and conn.channel == LOGICAL_CHANNEL
                    and (not conn.frames_stalled or conn.frames_held is not None)):
                user = conn.user.user_id if conn.user is not None else None
                key = user if any(ex is not None and ex == user for _, ex in pending) else None
                if key not in framed:
                    frame = create_message(87)
                    frame.frame = C_TFrame(session.frame_id, 0,
                                           [m for m, ex in pending if key is None or ex != key])
                    framed[key] = frame
                if conn.frames_stalled:
                    conn.frames_held.append(framed[key])
                else:
                    conn.send(framed[key])
        # Refusals and tables go to their asker alone, outside the frames, once every
        # answer already applied to the table has gone out.
        for conn, msg in after:
            if not conn.open:
                continue
            for one in (self.all_table(conn) if msg is None else [msg]):
                if conn.frames_held is not None:
                    conn.frames_held.append(one)
                else:
                    conn.send(one)
            if msg is None and conn.user is not None:
                session.files.table_sent(conn)
        return session.frame_id

    async def frame_clock(self):
        while True:
            await asyncio.sleep(max(self.frame_ms, 1) / 1000.0)
            if self.frames_enabled and not self.frames_stalled and self.frame_ms > 0:
                try:
                    self.send_frame()
                except Exception as e:
                    self.record({"event": "error", "error": "frame: %s: %s" % (type(e).__name__, e)})

    # -- round-trip probes -----------------------------------------------------
    def answer_rtt(self, conn, request):
        now = self.now_ms()
        answer = request.clone()
        answer.m_ack = True
        answer.m_timeBetweenTwoMessage = (0 if conn.last_request_ms is None
                                          else int(now - conn.last_request_ms))
        conn.last_request_ms = now
        conn.send(answer)

    def send_rtt(self, conn):
        probe = create_message(130)
        probe.send_time = self.probe_clock()
        probe.m_packet_size = conn.sent_bytes
        probe.message_count = conn.sent_count & 0xFFFF
        probe.counter = conn.probe_counter & 0xFFFF
        probe.m_ack = False
        conn.probe_counter += 1
        conn.sent_bytes = 0
        conn.sent_count = 0
        conn.send(probe)

    async def rtt_clock(self):
        while True:
            await asyncio.sleep(max(self.rtt_ms, 100) / 1000.0)
            if self.rtt_ms > 0:
                for conn in list(self.conns):
                    if conn.open and not conn.stalled:
                        self.send_rtt(conn)

    # -- control -----------------------------------------------------------------
    def targets(self, command):
        if "client" in command:
            wanted = int(command["client"])
            found = [c for c in self.conns if c.client_id == wanted]
        elif "user" in command:
            user_id = _u64(command["user"], "user")
            found = [c for c in self.conns if c.user is not None and c.user.user_id == user_id
                     and ("channel" not in command or c.channel == int(command["channel"]))]
        elif "channel" in command:
            found = [c for c in self.conns if c.channel == int(command["channel"])]
        else:
            raise KeyError("a target (client, channel or user) is needed")
        found = [c for c in found if c.open]
        if not found:
            raise KeyError("no open client matches %s" % json.dumps(
                {k: command[k] for k in ("client", "channel", "user") if k in command}))
        return found

    def build_frame(self, fields):
        code = int(fields.get("code", 0)) & 0xFFFF
        sender = _u64(fields.get("sender", 0), "sender")
        selector = int(fields.get("selector", random.randrange(65535))) & 0xFFFF
        body = bytes.fromhex(fields.get("body", ""))
        constant = int(fields.get("protocol_constant", PROTOCOL_CONSTANT)) & 0xFFFFFFFF
        marker = int(fields.get("end_marker", END_MARKER)) & 0xFFFF
        tail = struct.pack("<Q", sender) + body + struct.pack("<H", marker)
        use_aes = fields.get("aes")
        key = fields.get("key")
        cipher = AesCipher(key) if key else self.cipher
        if use_aes is None:
            use_aes = cipher.keyed and code not in EXEMPT_CODES
        if use_aes:
            tail = cipher.encrypt(tail)
            if tail is None:
                raise ValueError("AES step failed (key length %d)" % cipher.key_length)
        out = bytearray(struct.pack("<IHHI", 12 + len(tail), selector, code, constant)) + tail
        if "length" in fields:
            struct.pack_into("<I", out, 0, int(fields["length"]) & 0xFFFFFFFF)
        scrambler.scramble(out, 6, len(out) - 6, selector)
        return bytes(out)

    def message_bytes(self, msg, aes=None):
        msg.cipher = self.cipher if aes is not False else KEYLESS
        return to_byte(msg)

    def send_udp(self, conn, data):
        """A datagram to the source of the last keep-alive of the connection's user on the
        connection's channel, from the socket that keep-alive reached."""
        target = self.udp_target(conn.user, conn.channel) if conn.user is not None else None
        if target is None:
            raise KeyError("no keep-alive source known for client %d on channel %d"
                           % (conn.client_id, conn.channel))
        target[0].send(data, target[1])

    def send_media(self, command):
        """SOUND_BUFFERs or VIDEO_BUFFERs, one per sequence number, to the targets, by
        TCP or (with "udp") by datagram. The media header is built with the sequence
        number and SSRC at their places (little-endian); "header_size" cuts or pads it."""
        code = int(command.get("type", SOUND_BUFFER))
        if code not in MEDIA_CODES:
            raise ValueError("type is 170 or 180")
        sender = _u64(command.get("sender", 0), "sender")
        ssrc = _u64(command.get("ssrc", sender & 0xFFFFFFFF), "ssrc") & 0xFFFFFFFF
        seqs = command.get("seqs")
        if seqs is None:
            start = int(command.get("seq", 1))
            seqs = [start + i for i in range(int(command.get("count", 1)))]
        if not isinstance(seqs, list) or not seqs:
            raise ValueError("seqs is a non-empty list")
        counters = command.get("counters")
        if counters is None:
            first = int(command.get("counter", 1))
            counters = [first + i for i in range(len(seqs))]
        if not isinstance(counters, list) or len(counters) != len(seqs):
            raise ValueError("counters needs one value per sequence number")
        size = int(command.get("payload_size", 100))
        if not 0 <= size <= 60000:
            raise ValueError("payload_size outside 0..60000")
        header_size = int(command.get("header_size", 16 if code == SOUND_BUFFER else 20))
        payload_type = int(command.get("payload_type", 111 if code == SOUND_BUFFER else 100)) & 0xFF
        rotation = int(command.get("rotation", 0)) & 0xFF
        payload = command.get("payload")
        payload = bytes.fromhex(payload) if payload is not None else None
        width = int(command.get("width", 0)) & 0xFFFF
        height = int(command.get("height", 0)) & 0xFFFF
        first = command.get("first", False)
        if isinstance(first, list):
            if len(first) != len(seqs):
                raise ValueError("first needs one value per sequence number")
            firsts = [bool(f) for f in first]
        else:
            firsts = [bool(first) and i == 0 for i in range(len(seqs))]
        session_id = self.session.session_id if self.session is not None else 0
        session_id = _u64(command.get("session_id", session_id), "session_id")
        conns = self.targets(command)
        udp = bool(command.get("udp"))
        sent = 0
        for i, (seq, counter) in enumerate(zip(seqs, counters)):
            header = bytearray(max(header_size, 20))
            header[1] = payload_type
            if code == SOUND_BUFFER:
                struct.pack_into("<HII", header, 6, int(seq) & 0xFFFF, ssrc, (960 * i) & 0xFFFFFFFF)
            else:
                struct.pack_into("<HII", header, 4, int(seq) & 0xFFFF, ssrc, (3000 * i) & 0xFFFFFFFF)
                struct.pack_into("<HHB", header, 14, width, height, 1 if firsts[i] else 0)
                header[19] = rotation
            msg = create_message(code)
            msg.sender_id = sender
            msg.m_sessionId = session_id
            msg.m_counter = int(counter) & 0xFFFFFFFF
            msg.media_header = bytes(header[:header_size])
            msg.clear_payload = (payload if payload is not None
                                 else bytes((int(seq) + k) & 0xFF for k in range(size)))
            data = self.message_bytes(msg)
            for conn in conns:
                if udp:
                    self.send_udp(conn, data)
                else:
                    conn.send_bytes(data)
            sent += 1
        self.record({"event": "media_sent", "type": code, "count": sent, "udp": udp,
                     "sender": str(sender), "ssrc": ssrc,
                     "clients": [c.client_id for c in conns]})
        return {"sent": sent, "clients": [c.client_id for c in conns]}

    def send_file(self, command):
        """A file as NEW_RESOURCE_DATA, then its RESOURCE_DATA packets, to the targets (the
        file channel's clients unless a target is named)."""
        if not any(k in command for k in ("client", "channel", "user")):
            command = dict(command, channel=packets.FILE_CHANNEL)
        elif "user" in command and "channel" not in command:
            command = dict(command, channel=packets.FILE_CHANNEL)
        with open(command["path"], "rb") as f:
            data = f.read()
        res_id = int(command["res_id"]) & 0xFFFFFFFF
        flip = command.get("flip")
        if isinstance(flip, list):
            flip = (int(flip[0]), int(flip[1]))
        plan = packets.plan(data, command.get("order", "in_order"), int(command.get("seed", 0)),
                            command.get("repeat"), flip)
        sender = _u64(command.get("sender", 0), "sender")
        conns = self.targets(command)
        messages = [packets.description(res_id, data, int(command.get("type", 1)))]
        messages += [packets.packet_message(res_id, i, payload) for i, payload in plan]
        for conn in conns:
            for msg in messages:
                msg.sender_id = sender
                conn.send(msg)
        self.record({"event": "file_sent", "res_id": res_id, "packets": len(plan),
                     "clients": [c.client_id for c in conns]})
        return {"packets": len(plan), "order": [i for i, _ in plan],
                "md5": packets.md5(data).hex(), "clients": [c.client_id for c in conns]}

    async def control(self, command):
        """One control command: the handler its "cmd" names in CONTROL_ROUTES, which answers
        the reply's fields."""
        cmd = command.get("cmd")
        handler = CONTROL_ROUTES.get(cmd) if isinstance(cmd, str) else None
        if handler is None:
            raise ValueError("unknown command %r" % (cmd,))
        reply = handler(self, command)
        if asyncio.iscoroutine(reply):
            reply = await reply
        return reply

    # One handler per control command of the route table below; each gets the whole command.

    def ctl_ping(self, command):
        return {}

    async def ctl_listener(self, command):
        """refuse, hold, serve: the listener of the command's port."""
        listener = self.listener_for(int(command["port"]))
        cmd = command["cmd"]
        if cmd == "refuse":
            listener.refuse()
        elif cmd == "hold":
            listener.hold()
        else:
            await listener.serve()
        return {"state": listener.state()}

    def ctl_stall(self, command):
        """stall, resume: every byte, or (mode "frames") the frames alone."""
        on = command["cmd"] == "stall"
        mode = command.get("mode", "all")
        if mode not in ("all", "frames"):
            raise ValueError("mode is all or frames")
        if mode == "frames" and not any(k in command for k in ("client", "channel", "user")):
            self.frames_stalled = on
            return {}
        for conn in self.targets(command):
            if mode == "frames":
                conn.frames_stalled = on
                if on and command.get("hold") and conn.frames_held is None:
                    conn.frames_held = []
                elif not on and conn.frames_held is not None:
                    held, conn.frames_held = conn.frames_held, None
                    for msg in held:
                        conn.send(msg)
            else:
                conn.stall(on)
        return {}

    def ctl_close(self, command):
        closed = []
        for conn in self.targets(command):
            if command.get("reset"):
                sock = conn.transport.get_extra_info("socket")
                if sock is not None:
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                    struct.pack("ii", 1, 0))
                conn.transport.abort()
            else:
                conn.transport.close()
            closed.append(conn.client_id)
        return {"closed": closed}

    def ctl_release(self, command):
        released = [c.client_id for c in self.targets(command)
                    if self.contact is not None and self.contact.release(c)]
        return {"released": released}

    def ctl_encode(self, command):
        # The bytes the peer would send for a message, sent to nobody: a test's captured frame.
        msg = message_from_dict(command["message"])
        return {"hex": self.message_bytes(msg, command.get("aes")).hex()}

    def ctl_inject(self, command):
        if "cut" in command:
            if self.contact is None:
                raise ValueError("cut is a contact-mode option")
            if "raw" in command:
                data = bytes.fromhex(command["raw"])
            else:
                data = self.message_bytes(message_from_dict(command["message"]), command.get("aes"))
            sent = []
            for conn in self.targets(command):
                self.contact.inject_cut(conn, data, command["cut"])
                sent.append(conn.client_id)
            return {"sent": sent, "length": len(data)}
        if "raw" in command:
            data = bytes.fromhex(command["raw"])
            send = lambda conn: conn.send_bytes(data)
        elif "build" in command:
            data = self.build_frame(command["build"])
            send = lambda conn: conn.send_bytes(data)
        elif "message" in command:
            msg = message_from_dict(command["message"])
            aes = command.get("aes")
            send = lambda conn: conn.send(msg, aes=aes)
        else:
            raise KeyError("inject needs raw, build or message")
        sent = []
        for conn in self.targets(command):
            if command.get("udp"):
                self.send_udp(conn, data if "message" not in command
                              else self.message_bytes(msg, command.get("aes")))
            else:
                send(conn)
            sent.append(conn.client_id)
        return {"sent": sent}

    def ctl_file_report(self, command):
        res_id = int(command["res_id"]) & 0xFFFFFFFF
        channel = int(command.get("channel", packets.FILE_CHANNEL))
        expected = None
        if command.get("path"):
            with open(command["path"], "rb") as f:
                expected = f.read()
        arrival = packets.arrivals_from_records(self.records, res_id, channel)
        return {"report": arrival.report(expected)}

    def ctl_describe(self, command):
        if self.session is None:
            raise KeyError("no session")
        self.broadcast_description()
        return {}

    def ctl_frame(self, command):
        return {"frame": self.send_frame()}

    def ctl_rtt(self, command):
        sent = []
        for conn in self.targets(command):
            self.send_rtt(conn)
            sent.append(conn.client_id)
        return {"sent": sent}

    def ctl_clients(self, command):
        return {"clients": [c.describe() for c in self.conns]}

    def ctl_session(self, command):
        # An ended session stays readable, marked, until the next one starts.
        s = self.session or self.last_session
        if s is None:
            return {"session": None}
        return {"session": {"session_id": str(s.session_id), "frame": s.frame_id,
                            "creator": str(s.creator.user_id),
                            "owner": str(self.session_owner(s)),
                            "users": [{"user": str(u.user_id), "slot": u.slot,
                                       "token": u.token,
                                       "udp": {str(c): "%s:%d" % src[0]
                                               for c, src in u.udp_sources.items()}}
                                      for u in s.users],
                            "left": [str(u.user_id) for u in s.left],
                            "ended": s is not self.session}}

    def ctl_table(self, command):
        last = self.session or self.last_session
        table = last.table if last is not None else Table()
        return {"frame": last.frame_id if last is not None else None,
                "items": table.item_list().hex(), "resources": table.resource_list().hex(),
                "entries": table.describe()}

    def ctl_dropped(self, command):
        return {"dropped": [r for r in self.records if r.get("event") == "dropped"]}

    def ctl_records(self, command):
        since = max(0, int(command.get("since", 0)))
        return {"records": self.records[since:], "next": len(self.records)}

    def files(self):
        session = self.session
        if session is None or session.files is None:
            raise KeyError("no session")
        return session.files

    def ctl_grant(self, command):
        """One RECEIVE_TEXTURE for the id to its stream's sender, grants held or not."""
        res_id = int(command["res_id"]) & 0xFFFFFFFF
        entry = self.files().resource(res_id, make=False)
        if entry is None:
            raise KeyError("no file-channel state for id %d" % res_id)
        entry.grants_held = max(0, entry.grants_held - 1)
        return {"granted": self.files().grant(entry)}

    def ctl_drop_data(self, command):
        res_id = int(command["res_id"]) & 0xFFFFFFFF
        first = command.get("from")
        users = {c.user.user_id for c in self.targets(dict(command, channel=packets.FILE_CHANNEL))
                 if c.user is not None}
        for user_id in users:
            self.files().drop_data(res_id, user_id, None if first is None else int(first))
        return {"users": sorted(str(u) for u in users)}

    def ctl_resource_report(self, command):
        relay = self.files()
        if "res_id" in command:
            report = relay.report(int(command["res_id"]) & 0xFFFFFFFF)
            if report is None:
                raise KeyError("no file-channel state for id %s" % command["res_id"])
            return {"report": report}
        return {"reports": [relay.report(i) for i in sorted(relay.resources)]}

    def ctl_quit(self, command):
        self.loop.call_soon(self.stop)
        return {}

    SETTINGS = frozenset(("cmd", "login_status", "session_connect", "auto_session", "frames",
                          "frame_ms", "rtt_ms", "room_name", "owner_id", "refuse_acquire",
                          "drop_type", "dispatch_echo", "users", "keepalive", "relay",
                          "description", "table_sprites", "contacts", "hold_grants",
                          "silent_ask_texture"))
    DESCRIPTION_FIELDS = frozenset(n for n, _, _ in CLASSES[60].FIELDS) - {"session_id"}
    RIGHTS_FIELDS = frozenset(n for n, _, _ in CLASSES[USER_RIGHTS].FIELDS) - {"slot"}
    INFOS_FIELDS = frozenset(n for n, _, _ in CLASSES[USER_SELF_INFOS].FIELDS) - {"slot"}

    @staticmethod
    def message_fields(code, given, allowed, what):
        """Fields of a message of that code from their JSON form (the codec's dict form)."""
        if not isinstance(given, dict):
            raise ValueError("%s is an object" % what)
        unknown = sorted(set(given) - allowed)
        if unknown:
            raise ValueError("%s: unknown fields %s" % (what, ", ".join(unknown)))
        msg = message_from_dict({"code": code, "fields": given})
        return {name: getattr(msg, name) for name in given}

    def set_users(self, table):
        """join token -> {"id": hex, "name", "contact", "rights_byte", "bot", "guest",
        "device", "rights": USER_RIGHTS fields, "infos": USER_SELF_INFOS fields}."""
        if not isinstance(table, dict):
            raise ValueError("users is an object of token: user")
        profiles = {}
        for token, entry in table.items():
            if not isinstance(entry, dict):
                raise ValueError("users: %r is not an object" % (token,))
            unknown = sorted(set(entry) - {"id", "name", "contact", "rights_byte", "bot",
                                           "guest", "device", "rights", "infos", "info"})
            if unknown:
                raise ValueError("users: unknown keys %s" % ", ".join(unknown))
            user_id = int(str(entry["id"]), 16)
            if not 0 < user_id < 2 ** 64:
                raise ValueError("users: id outside u64")
            if token in self.users and self.users[token].user_id != user_id:
                raise ValueError("users: token %r already logged in with another id" % token)
            profiles[token] = {
                "id": user_id, "name": str(entry.get("name", "")),
                "contact": str(entry.get("contact", "")),
                "rights_byte": int(entry.get("rights_byte", 0)) & 0xFF,
                "bot": bool(entry.get("bot", False)), "guest": bool(entry.get("guest", False)),
                "device": bool(entry.get("device", False)),
                "info": int(entry.get("info", 0)) & 0xFF,
                "rights": self.message_fields(USER_RIGHTS, entry.get("rights", {}),
                                              self.RIGHTS_FIELDS, "rights"),
                "infos": self.message_fields(USER_SELF_INFOS, entry.get("infos", {}),
                                             self.INFOS_FIELDS, "infos")}
        self.profiles.update(profiles)
        for token, profile in profiles.items():
            user = self.users.get(token)
            if user is not None:
                user.profile = profile
                user.rights.update(profile["rights"])
                user.infos.update(profile["infos"])

    def set_keepalive(self, table):
        """{"default": mode, "<user id>": mode}, a mode being "udp" (a UDP_ACK datagram to
        the source), "ignore" or "tcp" (the UDP_ACK on the user's TCP channel)."""
        if not isinstance(table, dict):
            raise ValueError("keepalive is an object of user: mode")
        for key, mode in table.items():
            if mode not in KEEPALIVE_MODES:
                raise ValueError("keepalive mode is one of %s" % ", ".join(KEEPALIVE_MODES))
        for key, mode in table.items():
            if key == "default":
                self.keepalive_default = mode
            else:
                self.keepalive_modes[_u64(key, "user")] = mode

    def set_description(self, fields):
        """SESSION_DESCRIPTION fields by their dict-form names; null gives a field back
        to the session."""
        if not isinstance(fields, dict):
            raise ValueError("description is an object")
        cleared = [n for n, v in fields.items() if v is None]
        values = self.message_fields(60, {n: v for n, v in fields.items() if v is not None},
                                     self.DESCRIPTION_FIELDS, "description")
        for name in cleared:
            if name not in self.DESCRIPTION_FIELDS:
                raise ValueError("description: unknown field %s" % name)
            self.description_fields.pop(name, None)
        self.description_fields.update(values)

    def apply_settings(self, command):
        unknown = sorted(set(command) - self.SETTINGS)
        if unknown:
            # A misspelt setting would otherwise leave the peer as it was, unnoticed.
            raise ValueError("unknown settings: %s" % ", ".join(unknown))
        if "login_status" in command:
            table = command["login_status"]
            if not isinstance(table, dict):
                raise ValueError("login_status is an object of channel: status")
            for channel, status in table.items():
                self.login_status[int(channel)] = int(status)
        if "session_connect" in command:
            value = command["session_connect"]
            if value is not None and not isinstance(value, dict):
                raise ValueError("session_connect is an object or null")
            self.session_connect = value
        if "auto_session" in command:
            self.auto_session = bool(command["auto_session"])
        if "frames" in command:
            self.frames_enabled = bool(command["frames"])
        if "frame_ms" in command:
            self.frame_ms = max(0, int(command["frame_ms"]))
            self.frames_enabled = self.frame_ms > 0
        if "rtt_ms" in command:
            self.rtt_ms = max(0, int(command["rtt_ms"]))
        if "room_name" in command:
            self.room_name = str(command["room_name"])
        if "owner_id" in command:
            self.owner_id = None if command["owner_id"] is None else _u64(command["owner_id"])
        if "refuse_acquire" in command:
            self.refuse_acquire = bool(command["refuse_acquire"])
        if "drop_type" in command:
            value = command["drop_type"]
            if value is not None and (isinstance(value, bool) or not isinstance(value, int)):
                raise ValueError("drop_type is a type code or null")
            self.drop_type = value
        if "dispatch_echo" in command:
            self.dispatch_echo = bool(command["dispatch_echo"])
        if "users" in command:
            self.set_users(command["users"])
        if "keepalive" in command:
            self.set_keepalive(command["keepalive"])
        if "relay" in command:
            self.relay = bool(command["relay"])
        if "description" in command:
            self.set_description(command["description"])
        if "contacts" in command:
            if self.contact is None:
                raise ValueError("contacts is a contact-mode setting")
            self.contact.set_contacts(command["contacts"])
        if "silent_ask_texture" in command:
            self.silent_ask_texture = bool(command["silent_ask_texture"])
        if "hold_grants" in command:
            self.hold_grants = bool(command["hold_grants"])
            if not self.hold_grants and self.session is not None and self.session.files is not None:
                self.session.files.release_held_grants()
        if "table_sprites" in command:
            items = command["table_sprites"]
            if not isinstance(items, list) or not all(isinstance(i, dict) for i in items):
                raise ValueError("table_sprites is a list of sprites items")
            self.table_sprites = [dict(i) for i in items]
        return {}



# One row per control command: its "cmd", the Peer method that answers it.
CONTROL_ROUTES = {
    "ping": Peer.ctl_ping,
    "set": Peer.apply_settings,
    "refuse": Peer.ctl_listener,
    "hold": Peer.ctl_listener,
    "serve": Peer.ctl_listener,
    "stall": Peer.ctl_stall,
    "resume": Peer.ctl_stall,
    "close": Peer.ctl_close,
    "release": Peer.ctl_release,
    "encode": Peer.ctl_encode,
    "inject": Peer.ctl_inject,
    "media": Peer.send_media,
    "send_file": Peer.send_file,
    "file_report": Peer.ctl_file_report,
    "grant": Peer.ctl_grant,
    "drop_data": Peer.ctl_drop_data,
    "resource_report": Peer.ctl_resource_report,
    "describe": Peer.ctl_describe,
    "frame": Peer.ctl_frame,
    "rtt": Peer.ctl_rtt,
    "clients": Peer.ctl_clients,
    "session": Peer.ctl_session,
    "sprites": Peer.add_sprites,
    "move_item": Peer.move_item,
    "table": Peer.ctl_table,
    "dropped": Peer.ctl_dropped,
    "records": Peer.ctl_records,
    "quit": Peer.ctl_quit,
}

def parse_args(argv):
    p = argparse.ArgumentParser(prog="roomserver", description="Room-server test peer")
    p.add_argument("--channels", default=",".join(str(c) for c in DEFAULT_CHANNELS),
                   help="comma-separated channel numbers (default 0,1,2,4)")
    p.add_argument("--ports", type=int, default=1, help="ports per channel")
    p.add_argument("--key", default="", help="session key as hexadecimal text")
    p.add_argument("--record", default=None, help="file that receives the JSON-line record")
    p.add_argument("--frame-ms", type=int, default=60, help="logical frame period, 0 = on command")
    p.add_argument("--rtt-ms", type=int, default=2500, help="own RTT request period, 0 = on command")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--no-stdin-watch", action="store_true",
                   help="keep running when standard input closes")
    p.add_argument("--contact", action="store_true",
                   help="contact-server mode: channel 5, no session, no logical frames")
    p.add_argument("--world", default=None,
                   help="world file (JSON) whose \"roomserver\" object gives the key and settings")
    args = p.parse_args(argv)
    try:
        args.channels = [int(c) for c in args.channels.split(",") if c.strip()]
    except ValueError:
        p.error("--channels takes numbers")
    if args.ports < 1:
        p.error("--ports must be at least 1")
    return args


def read_world(path):
    """The "roomserver" object of a world file: {"key": hex, "settings": {`set` values}}."""
    try:
        with open(path, encoding="utf-8") as f:
            world = json.load(f)
    except (OSError, ValueError) as error:
        raise ValueError("%s: %s" % (path, error))
    section = world.get("roomserver", {}) if isinstance(world, dict) else None
    if not isinstance(section, dict) or not isinstance(section.get("settings", {}), dict):
        raise ValueError("%s: \"roomserver\" must be an object with a \"settings\" object" % path)
    return section


async def run(args):
    world = read_world(args.world) if args.world else {}
    peer = Peer(args.channels, args.ports, args.key or world.get("key", ""), args.record,
                args.frame_ms, args.rtt_ms, args.host, contact=args.contact)
    if world.get("settings"):
        peer.apply_settings(world["settings"])
    await peer.start()
    sys.stdout.write(json.dumps(peer.startup_line()) + "\n")
    sys.stdout.flush()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        try:
            loop.add_signal_handler(sig, peer.stop)
        except (NotImplementedError, RuntimeError):
            pass
    if not args.no_stdin_watch:
        def stdin_closed():
            try:
                data = os.read(sys.stdin.fileno(), 4096)
            except OSError:
                data = b""
            if not data:
                loop.remove_reader(sys.stdin.fileno())
                peer.stop()
        try:
            loop.add_reader(sys.stdin.fileno(), stdin_closed)
        except (OSError, ValueError):
            pass
    await peer.stopped
    await peer.close()


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        asyncio.run(run(args))
    except (OSError, ValueError) as error:
        # A world file that does not read or holds a bad setting: said once, no traceback.
        if not args.world:
            raise
        sys.stderr.write("roomserver: %s\n" % error)
        return 2
    return 0
