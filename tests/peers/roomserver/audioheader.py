"""The 16-byte header of a SOUND_BUFFER's payload, read again from its byte layout:
marker (u8), payload type (u8), comfort noise (u8), channels (u8), frame type (u16),
sequence number (u16), SSRC (u32) and timestamp (u32), little-endian."""

import struct

AUDIO_HEADER_SIZE = 16
_LAYOUT = struct.Struct("<BBBBHHII")


def read_audio_header(header):
    """The header's fields, or None when fewer than 16 bytes are given (longer headers are
    read from their first 16)."""
    header = bytes(header)
    if len(header) < AUDIO_HEADER_SIZE:
        return None
    marker, payload_type, comfort_noise, channels, frame_type, seq, ssrc, timestamp = \
        _LAYOUT.unpack_from(header, 0)
    return {"marker": marker != 0, "payload_type": payload_type, "comfort_noise": comfort_noise != 0,
            "channels": channels, "frame_type": frame_type, "seq": seq, "ssrc": ssrc,
            "timestamp": timestamp}
