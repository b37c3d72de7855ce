"""The test peers' own codec of shared items: property byte forms, item records
(versions 0 to 3, full and change records alike, members nested in their container's
record) and item lists. Written from the wire layout, independently of the client.

Layouts (all integers little-endian; a text is a u16 byte count and UTF-8; a byte array
a u16 byte count and the bytes):

  property  u16 type, u16 count, then count elements by type: 1 i32, 2 f32, 3 one byte
            (0 false, anything else true), 4 text; any other type carries no element.
  record v3 u8 3, u32 id, u8 type, text class, text name, u64 owner, u16 L + L u64
            lockers, u16 W + W u64 flag words, u8 zone, u32 parent, u16 P + P entries
            (u16 property id + byte array holding the property), u16 M + M member
            entries (byte array holding the member's own record).
  record v2 the same with version byte 2 and no zone byte (any version byte above 3 is
            read the same way); the zone then reads as 1.
  record v1 u8 1, u32 id, u64 owner, u16 L + L u64 lockers, u32 parent, u16 N + N
            entries; entry = u16 key, then for key 0 a u16 byte count b followed by one
            u64 flag word per m with 8 m < b, for any other key a byte array holding the
            property of that id.
  record v0 no version byte (first byte 0): u32 id, u64 owner, u32 parent, u16 N + N
            entries as in v1.
  list      u8 3 (ignored on reading), u16 count, count x (u16 length + record).
  resource  a version-3 record whose entries are the resource's data entries (u16 key +
            byte array) and whose parent field is the parent picture of a sub-image.
            Entry 0: u8 kind, u8 location. Entry 1 by kind: text path, then a u64 owner
            only when 8 more bytes follow (1 bitmap, 2 audio file, 4 video file, 6 file
            at a location other than 6); text family (9 font); u64 owner, u16 width, u16
            height, u8 format (5 video stream, 7 image stream; 13 bytes). Entry 2 (1
            bitmap, 18 bytes): u16 x, y, width, height, borders 1 to 4, u8 reduced
            copies, u8 sprite flag. An entry too short for its fields is kept as bytes
            with "short": true; a path or family that is not UTF-8 reads with U+FFFD.

JSON fields: u64 values (owner, lockers, flag words) are decimal texts; floats are
numbers except "nan", "inf" and "-inf"; byte blocks are hexadecimal texts.

Command line (input on standard input, bounded, no network):

  python3 -m peers.item_records decode-record|decode-list|decode-property|decode-resource
                                                                            hex in, JSON out
  python3 -m peers.item_records encode-record|encode-list|encode-property|encode-resource
                                                                            JSON in, hex out
  python3 -m peers.item_records batch     JSON lines {"op": ..., "input": ...} in, one
                                          JSON line {"ok": true, "output": ...} or
                                          {"ok": false, "error": ...} out per line

A malformed input ends with exit status 1 and the reason on standard error (batch
answers {"ok": false} and goes on).
"""

import json
import math
import struct
import sys

TLONG, TDOUBLE, TBOOL, TSTRING = 1, 2, 3, 4
MIN_READ = 18        # below this nothing is a record
MIN_RECORD = 31      # the smallest record of versions 1 to 3
MAX_SHORT = 0xFFFF
MAX_DEPTH = 200      # members nested deeper than this are refused
MAX_INPUT = 16 * 1024 * 1024


class RecordError(Exception):
    """Malformed bytes or fields that cannot be written."""


# -- low-level reading and writing ----------------------------------------------------
class Reader:
    def __init__(self, data, offset=0):
        self.data = bytes(data)
        self.at = offset

    def left(self):
        return len(self.data) - self.at

    def take(self, n, what):
        if n < 0 or n > self.left():
            raise RecordError("%s: %d bytes needed at %d, %d left" % (what, n, self.at, self.left()))
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def num(self, fmt, what):
        size = struct.calcsize("<" + fmt)
        return struct.unpack("<" + fmt, self.take(size, what))[0]

    def need(self, n, what):
        # Checked before anything is built for an announced count.
        if n > self.left():
            raise RecordError("%s: %d bytes needed at %d, %d left" % (what, n, self.at, self.left()))

    def block(self, what):
        n = self.num("H", what + " length")
        return self.take(n, what)

    def text(self, what):
        return self.block(what).decode("utf-8", errors="replace")


def u16(v):
    return struct.pack("<H", v)


