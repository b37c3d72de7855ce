"""Deployment constants shared with the client, read from config/deployment.json.

The file is found relative to this package (the repository root is four
levels up from tests/peers/roomserver/codec/); QELLAN_DEPLOYMENT_JSON names
another file.
"""

import json
import os
from pathlib import Path


def _deployment_path():
    override = os.environ.get("QELLAN_DEPLOYMENT_JSON")
    if override:
        return Path(override)
    return Path(__file__).resolve().parents[4] / "config" / "deployment.json"


def _int(value):
    # Values are either JSON integers or "0x.." texts.
    if isinstance(value, bool):
        raise ValueError("boolean where a number was expected")
    if isinstance(value, int):
        return value
    return int(str(value), 0)


class Deployment:
    """The constants of one deployment, as plain attributes."""

    def __init__(self, data):
        scr = data["scrambler"]
        self.start_bytes = [_int(v) & 0xFF for v in scr["start_bytes"]]
        if len(self.start_bytes) != 4:
            raise ValueError("scrambler.start_bytes must hold four bytes")
        self.key_start_p0 = _int(scr["key_start_p0"])
        self.key_start_p2 = _int(scr["key_start_p2"])
        self.key_start_p3 = _int(scr["key_start_p3"])
        self.offset_c0 = _int(scr["offset_c0"]) & 0xFF
        self.offset_c2 = _int(scr["offset_c2"]) & 0xFF
        self.offset_c3 = _int(scr["offset_c3"]) & 0xFF
        self.mixing_constant = _int(data["mixing_constant"]) & 0xFFFFFFFFFFFFFFFF
        self.configuration_key = _int(data["configuration_key"]) & 0xFFFFFFFFFFFFFFFF
        self.aes_iv = bytes.fromhex(data["aes_iv"])
        if len(self.aes_iv) != 16:
            raise ValueError("aes_iv must be 32 hex digits")
        self.protocol_constant = _int(data["protocol_constant"]) & 0xFFFFFFFF
        self.end_marker = _int(data["end_marker"]) & 0xFFFF
        self.max_frame_length = _int(data["max_frame_length"]) & 0xFFFFFFFF


def load(path=None):
    path = Path(path) if path else _deployment_path()
    with open(path, "r", encoding="utf-8") as f:
        return Deployment(json.load(f))


DEPLOYMENT = load()
PROTOCOL_CONSTANT = DEPLOYMENT.protocol_constant
END_MARKER = DEPLOYMENT.end_marker
AES_IV = DEPLOYMENT.aes_iv
MIXING_CONSTANT = DEPLOYMENT.mixing_constant
MAX_FRAME_LENGTH = DEPLOYMENT.max_frame_length
