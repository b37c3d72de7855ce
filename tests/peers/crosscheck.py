#!/usr/bin/env python3
"""Cross-check of the client's codec against the Python peer codec.

    python3 -m peers.crosscheck --probe PATH/codec_probe [--keep DIR] [--seed N] [--quiet]

The probe (tests/global/codecprobe) is the client's codec behind a command line; its
JSON formats are described at the top of probe_main.cpp. This script builds one case
table, writes it into a temporary folder and checks, for every case:

  table       both codecs write the case (or both refuse it), byte for byte the same
              frame; Python reads the client's frame back to the case's fields; the
              client reads Python's frame to the same message (header, size, fields)
              as Python reads it;
  frames      the frame layouts and AES bytes the protocol fixes, computed here
              independently with the cryptography package and a reference scrambler;
  malformed   hand-made bad buffers: both codecs give the same results, leave the same
              bytes, hand out the same messages and log the same S_TMessage lines, and
              both match the result the protocol fixes for the case;
  bounds      every frame of the table with its body cut short at many lengths, or
              with bytes left after the last field, keyless and keyed;
  mutation    seeded mutations of the table's frames (bit flips, length and count
              fields set to 0, 21, body size +- 1, 0xFFFF and 0xFFFFFFFF);
  media       each side decrypts the other's sound and video payloads; another key
              gives an empty clear payload on both;
  stream      the whole table written by Python as one stream, fed to the client's
              reader in chunks of 1 to 7 bytes, keyless and keyed.

Every disagreement is printed with a diff. The last line is "N passed, N failed"; the
exit status is 1 when anything failed (2 when the probe could not be run).
"""

import argparse
import json
import os
import random
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from . import item_records
from .roomserver.codec import (ALL_CODES, CodecError, create_message, key_from_selector,
                               message_from_dict, message_to_dict, read_from_byte, to_byte)
from .roomserver.codec.aes import as_cipher
from .roomserver.codec.constants import MAX_FRAME_LENGTH
from .roomserver.codec.cframe import C_TFrame
from .roomserver.codec.tests import cases as pycases
from .roomserver.codec.tests.helpers import (EM, PC, raw_keyed_frame, ref_aes, ref_scramble_frame,
                                             ref_unscramble_frame)

KEY16 = pycases.KEY16
KEY32 = pycases.KEY32
KEY24 = "0f0e0d0c0b0a09080706050403020100f0e0d0c0b0a09080"
KEY_OTHER = "ffeeddccbbaa99887766554433221100"
KEY5 = "0011223344"          # 5 bytes: no AES key length
SELECTORS = (0, 15, 0x0010, 0xFFFE)
MEDIA = (170, 180)


# -- reporting -------------------------------------------------------------------
class Report:
    def __init__(self, quiet=False):
        self.passed = 0
        self.failed = 0
        self.quiet = quiet
        self.section_counts = {}
        self.section = ""

    def begin(self, name):
        self.section = name
        self.section_counts.setdefault(name, [0, 0])

    def ok(self):
        self.passed += 1
        self.section_counts[self.section][0] += 1

    def fail(self, what, details=()):
        self.failed += 1
        self.section_counts[self.section][1] += 1
        print("FAIL [%s] %s" % (self.section, what))
        for line in details:
            print("    " + line)

    def check(self, condition, what, details=()):
        if condition:
            self.ok()
        else:
            self.fail(what, details() if callable(details) else details)
        return condition


def short(v, limit=160):
    text = json.dumps(v, ensure_ascii=False, sort_keys=True) if not isinstance(v, str) else repr(v)
    return text if len(text) <= limit else text[:limit] + "...(%d chars)" % len(text)


def diff(a, b, path="", out=None, tolerate_replacement=False):
    """Lines naming every place where a and b differ (a: Python, b: client)."""
    out = [] if out is None else out
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            p = path + "." + k if path else k
            if k not in a:
                out.append("%s: only the client has it: %s" % (p, short(b[k])))
            elif k not in b:
                out.append("%s: only Python has it: %s" % (p, short(a[k])))
            else:
                diff(a[k], b[k], p, out, tolerate_replacement)
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            out.append("%s: Python %d elements, client %d: %s vs %s"
                       % (path, len(a), len(b), short(a), short(b)))
        else:
            for i, (x, y) in enumerate(zip(a, b)):
                diff(x, y, "%s[%d]" % (path, i), out, tolerate_replacement)
    elif isinstance(a, bool) or isinstance(b, bool):
        if a is not b:
            out.append("%s: Python %s, client %s" % (path, short(a), short(b)))
    elif isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if a != b:
            out.append("%s: Python %r, client %r" % (path, a, b))
    elif a != b:
        if (tolerate_replacement and isinstance(a, str) and isinstance(b, str)
                and ("\ufffd" in a or "\ufffd" in b)):
            return out  # invalid UTF-8: only the outcome is compared
        out.append("%s: Python %s, client %s" % (path, short(a), short(b)))
    return out


# -- the probe --------------------------------------------------------------------
class Probe:
    def __init__(self, path, folder):
        self.path = os.path.abspath(path)
        self.folder = Path(folder)
        self.env = dict(os.environ)
        home = self.folder / "home"
        home.mkdir(exist_ok=True)
        self.env.update({"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
                         "XDG_DATA_HOME": str(home / ".local/share"),
                         "XDG_CACHE_HOME": str(home / ".cache"),
                         "QT_QPA_PLATFORM": "offscreen"})
        self.runs = 0

    def run(self, *args):
        self.runs += 1
        cmd = [self.path] + [str(a) for a in args]
        proc = subprocess.run(cmd, cwd=str(self.folder), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=300)
        if proc.returncode != 0:
            raise RuntimeError("%s exited with %d: %s" % (" ".join(cmd), proc.returncode,
                                                         proc.stderr.decode(errors="replace")[-2000:]))

    def _json(self, stem, data):
        path = self.folder / (stem + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False)
        return path

    def encode(self, cases, stem="cases"):
        src = self._json(stem, {"cases": cases})
        out = self.folder / (stem + ".out.json")
        self.run("encode", src, out)
        with open(out, encoding="utf-8") as f:
            return json.load(f)["results"]

    def decode(self, entries, stem="frames"):
        src = self._json(stem, {"frames": entries})
        out = self.folder / (stem + ".out.json")
        self.run("decode", src, out)
        with open(out, encoding="utf-8") as f:
            return json.load(f)["results"]

    def stream(self, data, key, seed, stem="stream"):
        src = self.folder / (stem + ".bin")
        src.write_bytes(data)
        out = self.folder / (stem + ".out.json")
        self.run("stream", src, key or "-", seed, out)
        with open(out, encoding="utf-8") as f:
            return json.load(f)

    def codes(self):
        out = self.folder / "codes.out.json"
        self.run("codes", out)
        with open(out, encoding="utf-8") as f:
            return json.load(f)


