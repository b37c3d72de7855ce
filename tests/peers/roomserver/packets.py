"""Resource data as the file channel carries it, for the room-server peer.

Data travels as NEW_RESOURCE_DATA (160), which announces the resource id, the data size,
a type byte and the 16-byte MD5 of the whole, then RESOURCE_DATA (163) packets: packet i
carries the bytes from i * 1400 up to (i + 1) * 1400, cut at the size; the count is the
size divided by 1400, rounded up. Written from the packet format and the messages' fields
alone, with the peer's own codec and hashlib; the client's code is not consulted.

cut(data)                    -> [(index, payload), ...]
plan(data, order, seed, repeat, flip)
                             -> the packets in the order they are to be sent
description(res_id, data, type)  -> a NEW_RESOURCE_DATA message
packet_message(res_id, index, payload) -> a RESOURCE_DATA message
Arrival                      what arrived for one id: announced fields, packets by index,
                             and report(expected_bytes) as the peer's control answer
"""

import hashlib
import random

from .codec import create_message

PAYLOAD = 1400
NEW_RESOURCE_DATA, RESOURCE_DATA = 160, 163
FILE_CHANNEL = 4
ORDERS = ("in_order", "reversed", "shuffled")


def packet_count(size):
    return (size + PAYLOAD - 1) // PAYLOAD


def cut(data):
    """The (index, payload) pairs of the data, in index order."""
    return [(i, bytes(data[i * PAYLOAD:(i + 1) * PAYLOAD])) for i in range(packet_count(len(data)))]


def md5(data):
    return hashlib.md5(bytes(data)).digest()


def plan(data, order="in_order", seed=0, repeat=None, flip=None):
    """The packets to send: in index order, reversed, or shuffled by the seed; `repeat`
    (an index) is sent a second time right after its first copy; `flip` (an index, or
    (index, bit)) has one bit of its payload inverted (bit 0 of byte 0 by default, the bit
    number counts from the payload's first byte)."""
    if order not in ORDERS:
        raise ValueError("order is one of %s" % ", ".join(ORDERS))
    packets = cut(data)
    if order == "reversed":
        packets.reverse()
    elif order == "shuffled":
        random.Random(seed).shuffle(packets)
    if flip is not None:
        index, bit = (flip, 0) if isinstance(flip, int) else (int(flip[0]), int(flip[1]))
        at = _position(packets, index)
        payload = bytearray(packets[at][1])
        if not 0 <= bit < 8 * len(payload):
            raise ValueError("bit %d outside packet %d" % (bit, index))
        payload[bit // 8] ^= 1 << (bit % 8)
        packets[at] = (index, bytes(payload))
    if repeat is not None:
        at = _position(packets, int(repeat))
        packets.insert(at + 1, packets[at])
    return packets


def _position(packets, index):
    for at, (i, _) in enumerate(packets):
        if i == index:
            return at
    raise ValueError("no packet %d in %d packets" % (index, len(packets)))


def description(res_id, data, data_type=1):
    msg = create_message(NEW_RESOURCE_DATA)
    msg.m_resID = res_id & 0xFFFFFFFF
    msg.m_dataSize = len(data)
    msg.m_type = data_type & 0xFF
    msg.m_md5 = md5(data)
    return msg


def packet_message(res_id, index, payload):
    msg = create_message(RESOURCE_DATA)
    msg.data = bytes(payload)
    msg.m_resID = res_id & 0xFFFFFFFF
    msg.packet_index = index & 0xFFFFFFFF
    return msg


class Arrival:
    """What arrived for one resource id: the last announcement and every packet."""

    def __init__(self, res_id):
        self.res_id = res_id
        self.announced = None  # (size, md5 bytes, type) of the last NEW_RESOURCE_DATA
        self.announcements = 0
        self.packets = []  # (index, payload) in arrival order

    def announce(self, size, digest, data_type):
        self.announced = (size, bytes(digest), data_type)
        self.announcements += 1

    def add(self, index, payload):
        self.packets.append((index, bytes(payload)))

    def joined(self):
        """The bytes rebuilt from the first copy of every index, in index order, up to the
        first gap."""
        first = {}
        for index, payload in self.packets:
            first.setdefault(index, payload)
        out = bytearray()
        i = 0
        while i in first:
            out += first[i]
            i += 1
        return bytes(out)

    def report(self, expected=None):
        """The control answer: packet count, missing and repeated indices, size and hex
        MD5 of the joined bytes, whether they equal `expected`, and the announcement."""
        seen = {}
        for index, _ in self.packets:
            seen[index] = seen.get(index, 0) + 1
        if self.announced is not None:
            count = packet_count(self.announced[0])
        elif expected is not None:
            count = packet_count(len(expected))
        else:
            count = max(seen) + 1 if seen else 0
        data = self.joined()
        out = {"res_id": self.res_id, "packets": len(self.packets), "indices": len(seen),
               "expected_packets": count,
               "missing": [i for i in range(count) if i not in seen],
               "repeated": sorted(i for i, n in seen.items() if n > 1),
               "outside": sorted(i for i in seen if i >= count),
               "size": len(data), "md5": hashlib.md5(data).hexdigest(),
               "announcements": self.announcements, "announced": None}
        if self.announced is not None:
            size, digest, data_type = self.announced
            out["announced"] = {"size": size, "md5": digest.hex(), "type": data_type}
        if expected is not None:
            out["equal"] = data == bytes(expected)
        return out


def arrivals_from_records(records, res_id, channel=4):
    """The Arrival of one id, from the peer's frame records of that channel."""
    arrival = Arrival(res_id)
    for r in records:
        if r.get("event") != "frame" or r.get("channel") != channel or not r.get("fields"):
            continue
        fields = r["fields"]
        if fields.get("m_resID") != res_id:
            continue
        if r.get("type") == NEW_RESOURCE_DATA:
            arrival.announce(int(fields["m_dataSize"]), bytes.fromhex(fields["m_md5"]),
                             int(fields["m_type"]))
        elif r.get("type") == RESOURCE_DATA:
            arrival.add(int(fields["packet_index"]), bytes.fromhex(fields["data"]))
    return arrival
