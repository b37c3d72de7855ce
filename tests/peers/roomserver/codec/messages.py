"""The 87 protocol messages: header, body fields, defaults, body read and write.

Each class lists its body fields once in FIELDS as (name, kind, default);
simple bodies are read and written from that list, the others override
read_body / write_body. Kinds:
    u8 u16 u32 u64 i32 i64 bool f64   little-endian scalars, bool one byte
    text                              u16 length + UTF-8
    sarray / larray                   u16 / u32 length + bytes
    list:<count>:<elem>               count, then that many elements
    item                              short array holding an item record (None = no item)
    frame                             long array holding a C_TFrame (None = no frame)
    parts                             SPLITTED_TEXTURE_BUFFER parts
    values:<elem>                     a list laid out by the class itself
    clear                             the clear media payload (not on the wire)
"""

import copy
import random

from .aes import KEYLESS
from .constants import PROTOCOL_CONSTANT
from .errors import CodecError
from .fields import FieldWriter, WIDTH

HEADER_SIZE = 20
EXEMPT_CODES = frozenset((41, 42, 43, 70, 170, 180, 200, 201))
# A LOGICAL_FRAME_SERVER this many C_TFrames deep holds no frame of its own.
MAX_FRAME_NESTING = 4

_rng = random.SystemRandom()


def random_selector():
    return _rng.randrange(65535)


class DecodeContext:
    """Log lines of one read, and how many C_TFrames enclose the message being read."""

    def __init__(self, lines=None, depth=0):
        self.lines = [] if lines is None else lines
        self.depth = depth

    def nested(self):
        return DecodeContext(self.lines, self.depth + 1)

    def log(self, line):
        self.lines.append(line)


def empty_value(kind):
    """The zero or empty value of a field kind: what a field holds when FIELDS gives no default."""
    if kind in ("u8", "u16", "u32", "u64", "i32", "i64"):
        return 0
    if kind == "bool":
        return False
    if kind == "f64":
        return 0.0
    if kind == "text":
        return ""
    if kind in ("sarray", "larray", "clear"):
        return b""
    if kind.startswith("list:") or kind.startswith("values:") or kind == "parts":
        return []
    return None  # item, frame


def _default(kind, default):
    return copy.deepcopy(default) if default is not None else empty_value(kind)


class Message:
    CODES = ()
    CLASS_NAME = "S_TMessage"
    FIELDS = ()

    def __init__(self, code=None):
        self.code = self.CODES[0] if code is None else code
        if self.code not in self.CODES:
            raise CodecError("%s does not serve code %d" % (self.CLASS_NAME, self.code))
        self.selector = random_selector()
        self.sender_id = 0
        self.protocol_constant = PROTOCOL_CONSTANT
        self.cipher = KEYLESS
        self.received_length = None  # length field of the frame it was read from
        for name, kind, default in self.FIELDS:
            setattr(self, name, _default(kind, default))

    @property
    def type_name(self):
        return NAMES[self.code]

    def field_names(self):
        return [f[0] for f in self.FIELDS]

    # -- body ---------------------------------------------------------------
    def read_body(self, r, ctx):
        for name, kind, _ in self.FIELDS:
            setattr(self, name, read_field(r, kind, getattr(self, name), name))

    def write_body(self, w):
        for name, kind, _ in self.FIELDS:
            write_field(w, kind, getattr(self, name), name)

    def body_bytes(self):
        w = FieldWriter()
        self.write_body(w)
        return bytes(w.out)

    def get_size(self):
        """20 + body length, computed from the current fields."""
        return HEADER_SIZE + len(self.body_bytes())

    # -- copying ------------------------------------------------------------
    def copy_to(self, other):
        for name, kind, _ in self.FIELDS:
            value = getattr(self, name)
            if kind == "frame":
                value = value.clone() if value is not None else None
            else:
                value = copy.deepcopy(value)
            setattr(other, name, value)

    def clone(self):
        other = type(self)(self.code)
        other.selector = self.selector
        other.sender_id = self.sender_id
        other.protocol_constant = self.protocol_constant
        self.copy_to(other)
        return other

    def __repr__(self):
        fields = ", ".join("%s=%r" % (n, getattr(self, n)) for n in self.field_names())
        return "%s(%d %s sender=%d sel=%d%s)" % (
            self.CLASS_NAME, self.code, self.type_name, self.sender_id, self.selector,
            (", " + fields) if fields else "")