# -- the Python side in the probe's forms -------------------------------------------
def py_message_dict(msg):
    d = message_to_dict(msg)
    try:
        d["size"] = msg.get_size()
    except CodecError as e:
        d["size"] = "unsizable: %s" % e.reason
    d["received_length"] = msg.received_length or 0
    return d


def py_encode(case):
    """(frame bytes, None) or (None, reason)."""
    try:
        msg = message_from_dict({k: case[k] for k in ("code", "sender", "selector", "fields")
                                 if k in case})
    except CodecError as e:
        return None, "case not accepted: " + e.reason
    msg.cipher = as_cipher(case.get("key") or None)
    try:
        return to_byte(msg), None
    except CodecError as e:
        return None, e.reason
    except Exception as e:  # the writer may only refuse with CodecError
        return None, "Python raised %s: %s" % (type(e).__name__, e)


def py_decode(entry):
    """The probe's decode steps, computed by the Python codec."""
    buf = bytearray(bytes.fromhex(entry["frame"]))
    key = entry.get("key") or None
    steps = []
    for _ in range(max(1, entry.get("reads", 1))):
        try:
            r = read_from_byte(buf, key)
        except Exception as e:  # the codec must never raise here
            steps.append({"result": "raised %s: %s" % (type(e).__name__, e), "rest": buf.hex(),
                          "message": None, "log": []})
            break
        steps.append({"result": r.result, "rest": buf.hex(),
                      "message": py_message_dict(r.message) if r.message is not None else None,
                      "log": list(r.lines)})
        if r.result == 2 or not buf:
            break
    return steps


def protocol_lines(lines, client):
    """The frame layer's own log lines, the ones both codecs write."""
    out = []
    for line in lines:
        if client:
            # "<ERROR> text": drop the level
            if line.startswith("<") and "> " in line:
                line = line.split("> ", 1)[1]
        if line.startswith("S_TMessage::"):
            out.append(line)
    return out


ITEM_MESSAGE_CODES = (105, 110, 140)


def without_unreadable_items(py, c):
    """The client reads the record an item-carrying message holds and keeps no item when the
    record does not read (size 22); the Python codec carries records opaquely. Where the
    client dropped a record that the peers' item codec refuses too, Python's step is made to
    match."""
    out = json.loads(json.dumps(py))
    for ps, cs in zip(out, c):
        pm, cm = ps.get("message"), cs.get("message")
        if not pm or not cm or pm.get("code") not in ITEM_MESSAGE_CODES:
            continue
        record = pm["fields"].get("item")
        if record is None or cm["fields"].get("item") is not None:
            continue
        try:
            item_records.decode_record(bytes.fromhex(record))
            continue
        except item_records.RecordError:
            pm["fields"]["item"] = None
            pm["size"] = cm["size"]
    return out


def comparable_steps(steps, client):
    return [{"result": s["result"], "rest": s["rest"], "message": s["message"],
             "log": protocol_lines(s["log"], client)} for s in steps]


# -- the case table ---------------------------------------------------------------------
def mkcase(label, msg_or_dict, key="", selector=None, sender=None, roundtrip=True):
    d = msg_or_dict if isinstance(msg_or_dict, dict) else message_to_dict(msg_or_dict)
    d = json.loads(json.dumps(d))  # a deep copy in JSON form
    case = {"label": label, "code": d["code"], "sender": d.get("sender", "0"),
            "selector": d.get("selector", 0), "key": key, "fields": d.get("fields", {})}
    if selector is not None:
        case["selector"] = selector
    if sender is not None:
        case["sender"] = str(sender)
    # False where the read-back legitimately differs from what was written (lists out of
    # step written as empty, zero member ids dropped): only the two codecs are compared.
    case["roundtrip"] = roundtrip
    return case


def new(code, sender=0, selector=0, **fields):
    m = create_message(code)
    m.sender_id = sender
    m.selector = selector
    for k, v in fields.items():
        if k not in m.field_names():
            raise AssertionError("code %d has no field %s" % (code, k))
        if k == "clear_payload":
            m.clear_payload = v
        else:
            setattr(m, k, v)
    return m


CLEAR160 = bytes((i * 7 + 3) & 0xFF for i in range(160))


