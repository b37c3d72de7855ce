"""Codec of the room-server protocol for the test peers.

Written from the protocol description alone, independently of the client's
C++ code, so that a misreading cannot hide by being made on both sides.

Modules
-------
constants   deployment constants from config/deployment.json (override the
            path with QELLAN_DEPLOYMENT_JSON)
scrambler   the 15 XOR scrambler variants, key_from_selector, variant = key & 0xF
aes         AesCipher: AES-CBC, PKCS #7, fixed IV; keyless = pass-through
fields      body field readers (bounded by the body's end) and writers
messages    the 87 message classes (create_message(code)), defaults, bodies
cframe      C_TFrame, the list of messages inside LOGICAL_FRAME_SERVER
frame       to_byte / encode_frame, read_from_byte, check_protocol, from_byte,
            create_message_from_byte, decode_frame, decode_stream
dictform    message_to_dict / message_from_dict (the JSON case form)
errors      CodecError, the one error the codec raises

Reading
-------
``read_from_byte(buffer: bytearray, cipher=None)`` cuts one frame from the
start of the buffer, in place, and returns a ReadResult (result, message,
lines, detail):

  0  one message read; the buffer is now empty
  1  one message read; the buffer starts with the next frame's bytes
  2  fewer than 20 bytes, or the frame is not complete; buffer unchanged
  3  rejected, message None. Buffer cleared completely when the header is not
     a frame (wrong protocol constant, length below 22 or above
     MAX_FRAME_LENGTH); only this frame removed for an unknown type code or a
     body that was not read (AES failure, plaintext under 10 bytes, wrong end
     marker, a fixed-width field or counted element past the body's end).

``lines`` holds the client's log texts for the same input ("S_TMessage::
CheckProtocol() Header Invalid", "S_TMessage::ReadFromByte() Unknown ID : 58",
"S_TMessage::FromByte tail invalid.", "S_TMessage::ReadFromByte() Data error
ID : 44", ...). ``decode_frame(data, cipher)`` and ``decode_stream`` are the
strict forms: any malformed input raises CodecError(reason, result), and
nothing else escapes. ``create_message_from_byte(buf, offset)`` reads a frame
inside a logical frame (never AES): None for a bad length, a frame past the
buffer or an unknown code; otherwise the message, whose unread fields keep
their defaults when the body was not read. A LOGICAL_FRAME_SERVER nested
inside MAX_FRAME_NESTING (4) C_TFrames holds no frame.

``cipher`` is None (keyless), hex key text or an AesCipher.

Dict form of a message (``message_to_dict`` / ``message_from_dict``)
--------------------------------------------------------------------
    {"code": 44, "sender": "72623859790382856", "selector": 5,
     "fields": {"session_id": "72623859790382856", "error_id": 0, "slot_id": 5}}

- "code": the type code; "sender": the header's sender id as a decimal
  string; "selector": the cipher selector 0-65535. from_dict also accepts an
  optional "protocol_constant" (integer); to_dict leaves it out.
- "fields": every body field by its member name (a plain snake_case label of
  the field's description where no member name is given: room_id,
  password_protected, speaking_zones, last_flag, ...). Field kinds:
    u8 u16 u32 i32      JSON integer
    u64 i64             decimal string ("18446744073709551615", "-5")
    bool                true / false
    f64                 JSON number
    text                JSON string
    byte arrays         lower-case hex string ("" when empty); upper case is
                        accepted on input
    item (105, 110, 140) hex of the opaque item record, or null for no item
    lists               JSON arrays of their element kind (u64 elements as
                        decimal strings, bools as true/false)
    frame (87)          null, or {"frame_id": int, "frame_value": "<decimal>",
                        "messages": [message dicts]}
    parts (157)         [{"format": int, "tile_index": int, "bytes": hex}]
- Counts on the wire are not fields: they are the lengths of the lists.
  Exception: NACK_REQUEST also reports "m_samplesSize" (= number of values);
  on input it is optional and must match.
- Four-byte zone sets (speaking_zones, listening_zones, talkZone,
  listenZone) are u32 integers, zone 1 in the lowest byte.
- SEND_MY_BW_STATUS holds four lists of five values (first_bytes,
  second_bytes, first_u32s, second_u32s); ALL_BW_STATUS holds "flags" (one
  per client entry) and the same four lists flattened, five values per flag.
- SOUND_BUFFER / VIDEO_BUFFER: "payload" is the array on the wire (encrypted
  with the message's key), "clear_payload" the clear bytes. to_dict decrypts
  with the context the message was read with; from_dict sets both, and an
  empty "payload" is filled by encrypting "clear_payload" when the frame is
  written.
The field names and kinds of every code are in messages.CLASSES[code].FIELDS.
"""

from .errors import CodecError
from .aes import AesCipher, KEYLESS
from .messages import (ALL_CODES, CLASSES, EXEMPT_CODES, MAX_FRAME_NESTING, NAMES,
                       create_message)
from .cframe import C_TFrame
from .frame import (MAX_FRAME_LENGTH, ReadResult, build_frame, check_protocol,
                    create_message_from_byte, decode_frame, decode_stream, encode_frame,
                    read_from_byte, to_byte)
from .dictform import message_from_dict, message_to_dict
from .scrambler import key_from_selector

__all__ = [
    "CodecError", "AesCipher", "KEYLESS", "ALL_CODES", "CLASSES", "EXEMPT_CODES",
    "MAX_FRAME_NESTING", "NAMES", "create_message", "C_TFrame", "MAX_FRAME_LENGTH",
    "ReadResult", "build_frame", "check_protocol", "create_message_from_byte",
    "decode_frame", "decode_stream", "encode_frame", "read_from_byte", "to_byte",
    "message_from_dict", "message_to_dict", "key_from_selector",
]