# -- generic field codecs ----------------------------------------------------
def read_field(r, kind, previous, what):
    if kind in WIDTH:
        if kind == "bool":
            return r.boolean(what)
        return r.num(kind, what)
    if kind == "text":
        return r.text(previous)
    if kind == "sarray":
        return r.short_array(previous)
    if kind == "larray":
        return r.long_array(previous)
    if kind == "item":
        data = r.short_array(b"")
        return data if data else previous
    if kind.startswith("list:"):
        _, count_kind, elem = kind.split(":")
        n = r.num(count_kind, what + " count")
        return r.elements(elem, n, what)
    raise CodecError("no generic reader for %s" % kind)


def write_field(w, kind, value, what):
    if kind in WIDTH:
        w.num(kind, value, what)
    elif kind == "text":
        w.text(value, what)
    elif kind == "sarray":
        w.short_array(value, what)
    elif kind == "larray":
        w.long_array(value, what)
    elif kind == "item":
        w.short_array(value if value is not None else b"", what)
    elif kind.startswith("list:"):
        _, count_kind, elem = kind.split(":")
        values = _as_list(value, what)
        w.num(count_kind, len(values), what + " count")
        for v in values:
            w.num(elem, v, what)
    else:
        raise CodecError("no generic writer for %s" % kind)


def _as_list(value, what):
    if not isinstance(value, (list, tuple)):
        raise CodecError("%s: %r is not a list" % (what, value))
    return list(value)


# -- carriers shared by several codes ----------------------------------------
class S_TBuffMessage(Message):
    """A byte array ("data") first in the body, with a u16 or u32 length by code."""

    CLASS_NAME = "S_TBuffMessage"

    @property
    def long_form(self):
        return any(n == "data" and k == "larray" for n, k, _ in self.FIELDS)


class S_TItemMessage(Message):
    """One opaque item record ("item") in a short array; None when there is no item."""

    CLASS_NAME = "S_TItemMessage"


# -- classes with their own body layout --------------------------------------
class LogicalFrameServerBase(Message):
    def read_body(self, r, ctx):
        from .cframe import C_TFrame
        data = r.long_array(b"")
        self.frame = None
        if not data:
            return
        if ctx.depth >= MAX_FRAME_NESTING:
            ctx.log("S_TLogicalFrameServer::ChildFromByte() logical frame nested too deep : %d"
                    % (ctx.depth + 1))
            return
        frame = C_TFrame(0)
        if frame.deserialize(data, ctx.nested()):
            self.frame = frame

    def write_body(self, w):
        data = self.frame.serialize() if self.frame is not None else b""
        w.long_array(data, "frame")


class NackRequestBase(Message):
    """u32 n, u32 source, n u16 values; values read only when all 2 x n bytes are there."""

    @property
    def m_samplesSize(self):
        return len(self.values)

    def read_body(self, r, ctx):
        n = r.u32("m_samplesSize")
        self.source = r.u32("source")
        self.values = r.elements("u16", n, "values") if r.has(2 * n) else []

    def write_body(self, w):
        values = _as_list(self.values, "values")
        w.u32(len(values), "m_samplesSize")
        w.u32(self.source, "source")
        for v in values:
            w.u16(v, "values")


_BW_LISTS = ("first_bytes", "second_bytes", "first_u32s", "second_u32s")
_BW_KINDS = ("u8", "u8", "u32", "u32")


