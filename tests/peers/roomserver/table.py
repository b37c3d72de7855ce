"""The room-server peer's table: the item records of one session, kept as the clients keep
them, and changed the way a client's reader changes an item when a record arrives.

Written from the wire layout with the peers' own codec (item_records.py), never with the
client's code. Per top-level id the table holds an item; members live inside their
container, as they travel inside its record. Resource records are kept opaque, keyed by the
id at bytes 1-4.

What a record does to a stored item (the reader of a record into an existing item):
owner from the record first; L = 0 keeps the lockers, W = 0 keeps the flag words; the zone
byte only in version 3 (otherwise zone 1); the parent from the record; a property entry
that does not read keeps the property; members are merged by id and never removed. A
record that ends inside a field keeps what was read before it, and answers False.
"""

import struct

from .. import item_records
from ..item_records import RecordError, Reader

TLONG, TDOUBLE, TBOOL, TSTRING = 1, 2, 3, 4
REFERENCER_ID = 1024
FIRST_USER_ID = 3355443
LAST_USER_ID = 406008602
PROPERTY_RESSOURCE_TYPE = 4
# Item type that property 4's element 0 (a resource type) gives an item.
TYPE_FROM_RESOURCE = {1: 1, 2: 9, 3: 7, 6: 5, 8: 10, 9: 11, 10: 12, 11: 13}
MAX_SHORT = 0xFFFF


def is_global(item_id):
    """Ids that travel and are written: the referencer and the user-defined blocks."""
    return item_id == REFERENCER_ID or FIRST_USER_ID <= item_id <= LAST_USER_ID


def canonical_property(data):
    """The property's byte form as a reader keeps it and writes it again, or None when the
    bytes do not read (fewer than 4, or an element past the end). A text whose length runs
    past the end reads as empty and consumes only its length; trailing bytes are left out;
    an unlisted type keeps its count and no element."""
    r = Reader(data)
    if r.left() < 4:
        return None
    ptype = r.num("H", "type")
    count = r.num("H", "count")
    out = bytearray(struct.pack("<HH", ptype, count))
    try:
        if ptype in (TLONG, TDOUBLE):
            out += r.take(4 * count, "elements")   # raw bits: a float's NaN payload stays
        elif ptype == TBOOL:
            out += bytes(1 if b else 0 for b in r.take(count, "elements"))
        elif ptype == TSTRING:
            for _ in range(count):
                n = r.num("H", "text length")
                if n > r.left():
                    out += struct.pack("<H", 0)
                    continue
                text = r.take(n, "text").decode("utf-8", errors="replace").encode("utf-8")
                out += struct.pack("<H", len(text)) + text
    except RecordError:
        return None
    return bytes(out)


class Item:
    """One item as a client holds it: identity, owner, lockers, flag words, zone, parent,
    global properties by id and members by id."""

    def __init__(self, item_id=0):
        self.id = item_id
        self.type = 0
        self.cls = ""
        self.name = ""
        self.owner = 0
        self.lockers = []
        self.flags = []
        self.zone = 1
        self.parent = 0
        self.props = {}          # property id -> canonical byte form
        self.members = {}        # member id -> Item
        self.container = None    # the Item this one is a member of

    def set_owner(self, owner):
        """Acquire, TryAcquire and Release pass the owner to every member."""
        stack = [self]
        seen = set()
        while stack:
            item = stack.pop()
            if id(item) in seen:
                continue
            seen.add(id(item))
            item.owner = owner
            stack.extend(item.members.values())

    def full_record(self, depth=0):
        """The full record: every global property and every member with a global id, in
        ascending id order; an entry too long for its u16 length is left out."""
        out = bytearray(struct.pack("<BIB", 3, self.id & 0xFFFFFFFF, self.type & 0xFF))
        for text in (self.cls, self.name):
            raw = text.encode("utf-8")[:MAX_SHORT]
            out += struct.pack("<H", len(raw)) + raw
        out += struct.pack("<QH", self.owner, len(self.lockers))
        out += b"".join(struct.pack("<Q", v) for v in self.lockers)
        out += struct.pack("<H", len(self.flags)) + b"".join(struct.pack("<Q", v) for v in self.flags)
        out += struct.pack("<BI", self.zone & 0xFF, self.parent & 0xFFFFFFFF)
        props = [(pid, data) for pid, data in sorted(self.props.items()) if len(data) <= MAX_SHORT]
        out += struct.pack("<H", len(props))
        for pid, data in props:
            out += struct.pack("<HH", pid, len(data)) + data
        members = []
        if depth < item_records.MAX_DEPTH:
            for mid, member in sorted(self.members.items()):
                if not is_global(mid):
                    continue
                block = member.full_record(depth + 1)
                if len(block) <= MAX_SHORT:
                    members.append(block)
        out += struct.pack("<H", len(members))
        for block in members:
            out += struct.pack("<H", len(block)) + block
        return bytes(out)

    def walk(self):
        """This item and every member below it, each once."""
        out, stack, seen = [], [self], set()
        while stack:
            item = stack.pop()
            if id(item) in seen:
                continue
            seen.add(id(item))
            out.append(item)
            stack.extend(item.members[k] for k in sorted(item.members, reverse=True))
        return out