def reference_messages():
    """Reference messages with exact contents, as the protocol's examples give them."""
    out = [
        ("EMPTY sender 0x0102030405060708", new(0, 0x0102030405060708, 0x1234)),
        ("SESSION_CONNECT slot 5", new(44, 0, 0x21, session_id=0x0102030405060708, slot_id=5)),
        ("INFO abc", new(3, 1, 2, m_intInfo=-5, m_stringInfo="abc")),
        ("SERVER_ASK_NEW_SESSION 4 bytes", new(39, 0, 3, m_room_ID=7, m_session_ID=8, data=b"\x01\x02\x03\x04")),
        ("SERVER_RET_NEW_SESSION 4 bytes", new(40, 0, 4, m_room_ID=7, m_session_ID=8, result=1,
                                              data=b"\x01\x02\x03\x04")),
        ("SERVER_ASK_SERVER_CONNECT tok 1.2.3.4", new(41, 0, 5, m_tokenBO="tok", m_ip="1.2.3.4", m_port=443)),
        ("SERVER_ASK_CONNECT tok", new(42, 0, 6, m_tokenBO="tok", room_open=True)),
        ("SERVER_ASK_CONNECT secrets", new(42, 0, 6, m_tokenBO="tokenvalue123", m_authorization="abc",
                                          room_open=False, password_lock=True, room_password=b"secret")),
        ("SERVER_CONNECT abcdef", new(43, 0xAB, 7, m_authorization="abcdef", m_error_id=0)),
        ("SESSION_UPDATE 10 chars", new(57, 0, 8, client_token="abcdefghij")),
        ("SESSION_DESCRIPTION Salle", new(60, 7, 9, session_id=1, room_id=2, owner_id=3, name="Salle é",
                                          max_user=120, nb_user=2, reserved_slots=[1, 2], occupied_slots=[3])),
        ("SESSION_DESCRIPTION empty slots", new(60, 7, 9, name="", open=False)),
        ("NEW_USER_DESCRIPTION Ann", new(67, 0, 10, session_id=1, m_user_ids=0xAB, name="Ann",
                                         contact="ann@x", slot=3, rights_byte=0x7F, m_user_guest=True)),
        ("USER_SELF_INFOS", new(68, 0, 11, slot=4, speaking_zones=0x70001, listening_zones=1,
                                m_user_videoShowZone=3, m_user_webcamId=-1, hand_up=True)),
        ("USER_RIGHTS", new(69, 0, 12, slot=5, m_user_isMaster=True, chat=True, last_flag=True)),
        ("ALLOW_USER_ENTER empty", new(70, 0, 13, session_id=2 ** 64 - 1, user_id=0xAB, answer=1)),
        ("SOCKET_STATUS", new(71, 0, 14, socket_status=2, socket_ipv4=0x7F000001, socket_port=-1,
                              value=2 ** 63)),
        ("CLIENT_SELF_CHANGE_INFO", new(79, 0xAB, 15, talkZone=0x01020304, listenZone=0xFFFFFFFF,
                                        actionZone=255, webcamID=-2 ** 31, animator=True)),
        ("CLIENT_RIGHTS_CHANGE_INFO default", new(80, 0xCD, 16)),
        ("SESSION_UPDATE_BY_MASTER pw", new(81, 0, 17, m_uidToViewFollow=1, m_session_max_client=120,
                                           m_roomOpen=True, password=b"pw", secrecy=2)),
        ("SESSION_KICK_BY_MASTER", new(82, 0, 18, m_uidToKick=0xABCDEF)),
        ("LOGICAL_FRAME_ACK", new(88, 0, 19, logical_frame_id=0xFFFFFFFF)),
        ("UDP_KEEP_ALIVE", new(200, 0xAB, 20, session_id=2 ** 64 - 1, value=0)),
        ("UDP_ACK", new(201, 0, 21, value=1)),
        ("RTT request", new(130, 0, 22, send_time=1000, m_packet_size=3000, message_count=4, counter=7)),
        ("VIDEO_STREAM 640x480", new(183, 0, 23, resID=12, width=640, height=480, codec=2, start=True)),
        ("RET_ACQUIRE granted [5]", new(104, 0, 24, m_OK=True, m_itemsID=[5])),
        ("CHAT_MESSAGE 2 members", new(14, 0, 25, owner=1, chat=2, members=[3, 4], text="hi")),
        ("SOUND_BUFFER 160", new(170, 0, 26, m_sessionId=5, m_counter=9, media_header=bytes(range(16)),
                                 clear_payload=CLEAR160)),
        ("SOUND_BUFFER empty payload", new(170, 0, 27, m_sessionId=5, m_counter=9, media_header=bytes(16))),
        ("VIDEO_BUFFER 1200", new(180, 0, 28, m_sessionId=5, media_header=bytes(range(20)),
                                  clear_payload=b"v" * 1200)),
        ("VIDEO_BUFFER empty payload", new(180, 0, 29, m_sessionId=5, media_header=bytes(20))),
        ("LIMIT_BPEMITER 12345.678", new(132, 1, 30, m_targetBP=12345.678)),
        ("NACK_REQUEST 3 values", new(135, 0, 31, source=7, values=[1, 2, 0xFFFF])),
        ("CONTACT_LIST 3 ids", new(10, 0, 32, contact_ids=[1, 2, 3], first_flags=[True, False, True],
                                   second_flags=[False, False, True])),
    ]
    return out


def table_cases():
    cases = []
    base = pycases.messages() + reference_messages()
    for label, m in base:
        cases.append(mkcase(label, m))
    # Every case again under a key; the exempt types keep the plain layout.
    for label, m in base:
        cases.append(mkcase(label + " / key16", m, key=KEY16))
    for label, m in reference_messages():
        cases.append(mkcase(label + " / key32", m, key=KEY32))
        cases.append(mkcase(label + " / key24", m, key=KEY24))
    # Selectors: 0 and 15 share variant 0 with different keys; 0x0010 and 0xFFFE.
    sel_msgs = [(label, m) for label, m in reference_messages()
                if m.code in (0, 3, 42, 44, 60, 170, 180, 14, 104)]
    sel_msgs += [(label, m) for label, m in pycases.messages() if label == "87 nested"]
    for label, m in sel_msgs:
        for sel in SELECTORS:
            for key in ("", KEY16):
                cases.append(mkcase("%s at selector 0x%x%s" % (label, sel, " / key16" if key else ""),
                                    m, key=key, selector=sel))
    # Lists out of step and zero member ids: written as the protocol says, read back otherwise.
    cases.append(mkcase("CONTACT_LIST unequal lists", new(10, 0, 40, contact_ids=[1, 2, 3],
                                                          first_flags=[True], second_flags=[]),
                        roundtrip=False))
    cases.append(mkcase("ALL_BW_STATUS lists out of step",
                        new(134, 0, 41, flags=[True], first_bytes=[1, 2], second_bytes=[], first_u32s=[],
                            second_u32s=[]), roundtrip=False))
    cases.append(mkcase("CHAT_MESSAGE member id 0", new(14, 0, 42, owner=1, chat=2, members=[9, 0], text="hi"),
                        roundtrip=False))
    return cases


def refusal_cases():
    """Frames neither codec may write."""
    return [
        mkcase("INFO text of 65536 bytes", new(3, 0, 1, m_stringInfo="a" * 65536)),
        mkcase("SESSION_UPDATE_BY_MASTER password of 65536 bytes", new(81, 0, 1, password=b"p" * 65536)),
        mkcase("SESSION_CONNECT under a 5-byte key", new(44, 0, 1, session_id=5), key=KEY5),
        mkcase("SOUND_BUFFER under a 5-byte key", new(170, 0, 1, media_header=bytes(16),
                                                     clear_payload=CLEAR160), key=KEY5),
        mkcase("EMPTY under a 5-byte key", new(0, 0, 1), key=KEY5),
    ]


def expected_fields(case):
    """What reading the case's frame back must give (media: the clear bytes, not the wire)."""
    fields = json.loads(json.dumps(case["fields"]))
    if case["code"] in MEDIA:
        fields.pop("payload", None)
    return fields


def fields_for_compare(code, fields):
    fields = dict(fields)
    if code in MEDIA:
        fields.pop("payload", None)
    return fields


# -- helpers on frames ----------------------------------------------------------------
def plain_of(frame):
    return bytearray(ref_unscramble_frame(frame))


def rebuild(plain):
    return ref_scramble_frame(bytes(plain))


def with_body(frame, body):
    """A plain frame with another body, its length field set to match."""
    p = plain_of(frame)
    out = bytearray(p[:20]) + body + struct.pack("<H", EM)
    struct.pack_into("<I", out, 0, len(out))
    return rebuild(out)