def _read_bw_entries(r, obj, count):
    """count groups of five 10-byte entries, appended to the four flat lists."""
    for _ in range(count):
        for _i in range(5):
            for lst, kind in zip(_BW_LISTS, _BW_KINDS):
                getattr(obj, lst).append(r.num(kind, lst))


def _write_bw_entries(w, obj, index):
    for i in range(5 * index, 5 * index + 5):
        for lst, kind in zip(_BW_LISTS, _BW_KINDS):
            w.num(kind, getattr(obj, lst)[i], lst)


class SendBWStatusBase(Message):
    def read_body(self, r, ctx):
        self.m_fullTcp = r.boolean("m_fullTcp")
        r.need(50, "bandwidth entries")
        for lst in _BW_LISTS:
            setattr(self, lst, [])
        _read_bw_entries(r, self, 1)

    def write_body(self, w):
        for lst in _BW_LISTS:
            if len(_as_list(getattr(self, lst), lst)) != 5:
                raise CodecError("%s must hold five values" % lst)
        w.boolean(self.m_fullTcp, "m_fullTcp")
        _write_bw_entries(w, self, 0)


class AllBWStatusBase(Message):
    def lists_consistent(self):
        n = len(_as_list(self.flags, "flags"))
        return all(len(_as_list(getattr(self, lst), lst)) == 5 * n for lst in _BW_LISTS)

    def read_body(self, r, ctx):
        n = r.u16("count")
        r.need(51 * n, "client entries")
        self.flags = []
        for lst in _BW_LISTS:
            setattr(self, lst, [])
        for _ in range(n):
            self.flags.append(r.boolean("flags"))
            _read_bw_entries(r, self, 1)

    def write_body(self, w):
        if not self.lists_consistent():
            # Lists out of step: written as an empty status, like the client does.
            w.u16(0, "count")
            return
        w.u16(len(self.flags), "count")
        for k, flag in enumerate(self.flags):
            w.boolean(flag, "flags")
            _write_bw_entries(w, self, k)


class ContactListBase(Message):
    def lists_consistent(self):
        n = len(_as_list(self.contact_ids, "contact_ids"))
        return (len(_as_list(self.first_flags, "first_flags")) == n
                and len(_as_list(self.second_flags, "second_flags")) == n)

    def read_body(self, r, ctx):
        n = r.u16("count")
        r.need(10 * n, "contacts")
        self.contact_ids = r.elements("u64", n, "contact_ids")
        self.first_flags = r.elements("bool", n, "first_flags")
        self.second_flags = r.elements("bool", n, "second_flags")

    def write_body(self, w):
        if not self.lists_consistent():
            # "S_TContactList::ChildToByte() bad param - different list size": count 0.
            w.u16(0, "count")
            return
        w.u16(len(self.contact_ids), "count")
        for v in self.contact_ids:
            w.u64(v, "contact_ids")
        for v in self.first_flags:
            w.boolean(v)
        for v in self.second_flags:
            w.boolean(v)


class ContactMessageBase(Message):
    def read_body(self, r, ctx):
        self.owner = r.u64("owner")
        self.chat = r.u64("chat")
        self.time = r.u64("time")
        n = r.u16("member count")
        self.members = [m for m in r.elements("u64", n, "members") if m != 0]
        self.text = r.text(self.text)
        self.action = r.u8("action")

    def write_body(self, w):
        w.u64(self.owner, "owner")
        w.u64(self.chat, "chat")
        w.u64(self.time, "time")
        members = _as_list(self.members, "members")
        w.u16(len(members), "member count")
        for m in members:
            w.u64(m, "members")
        w.text(self.text, "text")
        w.u8(self.action, "action")


