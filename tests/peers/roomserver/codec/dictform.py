"""Messages as dicts of named fields, ready for JSON (see the package docstring)."""

from .errors import CodecError
from .messages import CLASSES, NackRequestBase, create_message

_SMALL_INTS = ("u8", "u16", "u32", "i32")
_BIG_INTS = ("u64", "i64")
_RANGES = {"u8": (0, 0xFF), "u16": (0, 0xFFFF), "u32": (0, 0xFFFFFFFF),
           "i32": (-2 ** 31, 2 ** 31 - 1), "u64": (0, 2 ** 64 - 1), "i64": (-2 ** 63, 2 ** 63 - 1)}


def _elem_kind(kind):
    if kind.startswith("list:"):
        return kind.split(":")[2]
    if kind.startswith("values:"):
        return kind.split(":")[1]
    return None


def _scalar_to_json(kind, v):
    if kind in _BIG_INTS:
        return str(v)
    if kind == "bool":
        return bool(v)
    if kind == "f64":
        return float(v)
    return int(v)


def _scalar_from_json(kind, v, what):
    if kind == "bool":
        if not isinstance(v, bool):
            raise CodecError("%s: %r is not a boolean" % (what, v))
        return v
    if kind == "f64":
        if isinstance(v, bool) or not isinstance(v, (int, float)):
            raise CodecError("%s: %r is not a number" % (what, v))
        return float(v)
    if isinstance(v, str) and kind in _BIG_INTS:
        try:
            n = int(v, 10)
        except ValueError:
            raise CodecError("%s: %r is not a decimal integer" % (what, v))
    elif isinstance(v, int) and not isinstance(v, bool):
        n = v
    else:
        raise CodecError("%s: %r is not an integer" % (what, v))
    lo, hi = _RANGES[kind]
    if not lo <= n <= hi:
        raise CodecError("%s: %d outside %s" % (what, n, kind))
    return n


def _hex_from_json(v, what):
    if not isinstance(v, str):
        raise CodecError("%s: %r is not hex text" % (what, v))
    try:
        return bytes.fromhex(v)
    except ValueError:
        raise CodecError("%s: %r is not hex text" % (what, v))


def frame_to_dict(frame):
    return {"frame_id": frame.frame_id, "frame_value": str(frame.frame_value),
            "messages": [message_to_dict(m) for m in frame.messages]}


def frame_from_dict(d):
    from .cframe import C_TFrame
    if not isinstance(d, dict):
        raise CodecError("frame: %r is not an object" % (d,))
    unknown = set(d) - {"frame_id", "frame_value", "messages"}
    if unknown:
        raise CodecError("frame: unknown keys %s" % sorted(unknown))
    msgs = d.get("messages", [])
    if not isinstance(msgs, list):
        raise CodecError("frame: messages is not a list")
    return C_TFrame(_scalar_from_json("u32", d.get("frame_id", 0), "frame_id"),
                    _scalar_from_json("u64", d.get("frame_value", "0"), "frame_value"),
                    [message_from_dict(m) for m in msgs])


def field_to_json(kind, v):
    if kind in _SMALL_INTS or kind in _BIG_INTS or kind in ("bool", "f64"):
        return _scalar_to_json(kind, v)
    if kind == "text":
        return v
    if kind in ("sarray", "larray", "clear"):
        return bytes(v).hex()
    if kind == "item":
        return bytes(v).hex() if v else None
    if kind == "frame":
        return None if v is None else frame_to_dict(v)
    if kind == "parts":
        return [{"format": p["format"], "tile_index": p["tile_index"],
                 "bytes": bytes(p["bytes"]).hex()} for p in v]
    elem = _elem_kind(kind)
    if elem:
        return [_scalar_to_json(elem, e) for e in v]
    raise CodecError("no JSON form for %s" % kind)


def field_from_json(kind, v, what):
    if kind in _SMALL_INTS or kind in _BIG_INTS or kind in ("bool", "f64"):
        return _scalar_from_json(kind, v, what)
    if kind == "text":
        if not isinstance(v, str):
            raise CodecError("%s: %r is not a text" % (what, v))
        return v
    if kind in ("sarray", "larray", "clear"):
        return _hex_from_json(v, what)
    if kind == "item":
        # An empty record travels as no item.
        return None if v is None or v == "" else _hex_from_json(v, what)
    if kind == "frame":
        return None if v is None else frame_from_dict(v)
    if kind == "parts":
        if not isinstance(v, list):
            raise CodecError("%s: not a list" % what)
        parts = []
        for p in v:
            if not isinstance(p, dict) or set(p) - {"format", "tile_index", "bytes"}:
                raise CodecError("%s: %r is not a part" % (what, p))
            parts.append({"format": _scalar_from_json("u8", p.get("format", 0), what),
                          "tile_index": _scalar_from_json("u16", p.get("tile_index", 0), what),
                          "bytes": _hex_from_json(p.get("bytes", ""), what)})
        return parts
    elem = _elem_kind(kind)
    if elem:
        if not isinstance(v, list):
            raise CodecError("%s: %r is not a list" % (what, v))
        return [_scalar_from_json(elem, e, what) for e in v]
    raise CodecError("no JSON form for %s" % kind)


def fields_to_dict(msg):
    out = {}
    for name, kind, _ in msg.FIELDS:
        value = msg.clear_payload if kind == "clear" else getattr(msg, name)
        out[name] = field_to_json(kind, value)
    if isinstance(msg, NackRequestBase):
        out["m_samplesSize"] = msg.m_samplesSize
    return out


def fields_from_dict(msg, fields):
    if not isinstance(fields, dict):
        raise CodecError("fields: %r is not an object" % (fields,))
    kinds = {name: kind for name, kind, _ in msg.FIELDS}
    extra = {"m_samplesSize"} if isinstance(msg, NackRequestBase) else set()
    unknown = set(fields) - set(kinds) - extra
    if unknown:
        raise CodecError("%s: unknown fields %s" % (msg.type_name, sorted(unknown)))
    for name, value in fields.items():
        if name in extra:
            continue
        v = field_from_json(kinds[name], value, name)
        if kinds[name] == "clear":
            msg.clear_payload = v
        else:
            setattr(msg, name, v)
    if "m_samplesSize" in fields and isinstance(msg, NackRequestBase):
        if fields["m_samplesSize"] != len(msg.values):
            raise CodecError("NACK_REQUEST: m_samplesSize %r but %d values"
                             % (fields["m_samplesSize"], len(msg.values)))
    return msg


def message_to_dict(msg):
    return {"code": msg.code, "sender": str(msg.sender_id), "selector": msg.selector,
            "fields": fields_to_dict(msg)}


def message_from_dict(d):
    if not isinstance(d, dict):
        raise CodecError("message: %r is not an object" % (d,))
    unknown = set(d) - {"code", "sender", "selector", "protocol_constant", "fields"}
    if unknown:
        raise CodecError("message: unknown keys %s" % sorted(unknown))
    code = d.get("code")
    if isinstance(code, bool) or not isinstance(code, int) or code not in CLASSES:
        raise CodecError("message: unknown code %r" % (code,))
    msg = create_message(code)
    msg.sender_id = _scalar_from_json("u64", d.get("sender", "0"), "sender")
    if "selector" in d:
        msg.selector = _scalar_from_json("u16", d["selector"], "selector")
    if "protocol_constant" in d:
        msg.protocol_constant = _scalar_from_json("u32", d["protocol_constant"], "protocol_constant")
    fields_from_dict(msg, d.get("fields", {}))
    return msg