class Table:
    def __init__(self):
        self.items = {}          # top-level id -> Item
        self.resources = {}      # resource id -> record bytes, opaque

    # -- lookups ---------------------------------------------------------------------
    def find(self, item_id):
        """The item of that id, top-level first, then a member inside any record."""
        item = self.items.get(item_id)
        if item is not None:
            return item
        for top in self.items.values():
            for member in top.walk()[1:]:
                if member.id == item_id:
                    return member
        return None

    def find_member(self, item_id):
        for top in self.items.values():
            for member in top.walk()[1:]:
                if member.id == item_id:
                    return member
        return None

    def all_items(self):
        out = []
        for _, top in sorted(self.items.items()):
            out.extend(top.walk())
        return out

    # -- changes -------------------------------------------------------------------
    def add(self, data):
        """A new item from a record, as a client adds a received item: (item, None) or
        (None, reason). The id must be new and not 0."""
        rid = item_records.record_id(data)
        if not rid:
            return None, "id 0"
        if rid in self.items or self.find_member(rid) is not None:
            return None, "duplicate id"
        item = Item(0)
        if not self.read(item, data) or item.id != rid:
            return None, "record refused"
        self.items[item.id] = item
        return item, None

    def remove(self, item_id):
        """Removes a top-level record; a member stays inside its container's record, as the
        clients keep it there. True when a top-level record went."""
        return self.items.pop(item_id, None) is not None

    def add_resource(self, data):
        data = bytes(data)
        if len(data) < 5:
            return None, "record too short for an id"
        rid = struct.unpack_from("<I", data, 1)[0]
        if rid == 0:
            return None, "id 0"
        if rid in self.resources:
            return None, "duplicate id"
        self.resources[rid] = data
        return rid, None

    # -- lists -----------------------------------------------------------------------
    def item_list(self):
        """The item list of the top-level user-defined items, ascending id, as a client's
        manager writes its items."""
        blocks = []
        for item_id, item in sorted(self.items.items()):
            if not is_global(item_id):
                continue
            block = item.full_record()
            if len(block) <= MAX_SHORT:
                blocks.append(block)
        return item_records.encode_list(blocks)

    def resource_list(self):
        blocks = [data for _, data in sorted(self.resources.items()) if len(data) <= MAX_SHORT]
        return item_records.encode_list(blocks)

    def describe(self):
        out = []
        for item in self.all_items():
            out.append({"id": item.id, "owner": str(item.owner),
                        "lockers": [str(v) for v in item.lockers],
                        "member_of": item.container.id if item.container is not None else None})
        return out

    # -- the reader ------------------------------------------------------------------
    def read(self, item, data, depth=0):
        """Reads a record into the item as a client's item reads it; False when refused."""
        data = bytes(data)
        if len(data) < item_records.MIN_READ or depth > item_records.MAX_DEPTH:
            return False
        if data[0] < 2:
            return self._read_legacy(item, data)
        if len(data) < item_records.MIN_RECORD:
            return False
        r = Reader(data, 1)
        try:
            rid = r.num("I", "id")
            rtype = r.num("B", "type")
            cls = r.text("class")
            name = r.text("name")
            item.owner = r.num("Q", "owner")
            if item.id == 0:
                item.id, item.type, item.cls, item.name = rid, rtype, cls, name
            elif (rid != item.id or not self._set_type(item, rtype)
                  or not self._set_text(item, "cls", cls) or not self._set_text(item, "name", name)):
                return False
            n = r.num("H", "locker count")
            lockers = [r.num("Q", "locker") for _ in range(n)]
            if n:
                item.lockers = lockers
            n = r.num("H", "flag word count")
            flags = [r.num("Q", "flag word") for _ in range(n)]
            if n:
                item.flags = flags
            item.zone = r.num("B", "zone") if data[0] == 3 else 1
            item.parent = r.num("I", "parent")
            for _ in range(r.num("H", "property count")):
                if r.left() < 4:
                    return False
                pid = r.num("H", "property id")
                self._set_data(item, pid, r.block("property"))
            for _ in range(r.num("H", "member count")):
                if r.left() < 2:
                    return False
                if not self._read_member(item, r.block("member"), depth):
                    return False
        except RecordError:
            return False
        return True

    def _read_legacy(self, item, data):
        version = data[0]
        if version == 1 and len(data) < item_records.MIN_RECORD:
            return False
        r = Reader(data, 1 if version == 1 else 0)
        try:
            rid = r.num("I", "id")
            owner = r.num("Q", "owner")
            if version == 1:
                n = r.num("H", "locker count")
                item.lockers = [r.num("Q", "locker") for _ in range(n)]
            if item.id == 0:
                item.id, item.owner = rid, owner
            elif rid != item.id:
                return False
            item.parent = r.num("I", "parent")
            for _ in range(r.num("H", "entry count")):
                if r.left() < 4:
                    return False
                key = r.num("H", "key")
                if key == 0:
                    b = r.num("H", "flag byte count")
                    for k in range((b + 7) // 8):
                        word = r.num("Q", "flag word")
                        while len(item.flags) <= k:
                            item.flags.append(0)
                        item.flags[k] = word
                else:
                    self._set_data(item, key, r.block("property"))
        except RecordError:
            return False
        return True

    @staticmethod
    def _set_type(item, t):
        if item.type in (0, t):
            item.type = t
            return True
        return False

    @staticmethod
    def _set_text(item, field, value):
        current = getattr(item, field)
        if not value:
            return True
        if not current or current == value:
            setattr(item, field, value)
            return True
        return False

    def _set_data(self, item, pid, data):
        """A property entry replaces the stored property when it reads; the resource type
        (4) then sets an item type that is not set yet."""
        canonical = canonical_property(data)
        if canonical is None:
            return False
        changed = item.props.get(pid) != canonical
        item.props[pid] = canonical
        if changed and pid == PROPERTY_RESSOURCE_TYPE:
            ptype, count = struct.unpack_from("<HH", canonical, 0)
            if ptype == TLONG and count >= 1:
                value = struct.unpack_from("<i", canonical, 4)[0]
                if value in TYPE_FROM_RESOURCE:
                    self._set_type(item, TYPE_FROM_RESOURCE[value])
        return True

    def _read_member(self, container, data, depth):
        if len(data) < 5:
            return False
        mid = struct.unpack_from("<I", data, 1)[0]
        if mid == 0:
            return False
        existing = container.members.get(mid)
        if existing is not None:
            return self.read(existing, data, depth + 1)
        # A record cannot hold its own container, at any depth.
        up = container
        while up is not None:
            if up.id == mid:
                return False
            up = up.container
        fresh = Item(0)
        if not self.read(fresh, data, depth + 1):
            return False
        elsewhere = self.find_member(fresh.id)
        if elsewhere is not None:
            # A member of another container reads the record where it is.
            return self.read(elsewhere, data, depth + 1)
        if fresh.id in container.members:
            return False
        # A top-level item of that id becomes this member.
        self.items.pop(fresh.id, None)
        fresh.container = container
        container.members[fresh.id] = fresh
        return True