class SplittedTextureBufferBase(Message):
    def read_body(self, r, ctx):
        self.m_resID = r.u32("m_resID")
        self.width = r.u16("width")
        self.height = r.u16("height")
        self.splitSize = r.u16("splitSize")
        n = r.u16("count")
        self.parts = []
        for _ in range(n):
            part = {"format": r.u8("part format"), "tile_index": r.u16("part tile index")}
            # A part whose array runs past the end keeps an empty array.
            part["bytes"] = r.long_array(b"")
            self.parts.append(part)

    def write_body(self, w):
        w.u32(self.m_resID, "m_resID")
        w.u16(self.width, "width")
        w.u16(self.height, "height")
        w.u16(self.splitSize, "splitSize")
        parts = _as_list(self.parts, "parts")
        w.u16(len(parts), "count")
        for p in parts:
            if not isinstance(p, dict):
                raise CodecError("parts: %r is not a part" % (p,))
            w.u8(p.get("format", 0), "part format")
            w.u16(p.get("tile_index", 0), "part tile index")
            w.long_array(p.get("bytes", b""), "part bytes")


class MediaBufferBase(Message):
    """SOUND_BUFFER / VIDEO_BUFFER: only the payload array is encrypted.

    The first sizing encrypts the clear payload into the payload array when
    that array is still empty, an empty clear payload included (under a key it
    becomes one padding block); later sizings reuse it. The clear payload of a
    received message is decrypted on first use, and is empty when the array is
    empty or does not decrypt; a received array is never encrypted again.
    """

    def __init__(self, code=None):
        super().__init__(code)
        self._clear = None  # None: not decrypted yet
        self._wire_ready = False  # the payload array holds its wire form

    @property
    def clear_payload(self):
        if self._clear is None:
            if not self.payload:
                self._clear = b""
            else:
                clear = self.cipher.decrypt(self.payload)
                self._clear = clear if clear is not None else b""
        return self._clear

    @clear_payload.setter
    def clear_payload(self, data):
        self._clear = bytes(data)

    def ensure_payload(self):
        if not self.payload and not self._wire_ready:
            enc = self.cipher.encrypt(self.clear_payload)
            if enc is None:
                raise CodecError("%s payload encryption failed (key length %d)"
                                 % (self.type_name, self.cipher.key_length))
            self.payload = enc
        self._wire_ready = True

    def read_body(self, r, ctx):
        self.m_sessionId = r.u64("m_sessionId")
        self.m_counter = r.u32("m_counter")
        self.media_header = r.short_array(self.media_header)
        self.payload = r.short_array(self.payload)
        self._clear = None
        self._wire_ready = True

    def write_body(self, w):
        self.ensure_payload()
        w.u64(self.m_sessionId, "m_sessionId")
        w.u32(self.m_counter, "m_counter")
        w.short_array(self.media_header, "media_header")
        w.short_array(self.payload, "payload")

    def copy_to(self, other):
        other.m_sessionId = self.m_sessionId
        other.m_counter = self.m_counter
        other.media_header = bytes(self.media_header)
        other.payload = bytes(self.payload)
        other.cipher = self.cipher
        other._clear = self._clear
        other._wire_ready = self._wire_ready


# -- the code table -----------------------------------------------------------
NAMES = {}
CLASSES = {}     # code -> class
BY_CLASS = {}    # class name -> class


def _define(class_name, codes, names, fields=(), base=Message):
    cls = type(class_name, (base,), {
        "CODES": tuple(codes), "CLASS_NAME": class_name, "FIELDS": tuple(fields)})
    for code, name in zip(codes, names):
        NAMES[code] = name
        CLASSES[code] = cls
    BY_CLASS[class_name] = cls
    return cls


def F(name, kind, default=None):
    return (name, kind, default)


_SESSION = [F("session_id", "u64")]
_SESSION_INFO = [F("session_id", "u64"), F("info", "u32")]
_ITEM_ID = [F("m_itemID", "u32")]
_ACQUIRE = [F("m_frameID", "u32"), F("m_time", "u32"), F("m_itemsID", "list:u16:u32")]
_USER_RIGHTS = ["m_allowMic", "speaker", "m_allowCam", "chat", "hand", "avatar", "last_flag"]
_MEDIA = [F("m_sessionId", "u64"), F("m_counter", "u32"), F("media_header", "sarray"),
          F("payload", "sarray"), F("clear_payload", "clear")]