def short_block(data, what):
    data = bytes(data)
    if len(data) > MAX_SHORT:
        raise RecordError("%s: %d bytes do not fit a u16 length" % (what, len(data)))
    return u16(len(data)) + data


def u64_text(v):
    return str(v)


def u64_from(v, what):
    if isinstance(v, bool):
        raise RecordError("%s: not a number" % what)
    n = int(v, 0) if isinstance(v, str) else int(v)
    if not 0 <= n < 2 ** 64:
        raise RecordError("%s: outside u64" % what)
    return n


def int_from(v, lo, hi, what):
    if isinstance(v, bool) or not isinstance(v, int):
        raise RecordError("%s: %r is not an integer" % (what, v))
    if not lo <= v <= hi:
        raise RecordError("%s: %d outside %d..%d" % (what, v, lo, hi))
    return v


def float_to_json(v):
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    return v


def float_from_json(v, what):
    if isinstance(v, str) and v in ("nan", "inf", "-inf"):
        return float(v)
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        raise RecordError("%s: %r is not a number" % (what, v))
    return float(v)


# -- property byte form ---------------------------------------------------------------
def decode_property(data):
    """The property's fields; a form that ends inside an element is refused. A text whose
    length runs past the end reads as empty and consumes only its length bytes, as the
    client's text reader does; "complete" says whether that happened."""
    r = Reader(data)
    if r.left() < 4:
        raise RecordError("property: %d bytes, 4 needed" % r.left())
    ptype = r.num("H", "property type")
    count = r.num("H", "property count")
    values = []
    complete = True
    if ptype == TLONG:
        values = [r.num("i", "element %d" % i) for i in range(count)]
    elif ptype == TDOUBLE:
        values = [float_to_json(r.num("f", "element %d" % i)) for i in range(count)]
    elif ptype == TBOOL:
        values = [r.take(1, "element %d" % i)[0] != 0 for i in range(count)]
    elif ptype == TSTRING:
        for i in range(count):
            n = r.num("H", "element %d length" % i)
            if n > r.left():
                values.append("")
                complete = False
            else:
                values.append(r.take(n, "element %d" % i).decode("utf-8", errors="replace"))
    else:
        values = None  # an unlisted type carries no element
    out = {"type": ptype, "count": count, "values": values}
    if not complete:
        out["complete"] = False
    if r.left():
        out["trailing"] = r.left()
    return out


def encode_property(fields):
    ptype = int_from(fields.get("type"), 0, 0xFFFF, "property type")
    values = fields.get("values")
    if ptype in (TLONG, TDOUBLE, TBOOL, TSTRING):
        if not isinstance(values, list):
            raise RecordError("property values: not a list")
        count = len(values)
    else:
        count = int_from(fields.get("count", 0), 0, 0xFFFF, "property count")
        values = []
    if count > 0xFFFF:
        raise RecordError("property: %d elements do not fit a u16 count" % count)
    out = bytearray(u16(ptype) + u16(count))
    for i, v in enumerate(values):
        what = "element %d" % i
        if ptype == TLONG:
            out += struct.pack("<i", int_from(v, -2 ** 31, 2 ** 31 - 1, what))
        elif ptype == TDOUBLE:
            out += struct.pack("<f", float_from_json(v, what))
        elif ptype == TBOOL:
            if not isinstance(v, bool):
                raise RecordError("%s: %r is not a boolean" % (what, v))
            out += b"\x01" if v else b"\x00"
        else:
            if v is None:
                v = ""
            if not isinstance(v, str):
                raise RecordError("%s: %r is not a text" % (what, v))
            out += short_block(v.encode("utf-8"), what)
    return bytes(out)


def entry_to_json(pid, data):
    entry = {"id": pid, "bytes": bytes(data).hex()}
    try:
        entry["property"] = decode_property(data)
    except RecordError as e:
        entry["error"] = str(e)
    return entry


def entry_bytes(entry, what):
    """The entry's bytes, written from its decoded property whenever that is whole; the raw
    bytes serve entries that are not a property (a deleted one travels with 0 bytes)."""
    prop = entry.get("property")
    if isinstance(prop, dict) and prop.get("complete", True) and not prop.get("trailing"):
        return encode_property(prop)
    if "bytes" in entry:
        return bytes.fromhex(entry["bytes"])
    raise RecordError("%s: neither bytes nor property" % what)


