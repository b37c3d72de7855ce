"""Frames: writing one, cutting one out of a receive buffer, reading one at an offset.

Plain frame: u32 length (= 20 + body + 2), u16 selector, u16 code, u32 protocol
constant, u64 sender, body, u16 end marker. Encrypted frame: u32 length
(= 12 + c), selector, code, constant, then c bytes of AES-CBC over sender +
body + end marker. Bytes 6 to the end are scrambled in both layouts.
"""

import struct

from .aes import as_cipher
from .constants import END_MARKER, MAX_FRAME_LENGTH, PROTOCOL_CONSTANT
from .errors import CodecError
from .fields import BodyShort, FieldReader
from .messages import EXEMPT_CODES, HEADER_SIZE, DecodeContext, create_message
from . import scrambler

MIN_FRAME_LENGTH = 22            # a header and an end marker

_HDR = struct.Struct("<IHHIQ")   # length, selector, code, constant, sender
_EM = struct.Struct("<H")

# Failures inside a body read that must never escape as themselves.
_INTERNAL = (struct.error, IndexError, KeyError, ValueError, UnicodeError,
             OverflowError, TypeError, AttributeError, RecursionError, MemoryError)


def takes_aes(code, cipher):
    return cipher is not None and cipher.keyed and code not in EXEMPT_CODES


# -- writing ------------------------------------------------------------------
def to_byte(msg):
    """The complete frame of a message, written with its own cipher context.

    Raises CodecError (the client returns an empty array) when the frame
    cannot be written correctly: a text or short array over 65535 bytes, a
    value that does not fit its field, a failed AES step.
    """
    try:
        body = msg.body_bytes()
    except CodecError as e:
        raise CodecError("S_TMessage::ToByte() cannot write type %d : %s" % (msg.code, e.reason))
    except RecursionError:
        raise CodecError("S_TMessage::ToByte() cannot write type %d : nested too deep" % msg.code)
    return build_frame(msg.code, msg.sender_id, body, msg.selector, msg.cipher,
                       msg.protocol_constant)


def build_frame(code, sender_id, body, selector, cipher=None, protocol_constant=None):
    """A frame around raw body bytes (also used by tests to build frames by hand)."""
    cipher = as_cipher(cipher)
    pc = PROTOCOL_CONSTANT if protocol_constant is None else protocol_constant
    size = HEADER_SIZE + len(body)
    try:
        plain = bytearray(_HDR.pack(size + 2, selector, code, pc, sender_id))
    except struct.error as e:
        raise CodecError("S_TMessage::ToByte() bad header for type %d : %s" % (code, e))
    plain += body
    plain += _EM.pack(END_MARKER)
    if takes_aes(code, cipher):
        ct = cipher.encrypt(bytes(plain[12:]))
        if ct is None:
            raise CodecError("S_TMessage::ToByte() AES failed for type %d (key length %d)"
                             % (code, cipher.key_length))
        out = bytearray(struct.pack("<IHHI", 12 + len(ct), selector, code, pc))
        out += ct
    else:
        out = plain
    if len(out) > 0xFFFFFFFF:
        raise CodecError("S_TMessage::ToByte() frame of type %d too long" % code)
    scrambler.scramble(out, 6, len(out) - 6, selector)
    return bytes(out)


def encode_frame(msg, cipher=None, selector=None, sender_id=None):
    """Convenience: set the context (as the transport does), selector and sender, then write."""
    if cipher is not None:
        msg.cipher = as_cipher(cipher)
    if selector is not None:
        msg.selector = selector
    if sender_id is not None:
        msg.sender_id = sender_id
    return to_byte(msg)


# -- reading ------------------------------------------------------------------
class ReadResult:
    """Outcome of read_from_byte: result 0-3, the message on 0 and 1, the log lines."""

    __slots__ = ("result", "message", "lines", "detail")

    def __init__(self, result, message=None, lines=(), detail=""):
        self.result = result
        self.message = message
        self.lines = list(lines)
        self.detail = detail

    @property
    def reason(self):
        if self.detail:
            return (self.lines[-1] + " (" + self.detail + ")") if self.lines else self.detail
        return self.lines[-1] if self.lines else ""

    def __repr__(self):
        return "ReadResult(%d, %r, %r)" % (self.result, self.message, self.reason)


def check_protocol(buffer, lines=None, max_length=MAX_FRAME_LENGTH):
    """0 a complete frame starts the buffer, 2 more bytes needed, 3 not a frame (buffer cleared)."""
    lines = [] if lines is None else lines
    if len(buffer) < HEADER_SIZE:
        return 2
    header = bytearray(buffer[:HEADER_SIZE])
    length, selector = struct.unpack_from("<IH", header, 0)
    if not scrambler.unscramble(header, 6, 14, selector):
        lines.append("S_TMessage::CheckProtocol() Decrypt failed")
        del buffer[:]
        return 3
    (constant,) = struct.unpack_from("<I", header, 8)
    if constant != PROTOCOL_CONSTANT:
        lines.append("S_TMessage::CheckProtocol() Header Invalid")
        del buffer[:]
        return 3
    if length < MIN_FRAME_LENGTH or length > max_length:
        lines.append("S_TMessage::CheckProtocol() Invalid length : %d" % length)
        del buffer[:]
        return 3
    if length > len(buffer):
        return 2
    return 0