_BW = [F("first_bytes", "values:u8"), F("second_bytes", "values:u8"),
       F("first_u32s", "values:u32"), F("second_u32s", "values:u32")]

# Session, server and user messages
_define("S_TEmpty", [0], ["EMPTY"])
_define("S_TPing", [1], ["PING"])
_define("S_TPong", [2], ["PONG"])
_define("S_TInfo", [3], ["INFO"], [F("m_intInfo", "i64"), F("m_stringInfo", "text")])
_define("S_TServerRemoveSession", [38], ["SERVER_REMOVE_SESSION"], [F("m_session_ID", "u64")])
_define("S_TServerAskNewSession", [39], ["SERVER_ASK_NEW_SESSION"],
        [F("m_room_ID", "u64"), F("m_session_ID", "u64"), F("data", "sarray")])
_define("S_TServerRetNewSession", [40], ["SERVER_RET_NEW_SESSION"],
        [F("m_room_ID", "u64"), F("m_session_ID", "u64"), F("result", "u8"), F("data", "sarray")])
_define("S_TServerAskServerConnect", [41], ["SERVER_ASK_SERVER_CONNECT"],
        [F("m_tokenBO", "text"), F("m_ip", "text"), F("m_port", "u16")])
_define("S_TServerAskConnect", [42], ["SERVER_ASK_CONNECT"],
        [F("m_tokenBO", "text"), F("m_authorization", "text"), F("room_open", "bool"),
         F("password_lock", "bool"), F("room_password", "sarray")])
_define("S_TServerConnect", [43], ["SERVER_CONNECT"],
        [F("m_authorization", "text"), F("m_error_id", "u8")])
_define("S_TSessionConnect", [44], ["SESSION_CONNECT"],
        [F("session_id", "u64"), F("error_id", "u8"), F("slot_id", "u8")])
_define("S_TSessionUpdateFromToken", [57], ["SESSION_UPDATE"], [F("client_token", "text")])
_define("S_TSessionAskDescription", [59], ["SESSION_ASK_DESCRIPTION"], _SESSION)
_define("S_TSessionDescription", [60], ["SESSION_DESCRIPTION"], [
    F("session_id", "u64"), F("room_id", "u64"), F("owner_id", "u64"), F("name", "text"),
    F("max_user", "u16"), F("nb_user", "u16"), F("view_follow_id", "u64"),
    F("media_follow_id", "u64"), F("media_given_id", "u64"), F("created_time", "u64"),
    F("duration", "u32"), F("open", "bool", True), F("password_protected", "bool"),
    F("confidential", "bool"), F("secrecy", "u8"), F("reserved", "u8"),
    F("m_permanent", "bool"), F("reserved_slots", "list:u16:u8"),
    F("occupied_slots", "list:u16:u8")])
_define("S_TSessionCreate", [62], ["SESSION_CREATE"], _SESSION)
_define("S_TSessionAskDisconnect", [63], ["SESSION_ASK_DISCONNECT"], _SESSION_INFO)
_define("S_TSessionDisconnect", [64], ["SESSION_DISCONNECT"], _SESSION_INFO)
_define("S_TSessionAskDestroy", [65], ["SESSION_ASK_DESTROY"], _SESSION_INFO)
_define("S_TSessionDestroy", [66], ["SESSION_DESTROY"], _SESSION)
_define("S_TNewUserDescription", [67], ["NEW_USER_DESCRIPTION"], [
    F("session_id", "u64"), F("m_user_ids", "u64"), F("name", "text"), F("contact", "text"),
    F("slot", "u8"), F("rights_byte", "u8"), F("m_user_bot", "bool"),
    F("m_user_is_device", "bool"), F("m_user_guest", "bool")])