# -- item records ---------------------------------------------------------------------
def record_id(data):
    """The id where the record's version puts it: bytes 0 to 3 without a version byte
    (first byte 0), bytes 1 to 4 otherwise; None when the bytes are too short."""
    data = bytes(data)
    start = 0 if data[:1] == b"\x00" else 1
    if len(data) < start + 4:
        return None
    return struct.unpack_from("<I", data, start)[0]


def decode_record(data, depth=0):
    data = bytes(data)
    if len(data) < MIN_READ:
        raise RecordError("record: %d bytes, at least %d needed" % (len(data), MIN_READ))
    if depth > MAX_DEPTH:
        raise RecordError("record: members nested deeper than %d" % MAX_DEPTH)
    version = data[0]
    if version < 2:
        return _decode_legacy(data, version)
    if len(data) < MIN_RECORD:
        raise RecordError("record: %d bytes, at least %d needed" % (len(data), MIN_RECORD))
    r = Reader(data, 1)
    out = {"version": version}
    out["id"] = r.num("I", "id")
    out["type"] = r.num("B", "type")
    out["class"] = r.text("class")
    out["name"] = r.text("name")
    out["owner"] = u64_text(r.num("Q", "owner"))
    n = r.num("H", "locker count")
    r.need(8 * n, "lockers")
    out["lockers"] = [u64_text(r.num("Q", "locker")) for _ in range(n)]
    n = r.num("H", "flag word count")
    r.need(8 * n, "flag words")
    out["flags"] = [u64_text(r.num("Q", "flag word")) for _ in range(n)]
    out["zone"] = r.num("B", "zone") if version == 3 else None
    out["parent"] = r.num("I", "parent")
    n = r.num("H", "property count")
    props = []
    for i in range(n):
        if r.left() < 4:
            raise RecordError("property entry %d: 4 bytes needed, %d left" % (i, r.left()))
        pid = r.num("H", "property id")
        props.append(entry_to_json(pid, r.block("property %d bytes" % pid)))
    out["properties"] = props
    n = r.num("H", "member count")
    members = []
    for i in range(n):
        block = r.block("member %d" % i)
        members.append(decode_record(block, depth + 1))
    out["members"] = members
    if r.left():
        out["trailing"] = r.left()
    return out


def _decode_legacy(data, version):
    if version == 1 and len(data) < MIN_RECORD:
        raise RecordError("record v1: %d bytes, at least %d needed" % (len(data), MIN_RECORD))
    r = Reader(data, 1 if version == 1 else 0)
    out = {"version": version}
    out["id"] = r.num("I", "id")
    out["owner"] = u64_text(r.num("Q", "owner"))
    if version == 1:
        n = r.num("H", "locker count")
        r.need(8 * n, "lockers")
        out["lockers"] = [u64_text(r.num("Q", "locker")) for _ in range(n)]
    out["parent"] = r.num("I", "parent")
    n = r.num("H", "entry count")
    props = []
    flags = []
    for i in range(n):
        if r.left() < 4:
            raise RecordError("entry %d: 4 bytes needed, %d left" % (i, r.left()))
        key = r.num("H", "entry key")
        if key == 0:
            b = r.num("H", "flag byte count")
            words = (b + 7) // 8
            r.need(8 * words, "flag words")
            flags.append([u64_text(r.num("Q", "flag word")) for _ in range(words)])
        else:
            props.append(entry_to_json(key, r.block("property %d bytes" % key)))
    out["properties"] = props
    out["flag_entries"] = flags
    if r.left():
        out["trailing"] = r.left()
    return out


