"""C_TFrame: the messages of one logical frame, carried by LOGICAL_FRAME_SERVER.

Serialised form: u32 frame id, u64 frame value, u32 message count, then the
messages' complete frames one after another.
"""

import struct

from .messages import DecodeContext

_HEAD = struct.Struct("<IQI")


class C_TFrame:
    def __init__(self, frame_id=0, frame_value=0, messages=None):
        self.frame_id = frame_id
        self.frame_value = frame_value
        self.messages = list(messages) if messages else []

    def serialize(self):
        from .frame import to_byte
        from .errors import CodecError
        try:
            out = bytearray(_HEAD.pack(self.frame_id, self.frame_value, len(self.messages)))
        except struct.error as e:
            raise CodecError("C_TFrame: bad header (%s)" % e)
        for m in self.messages:
            out += to_byte(m)
        return bytes(out)

    def get_serialized_size(self):
        """16 + each message's size + 2: exact as long as no message takes the AES step."""
        return 16 + sum(m.get_size() + 2 for m in self.messages)

    def deserialize(self, data, ctx=None):
        """True when all messages were read; the ones read before a failure stay."""
        from .frame import create_message_from_byte
        ctx = DecodeContext(depth=1) if ctx is None else ctx
        data = bytes(data)
        if len(data) < _HEAD.size:
            return False
        self.frame_id, self.frame_value, count = _HEAD.unpack_from(data, 0)
        offset = _HEAD.size
        # Each message advances by at least 22 bytes, so a huge count ends soon.
        for _ in range(count):
            msg = create_message_from_byte(data, offset, ctx)
            if msg is None:
                return False
            self.messages.append(msg)
            offset += msg.received_length
        return True

    def clone(self):
        return C_TFrame(self.frame_id, self.frame_value, [m.clone() for m in self.messages])

    def __repr__(self):
        return "C_TFrame(%d, %d, %r)" % (self.frame_id, self.frame_value, self.messages)