_define("S_TUserInformations", [68], ["USER_SELF_INFOS"], [
    F("slot", "u8"), F("speaking_zones", "u32"), F("listening_zones", "u32"),
    F("m_user_videoShowZone", "u8"), F("m_user_videoReceiveZone", "u8"),
    F("m_user_actionZone", "u8"), F("m_user_webcamId", "i32"), F("hand_up", "bool"),
    F("animator", "bool")])
_define("S_TUserRights", [69], ["USER_RIGHTS"],
        [F("slot", "u8"), F("m_user_isMaster", "bool")] + [F(n, "bool") for n in _USER_RIGHTS])
_define("S_TSessionAllowUser", [70], ["ALLOW_USER_ENTER"],
        [F("session_id", "u64"), F("user_id", "u64"), F("answer", "u8"), F("data", "sarray")])
_define("S_TSocketStatus", [71], ["SOCKET_STATUS"],
        [F("socket_status", "i32"), F("socket_ipv4", "u32"), F("socket_port", "i32"),
         F("value", "u64")])
_define("S_TAskDummy", [76], ["ASK_DUMMY"], [F("m_dummy", "u32")])
_define("S_TDummy", [77], ["DUMMY"], [F("dummy", "u32")])
_define("S_TClientSelfChangeInfo", [79], ["CLIENT_SELF_CHANGE_INFO"], [
    F("talkZone", "u32"), F("listenZone", "u32"), F("m_user_videoShowZone", "u8"),
    F("m_user_videoReceiveZone", "u8"), F("actionZone", "u8"), F("webcamID", "i32"),
    F("hand_up", "bool"), F("animator", "bool")])
_define("S_TClientRightsChangeInfo", [80], ["CLIENT_RIGHTS_CHANGE_INFO"],
        [F("m_master", "bool", False)] + [F(n, "bool", True) for n in _USER_RIGHTS])
_define("S_TSessionUpdateByMaster", [81], ["SESSION_UPDATE_BY_MASTER"], [
    F("m_uidToViewFollow", "u64"), F("m_uidToMediaFollow", "u64"),
    F("m_uidMediaFollowGiven", "u64"), F("m_session_max_client", "u16"),
    F("m_roomOpen", "bool"), F("m_roomConfidential", "bool"), F("m_roomPwdLock", "bool"),
    F("password", "sarray"), F("secrecy", "u8")])
_define("S_TSessionKick", [82], ["SESSION_KICK_BY_MASTER"], [F("m_uidToKick", "u64")])
_define("S_TLogicalFrameServer", [87], ["LOGICAL_FRAME_SERVER"], [F("frame", "frame")],
        base=LogicalFrameServerBase)
_define("S_TLogicalFrameAck", [88], ["LOGICAL_FRAME_ACK"], [F("logical_frame_id", "u32")])
_define("S_TUdpKeepAlive", [200], ["UDP_KEEP_ALIVE"], [F("session_id", "u64"), F("value", "u8")])
_define("S_TUdpAck", [201], ["UDP_ACK"], [F("value", "u8")])

# Item synchronisation and dispatch
_define("S_TDispatchMessage", [100], ["DISPATCH_MESSAGE"],
        [F("data", "larray"), F("m_messageID", "u8"), F("zone", "u8", 255)], base=S_TBuffMessage)
_define("S_TForceAcquire", [102], ["ASK_ACQUIRE"], _ACQUIRE)
_define("S_TAskAcquire", [103], ["ASK_ACQUIRE"], _ACQUIRE)
_define("S_TRetAcquire", [104], ["RET_ACQUIRE"],
        [F("data", "larray"), F("m_OK", "bool"), F("m_itemsID", "list:u16:u32")],
        base=S_TBuffMessage)
_define("S_TAskRelease", [105], ["ASK_RELEASE"], [F("item", "item")], base=S_TItemMessage)
_define("S_TRetRelease", [106], ["RET_RELEASE"], [F("data", "sarray")] + _ITEM_ID,
        base=S_TBuffMessage)