def from_byte(msg, buf, offset, length, ctx):
    """Header and body of the (unscrambled) frame at offset; True when both were read.

    The body is read inside the frame: up to the end marker of a plain frame,
    up to the plaintext's end marker of an encrypted one. Returns (ok, detail).
    """
    o = offset
    _, msg.selector, _, msg.protocol_constant = struct.unpack_from("<IHHI", buf, o)
    msg.received_length = length
    if takes_aes(msg.code, msg.cipher):
        plain = msg.cipher.decrypt(bytes(buf[o + 12:o + length]))
        if plain is None:
            return False, "decryption failed"
        if len(plain) < 10:
            return False, "plaintext of %d bytes" % len(plain)
        (msg.sender_id,) = struct.unpack_from("<Q", plain, 0)
        if _EM.unpack_from(plain, len(plain) - 2)[0] != END_MARKER:
            ctx.log("S_TMessage::FromByte tail invalid.")
            return False, ""
        return _read_body(msg, plain, 8, len(plain) - 2, ctx)
    (msg.sender_id,) = struct.unpack_from("<Q", buf, o + 12)
    if _EM.unpack_from(buf, o + length - 2)[0] != END_MARKER:
        ctx.log("S_TMessage::FromByte tail invalid.")
        return False, ""
    return _read_body(msg, buf, o + HEADER_SIZE, o + length - 2, ctx)


def _read_body(msg, buf, start, end, ctx):
    try:
        msg.read_body(FieldReader(buf, start, end), ctx)
    except BodyShort as e:
        return False, "%s passes the end of the body" % e.what
    except CodecError as e:
        return False, e.reason
    except _INTERNAL as e:
        return False, "internal decoder fault: %s: %s" % (type(e).__name__, e)
    return True, ""


def read_from_byte(buffer, cipher=None, max_length=MAX_FRAME_LENGTH):
    """Cut one frame from the start of a bytearray, in place.

    0: one message read, buffer now empty; 1: one message read, buffer starts
    with the next frame's bytes; 2: more bytes needed, buffer unchanged;
    3: rejected, with the buffer cleared (not a frame: wrong constant or
    length) or only that frame removed (unknown type, body not read).
    """
    if not isinstance(buffer, bytearray):
        raise TypeError("read_from_byte needs a bytearray")
    lines = []
    r = check_protocol(buffer, lines, max_length)
    if r in (2, 3):
        return ReadResult(r, None, lines)
    (length,) = struct.unpack_from("<I", buffer, 0)
    frame = bytearray(buffer[:length])
    selector = struct.unpack_from("<H", frame, 4)[0]
    if not scrambler.unscramble(frame, 6, length - 6, selector):
        lines.append("S_TMessage::ReadFromByte() Decrypt failed")
        del buffer[:length]
        return ReadResult(3, None, lines)
    (code,) = struct.unpack_from("<H", frame, 6)
    msg = create_message(code)
    if msg is None:
        lines.append("S_TMessage::ReadFromByte() Unknown ID : %d" % code)
        del buffer[:length]
        return ReadResult(3, None, lines)
    if cipher is not None:
        msg.cipher = as_cipher(cipher)
    ctx = DecodeContext(lines)
    ok, detail = from_byte(msg, frame, 0, length, ctx)
    del buffer[:length]
    if not ok:
        lines.append("S_TMessage::ReadFromByte() Data error ID : %d" % code)
        return ReadResult(3, None, lines, detail)
    return ReadResult(1 if buffer else 0, msg, lines)


def create_message_from_byte(buf, offset, ctx=None, max_length=MAX_FRAME_LENGTH):
    """The message of the frame at an offset of a larger buffer (never AES), or None.

    The message is handed out even when its body was not read (wrong end
    marker, short body): unread fields keep their defaults.
    """
    ctx = DecodeContext() if ctx is None else ctx
    if offset < 0 or len(buf) < offset + HEADER_SIZE:
        return None
    (length,) = struct.unpack_from("<I", buf, offset)
    if length < MIN_FRAME_LENGTH or length > max_length:
        ctx.log("S_TMessage::CreateMessageFromByte() Invalid length : %d" % length)
        return None
    if offset + length > len(buf):
        ctx.log("S_TMessage::CreateMessageFromByte() Invalid length : %d" % length)
        return None
    frame = bytearray(buf[offset:offset + length])
    selector = struct.unpack_from("<H", frame, 4)[0]
    if not scrambler.unscramble(frame, 6, length - 6, selector):
        ctx.log("S_TMessage::CreateMessageFromByte() Decrypt failed")
        return None
    (code,) = struct.unpack_from("<H", frame, 6)
    msg = create_message(code)
    if msg is None:
        ctx.log("S_TMessage::CreateMessageFromByte() Unknown ID : %d" % code)
        return None
    from_byte(msg, frame, 0, length, ctx)
    return msg


# -- strict forms ---------------------------------------------------------------
def decode_frame(data, cipher=None, max_length=MAX_FRAME_LENGTH):
    """Exactly one frame → its message; anything else raises CodecError."""
    try:
        buf = bytearray(data)
    except TypeError as e:
        raise CodecError("not bytes: %s" % e)
    res = read_from_byte(buf, cipher, max_length)
    if res.result == 2:
        raise CodecError("incomplete frame: %d bytes" % len(buf), 2, res.lines or ["incomplete frame"])
    if res.result == 3:
        raise CodecError(res.reason, 3, res.lines)
    if buf:
        raise CodecError("%d bytes after the frame" % len(buf), 1)
    return res.message


def decode_stream(data, cipher=None, max_length=MAX_FRAME_LENGTH):
    """Every frame of a byte string, in order; a bad or cut frame raises CodecError."""
    buf = bytearray(data)
    out = []
    while buf:
        res = read_from_byte(buf, cipher, max_length)
        if res.result == 2:
            raise CodecError("incomplete frame: %d bytes left" % len(buf), 2,
                             res.lines or ["incomplete frame"])
        if res.result == 3:
            raise CodecError(res.reason, 3, res.lines)
        out.append(res.message)
    return out