def encode_record(fields, depth=0):
    if not isinstance(fields, dict):
        raise RecordError("record: not an object")
    if depth > MAX_DEPTH:
        raise RecordError("record: members nested deeper than %d" % MAX_DEPTH)
    version = int_from(fields.get("version", 3), 0, 255, "version")
    out = bytearray()
    rid = int_from(fields.get("id", 0), 0, 0xFFFFFFFF, "id")
    owner = u64_from(fields.get("owner", "0"), "owner")
    lockers = [u64_from(v, "locker") for v in fields.get("lockers", [])]
    flags = [u64_from(v, "flag word") for v in fields.get("flags", [])]
    parent = int_from(fields.get("parent", 0), 0, 0xFFFFFFFF, "parent")
    props = fields.get("properties", [])
    if version < 2:
        if version == 0 and rid & 0xFF != 0:
            # Without a version byte the first id byte is what says "version 0".
            raise RecordError("record v0: an id whose low byte is not 0 reads as another version")
        if version == 1:
            out.append(1)
        out += struct.pack("<IQ", rid, owner)
        if version == 1:
            out += u16(len(lockers)) + b"".join(struct.pack("<Q", v) for v in lockers)
        out += struct.pack("<I", parent)
        entries = []
        for words in fields.get("flag_entries", []):
            words = [u64_from(v, "flag word") for v in words]
            entries.append(u16(0) + u16(8 * len(words)) + b"".join(struct.pack("<Q", w) for w in words))
        for i, entry in enumerate(props):
            pid = int_from(entry.get("id"), 1, 0xFFFF, "entry key")
            entries.append(u16(pid) + short_block(entry_bytes(entry, "entry %d" % i), "entry %d" % pid))
        out += u16(len(entries)) + b"".join(entries)
        return bytes(out)
    out.append(version)
    out += struct.pack("<I", rid)
    out.append(int_from(fields.get("type", 0), 0, 255, "type"))
    out += short_block(str(fields.get("class", "")).encode("utf-8"), "class")
    out += short_block(str(fields.get("name", "")).encode("utf-8"), "name")
    out += struct.pack("<Q", owner)
    out += u16(len(lockers)) + b"".join(struct.pack("<Q", v) for v in lockers)
    out += u16(len(flags)) + b"".join(struct.pack("<Q", v) for v in flags)
    if version == 3:
        zone = fields.get("zone", 1)
        out.append(int_from(1 if zone is None else zone, 0, 255, "zone"))
    out += struct.pack("<I", parent)
    out += u16(len(props))
    for i, entry in enumerate(props):
        pid = int_from(entry.get("id"), 0, 0xFFFF, "property id")
        out += u16(pid) + short_block(entry_bytes(entry, "property %d" % i), "property %d" % pid)
    members = fields.get("members", [])
    out += u16(len(members))
    for i, member in enumerate(members):
        block = _record_block(member, depth + 1)
        out += short_block(block, "member %d" % i)
    return bytes(out)


def _record_block(item, depth=0):
    """A record given as fields, as hexadecimal text, or as bytes."""
    if isinstance(item, (bytes, bytearray)):
        return bytes(item)
    if isinstance(item, str):
        return bytes.fromhex(item)
    return encode_record(item, depth)


# -- item lists -----------------------------------------------------------------------
# -- resources --------------------------------------------------------------------------
KIND_NAMES = {1: "TBitmap", 2: "TAudioFile", 3: "TAudioStream", 4: "TVideoFile", 5: "TVideoStream",
              6: "TFile", 7: "TImageStream", 8: "THTML", 9: "TText"}
REMOTE = 6
PATH_KINDS = (1, 2, 4)
STREAM_KINDS = (5, 7)
FONT_KIND = 9
BITMAP_KIND = 1


def _resource_entry(key, data, kind, location):
    """The decoded fields of one data entry of a resource of that kind and location."""
    out = {"key": key, "bytes": data.hex()}
    r = Reader(data)
    if key == 0:
        if len(data) < 2:
            out["short"] = True
        else:
            out["kind"], out["location"] = data[0], data[1]
        return out
    if key == 1 and (kind in PATH_KINDS or (kind == 6 and location != REMOTE) or kind == FONT_KIND):
        if r.left() < 2 or struct.unpack_from("<H", data)[0] > len(data) - 2:
            out["short"] = True
            return out
        text = r.block("text").decode("utf-8", errors="replace")
        if kind == FONT_KIND:
            out["family"] = text
        else:
            out["path"] = text
            if r.left() >= 8:
                out["owner"] = u64_text(r.num("Q", "owner"))
        return out
    if key == 1 and kind in STREAM_KINDS:
        if len(data) < 13:
            out["short"] = True
            return out
        owner, width, height, fmt = struct.unpack_from("<QHHB", data)
        out.update(owner=u64_text(owner), width=width, height=height, format=fmt)
        return out
    if key == 2 and kind == BITMAP_KIND:
        if len(data) < 18:
            out["short"] = True
            return out
        values = struct.unpack_from("<8HBB", data)
        out.update(x=values[0], y=values[1], width=values[2], height=values[3], borders=list(values[4:8]),
                   reduced=values[8], sprite=values[9])
    return out