_define("S_TAskLock", [107], ["S_TAskLock"], _ITEM_ID)
_define("S_TAskUnlock", [108], ["S_TAskUnlock"], _ITEM_ID)
_define("S_TRetLock", [109], ["S_TRetLock"], _ITEM_ID + [F("lockers", "list:u16:u64")])
_define("S_TAskAddItem", [110, 140], ["ASK_ADD_ITEM", "ASK_ADD_ITEM"], [F("item", "item")],
        base=S_TItemMessage)
_define("S_TRetAddItem", [111, 141], ["RET_ADD_ITEM", "RET_ADD_ITEM"], [F("data", "sarray")],
        base=S_TBuffMessage)
_define("S_TAskUpdateItem", [112], ["ASK_UPDATE_ITEM"], [F("data", "sarray")] + _ITEM_ID,
        base=S_TBuffMessage)
_define("S_TRetUpdateItem", [113], ["RET_UPDATE_ITEM"], [F("data", "sarray")] + _ITEM_ID,
        base=S_TBuffMessage)
_define("S_TAskRemoveItem", [114, 142], ["REMOVE_ITEM", "REMOVE_RES"], _ITEM_ID)
_define("S_TRetRemoveItem", [115, 143], ["ASK_REMOVE_ITEM", "ASK_REMOVE_ITEM"], _ITEM_ID)
_define("S_TAskInitTable", [116], ["ASK_INIT_TABLE"])
_define("S_TAllTable", [117], ["ALL_TABLE"], [F("data", "larray")], base=S_TBuffMessage)
_define("S_TAckAllTable", [118], ["ACK_ALL_TABLE"])
_define("S_TEndInitTable", [119], ["END_INIT_TABLE"])
_define("S_TAllZone", [120], ["ALL_ZONE"], [F("data", "larray")], base=S_TBuffMessage)
_define("S_TAllChat", [121], ["ALL_CHAT"], [F("data", "larray")], base=S_TBuffMessage)
_define("S_TAskTryChangeItem", [122], ["ASK_UPDATE_ITEM"], [F("data", "sarray")] + _ITEM_ID,
        base=S_TBuffMessage)
_define("S_TRetTryChangeItem", [123], ["RET_UPDATE_ITEM"], [F("data", "sarray")] + _ITEM_ID,
        base=S_TBuffMessage)

# Contacts
_define("S_TContactList", [10], ["CONTACT_LIST"],
        [F("contact_ids", "values:u64"), F("first_flags", "values:bool"),
         F("second_flags", "values:bool")], base=ContactListBase)
_define("S_TAddContact", [11], ["ADD_CONTACT"],
        [F("contact_id", "u64"), F("text", "text"), F("pending", "bool"), F("blocked", "bool")])
_define("S_TRemoveContact", [12], ["REMOVE_CONTACT"], [F("contact_id", "u64")])
_define("S_TContactStatus", [13], ["CONTACT_STATUS"], [F("contact_id", "u64"), F("status", "u8")])
_define("S_TContactMessage", [14], ["CHAT_MESSAGE"],
        [F("owner", "u64"), F("chat", "u64"), F("time", "u64"), F("members", "values:u64"),
         F("text", "text"), F("action", "u8")], base=ContactMessageBase)

# Link statistics and media
_define("S_TRtt", [130], ["RTT"], [
    F("send_time", "u32"), F("m_timeBetweenTwoMessage", "u32"), F("m_packet_size", "u64"),
    F("message_count", "u16"), F("counter", "u16"), F("m_ack", "bool")])
_define("S_TRtcpStat", [131], ["RTCP_STAT"], [
    F("fraction_lost", "u8"), F("m_cumulative_lost", "u32"), F("highest_counter", "u32"),
    F("m_jitter", "u32")])
