"""Contact-server mode of the room-server peer (`--contact`): its listeners are channel 5,
a login never enters a room session and no logical frames run. The routing is the project's
own, as the client side alone is fixed:

  SERVER_ASK_CONNECT (42)  answered with SERVER_CONNECT (43), both plain; its info is the
                           `set users` entry's "info" for the token (default 0). The
                           connection's user is the entry's id, else the first non-zero
                           sender id it sends.
  CHAT_MESSAGE (14)        unchanged to every connected member of its list but its sender
  CONTACT_STATUS (13)      to every other logged-in user, or to the contacts `set contacts`
                           lists for the sender; a user logging in gets the last status of
                           each user whose audience it is in
  ADD_CONTACT (11),        to the user the body names, with that id replaced by the
  REMOVE_CONTACT (12)      sender's (the receiver looks the sender up by id)
  RTT (130)                requests answered with their acknowledged copy

Records beside the frame records: {"event": "undeliverable", "type", "to", "sender"} for a
message whose receiver is not connected, and {"event": "wrong_sender", "type", "sender",
"user", "client"} for a frame whose sender id is not its connection's user.

Control commands of this mode:

  set          also contacts {"<user hex>": ["<user hex>", ...]}: the audience of each
               user's CONTACT_STATUS (absent: every other logged-in user)
  inject       also cut [offsets]: the frame leaves in parts, the first now, each later one
               on a `release` command
  release      target: the next held part of a cut frame to each targeted client
"""

from .codec import create_message

CONTACT_CHANNEL = 5
SERVER_ASK_CONNECT, SERVER_CONNECT = 42, 43
ADD_CONTACT, REMOVE_CONTACT, CONTACT_STATUS, CHAT_MESSAGE = 11, 12, 13, 14
RTT = 130


class ContactRouter:
    def __init__(self, peer):
        self.peer = peer
        self.audiences = {}    # user id -> set of user ids that get its CONTACT_STATUS
        self.last_status = {}  # user id -> its last CONTACT_STATUS message
        self.cut_parts = {}    # client id -> [bytes still held]

    # -- users ---------------------------------------------------------------------------
    def logged_conns(self):
        return [c for c in self.peer.conns if c.open and c.user is not None and getattr(c, "logged", False)]

    def conn_of(self, user_id):
        for conn in reversed(self.logged_conns()):
            if conn.user.user_id == user_id:
                return conn
        return None

    def audience(self, sender_id):
        listed = self.audiences.get(sender_id)
        return [c for c in self.logged_conns()
                if c.user.user_id != sender_id and (listed is None or c.user.user_id in listed)]

    def set_contacts(self, table):
        if not isinstance(table, dict):
            raise ValueError("contacts is an object of user: [users]")
        audiences = {}
        for user, listed in table.items():
            if not isinstance(listed, list):
                raise ValueError("contacts: %r takes a list" % (user,))
            audiences[int(str(user), 16)] = {int(str(u), 16) for u in listed}
        self.audiences.update(audiences)

    # -- receiving ----------------------------------------------------------------------
    def handle(self, conn, msg):
        code = msg.code
        if code == SERVER_ASK_CONNECT:
            self.login(conn, msg)
            return
        if conn.user is None and msg.sender_id:
            conn.user = self.peer.user_by_id(msg.sender_id) or self.new_user(msg.sender_id, None)
        if conn.user is not None and msg.sender_id and msg.sender_id != conn.user.user_id:
            self.peer.record({"event": "wrong_sender", "type": code, "sender": str(msg.sender_id),
                              "user": str(conn.user.user_id), "client": conn.client_id})
        if code == RTT:
            if not msg.m_ack:
                self.peer.answer_rtt(conn, msg)
        elif code == CHAT_MESSAGE:
            for member in dict.fromkeys(msg.members):
                if member == msg.sender_id:
                    continue
                self.deliver(member, msg.clone(), msg.sender_id)
        elif code == CONTACT_STATUS:
            self.last_status[msg.sender_id] = msg.clone()
            for other in self.audience(msg.sender_id):
                other.send(msg.clone())
        elif code in (ADD_CONTACT, REMOVE_CONTACT):
            target = msg.contact_id
            copy = msg.clone()
            copy.contact_id = msg.sender_id
            self.deliver(target, copy, msg.sender_id)

    def deliver(self, user_id, msg, sender_id):
        conn = self.conn_of(user_id)
        if conn is None:
            self.peer.record({"event": "undeliverable", "type": msg.code, "to": str(user_id),
                              "sender": str(sender_id)})
            return
        conn.send(msg)

    def new_user(self, user_id, token):
        from .server import User
        user = User(user_id, token)
        self.peer.users[token if token is not None else "#%x" % user_id] = user
        return user

    def login(self, conn, msg):
        token = msg.m_tokenBO
        profile = self.peer.profiles.get(token)
        if profile is not None:
            user = self.peer.user_for(token)
        else:
            user = self.peer.users.get(token)
            if user is None and msg.sender_id:
                user = self.new_user(msg.sender_id, token)
        conn.user = user
        info = int((profile or {}).get("info", self.peer.login_status.get(conn.channel, 0))) & 0xFF
        answer = create_message(SERVER_CONNECT)
        answer.sender_id = user.user_id if user is not None else 0
        answer.m_authorization = user.session_token if user is not None else ""
        answer.m_error_id = info
        conn.send(answer)
        if info != 0 or user is None:
            return
        user.conns[conn.channel] = conn
        conn.logged = True
        # Presence reaches a client that starts later.
        for other_id, status in self.last_status.items():
            if other_id == user.user_id:
                continue
            listed = self.audiences.get(other_id)
            if listed is None or user.user_id in listed:
                conn.send(status.clone())

    # -- cut frames ---------------------------------------------------------------------
    def inject_cut(self, conn, data, offsets):
        bounds = sorted({int(o) for o in offsets if 0 < int(o) < len(data)})
        parts = [data[a:b] for a, b in zip([0] + bounds, bounds + [len(data)])]
        conn.send_bytes(parts[0])
        self.cut_parts.setdefault(conn.client_id, []).extend(parts[1:])

    def release(self, conn):
        held = self.cut_parts.get(conn.client_id)
        if held:
            conn.send_bytes(held.pop(0))
            return True
        return False