# -- the checks ------------------------------------------------------------------------
class CrossCheck:
    def __init__(self, probe, report, seed):
        self.probe = probe
        self.r = report
        self.seed = seed
        self.table = table_cases()
        self.refusals = refusal_cases()
        self.c_results = None
        self.py_frames = []

    def run(self):
        self.r.begin("factory")
        self.check_factory()
        self.r.begin("table")
        self.encode_table()
        self.r.begin("frames")
        self.check_frame_layout()
        self.r.begin("refusals")
        self.check_refusals()
        entries, checks = [], []
        self.add_table_reads(entries, checks)
        self.add_malformed(entries, checks)
        self.add_bounds(entries, checks)
        self.add_mutations(entries, checks)
        self.add_media(entries, checks)
        results = self.probe.decode(entries)
        for entry, result, check in zip(entries, results, checks):
            self.r.begin(check[0])
            check[1](entry, result)
        self.r.begin("stream")
        self.check_streams()

    # ---- factory and converters
    def check_factory(self):
        for keyed in (False, True):
            covered = {c["code"] for c in self.table if bool(c["key"]) == keyed}
            self.r.check(covered == set(ALL_CODES), "the table covers every code %s" % ("keyed" if keyed else "keyless"),
                         ["missing: %s" % sorted(set(ALL_CODES) - covered)])
        codes = self.probe.codes()
        self.r.check(codes["factory"] == list(ALL_CODES), "the two codecs know the same 87 codes",
                     lambda: ["Python only: %s" % sorted(set(ALL_CODES) - set(codes["factory"])),
                              "client only: %s" % sorted(set(codes["factory"]) - set(ALL_CODES))])
        self.r.check(codes["converters"] == codes["factory"], "the probe converts every code",
                     lambda: ["no converter: %s" % sorted(set(codes["factory"]) - set(codes["converters"]))])

    # ---- writing
    def encode_table(self):
        cases = self.table + self.refusals
        self.c_results = self.probe.encode(cases)
        self.c_by_label = {}
        for case, res in zip(self.table, self.c_results):
            py, why = py_encode(case)
            self.py_frames.append(py)
            label = case["label"]
            c = bytes.fromhex(res["frame"]) if "frame" in res else None
            self.c_by_label[label] = c
            if not self.r.check(c is not None, "client writes " + label,
                                ["client: %s" % res.get("error"), "log: %s" % res.get("log")]):
                continue
            if not self.r.check(py is not None, "Python writes " + label, ["Python: %s" % why]):
                continue
            self.r.check(c == py, "same bytes: " + label, lambda: self.byte_diff(py, c))
            # Python reads the client's frame back to the case.
            try:
                msg = read_from_byte(bytearray(c), case["key"] or None)
            except Exception as e:
                self.r.fail("Python reads the client's frame: " + label, ["raised %r" % e])
                continue
            if not self.r.check(msg.result == 0, "Python reads the client's frame: " + label,
                                ["result %d, log %s" % (msg.result, msg.lines)]):
                continue
            got = message_to_dict(msg.message)
            if case["roundtrip"]:
                want = {"code": case["code"], "sender": case["sender"], "selector": case["selector"],
                        "fields": expected_fields(case)}
                have = {"code": got["code"], "sender": got["sender"], "selector": got["selector"],
                        "fields": fields_for_compare(got["code"], got["fields"])}
                self.r.check(have == want, "Python reads the client's frame as the case: " + label,
                             lambda: diff(want, have))

    def byte_diff(self, py, c):
        a, b = plain_of(py), plain_of(c)
        lines = ["lengths: Python %d, client %d" % (len(py), len(c))]
        for i in range(min(len(a), len(b))):
            if a[i] != b[i]:
                lines.append("first difference (unscrambled) at byte %d" % i)
                break
        lines.append("Python (unscrambled): " + a.hex())
        lines.append("client (unscrambled): " + b.hex())
        return lines

    def check_refusals(self):
        for case, res in zip(self.refusals, self.c_results[len(self.table):]):
            py, why = py_encode(case)
            self.r.check(py is None and res.get("refused") is True,
                         "both refuse to write: " + case["label"],
                         ["Python: %s" % ("refused: " + why if py is None else "wrote %d bytes" % len(py)),
                          "client: %s" % (res.get("error") or "wrote %d bytes" % (len(res["frame"]) // 2)),
                          "client log: %s" % res.get("log")])
            if res.get("refused"):
                self.r.check(any("S_TMessage::ToByte()" in line or "payload encryption failed" in line
                                 for line in res.get("log", [])),
                             "the client logs why it refused: " + case["label"],
                             ["log: %s" % res.get("log")])
        # A 5-byte key still lets the exempt types through, plain.
        plain = mkcase("SERVER_ASK_CONNECT under a 5-byte key", new(42, 0, 3, m_tokenBO="tok"), key=KEY5)
        res = self.probe.encode([plain], stem="exempt5")[0]
        py, why = py_encode(plain)
        self.r.check("frame" in res and py is not None and bytes.fromhex(res["frame"]) == py,
                     "both write SERVER_ASK_CONNECT plain under a 5-byte key",
                     ["client: %s" % (res.get("error") or res["frame"]), "Python: %s" % (why or py.hex())])

    # ---- layouts the protocol fixes, computed here independently
    def check_frame_layout(self):
        pcb, emb = struct.pack("<I", PC), struct.pack("<H", EM)
        sender = bytes.fromhex("0807060504030201")
        plain = self.c_by_label.get("EMPTY sender 0x0102030405060708")
        keyed = self.c_by_label.get("EMPTY sender 0x0102030405060708 / key16")
        keyed32 = self.c_by_label.get("EMPTY sender 0x0102030405060708 / key32")
        if plain is not None:
            p = plain_of(plain)
            want = b"\x16\x00\x00\x00" + struct.pack("<H", 0x1234) + b"\x00\x00" + pcb + sender + emb
            self.r.check(bytes(p) == want, "EMPTY keyless is 22 bytes: length, selector, 0, PC, sender, EM",
                         ["want %s" % want.hex(), "got  %s" % p.hex()])
        for key, frame in ((KEY16, keyed), (KEY32, keyed32)):
            if frame is None:
                continue
            p = plain_of(frame)
            aes = ref_aes(key, sender + emb)
            self.r.check(len(frame) == 28 and p[:4] == b"\x1c\x00\x00\x00" and p[6:8] == b"\x00\x00"
                         and p[8:12] == pcb and bytes(p[12:28]) == aes,
                         "EMPTY keyed (%d-byte key): 28 bytes, bytes 12-27 the AES of sender + EM" % (len(key) // 2),
                         ["want AES %s" % aes.hex(), "got frame %s" % p.hex()])
        sc = self.c_by_label.get("SESSION_CONNECT slot 5")
        if sc is not None:
            p = plain_of(sc)
            self.r.check(len(sc) == 32 and p[20:30] == bytes.fromhex("08070605040302010005"),
                         "SESSION_CONNECT: 32 bytes, body 08..01 00 05", [p.hex()])
        sck = self.c_by_label.get("SESSION_CONNECT slot 5 / key16")
        if sck is not None:
            p = plain_of(sck)
            aes = ref_aes(KEY16, struct.pack("<Q", 0) + bytes.fromhex("08070605040302010005") + emb)
            self.r.check(len(sck) == 44 and bytes(p[12:]) == aes, "SESSION_CONNECT keyed: 44 bytes of AES",
                         [p.hex(), aes.hex()])
        snd = self.c_by_label.get("SOUND_BUFFER 160 / key16")
        if snd is not None:
            p = plain_of(snd)
            self.r.check(len(snd) == 230 and struct.unpack_from("<QI", p, 20) == (5, 9)
                         and p[32:50] == b"\x10\x00" + bytes(range(16)) and p[50:52] == struct.pack("<H", 176),
                         "keyed SOUND_BUFFER of 160 bytes: 230 bytes, ids at 20 and 28, media header at 32",
                         [p.hex()])
        # Selectors 0 and 15 scramble with variant 0 under different keys.
        k0, k15 = key_from_selector(0), key_from_selector(15)
        self.r.check(k0 & 0xF == 0 and k15 & 0xF == 0 and k0 != k15, "selectors 0 and 15: variant 0, other keys",
                     ["keys %x %x" % (k0, k15)])
        # Exempt types keep the plain layout under a key; the others are 12 + 16k.
        for case in self.table:
            if not case["key"]:
                continue
            frame = self.c_by_label.get(case["label"])
            if frame is None:
                continue
            p = plain_of(frame)
            if case["code"] in (41, 42, 43, 70, 170, 180, 200, 201):
                ok = p[-2:] == emb and struct.unpack_from("<I", p, 0)[0] == len(frame)
                self.r.check(ok, "exempt type keeps the plain layout under a key: " + case["label"], [p.hex()])
            else:
                ok = (len(frame) - 12) % 16 == 0 and len(frame) >= 28
                self.r.check(ok, "keyed frame is 12 + 16k bytes: " + case["label"], ["%d bytes" % len(frame)])
        # Media payloads under a key: the array is the AES of the clear bytes, computed here.
        # Keyless, the array is the clear bytes.
        for case in self.table:
            if case["code"] not in MEDIA:
                continue
            frame = self.c_by_label.get(case["label"])
            if frame is None:
                continue
            msg = read_from_byte(bytearray(frame), None).message  # keyless: the array as it travels
            clear = bytes.fromhex(case["fields"].get("clear_payload", ""))
            if msg is not None and not case["fields"].get("payload"):
                want = ref_aes(case["key"], clear) if case["key"] else clear
                self.r.check(msg.payload == want, "client's payload array is the AES of the clear bytes: "
                             + case["label"], ["want %s" % want.hex()[:96], "got  %s" % msg.payload.hex()[:96]])

    # ---- reading: every entry is read by both codecs
    def add_table_reads(self, entries, checks):
        for case, py in zip(self.table, self.py_frames):
            if py is None:
                continue
            entries.append({"label": "Python frame: " + case["label"], "frame": py.hex(), "key": case["key"]})
            checks.append(("table", self.compare_read))
            c = self.c_by_label.get(case["label"])
            if c is not None and c != py:
                entries.append({"label": "client frame: " + case["label"], "frame": c.hex(), "key": case["key"]})
                checks.append(("table", self.compare_read))

    def compare_read(self, entry, result, expect=None, tolerate=False):
        label = entry["label"]
        if "error" in result:
            self.r.fail(label, ["probe: " + result["error"]])
            return
        py = comparable_steps(py_decode(entry), client=False)
        c = comparable_steps(result["steps"], client=True)
        if tolerate:
            py = without_unreadable_items(py, c)
        self.r.check(py == c or not diff(py, c, tolerate_replacement=tolerate),
                     "both read alike: " + label, lambda: diff(py, c)[:40])
        if expect is not None:
            for side, steps in (("Python", py), ("client", c)):
                problems = expect(steps)
                self.r.check(not problems, "%s reads as the protocol says: %s" % (side, label), problems)

    # ---- malformed buffers
    def add_malformed(self, entries, checks):
        sc = to_byte(new(44, 0xAB, 0x44, session_id=0x0102030405060708, slot_id=5))
        empty = to_byte(new(0, 0, 0x33))
        sck = to_byte(self._keyed(new(44, 0xAB, 0x45, session_id=0x0102030405060708, slot_id=5), KEY16))

        def add(label, data, key="", reads=1, expect=None, section="malformed", tolerate=False):
            entries.append({"label": label, "frame": bytes(data).hex(), "key": key, "reads": reads})
            checks.append((section, lambda e, r: self.compare_read(e, r, expect, tolerate)))

        add("two frames in one buffer", sc + empty, reads=2,
            expect=results_are([1, 0], rests=[empty.hex(), ""]))
        for n in range(1, len(sc)):
            add("SESSION_CONNECT cut to %d bytes" % n, sc[:n], expect=results_are([2], rests=[sc[:n].hex()]))
        p = plain_of(sc)
        bad_pc = bytearray(p)
        struct.pack_into("<I", bad_pc, 8, PC ^ 1)
        add("wrong protocol constant, good frame behind", rebuild(bad_pc) + empty, reads=2,
            expect=results_are([3], rests=[""], lines=[["S_TMessage::CheckProtocol() Header Invalid"]]))
        t58 = bytearray(p)
        struct.pack_into("<H", t58, 6, 58)
        add("type 58, good frame behind", rebuild(t58) + empty, reads=2,
            expect=results_are([3, 0], rests=[empty.hex(), ""],
                               lines=[["S_TMessage::ReadFromByte() Unknown ID : 58"], []]))
        bad_em = bytearray(p)
        struct.pack_into("<H", bad_em, len(bad_em) - 2, EM ^ 0xFFFF)
        add("wrong end marker, good frame behind", rebuild(bad_em) + empty, reads=2,
            expect=results_are([3, 0], rests=[empty.hex(), ""],
                               lines=[["S_TMessage::FromByte tail invalid.",
                                       "S_TMessage::ReadFromByte() Data error ID : 44"], []]))
        add("plain SESSION_CONNECT read under a key", sc, key=KEY16,
            expect=results_are([3], lines=[["S_TMessage::ReadFromByte() Data error ID : 44"]]))
        add("keyed SESSION_CONNECT read under another key", sck, key=KEY_OTHER,
            expect=results_are([3], lines=[["S_TMessage::ReadFromByte() Data error ID : 44"]]))
        add("keyed SESSION_CONNECT read without a key", sck, key="", expect=results_are([3]))
        add("keyed SESSION_CONNECT read under a 5-byte key", sck, key=KEY5, expect=results_are([3]))
        add("keyed SESSION_CONNECT read under its key", sck, key=KEY16, expect=results_are([0]))
        for n in (0, 1, 19, 20, 21, MAX_FRAME_LENGTH + 1, 0x80000000, 0xFFFFFFFF):
            q = bytearray(p)
            struct.pack_into("<I", q, 0, n)
            add("length field %d, good frame behind" % n, rebuild(q) + empty, reads=2,
                expect=results_are([3], rests=[""],
                                   lines=[["S_TMessage::CheckProtocol() Invalid length : %d" % n]]))
        for n in (22, 31, 33):
            q = bytearray(p)
            struct.pack_into("<I", q, 0, n)
            add("length field %d on a 32-byte frame" % n, rebuild(q) + empty, reads=3)
        for n in (0xFFFF, MAX_FRAME_LENGTH):  # a long frame still to come: wait for it
            q = bytearray(p)
            struct.pack_into("<I", q, 0, n)
            add("length field %d on a 32-byte frame" % n, rebuild(q) + empty,
                expect=results_are([2], rests=[(rebuild(q) + empty).hex()]))
        add("19 bytes", sc[:19], expect=results_are([2]))
        add("header only", sc[:20], expect=results_are([2]))
        # Encrypted frames whose plaintext is too short, or whose ciphertext is no AES block run.
        for n in (0, 1, 8, 9):
            f = raw_keyed_frame(44, KEY16, plaintext=b"\x01" * n, selector=0x46)
            add("keyed frame with a %d-byte plaintext" % n, f, key=KEY16,
                expect=results_are([3], lines=[["S_TMessage::ReadFromByte() Data error ID : 44"]]))
        f = raw_keyed_frame(0, KEY16, plaintext=struct.pack("<Q", 5) + struct.pack("<H", EM), selector=0x47)
        add("keyed EMPTY with exactly sender and end marker", f, key=KEY16, expect=results_are([0]))
        q = bytearray(plain_of(sck))
        q = q[:12 + 20]
        struct.pack_into("<I", q, 0, len(q))
        add("keyed frame with 20 bytes of ciphertext", rebuild(q), key=KEY16,
            expect=results_are([3], lines=[["S_TMessage::ReadFromByte() Data error ID : 44"]]))
        # Bounds and the reading rules of the bodies.
        desc = to_byte(new(60, 0, 0x48, session_id=1, name="", max_user=120, nb_user=1))
        body = bytearray(plain_of(desc)[20:-2])
        body[-4:] = struct.pack("<H", 200) + b"\x01\x02"    # reserved count 200 over 2 bytes + ...
        short_slots = with_body(desc, bytes(body[:-2]) + b"\x01\x02\x03")  # ... 3 bytes left
        add("SESSION_DESCRIPTION reserved-slot count 200 over 3 bytes", short_slots,
            expect=results_are([3], lines=[["S_TMessage::ReadFromByte() Data error ID : 60"]]))
        body = bytearray(plain_of(desc)[20:-2])
        body[24:26] = struct.pack("<H", 0xFFFF)              # the name's length field
        add("SESSION_DESCRIPTION name length 0xFFFF", with_body(desc, bytes(body)),
            expect=results_are([0], check=lambda s: (s["message"]["fields"]["name"] == ""
                                                     and s["message"]["fields"]["max_user"] == 120)))
        info = to_byte(new(3, 0, 0x49, m_intInfo=1, m_stringInfo="abc"))
        ib = bytearray(plain_of(info)[20:-2])
        add("INFO text with invalid UTF-8", with_body(info, bytes(ib[:10]) + b"\xff\xfe\xc3"),
            tolerate=True, expect=results_are([0]))
        add("INFO text length past the body", with_body(info, bytes(ib[:8]) + struct.pack("<H", 4) + b"abc"),
            expect=results_are([0], check=lambda s: s["message"]["fields"]["m_stringInfo"] == ""))
        add("INFO text length 0", with_body(info, bytes(ib[:8]) + struct.pack("<H", 0) + b"abc"),
            expect=results_are([0]))
        add("INFO without its text length", with_body(info, bytes(ib[:9])), expect=results_are([0]))
        add("INFO one byte short of its i64", with_body(info, bytes(ib[:7])),
            expect=results_are([3], lines=[["S_TMessage::ReadFromByte() Data error ID : 3"]]))
        chat = to_byte(new(14, 0, 0x4A, owner=1, chat=2, members=[3, 0], text="hi"))
        add("CHAT_MESSAGE with a zero member id", chat,
            expect=results_are([0], check=lambda s: s["message"]["fields"]["members"] == ["3"]))
        nack = to_byte(new(135, 0, 0x4B, source=7, values=[1, 2]))
        nb = bytearray(plain_of(nack)[20:-2])
        struct.pack_into("<I", nb, 0, 5)
        add("NACK_REQUEST count 5 over 2 values", with_body(nack, bytes(nb)),
            expect=results_are([0], check=lambda s: (s["message"]["fields"]["values"] == []
                                                     and s["message"]["fields"]["m_samplesSize"] == 0)))
        vad = to_byte(new(171, 0, 0x4C, entries=[1, 2, 3]))
        vb = bytearray(plain_of(vad)[20:-2])
        struct.pack_into("<H", vb, 0, 4)
        add("SOUND_VAD count 4 over 3 bytes", with_body(vad, bytes(vb)), expect=results_are([3]))
        bw = to_byte(new(134, 0, 0x4D, flags=[True], first_bytes=[1] * 5, second_bytes=[2] * 5,
                         first_u32s=[3] * 5, second_u32s=[4] * 5))
        bb = bytearray(plain_of(bw)[20:-2])
        struct.pack_into("<H", bb, 0, 2)
        add("ALL_BW_STATUS count 2 over one entry", with_body(bw, bytes(bb)), expect=results_are([3]))
        cl = to_byte(new(10, 0, 0x4E, contact_ids=[1, 2], first_flags=[True, False], second_flags=[False, True]))
        cb = bytearray(plain_of(cl)[20:-2])
        struct.pack_into("<H", cb, 0, 3)
        add("CONTACT_LIST count 3 over two contacts", with_body(cl, bytes(cb)), expect=results_are([3]))
        split = to_byte(new(157, 0, 0x4F, m_resID=12, width=640, height=480, splitSize=64,
                            parts=[{"format": 1, "tile_index": 2, "bytes": b"abcd"}]))
        sb = bytearray(plain_of(split)[20:-2])
        struct.pack_into("<I", sb, 15, 1000)                 # the part's long array length
        add("SPLITTED_TEXTURE_BUFFER part array past the end", with_body(split, bytes(sb)),
            expect=results_are([0], check=lambda s: s["message"]["fields"]["parts"][0]["bytes"] == ""))
        # Logical frames: a count over the frames present, a bad inner end marker, deep nesting.
        frame = C_TFrame(7, 1, [new(88, 0, 0x50, logical_frame_id=1), new(88, 0, 0x51, logical_frame_id=2)])
        lfs = to_byte(new(87, 0, 0x52, frame=frame))
        lb = bytearray(plain_of(lfs)[20:-2])
        struct.pack_into("<I", lb, 4 + 12, 3)                # C_TFrame count, after the u32 array length
        add("LOGICAL_FRAME_SERVER count 3 over two frames", with_body(lfs, bytes(lb)),
            expect=results_are([0], check=lambda s: s["message"]["fields"]["frame"] is None))
        inner = to_byte(new(44, 0, 0x53, session_id=9, slot_id=4))
        ip = bytearray(plain_of(inner))
        struct.pack_into("<H", ip, len(ip) - 2, EM ^ 1)
        serial = struct.pack("<IQI", 7, 0, 1) + rebuild(ip)
        add("LOGICAL_FRAME_SERVER holding a frame with a bad end marker",
            with_body(lfs, struct.pack("<I", len(serial)) + serial),
            expect=results_are([0], check=lambda s: (s["message"]["fields"]["frame"]["messages"][0]["fields"]
                                                     == {"session_id": "0", "error_id": 0, "slot_id": 0})))
        m = new(88, 0, 0x54, logical_frame_id=5)
        for depth in range(10):
            m = new(87, 0, 0x55 + depth, frame=C_TFrame(depth, 0, [m]))
        add("LOGICAL_FRAME_SERVER nested 10 deep", to_byte(m), expect=results_are([0]))
        m = new(88, 0, 0x60, logical_frame_id=5)
        for depth in range(4):
            m = new(87, 0, 0x61 + depth, frame=C_TFrame(depth, 0, [m]))
        add("LOGICAL_FRAME_SERVER nested 4 deep", to_byte(m), expect=results_are([0]))

    def _keyed(self, msg, key):
        msg.cipher = as_cipher(key)
        return msg

    # ---- bounds: bodies cut short, or with bytes after the last field
    def add_bounds(self, entries, checks):
        rng = random.Random(self.seed)
        for case, py in zip(self.table, self.py_frames):
            if py is None or case["key"] or case["code"] == 87 and "nested" in case["label"]:
                continue
            p = plain_of(py)
            body = bytes(p[20:-2])
            n = len(body)
            cuts = set(range(n)) if n <= 48 else (set(range(24)) | set(range(n - 24, n))
                                                  | {rng.randrange(n) for _ in range(8)})
            for cut in sorted(cuts):
                entries.append({"label": "%s cut to %d of %d body bytes" % (case["label"], cut, n),
                                "frame": with_body(py, body[:cut]).hex(), "key": ""})
                checks.append(("bounds", self.compare_read))
            entries.append({"label": "%s with 3 bytes after the body" % case["label"],
                            "frame": with_body(py, body + b"\x00\x7f\xff").hex(), "key": ""})
            checks.append(("bounds", lambda e, r: self.compare_read(e, r, results_are([0]))))
        # Keyed: the plaintext cut short, for the fixed-size messages and a few others.
        for case, py in zip(self.table, self.py_frames):
            if py is None or case["key"] != KEY16 or case["code"] in (41, 42, 43, 70, 170, 180, 200, 201, 87):
                continue
            if "max" not in case["label"] and "zero" not in case["label"]:
                continue
            msg = read_from_byte(bytearray(py), KEY16).message
            if msg is None:
                continue
            body = msg.body_bytes()
            sender = struct.pack("<Q", msg.sender_id)
            n = len(body)
            cuts = set(range(n)) if n <= 24 else {0, 1, n // 2, n - 2, n - 1} | {rng.randrange(n) for _ in range(4)}
            for cut in sorted(cuts):
                f = raw_keyed_frame(case["code"], KEY16, selector=case["selector"],
                                    plaintext=sender + body[:cut] + struct.pack("<H", EM))
                entries.append({"label": "%s plaintext cut to %d of %d body bytes" % (case["label"], cut, n),
                                "frame": f.hex(), "key": KEY16})
                checks.append(("bounds", self.compare_read))

    # ---- seeded mutations
    def add_mutations(self, entries, checks):
        rng = random.Random(self.seed + 1)
        frames = [(case, py) for case, py in zip(self.table, self.py_frames) if py is not None]
        specials = (0, 21, 0xFFFF, 0xFFFFFFFF)
        for i in range(3000):
            case, py = frames[rng.randrange(len(frames))]
            p = plain_of(py)
            kind = rng.randrange(6)
            n = len(p)
            if kind == 0:                                     # a bit flip anywhere after the selector
                at = rng.randrange(6, n)
                p[at] ^= 1 << rng.randrange(8)
                what = "bit flip at %d" % at
            elif kind in (1, 2) and n > 24:                   # a u16 / u32 in the body set to a special
                width = 2 if kind == 1 else 4
                at = rng.randrange(20, max(21, n - 2 - width))
                body_len = n - 22
                v = rng.choice(specials + (body_len - 1, body_len + 1, 200))
                struct.pack_into("<H" if width == 2 else "<I", p, at, v & (0xFFFF if width == 2 else 0xFFFFFFFF))
                what = "u%d at %d set to %d" % (8 * width, at, v)
            elif kind == 3:                                   # the length field
                v = rng.choice(specials + (n - 1, n + 1, 22, 23))
                struct.pack_into("<I", p, 0, v)
                what = "length field %d" % v
            elif kind == 4:                                   # the type code
                v = rng.choice((0, 3, 44, 58, 60, 87, 100, 157, 170, 201, 202, 0xFFFF))
                struct.pack_into("<H", p, 6, v)
                what = "type code %d" % v
            else:                                             # cut and joined with another frame
                other = frames[rng.randrange(len(frames))][1]
                cut = rng.randrange(1, n)
                data = bytes(py[:cut]) + other
                entries.append({"label": "mutation %d: %s cut at %d + another frame" % (i, case["label"], cut),
                                "frame": data.hex(), "key": case["key"], "reads": 3})
                checks.append(("mutation", lambda e, r: self.compare_read(e, r, tolerate=True)))
                continue
            entries.append({"label": "mutation %d: %s, %s" % (i, case["label"], what),
                            "frame": rebuild(p).hex(), "key": case["key"], "reads": 2})
            checks.append(("mutation", lambda e, r: self.compare_read(e, r, tolerate=True)))

    # ---- media payloads across the codecs and keys
    def add_media(self, entries, checks):
        for case, py in zip(self.table, self.py_frames):
            if case["code"] not in MEDIA or py is None:
                continue
            c = self.c_by_label.get(case["label"])
            clear = case["fields"].get("clear_payload", "")
            for side, frame in (("Python", py), ("client", c)):
                if frame is None:
                    continue
                # Under another key a keyed payload does not decrypt; a keyless one is not
                # AES at all, and what it gives is only compared between the two codecs.
                for key, expect_clear in ((case["key"], clear), (KEY_OTHER, "" if case["key"] else None)):
                    entries.append({"label": "%s's %s read under %s" % (side, case["label"],
                                                                        "its key" if key == case["key"]
                                                                        else "another key"),
                                    "frame": frame.hex(), "key": key})
                    checks.append(("media", self.media_check(expect_clear)))

    def media_check(self, expect_clear):
        def check(entry, result):
            self.compare_read(entry, result)
            steps = result.get("steps") or [{}]
            msg = steps[0].get("message")
            if expect_clear is None:
                return
            got = (msg.get("fields") or {}).get("clear_payload") if msg else None
            self.r.check(got == expect_clear, "client's clear payload: " + entry["label"],
                         ["want %s" % expect_clear[:64], "got  %s" % (got or "")[:64]])
            py = py_decode(entry)[0]["message"]
            got = py["fields"]["clear_payload"] if py else None
            self.r.check(got == expect_clear, "Python's clear payload: " + entry["label"],
                         ["want %s" % expect_clear[:64], "got  %s" % (got or "")[:64]])
        return check

    # ---- the whole table as one stream
    def check_streams(self):
        for key, seed in (("", self.seed), (KEY16, self.seed + 7)):
            frames = [py for case, py in zip(self.table, self.py_frames) if py is not None and case["key"] == key]
            data = b"".join(frames)
            want = []
            for f in frames:
                msg = read_from_byte(bytearray(f), key or None).message
                want.append(py_message_dict(msg) if msg is not None else None)
            res = self.probe.stream(data, key, seed, stem="stream%s" % ("_key" if key else ""))
            what = "stream of %d frames (%d bytes, %s) in chunks of 1-7 bytes" % (
                len(frames), len(data), "keyed" if key else "keyless")
            self.r.check(res["results"] and res["results"][-1] == 0 and all(r in (0, 1) for r in res["results"])
                         and res["rest"] == "", what + ": results 1 ... 0, nothing left",
                         ["results: %s" % short(res["results"]), "rest: %s" % res["rest"][:80],
                          "log: %s" % res["log"][:5]])
            # 0 is the answer exactly when a read empties the buffer: at the end, and wherever
            # a chunk happened to end on a frame's last byte; 1 whenever bytes remain.
            boundaries = res["results"].count(0)
            wrong = [i for i, (r, n) in enumerate(zip(res["results"], res["left"])) if (r == 0) != (n == 0)]
            self.r.check(len(res["left"]) == len(res["results"]) and not wrong,
                         what + ": 1 while bytes remain, 0 when the buffer is empty",
                         ["reads %s: results %s, bytes left %s" % (wrong[:10], [res["results"][i] for i in wrong[:10]],
                                                                  [res["left"][i] for i in wrong[:10]])])
            self.r.check(len(res["messages"]) == len(want), what + ": one message per frame",
                         ["%d messages for %d frames" % (len(res["messages"]), len(want))])
            bad = [i for i, (a, b) in enumerate(zip(want, res["messages"])) if diff(a, b)]
            self.r.check(not bad, what + ": the table's messages in order",
                         lambda: ["message %d: %s" % (i, "; ".join(diff(want[i], res["messages"][i])[:5]))
                                  for i in bad[:10]])
            if not self.r.quiet:
                print("stream %s: %d chunks, %d reads waited, %d results 0 (chunk ends on a frame end)"
                      % ("keyed" if key else "keyless", res["chunks"], res["waits"], boundaries))


def results_are(results, rests=None, lines=None, check=None):
    """An expectation on the steps of one read: results, buffers left, log lines, fields."""
    def expect(steps):
        problems = []
        got = [s["result"] for s in steps]
        if got[:len(results)] != results:
            problems.append("results %s, want %s" % (got, results))
        for i, rest in enumerate(rests or []):
            if i < len(steps) and steps[i]["rest"] != rest:
                problems.append("after read %d the buffer is %s, want %s"
                                % (i + 1, steps[i]["rest"][:80], rest[:80] or "empty"))
        for i, want in enumerate(lines or []):
            if i < len(steps) and steps[i]["log"] != want:
                problems.append("read %d logs %s, want %s" % (i + 1, steps[i]["log"], want))
        if check is not None and not problems:
            try:
                if not check(steps[0]):
                    problems.append("fields: %s" % short(steps[0]["message"]["fields"], 400))
            except (KeyError, TypeError, IndexError) as e:
                problems.append("fields not as expected (%r): %s" % (e, short(steps[0].get("message"), 400)))
        return problems
    return expect


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--probe", required=True, help="path of the codec_probe program")
    ap.add_argument("--keep", help="write the case, frame and stream files here and keep them")
    ap.add_argument("--seed", type=int, default=20250611, help="seed of the bounds, mutations and chunks")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    start = time.monotonic()
    report = Report(args.quiet)
    with tempfile.TemporaryDirectory(prefix="qellan-crosscheck-") as tmp:
        folder = args.keep or tmp
        Path(folder).mkdir(parents=True, exist_ok=True)
        probe = Probe(args.probe, folder)
        try:
            CrossCheck(probe, report, args.seed).run()
        except (RuntimeError, OSError, subprocess.TimeoutExpired, json.JSONDecodeError) as e:
            print("ERROR: the probe could not be run: %s" % e)
            print("%d passed, %d failed" % (report.passed, report.failed + 1))
            return 2
    if not args.quiet:
        for name, (ok, bad) in report.section_counts.items():
            print("%-10s %6d passed, %d failed" % (name, ok, bad))
        print("%d probe runs, %.1f s" % (probe.runs, time.monotonic() - start))
    print("%d passed, %d failed" % (report.passed, report.failed))
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
