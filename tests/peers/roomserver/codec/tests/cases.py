"""A case table covering every code: defaults, zeros and maxima, hand-made cases."""

from ..cframe import C_TFrame
from ..messages import ALL_CODES, CLASSES, create_message, empty_value
from ..dictform import message_to_dict

KEY16 = "00112233445566778899aabbccddeeff"
KEY32 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"

_MAX = {"u8": 255, "u16": 0xFFFF, "u32": 0xFFFFFFFF, "u64": 2 ** 64 - 1,
        "i32": -2 ** 31, "i64": -2 ** 63, "bool": True, "f64": 12345.678}


def _elem_max(elem):
    return _MAX[elem]


def _max_value(code, name, kind):
    if kind in _MAX:
        return _MAX[kind]
    if kind == "text":
        return "Salle é ✓ " + name
    if code in (170, 180) and name == "payload":
        return b""  # filled from the clear payload when written
    if kind in ("sarray", "larray"):
        return bytes(range(256)) * 3 if kind == "larray" else bytes(range(200))
    if kind == "clear":
        return bytes((i * 7) & 0xFF for i in range(160))
    if kind == "item":
        # The smallest item record (version 3), every fixed field at its maximum: the
        # client reads the records it carries and drops one it cannot read.
        return (b"\x03" + b"\xff" * 5 + b"\x00" * 4 + b"\xff" * 8 + b"\x00" * 4
                + b"\xff" * 5 + b"\x00" * 4)
    if kind == "parts":
        return [{"format": 1, "tile_index": 0xFFFF, "bytes": b"\x89PNG" * 25},
                {"format": 2, "tile_index": 0, "bytes": bytes(200)}]
    if kind == "frame":
        return sample_frame(7)
    if kind.startswith("list:"):
        elem = kind.split(":")[2]
        return [0, 1, _elem_max(elem)] if elem != "bool" else [True, False]
    if kind.startswith("values:"):
        elem = kind.split(":")[1]
        if code == 133:
            return [_elem_max(elem)] * 4 + [1]
        if code == 134:
            return ([_elem_max(elem)] * 5 + [1, 2, 3, 4, 5]) if elem != "bool" else [True, False]
        if code == 10:
            return [1, 0xAB, _elem_max(elem)] if elem != "bool" else [True, False, True]
        if code == 14:
            return [1, 0xAB, _elem_max(elem)]   # non-zero: the reader skips 0
        return [0, 1, _elem_max(elem)]           # NACK values
    raise AssertionError(kind)


def _zero_value(code, kind):
    # Input of the "zero" cases, not an expectation: every field at the empty value of its
    # kind, whatever the class's default; SEND_MY_BW_STATUS's lists hold exactly five values.
    if kind.startswith("values:") and code == 133:
        return [0] * 5
    return empty_value(kind)


def sample_frame(frame_id=7):
    upd = create_message(113)
    upd.data = b"\x01\x02\x03"
    upd.m_itemID = 3355443
    dis = create_message(100)
    dis.data = "hé".encode()
    dis.m_messageID = 2
    ack = create_message(88)
    ack.logical_frame_id = frame_id
    for i, m in enumerate((upd, dis, ack)):
        m.selector = 100 + i
        m.sender_id = 0xAB + i
    return C_TFrame(frame_id, 0x1122334455667788, [upd, dis, ack])


def _make(code, values, sender, selector):
    m = create_message(code)
    m.sender_id = sender
    m.selector = selector
    for name, v in values.items():
        if name == "clear_payload":
            m.clear_payload = v
        else:
            setattr(m, name, v)
    return m


def messages():
    """(label, message) pairs: several per code."""
    out = []
    for code in ALL_CODES:
        cls = CLASSES[code]
        d = create_message(code)
        d.selector = 0
        out.append(("%d default" % code, d))
        if not cls.FIELDS:
            continue
        out.append(("%d zero" % code, _make(
            code, {n: _zero_value(code, k) for n, k, _ in cls.FIELDS}, 0, 15)))
        out.append(("%d max" % code, _make(
            code, {n: _max_value(code, n, k) for n, k, _ in cls.FIELDS}, 2 ** 64 - 1, 0xFFFE)))
    # Hand-made cases with typical contents.
    out.append(("44 connect", _make(44, {"session_id": 0x0102030405060708, "slot_id": 5},
                                    0x0102030405060708, 0x10)))
    out.append(("60 description", _make(60, {"name": "Salle é", "reserved_slots": [1, 2],
                                             "occupied_slots": [3], "max_user": 120}, 7, 3)))
    out.append(("87 empty frame", _make(87, {"frame": C_TFrame(0)}, 0, 1)))
    inner = create_message(87)
    inner.frame = sample_frame(9)
    inner.selector = 77
    out.append(("87 nested", _make(87, {"frame": C_TFrame(8, 1, [inner])}, 0, 2)))
    out.append(("135 nack", _make(135, {"source": 7, "values": [1, 2, 3]}, 0, 4)))
    out.append(("170 empty payload", _make(170, {"m_sessionId": 5, "m_counter": 9,
                                                 "media_header": bytes(16)}, 0, 5)))
    out.append(("180 video", _make(180, {"m_sessionId": 5, "media_header": bytes(range(20)),
                                         "clear_payload": b"v" * 1200}, 0, 6)))
    out.append(("14 chat", _make(14, {"owner": 1, "chat": 2, "members": [3, 4], "text": "hi"},
                                 0, 8)))
    return out


def dict_cases():
    return [(label, message_to_dict(m)) for label, m in messages()]
