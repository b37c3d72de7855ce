"""The room-server peer's policy for the file channel (4): who gets each picture, stream and
shared-file message of a session. The policy is the peer's own; clients must cope with
whatever a server forwards, and the peer's record says where every message went.

Owners. The user whose ASK_ADD_RES (140) the table kept owns the id. Until that record
comes (it travels on channel 0, so it may come after the id's first channel-4 message),
the first user to announce or send data for the id owns it. REMOVE_RES (142) on either
channel forgets the id and everything below. Every message here leaves at once, outside
the logical frames, under the sender's user id.

  ASK_TEXTURE (155)       to the owner, unless the asker is the owner, the owner is not
                          connected, or the peer is told to answer nothing; the asker is
                          noted as a preview asker (m_fullRes 0) or a full asker (1)
  TEXTURE_BUFFER (154),   from the owner: to the preview askers, or to every other user
  NEW_RESOURCE_DATA (160) when none waits; the TEXTURE_BUFFER ends an answer and clears
  of type 0               the preview askers
  RESOURCE_DATA (163)     of a picture: to each full asker that lacks the index, or to
                          every other user when no full asker was ever noted; at the
                          owner's last index, a full asker still lacking packets is asked
                          for again (ASK_TEXTURE (id, 1) to the owner in its name)
  NEW_RESOURCE_DATA       of type 1 (a shared file): to every other user, kept for users
                          who enter later (sent after their ALL_TABLE), and it clears the
                          file's downloaders
  ASK_RESOURCE_DATA (161) the asker becomes an active downloader; forwarded to the owner
  RESOURCE_DATA           of a file: to every active downloader that lacks the index. At
                          the end of a pass (the last index, or the end of a part the peer
                          asked for) each active downloader still lacking packets gets
                          one ASK_UPLOAD_RESOURCE_DATA_PART (164) for its first missing
                          range, sent to the owner
  UPDATE_TRANSFERT_       1 or 0: the sender stops downloading; 2: it downloads again and
  RESOURCE_STATUS (165)   the owner is asked for its first missing range
  DELETE_RESOURCE_DATA    from the owner: to every other user; cause 0 ends the file
  (162)
  SPLITTED_TEXTURE_       to every other user, then one RECEIVE_TEXTURE (156) grant back
  BUFFER (157)            to its sender (unless grants are held)

Anything else (a RECEIVE_TEXTURE or an ASK_UPLOAD_RESOURCE_DATA_PART from a client, data
from a user who does not own the id, a message the codec could not place) is dropped and
noted.

Record entries, one per decision: {"event": "relay", "action", "type", "name", "res_id",
"from" (client), "from_user", and "to" (client) and "to_user" for what went out, "index"
for RESOURCE_DATA, "full_res" for a forwarded ASK_TEXTURE, "reason" for a drop, "fields"
for what the peer made itself}. Actions:
"relayed" (a copy to one user), "forwarded" (an ask to the owner), "dropped", "asked" (an
ASK_TEXTURE or an ASK_UPLOAD_RESOURCE_DATA_PART the peer sent), "granted" (a
RECEIVE_TEXTURE the peer sent), "held" (a grant kept back), "announced" (a kept file
announcement sent to a user who entered later).
"""

from .codec import NAMES, create_message
from . import packets

FILE_CHANNEL = packets.FILE_CHANNEL
TEXTURE_BUFFER, ASK_TEXTURE, RECEIVE_TEXTURE, SPLITTED_TEXTURE_BUFFER = 154, 155, 156, 157
NEW_RESOURCE_DATA, ASK_RESOURCE_DATA, DELETE_RESOURCE_DATA = 160, 161, 162
RESOURCE_DATA, ASK_UPLOAD_RESOURCE_DATA_PART, UPDATE_TRANSFERT_RESOURCE_STATUS = 163, 164, 165
# NEW_RESOURCE_DATA's transfer types.
TYPE_PICTURE, TYPE_FILE = 0, 1
# UPDATE_TRANSFERT_RESOURCE_STATUS values: cancelled, paused, resumed.
STATUS_CANCEL, STATUS_PAUSE, STATUS_RESUME = 0, 1, 2
# DELETE_RESOURCE_DATA cause that ends a file (1: changed, announced again).
CAUSE_REMOVED = 0