_define("S_TLimitBPEmiter", [132], ["LIMIT_BPEMITER"], [F("m_targetBP", "f64", -1.0)])
_define("S_TSendBWStatus", [133], ["SEND_MY_BW_STATUS"],
        [F("m_fullTcp", "bool"), F("first_bytes", "values:u8", [0] * 5),
         F("second_bytes", "values:u8", [0] * 5), F("first_u32s", "values:u32", [0] * 5),
         F("second_u32s", "values:u32", [0] * 5)], base=SendBWStatusBase)
_define("S_TAllBWStatus", [134], ["ALL_BW_STATUS"], [F("flags", "values:bool")] + _BW,
        base=AllBWStatusBase)
_define("S_TNackRequest", [135], ["NACK_REQUEST"],
        [F("source", "u32"), F("values", "values:u16")], base=NackRequestBase)
_define("S_TSoundBuffer", [170], ["SOUND_BUFFER"], _MEDIA, base=MediaBufferBase)
_define("S_TSoundVAD", [171], ["SOUND_VAD"], [F("entries", "list:u16:u8")])
_define("S_TVideoBuffer", [180], ["VIDEO_BUFFER"], _MEDIA, base=MediaBufferBase)
_define("S_TVideoReceive", [182], ["VIDEO_RECEIVE"], [F("m_receive", "bool")])
_define("S_TVideoStream", [183], ["VIDEO_STREAM"], [
    F("resID", "u32"), F("width", "u32"), F("height", "u32"), F("codec", "u8"),
    F("start", "bool")])

# Resources and textures
_define("S_TTextureBuffer", [154], ["TEXTURE_BUFFER"],
        [F("data", "larray"), F("m_resID", "u32"), F("m_fullRes", "bool")], base=S_TBuffMessage)
_define("S_TAskTexture", [155], ["ASK_TEXTURE"], [F("m_resID", "u32"), F("m_fullRes", "bool")])
_define("S_TReceiveTexture", [156], ["RECEIVE_TEXTURE"], [F("m_resID", "u32")])
_define("S_TSplittedTextureBuffer", [157], ["SPLITTED_TEXTURE_BUFFER"],
        [F("m_resID", "u32"), F("width", "u16"), F("height", "u16"), F("splitSize", "u16"),
         F("parts", "parts")], base=SplittedTextureBufferBase)
_define("S_TNewResourceData", [160], ["NEW_RESOURCE_DATA"],
        [F("m_resID", "u32"), F("m_dataSize", "u32"), F("m_type", "u8"), F("m_md5", "sarray")])
_define("S_TAskResourceData", [161], ["ASK_RESOURCE_DATA"], [F("m_resID", "u32")])
_define("S_TDeleteResourceData", [162], ["DELETE_RESOURCE_DATA"],
        [F("m_resID", "u32"), F("m_cause", "u8")])
_define("S_TResourceData", [163], ["RESOURCE_DATA"],
        [F("data", "sarray"), F("m_resID", "u32"), F("packet_index", "u32")], base=S_TBuffMessage)
_define("S_TAskUploadResourceData", [164], ["ASK_UPLOAD_RESOURCE_DATA_PART"],
        [F("m_resID", "u32"), F("m_offset", "u32"), F("m_nbPacket", "u32")])
_define("S_TUpdateTransfertResourceStatus", [165], ["UPDATE_TRANSFERT_RESOURCE_STATUS"],
        [F("m_resID", "u32"), F("m_status", "u8")])

# Long (u32) or short (u16) array form of the S_TBuffMessage classes, by code.
LONG_FORM_CODES = frozenset(c for c, cls in CLASSES.items()
                            if any(k == "larray" and n == "data" for n, k, _ in cls.FIELDS))
SHORT_FORM_CODES = frozenset(c for c, cls in CLASSES.items()
                             if any(k == "sarray" and n == "data" for n, k, _ in cls.FIELDS)
                             and c not in (39, 40, 70))

ALL_CODES = tuple(sorted(CLASSES))


def create_message(code):
    """A new message of the code's class with its defaults, or None for an unknown code."""
    cls = CLASSES.get(code)
    return cls(code) if cls is not None else None