def decode_resource(data):
    """A resource's synchronised form: the record's fields, "kind" and "location" from
    entry 0 (None without it), and its data entries decoded by kind."""
    rec = decode_record(data)
    raw = [(e["id"], bytes.fromhex(e["bytes"])) for e in rec.pop("properties")]
    kind = location = None
    for key, block in raw:
        if key == 0 and len(block) >= 2:
            kind, location = block[0], block[1]
    rec["kind"] = kind
    rec["kind_name"] = KIND_NAMES.get(kind, "UNKNOW") if kind is not None else None
    rec["location"] = location
    rec["entries"] = [_resource_entry(key, block, kind, location) for key, block in raw]
    return rec


def encode_resource(fields):
    """The record of a decoded resource, written from each entry's bytes."""
    fields = dict(fields)
    entries = fields.pop("entries", [])
    fields["properties"] = [{"id": int_from(e.get("key"), 0, MAX_SHORT, "entry key"), "bytes": e["bytes"]}
                            for e in entries]
    for extra in ("kind", "kind_name", "location"):
        fields.pop(extra, None)
    return encode_record(fields)


def decode_list(data):
    r = Reader(data)
    if r.left() < 3:
        raise RecordError("item list: %d bytes, 3 needed" % r.left())
    r.take(1, "list marker")
    n = r.num("H", "item count")
    items = []
    for i in range(n):
        block = r.block("item %d" % i)
        item = decode_record(block)
        item["entry_id"] = record_id(block)
        items.append(item)
    out = {"items": items}
    if r.left():
        out["trailing"] = r.left()
    return out


def encode_list(fields):
    items = fields.get("items") if isinstance(fields, dict) else fields
    if not isinstance(items, list):
        raise RecordError("item list: no items")
    if len(items) > 0xFFFF:
        raise RecordError("item list: %d items do not fit a u16 count" % len(items))
    out = bytearray(b"\x03" + u16(len(items)))
    for i, item in enumerate(items):
        block = _record_block(item)
        out += short_block(block, "item %d" % i)
    return bytes(out)


# -- command line ---------------------------------------------------------------------
def _hex_in(v):
    if not isinstance(v, str):
        raise RecordError("input: not a hexadecimal text")
    try:
        return bytes.fromhex(v.strip())
    except ValueError as e:
        raise RecordError("input: %s" % e)


OPS = {
    "decode-record": lambda v: decode_record(_hex_in(v)),
    "decode-list": lambda v: decode_list(_hex_in(v)),
    "decode-property": lambda v: decode_property(_hex_in(v)),
    "encode-record": lambda v: encode_record(v).hex(),
    "encode-list": lambda v: encode_list(v).hex(),
    "encode-property": lambda v: encode_property(v).hex(),
    "decode-resource": lambda v: decode_resource(_hex_in(v)),
    "encode-resource": lambda v: encode_resource(v).hex(),
    "record-id": lambda v: record_id(_hex_in(v)),
}


def run_op(op, value):
    if op not in OPS:
        raise RecordError("unknown operation %r" % op)
    try:
        return OPS[op](value)
    except (ValueError, TypeError, AttributeError, KeyError, struct.error, RecursionError) as e:
        raise RecordError("%s: %s: %s" % (op, type(e).__name__, e))


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if len(argv) != 1 or (argv[0] not in OPS and argv[0] != "batch"):
        sys.stderr.write("usage: python3 -m peers.item_records %s|batch < input\n" % "|".join(sorted(OPS)))
        return 2
    text = sys.stdin.read(MAX_INPUT + 1)
    if len(text) > MAX_INPUT:
        sys.stderr.write("input longer than %d bytes\n" % MAX_INPUT)
        return 1
    if argv[0] == "batch":
        for line in text.splitlines():
            if not line.strip():
                continue
            try:
                request = json.loads(line)
                answer = {"ok": True, "output": run_op(request.get("op"), request.get("input"))}
            except (RecordError, ValueError, AttributeError) as e:
                answer = {"ok": False, "error": str(e)}
            sys.stdout.write(json.dumps(answer) + "\n")
        return 0
    try:
        value = text.strip() if argv[0].startswith(("decode", "record")) else json.loads(text)
        result = run_op(argv[0], value)
    except (RecordError, ValueError) as e:
        sys.stderr.write("%s\n" % e)
        return 1
    sys.stdout.write((result if isinstance(result, str) else json.dumps(result)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
