"""Body field readers and writers.

Readers are bounded by the end of the body (never the end of the buffer):
- a fixed-width field or counted element that would pass the bound raises
  BodyShort, which the frame reader turns into a failed body read;
- a text or byte array follows the edge rules: a length field that does not
  fit reads nothing; a zero or impossible length reads only the length field
  and leaves the target at its previous value.
Writers refuse a text or short array above 65535 bytes and any value that
does not fit its width (CodecError).
"""

import struct

from .errors import CodecError

_FMT = {
    "u8": "<B", "u16": "<H", "u32": "<I", "u64": "<Q",
    "i8": "<b", "i16": "<h", "i32": "<i", "i64": "<q",
    "f32": "<f", "f64": "<d",
}
_STRUCTS = {k: struct.Struct(v) for k, v in _FMT.items()}
WIDTH = {k: s.size for k, s in _STRUCTS.items()}
WIDTH["bool"] = 1


class BodyShort(Exception):
    """A fixed-width field or counted element passes the end of the body."""

    def __init__(self, what):
        super().__init__(what)
        self.what = what


class FieldReader:
    def __init__(self, buf, offset, end):
        self.buf = buf
        self.pos = offset
        self.end = min(end, len(buf))

    def remaining(self):
        return max(0, self.end - self.pos)

    def has(self, n):
        return n >= 0 and self.pos + n <= self.end

    def need(self, n, what):
        if not self.has(n):
            raise BodyShort(what)

    def num(self, kind, what=""):
        s = _STRUCTS[kind]
        self.need(s.size, what or kind)
        (v,) = s.unpack_from(self.buf, self.pos)
        self.pos += s.size
        return v

    def u8(self, what=""):
        return self.num("u8", what)

    def u16(self, what=""):
        return self.num("u16", what)

    def u32(self, what=""):
        return self.num("u32", what)

    def u64(self, what=""):
        return self.num("u64", what)

    def boolean(self, what=""):
        return self.num("u8", what or "bool") != 0

    def _counted(self, len_kind, previous):
        s = _STRUCTS[len_kind]
        if not self.has(s.size):
            return None
        (n,) = s.unpack_from(self.buf, self.pos)
        self.pos += s.size
        if n == 0 or n > self.end - self.pos:
            return None
        data = bytes(self.buf[self.pos:self.pos + n])
        self.pos += n
        return data

    def text(self, previous=""):
        data = self._counted("u16", previous)
        if data is None:
            return previous
        return data.decode("utf-8", errors="replace")

    def short_array(self, previous=b""):
        data = self._counted("u16", previous)
        return previous + data if data is not None else previous

    def long_array(self, previous=b""):
        data = self._counted("u32", previous)
        return previous + data if data is not None else previous

    def elements(self, kind, count, what):
        """count values of a fixed width; the whole run must fit before any is read."""
        s = _STRUCTS["u8" if kind == "bool" else kind]
        self.need(s.size * count, what)
        out = []
        for _ in range(count):
            (v,) = s.unpack_from(self.buf, self.pos)
            self.pos += s.size
            out.append(v != 0 if kind == "bool" else v)
        return out


class FieldWriter:
    def __init__(self):
        self.out = bytearray()

    def num(self, kind, value, what=""):
        if kind == "bool":
            self.out.append(1 if value else 0)
            return
        try:
            if kind.startswith("f"):
                value = float(value)
            elif isinstance(value, bool) or not isinstance(value, int):
                raise CodecError("%s: %r is not an integer" % (what or kind, value))
            self.out += _STRUCTS[kind].pack(value)
        except (struct.error, OverflowError, TypeError, ValueError) as e:
            raise CodecError("%s: %r does not fit %s (%s)" % (what or kind, value, kind, e))

    def u8(self, v, what=""):
        self.num("u8", v, what)

    def u16(self, v, what=""):
        self.num("u16", v, what)

    def u32(self, v, what=""):
        self.num("u32", v, what)

    def u64(self, v, what=""):
        self.num("u64", v, what)

    def boolean(self, v, what=""):
        self.num("bool", v, what)

    def _counted(self, len_kind, data, limit, what):
        if len(data) > limit:
            raise CodecError("%s: %d bytes do not fit a %s length" % (what, len(data), len_kind))
        self.out += _STRUCTS[len_kind].pack(len(data))
        self.out += data

    def text(self, value, what="text"):
        if not isinstance(value, str):
            raise CodecError("%s: %r is not a text" % (what, value))
        try:
            data = value.encode("utf-8")
        except UnicodeError as e:
            raise CodecError("%s: not encodable as UTF-8 (%s)" % (what, e))
        self._counted("u16", data, 0xFFFF, what)

    def short_array(self, value, what="array"):
        self._counted("u16", _as_bytes(value, what), 0xFFFF, what)

    def long_array(self, value, what="array"):
        self._counted("u32", _as_bytes(value, what), 0xFFFFFFFF, what)

    def raw(self, data):
        self.out += data


def _as_bytes(value, what):
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    raise CodecError("%s: %r is not a byte array" % (what, value))