class Resource:
    """The channel-4 state of one id."""

    def __init__(self, res_id):
        self.res_id = res_id
        self.owner = None           # user id
        self.claimed = False        # owner taken from a channel-4 message, not the table
        self.size = None            # data size of the last NEW_RESOURCE_DATA
        self.data_type = None       # its type
        self.md5 = None             # and its MD5
        self.announcement = None    # the kept NEW_RESOURCE_DATA of a shared file
        self.announced_to = set()   # file-channel client ids that have the announcement
        self.preview_askers = []    # user ids, in asking order
        self.full_askers = []       # user ids still waiting for packets
        self.ever_full_asked = False
        self.downloaders = {}       # user id -> active (bool)
        self.delivered = {}         # client id -> set of indices relayed to it
        self.drops = {}             # user id -> first dropped index
        self.part_ends = set()      # last indices of the parts the peer asked for
        self.grants_held = 0        # grants kept back while grants are held
        self.grant_to = None        # user id of the last SPLITTED_TEXTURE_BUFFER's sender

    @property
    def count(self):
        return packets.packet_count(self.size) if self.size is not None else None

    def is_file(self):
        return self.data_type == TYPE_FILE

    # Only indices inside the announced count are kept as delivered, so these stay cheap
    # whatever size a client announces.
    def lacks(self, client_id):
        count = self.count
        return count is not None and len(self.delivered.get(client_id, ())) < count

    def first_missing_range(self, client_id):
        """(first index, count) of the client's first run of missing packets, or None."""
        if not self.lacks(client_id):
            return None
        got = self.delivered.get(client_id, set())
        first = 0
        while first in got:
            first += 1
        after = [i for i in got if i > first]
        return first, (min(after) if after else self.count) - first


