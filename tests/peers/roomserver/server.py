"""Room-server test peer: TCP listeners per channel, the login, a session with logical
frames, round-trip probes, faults on command and a record of every received frame.

Start:  python3 -m peers.roomserver [--channels 0,1,2,4] [--ports N] [--key HEX]
                                    [--record FILE] [--frame-ms 60] [--rtt-ms 2500]
(with tests/ as the working directory or on PYTHONPATH). The first line on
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
               output held back); without a target "frames" stops them for all
  resume       the same target and mode: undo a stall (held output is sent)
  close        target [, reset true]: close the client socket(s) (FIN, or RST)
  inject       target and one of: message (the codec's dict form, "aes" false
               to send it without the AES step), raw (hex bytes), build
               {code, sender, selector, body (hex), protocol_constant,
               end_marker, length, aes, key}
  frame        send the next logical frame now (the messages gathered so far)
  rtt          target: send the peer's own RTT request now
  clients      -> {"clients": [...]}
  session      -> {"session": {...} or null}
  records      since k -> {"records": [records k...], "next": n}
  quit

A target is {"client": id} or {"channel": c} (every client of that channel), or
{"user": "<decimal user id>", "channel": c}.

Record: one JSON line per received frame (in the record file and in memory):
{"t": ms since start, "event": "frame", "channel", "client", "port", "type",
 "name", "sender", "aes", "length", "fields"}; undecodable bytes give
"event": "bad" with the reader's lines; "accept" and "close" events mark the
connections; "error" records a fault of the peer itself.

Items: the session keeps a table (table.py) of the item records, read and changed with
the peers' own codec: per top-level id the record, members inside their container's
record, resources (140) opaque by the id at bytes 1-4. An ASK_ADD_ITEM (110) is recorded
as {"event": "item", "type": 110, "channel", "client", "item": fields, "same": the
re-encoding equals the received record} ("error" instead of "item" for a record the codec
refuses). The peer decides, from the user logged in on the connection:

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
                       ascending id order, then the resources) and an empty ALL_CHAT
  100 dispatch         relayed to every client but its sender (unless dispatch_echo)

Answers go into the next logical frame for every client, in arrival order, with the
asker's user id as sender id. A request the peer does not grant, and an answer code sent by
a client, is dropped and recorded as {"event": "dropped", "type", "name", "channel",
"client", "user", "item", "reason"}.

More control commands:

  set          also refuse_acquire bool (every 103 refused), drop_type code or null
               (every received message of that type dropped), dispatch_echo bool
               (dispatches also go back to their sender)
  table        -> {"frame", "items": item list hex, "resources": resource list hex,
                   "entries": [{"id", "owner", "lockers", "member_of"}, ...]}
  dropped      -> {"dropped": [the dropped records]}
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

from .codec import (AesCipher, C_TFrame, CodecError, EXEMPT_CODES, NAMES, check_protocol,
                    create_message, message_from_dict, message_to_dict, read_from_byte,
                    to_byte)
from .codec import scrambler
from .codec.aes import KEYLESS
from .codec.constants import END_MARKER, PROTOCOL_CONSTANT
from .table import Table
from .. import item_records

DEFAULT_CHANNELS = (0, 1, 2, 4)
LOGICAL_CHANNEL = 0
# Received on channel 0 but never put into a logical frame: the handshake, the table
# start and end requests, leaving, room entry, probes and the UDP upkeep.
NOT_FRAMED = frozenset((41, 42, 57, 59, 63, 65, 70, 88, 116, 118, 119, 130, 200, 201))
MAX_USERS = 120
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
    def __init__(self, user_id, token):
        self.user_id = user_id
        self.token = token
        self.session_token = "sess%016x" % random.getrandbits(64)
        self.conns = {}          # channel -> Conn (the latest login on that channel)
        self.slot = None
        self.described = False   # NEW_USER_DESCRIPTION sent to the others


class Session:
    def __init__(self, session_id, creator):
        self.session_id = session_id
        self.creator = creator
        self.users = []          # in order of entry
        self.frame_id = 0
        self.pending = []        # (message, user left out or None) since the last frame
        self.after_frame = []    # (conn, message or None for the table) after the next frame
        self.table = Table()
        self.init_done = False   # the creator's END_INIT_TABLE has come
        self.held_init = []      # ASK_INIT_TABLE connections waiting for it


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
                 frame_ms=60, rtt_ms=2500, host="127.0.0.1"):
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
        self.login_status = {}   # channel -> SERVER_CONNECT status
        self.session_connect = None
        self.auto_session = True
        self.room_name = "peer room"
        self.owner_id = None
        self.refuse_acquire = False
        self.drop_type = None
        self.dispatch_echo = False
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
                listener = Listener(self, channel, 0)
                await listener.serve()
                self.listeners.append(listener)
        self.control_server = await self.loop.create_server(lambda: ControlConn(self),
                                                            self.host, 0)
        self.tasks.append(self.loop.create_task(self.frame_clock()))
        self.tasks.append(self.loop.create_task(self.rtt_clock()))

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
                     "sender": str(msg.sender_id), "aes": aes, "length": length}
            try:
                entry["fields"] = message_to_dict(msg)["fields"]
            except CodecError as e:
                entry["fields"] = None
                entry["lines"] = [e.reason]
            if msg.code == 130 and msg.m_ack:
                entry["rtt_ms"] = (self.probe_clock() - msg.send_time) & 0xFFFFFFFF
            self.record(entry)
            try:
                self.handle(conn, msg)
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

    def handle(self, conn, msg):
        code = msg.code
        if self.drop_type is not None and code == self.drop_type:
            self.drop(conn, msg, "type dropped on command")
            return
        if code == 42:
            self.login(conn, msg)
        elif code == 130:
            if not msg.m_ack:
                self.answer_rtt(conn, msg)
        elif (conn.channel == LOGICAL_CHANNEL and conn.in_session and self.session is not None
              and conn.user is not None):
            self.handle_logical(conn, msg)

    def handle_logical(self, conn, msg):
        code = msg.code
        handler = self.ARBITRATED.get(code)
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
            rid, reason = self.session.table.add_resource(record)
            if reason is not None:
                self.drop(conn, msg, reason, item_records.record_id(record) if record else None)
                return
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

    def remove_item(self, conn, msg):
        table = self.session.table
        if msg.code == REMOVE_RES:
            table.resources.pop(msg.m_itemID, None)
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

    def all_table(self, conn):
        """ALL_TABLE for the asker: the item list, then the resource list, each a long array
        inside the message's long array."""
        table = self.session.table
        items, resources = table.item_list(), table.resource_list()
        data = (struct.pack("<I", len(items)) + items
                + struct.pack("<I", len(resources)) + resources)
        return [self.answer(ALL_TABLE, conn, data=data), self.answer(ALL_CHAT, conn, data=b"")]

    ARBITRATED = {
        ASK_ACQUIRE_FORCED: acquire, ASK_ACQUIRE: acquire, ASK_RELEASE: release,
        ASK_LOCK: lock, ASK_UNLOCK: lock, ASK_ADD_ITEM: add_item, ASK_ADD_RESOURCE: add_item,
        ASK_UPDATE_ITEM: update_item, ASK_TRY_CHANGE: update_item,
        REMOVE_ITEM: remove_item, REMOVE_RES: remove_item,
        ASK_INIT_TABLE: init_table, END_INIT_TABLE: end_init_table,
    }

    # -- login and session -----------------------------------------------------
    def user_for(self, token):
        user = self.users.get(token)
        if user is None:
            self._user_ids += 1
            # A value whose hexadecimal text has more than one digit group.
            user = User(0x7A1000000000 + self._user_ids, token)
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
        conn.in_session = True
        conn.send(self.description())
        if conn.channel != LOGICAL_CHANNEL:
            return
        for other in session.users:
            if other.conns.get(LOGICAL_CHANNEL) is not None:
                conn.send(self.user_description(other))
        if not user.described:
            user.described = True
            for other in session.users:
                other_conn = other.conns.get(LOGICAL_CHANNEL)
                if other is not user and other_conn is not None and other_conn.open:
                    other_conn.send(self.user_description(user))

    def description(self):
        session = self.session
        msg = create_message(60)
        msg.session_id = session.session_id
        msg.room_id = 1
        msg.owner_id = self.owner_id if self.owner_id is not None else session.creator.user_id
        msg.name = self.room_name
        msg.max_user = MAX_USERS
        msg.nb_user = len(session.users)
        msg.created_time = int(time.time())
        msg.occupied_slots = [u.slot for u in session.users if u.slot is not None]
        return msg

    def user_description(self, user):
        msg = create_message(67)
        msg.session_id = self.session.session_id
        msg.m_user_ids = user.user_id
        msg.name = "user%d" % (user.slot if user.slot is not None else 255)
        msg.contact = user.token[:3]
        msg.slot = user.slot if user.slot is not None else 255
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
                    and not conn.frames_stalled):
                user = conn.user.user_id if conn.user is not None else None
                key = user if any(ex is not None and ex == user for _, ex in pending) else None
                if key not in framed:
                    frame = create_message(87)
                    frame.frame = C_TFrame(session.frame_id, 0,
                                           [m for m, ex in pending if key is None or ex != key])
                    framed[key] = frame
                conn.send(framed[key])
        # Refusals and tables go to their asker alone, outside the frames, once every
        # answer already applied to the table has gone out.
        for conn, msg in after:
            if not conn.open:
                continue
            for one in (self.all_table(conn) if msg is None else [msg]):
                conn.send(one)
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

    async def control(self, command):
        cmd = command.get("cmd")
        if cmd == "ping":
            return {}
        if cmd == "set":
            return self.apply_settings(command)
        if cmd in ("refuse", "hold", "serve"):
            listener = self.listener_for(int(command["port"]))
            if cmd == "refuse":
                listener.refuse()
            elif cmd == "hold":
                listener.hold()
            else:
                await listener.serve()
            return {"state": listener.state()}
        if cmd in ("stall", "resume"):
            on = cmd == "stall"
            mode = command.get("mode", "all")
            if mode not in ("all", "frames"):
                raise ValueError("mode is all or frames")
            if mode == "frames" and not any(k in command for k in ("client", "channel", "user")):
                self.frames_stalled = on
                return {}
            for conn in self.targets(command):
                if mode == "frames":
                    conn.frames_stalled = on
                else:
                    conn.stall(on)
            return {}
        if cmd == "close":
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
        if cmd == "inject":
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
                send(conn)
                sent.append(conn.client_id)
            return {"sent": sent}
        if cmd == "frame":
            return {"frame": self.send_frame()}
        if cmd == "rtt":
            sent = []
            for conn in self.targets(command):
                self.send_rtt(conn)
                sent.append(conn.client_id)
            return {"sent": sent}
        if cmd == "clients":
            return {"clients": [c.describe() for c in self.conns]}
        if cmd == "session":
            s = self.session
            if s is None:
                return {"session": None}
            return {"session": {"session_id": str(s.session_id), "frame": s.frame_id,
                                "creator": str(s.creator.user_id),
                                "users": [{"user": str(u.user_id), "slot": u.slot,
                                           "token": u.token} for u in s.users]}}
        if cmd == "table":
            table = self.session.table if self.session is not None else Table()
            return {"frame": self.session.frame_id if self.session is not None else None,
                    "items": table.item_list().hex(), "resources": table.resource_list().hex(),
                    "entries": table.describe()}
        if cmd == "dropped":
            return {"dropped": [r for r in self.records if r.get("event") == "dropped"]}
        if cmd == "records":
            since = max(0, int(command.get("since", 0)))
            return {"records": self.records[since:], "next": len(self.records)}
        if cmd == "quit":
            self.loop.call_soon(self.stop)
            return {}
        raise ValueError("unknown command %r" % (cmd,))

    SETTINGS = frozenset(("cmd", "login_status", "session_connect", "auto_session", "frames",
                          "frame_ms", "rtt_ms", "room_name", "owner_id", "refuse_acquire",
                          "drop_type", "dispatch_echo"))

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
        return {}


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
    args = p.parse_args(argv)
    try:
        args.channels = [int(c) for c in args.channels.split(",") if c.strip()]
    except ValueError:
        p.error("--channels takes numbers")
    if args.ports < 1:
        p.error("--ports must be at least 1")
    return args


async def run(args):
    peer = Peer(args.channels, args.ports, args.key, args.record, args.frame_ms, args.rtt_ms,
                args.host)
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
    asyncio.run(run(args))
    return 0