class FileRelay:
    """The file-channel state of one session. `peer` sends and records; the users come
    from the session."""

    def __init__(self, peer, session):
        self.peer = peer
        self.session = session
        self.resources = {}         # res id -> Resource
        self.tables_sent = set()    # logical-channel client ids whose ALL_TABLE went out

    # -- helpers -------------------------------------------------------------------
    def resource(self, res_id, make=True):
        entry = self.resources.get(res_id)
        if entry is None and make:
            entry = self.resources[res_id] = Resource(res_id)
        return entry

    def conn_of(self, user_id):
        """The user's file-channel connection in the session, or None."""
        for user in self.session.users:
            if user.user_id == user_id:
                conn = user.conns.get(FILE_CHANNEL)
                if conn is not None and conn.open and conn.in_session:
                    return conn
        return None

    def others(self, user_id):
        return [u.user_id for u in self.session.users if u.user_id != user_id
                and self.conn_of(u.user_id) is not None]

    def note(self, action, msg, conn=None, res_id=None, to=None, **extra):
        entry = {"event": "relay", "action": action, "channel": FILE_CHANNEL, "type": msg.code,
                 "name": NAMES.get(msg.code, "?"),
                 "res_id": res_id if res_id is not None else getattr(msg, "m_resID", None)}
        if conn is not None:
            entry["from"] = conn.client_id
            entry["from_user"] = str(conn.user.user_id) if conn.user is not None else None
        if to is not None:
            entry["to"] = to.client_id
            entry["to_user"] = str(to.user.user_id) if to.user is not None else None
        entry.update(extra)
        self.peer.record(entry)

    def send(self, msg, sender_id, user_id, action, conn=None, **extra):
        """A copy of the message under `sender_id` to the user's file channel; false (noted
        as a drop) when the user has none open."""
        target = self.conn_of(user_id)
        if target is None:
            self.note("dropped", msg, conn, reason="user %d not connected" % user_id, **extra)
            return False
        copy = msg.clone()
        copy.sender_id = sender_id
        target.send(copy)
        self.note(action, msg, conn, to=target, **extra)
        return True

    def made(self, code, **fields):
        msg = create_message(code)
        for name, value in fields.items():
            setattr(msg, name, value)
        return msg

    def fields_of(self, msg):
        return {k: getattr(msg, k) for k in ("m_resID", "m_fullRes", "m_offset", "m_nbPacket")
                if hasattr(msg, k)}

    # -- entry points from the peer --------------------------------------------------
    def resource_added(self, res_id, user_id):
        """The table kept an ASK_ADD_RES of that id from that user."""
        entry = self.resource(res_id)
        entry.owner = user_id
        entry.claimed = False

    def resource_removed(self, res_id):
        self.resources.pop(res_id, None)

    def table_sent(self, conn):
        """ALL_TABLE went out on the user's logical connection: the kept file announcements
        follow on its file channel."""
        self.tables_sent.add(conn.client_id)
        self.announce_kept(conn.user.user_id)

    def entered(self, user):
        """A file channel of the user entered the session: the announcements follow once
        the table of the user's present logical connection went out."""
        logical = user.conns.get(0)
        if logical is not None and logical.client_id in self.tables_sent:
            self.announce_kept(user.user_id)

    def announce_kept(self, user_id):
        """Each kept announcement, once per file-channel connection (a client that comes
        back gets them again)."""
        target = self.conn_of(user_id)
        if target is None:
            return
        for entry in self.resources.values():
            if (entry.announcement is None or user_id == entry.owner
                    or target.client_id in entry.announced_to):
                continue
            if self.send(entry.announcement, entry.owner, user_id, "announced"):
                entry.announced_to.add(target.client_id)

    def handle(self, conn, msg):
        """A message of the file channel's own codes; the others (the table start and end
        every channel sends) are no business of the relay."""
        handler = self.HANDLERS.get(msg.code)
        if handler is not None:
            handler(self, conn, msg)
        elif TEXTURE_BUFFER <= msg.code <= UPDATE_TRANSFERT_RESOURCE_STATUS:
            self.note("dropped", msg, conn, reason="not relayed on the file channel")

    # -- the owner's side ------------------------------------------------------------
    def owned_by_sender(self, conn, msg):
        """The id's state when the sender owns it (or now claims an id without owner);
        None, noted as a drop, otherwise."""
        entry = self.resource(msg.m_resID)
        user_id = conn.user.user_id
        if entry.owner is None:
            entry.owner = user_id
            entry.claimed = True
        if entry.owner != user_id:
            self.note("dropped", msg, conn, reason="not the owner")
            return None
        return entry

    def texture_buffer(self, conn, msg):
        entry = self.owned_by_sender(conn, msg)
        if entry is None:
            return
        sender = conn.user.user_id
        targets = list(entry.preview_askers) or self.others(sender)
        for user_id in targets:
            self.send(msg, sender, user_id, "relayed", conn)
        entry.preview_askers = []

    def new_resource_data(self, conn, msg):
        entry = self.owned_by_sender(conn, msg)
        if entry is None:
            return
        sender = conn.user.user_id
        described = (int(msg.m_dataSize), int(msg.m_type), bytes(msg.m_md5))
        if described != (entry.size, entry.data_type, entry.md5):
            # Other data: what was delivered of the old is no part of it. The same
            # announcement again (an answer to a later preview ask) keeps the passes going.
            entry.delivered = {}
            entry.part_ends = set()
        entry.size, entry.data_type, entry.md5 = described
        if entry.is_file():
            entry.announcement = msg.clone()
            entry.downloaders = {}
            entry.announced_to = set()
            for user_id in self.others(sender):
                if self.send(msg, sender, user_id, "relayed", conn):
                    entry.announced_to.add(self.conn_of(user_id).client_id)
            return
        for user_id in list(entry.preview_askers) or self.others(sender):
            self.send(msg, sender, user_id, "relayed", conn)

    def resource_data(self, conn, msg):
        entry = self.owned_by_sender(conn, msg)
        if entry is None:
            return
        sender = conn.user.user_id
        index = int(msg.packet_index)
        if entry.is_file():
            targets = [u for u, active in entry.downloaders.items() if active]
            if not targets:
                self.note("dropped", msg, conn, reason="no active downloader", index=index)
        elif entry.full_askers or entry.ever_full_asked:
            targets = list(entry.full_askers)
            if not targets:
                self.note("dropped", msg, conn, reason="no full asker lacks it", index=index)
        else:
            targets = self.others(sender)
        for user_id in targets:
            target = self.conn_of(user_id)
            if target is None:
                self.note("dropped", msg, conn, reason="user %d not connected" % user_id,
                          index=index)
                continue
            got = entry.delivered.setdefault(target.client_id, set())
            if index in got:
                continue
            first_dropped = entry.drops.get(user_id)
            if first_dropped is not None and index >= first_dropped:
                self.note("dropped", msg, conn, reason="dropped on command", index=index,
                          to_user=str(user_id))
                continue
            if self.send(msg, sender, user_id, "relayed", conn, index=index) and (
                    entry.count is None or index < entry.count):
                got.add(index)
        if not entry.is_file():
            self.finish_full_askers(entry, conn, index)
        else:
            self.end_of_pass(entry, index)

    def finish_full_askers(self, entry, conn, index):
        """Full askers with every packet leave the list; at the owner's last index those
        still lacking packets are asked for again."""
        count = entry.count
        if count is None:
            return
        waiting = []
        for user_id in entry.full_askers:
            target = self.conn_of(user_id)
            if target is None or entry.lacks(target.client_id):
                waiting.append(user_id)
        entry.full_askers = waiting
        if index != count - 1:
            return
        for user_id in waiting:
            if self.conn_of(user_id) is None or user_id in entry.drops:
                continue
            ask = self.made(ASK_TEXTURE, m_resID=entry.res_id, m_fullRes=True)
            self.send(ask, user_id, entry.owner, "asked", fields=self.fields_of(ask),
                      for_user=str(user_id))

    def end_of_pass(self, entry, index):
        count = entry.count
        if count is None:
            return
        if index != count - 1 and index not in entry.part_ends:
            return
        entry.part_ends.discard(index)
        for user_id, active in list(entry.downloaders.items()):
            if active and user_id not in entry.drops:
                self.ask_part(entry, user_id)

    def ask_part(self, entry, user_id):
        """ASK_UPLOAD_RESOURCE_DATA_PART to the owner for the user's first missing range."""
        target = self.conn_of(user_id)
        if target is None:
            return
        missing = entry.first_missing_range(target.client_id)
        if missing is None:
            return
        first, run = missing
        ask = self.made(ASK_UPLOAD_RESOURCE_DATA_PART, m_resID=entry.res_id, m_offset=first,
                        m_nbPacket=run)
        if self.send(ask, user_id, entry.owner, "asked", fields=self.fields_of(ask),
                     for_user=str(user_id)):
            entry.part_ends.add(first + run - 1)

    def delete_resource_data(self, conn, msg):
        entry = self.owned_by_sender(conn, msg)
        if entry is None:
            return
        sender = conn.user.user_id
        for user_id in self.others(sender):
            self.send(msg, sender, user_id, "relayed", conn)
        if int(msg.m_cause) == CAUSE_REMOVED:
            entry.announcement = None
            entry.announced_to = set()
            entry.downloaders = {}
            entry.delivered = {}
            entry.part_ends = set()
            entry.drops = {}

    def splitted_texture_buffer(self, conn, msg):
        entry = self.resource(msg.m_resID)
        sender = conn.user.user_id
        if entry.owner is None:
            entry.owner = sender
            entry.claimed = True
        for user_id in self.others(sender):
            self.send(msg, sender, user_id, "relayed", conn)
        entry.grant_to = sender
        if self.peer.hold_grants:
            entry.grants_held += 1
            self.note("held", self.made(RECEIVE_TEXTURE, m_resID=entry.res_id), conn)
            return
        self.grant(entry)

    def grant(self, entry):
        """One RECEIVE_TEXTURE, from the server, to the id's stream sender."""
        user_id = entry.grant_to if entry.grant_to is not None else entry.owner
        if user_id is None:
            raise KeyError("no sender known for id %d" % entry.res_id)
        msg = self.made(RECEIVE_TEXTURE, m_resID=entry.res_id)
        return self.send(msg, 0, user_id, "granted", fields=self.fields_of(msg))

    # -- the askers' side --------------------------------------------------------------
    def ask_texture(self, conn, msg):
        entry = self.resource(msg.m_resID)
        asker = conn.user.user_id
        if self.peer.silent_ask_texture:
            self.note("dropped", msg, conn, reason="asks answered by nothing on command")
            return
        if entry.owner is None or self.conn_of(entry.owner) is None:
            self.note("dropped", msg, conn, reason="no owner connected")
            return
        if entry.owner == asker:
            self.note("dropped", msg, conn, reason="the asker owns the id")
            return
        askers = entry.full_askers if msg.m_fullRes else entry.preview_askers
        if asker not in askers:
            askers.append(asker)
        if msg.m_fullRes:
            entry.ever_full_asked = True
        self.send(msg, asker, entry.owner, "forwarded", conn, full_res=bool(msg.m_fullRes))

    def ask_resource_data(self, conn, msg):
        entry = self.resource(msg.m_resID)
        asker = conn.user.user_id
        if entry.owner is None or self.conn_of(entry.owner) is None:
            self.note("dropped", msg, conn, reason="no owner connected")
            return
        if entry.owner == asker:
            self.note("dropped", msg, conn, reason="the asker owns the id")
            return
        entry.downloaders[asker] = True
        self.send(msg, asker, entry.owner, "forwarded", conn)

    def update_status(self, conn, msg):
        entry = self.resource(msg.m_resID)
        user_id = conn.user.user_id
        entry.drops.pop(user_id, None)
        status = int(msg.m_status)
        if user_id not in entry.downloaders:
            self.note("dropped", msg, conn, reason="not a downloader")
            return
        if status in (STATUS_CANCEL, STATUS_PAUSE):
            entry.downloaders[user_id] = False
            self.note("noted", msg, conn, status=status)
        elif status == STATUS_RESUME:
            entry.downloaders[user_id] = True
            self.note("noted", msg, conn, status=status)
            if entry.owner is not None:
                self.ask_part(entry, user_id)
        else:
            self.note("dropped", msg, conn, reason="unknown status %d" % status)

    def remove_res(self, conn, msg):
        self.note("noted", msg, conn, res_id=msg.m_itemID)
        self.resource_removed(msg.m_itemID)

    def client_grant(self, conn, msg):
        self.note("dropped", msg, conn, reason="the peer grants")

    def server_only(self, conn, msg):
        self.note("dropped", msg, conn, reason="a server message sent by a client")

    HANDLERS = {
        TEXTURE_BUFFER: texture_buffer,
        ASK_TEXTURE: ask_texture,
        RECEIVE_TEXTURE: client_grant,
        SPLITTED_TEXTURE_BUFFER: splitted_texture_buffer,
        NEW_RESOURCE_DATA: new_resource_data,
        ASK_RESOURCE_DATA: ask_resource_data,
        DELETE_RESOURCE_DATA: delete_resource_data,
        RESOURCE_DATA: resource_data,
        ASK_UPLOAD_RESOURCE_DATA_PART: server_only,
        UPDATE_TRANSFERT_RESOURCE_STATUS: update_status,
        142: remove_res,
    }

    # -- controls ------------------------------------------------------------------------
    def drop_data(self, res_id, user_id, first):
        """The id's RESOURCE_DATA to that user is dropped from index `first` on, until the
        user's next status message (None: no more)."""
        entry = self.resource(res_id)
        if first is None:
            entry.drops.pop(user_id, None)
        else:
            entry.drops[user_id] = int(first)

    def release_held_grants(self):
        for entry in self.resources.values():
            if entry.grants_held:
                entry.grants_held = 0
                self.grant(entry)

    def report(self, res_id):
        entry = self.resources.get(res_id)
        if entry is None:
            return None
        return {"res_id": res_id,
                "owner": str(entry.owner) if entry.owner is not None else None,
                "claimed": entry.claimed, "size": entry.size, "type": entry.data_type,
                "packets": entry.count,
                "preview_askers": [str(u) for u in entry.preview_askers],
                "full_askers": [str(u) for u in entry.full_askers],
                "downloaders": {str(u): active for u, active in entry.downloaders.items()},
                "delivered": {str(c): len(got) for c, got in entry.delivered.items()},
                "drops": {str(u): first for u, first in entry.drops.items()},
                "announced_to": sorted(str(u) for u in entry.announced_to),
                "grants_held": entry.grants_held}
