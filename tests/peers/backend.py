#!/usr/bin/python3
"""Fake back end of the client's tests: the HTTPS JSON API on 127.0.0.1, answered from a
small world, with scripts per endpoint and a record of every request.

Start:  python3 -m peers.backend --dir D [--world W] [--keep-stdin]
(with tests/ as the working directory or on PYTHONPATH)

It makes a test CA and a server certificate for 127.0.0.1 and backend.test (SAN IP and DNS
name, CN 127.0.0.1) in D
(ca.pem, server.pem, server.key), serves HTTPS on a free port of 127.0.0.1 (each
connection on a thread of its own, TLS handshake included, so one stalled request
blocks no other) and a plain-HTTP control port, and then writes D/backend.json:

    {"https_port": P, "control_port": C, "ca": "D/ca.pem", "pid": 1234, "dir": "D"}

It ends when its standard input closes (unless --keep-stdin) or on SIGTERM.

The deployment settings (QELLAN_DEPLOYMENT_JSON, else config/deployment.json of this
tree) give the API credential; each recorded request says whether its Basic
credential matched ("auth_ok").

World (--world W: a JSON file; the built-in world W1 otherwise). Top-level keys:
  accounts  [{email, password, id, key, token, nickname, firstname, lastname, society,
              phone, contact_room, confirmed_at, confirmation_sent_at, u_conf (text),
              dev_mode, user_rights, sendlog, bot, public_key, device_owner_key,
              updaters [keys], contact_token, contact_cryptkey, contact_id (users/exists'
              "owner_id" when given, else id), contacts [{contact_room, contact_id,
              nickname, pending, blacklist}]}]; users/exists and friendships/* find an
              account by its e-mail or its contact room
  rooms     [{id, name, kind, password (the join password, "" none), description,
              email, phone, logo (picture), logo_sha, pdf_logo (picture), pdf_logo_sha,
              meeting_code, package_key, session_key, session_package_key, catalog [..],
              rights {opener, enterer, room_owner, admin, create_link, animator},
              users [{user_key, nickname, avatar_sha, webcam_sha}], r_conf (text),
              owner_id, cryptkey, guests, join_tokens {account key: the join answer's
              "token" for that account}, servers (as below, before the world's)}]
  links     {link: room id}: what rooms/linkjoin finds besides rooms/linkcreate's links
  avatars, webcams  {user key in hex: picture}
  catalogs  {name: [{id, package_key, name, description, desc_package_version,
              description_resource_url}]}
  meetings  [{id, code, package_key, guests}]
  publics   [room objects as rooms/publics lists them]
  files     {"/assets/x" or "/files/x": picture or content}
  servers   {logical|audio|video|application|file|contact: {ip_address, port}}
  contact_server  {ip_address, port}
A picture (or file content) is {"png": [r, g, b]} (a 4x4 PNG), {"text": "..."} or
{"base64": "..."}. A missing logo_sha is the SHA-1 hex of the logo's bytes.

Control (plain HTTP on 127.0.0.1, JSON bodies and answers):
  GET  /record[?since=N]  -> {"requests": [...], "tls_errors": [...], "next": n}
  POST /reset             clears the record and the scripts, releases stalls
  POST /reset_world       the world back to its start
  GET  /world             the current world
  POST /world             {key: value}: replaces those top-level keys of the world
  POST /bundle            {"key", "version", "base64"}: one entry of the bundle store
  POST /script            {"endpoint": pattern, "method": optional, "steps": [...]}
  POST /release           releases every stalled request
  GET  /stalled           -> {"stalled": number of requests held now}
  POST /delay             {"ms": n}: every answer after it waits n ms first (scripted
                          steps add their own "delay_ms"); 0 ends it; /reset keeps it
An endpoint is the path below "/api/" as it arrived ("users/login",
"meetings/1%2Fx/prepare"), or the whole path for others ("/assets/ping.txt"); the
pattern may use "*" and "?". Steps are answered in order, before the default answer
takes over again. A step is {"status": n, "json": v | "text": s | "base64": b,
"headers": {..}} to answer, with optional "delay_ms": n first, "stall": true (held
until released, then its answer, or the default one without "status"), "drop": true
(the connection closes without a status), "cut": n (the answer goes out with its whole
Content-Length but only its first n body bytes, then the connection closes) and
"repeat": n (the step serves n requests).

Record entry: {"seq", "method", "path", "endpoint", "query" (raw text), "args" (the
query's values), "headers" {name: value}, "header_lines" [[name, value], ...] (every
header line in arrival order), "body" (text), "body_base64", "json" (when the body
parses), "auth_ok", "scripted"}. For sendlog/ and packages/updateversion the body is not
kept: "file" {"length", "sha1"} describes the decoded "file" member ("valid": false when
it is not Base64; for a gzip file "gzip" {"ok", "text"}, for a zip file "zip" {"ok",
"names"}), "body" and "body_base64" are empty and "json" lacks "file".

World keys for the package requests: "upgrades" {package key: the "upgrade" object of
packages/<key>/upgrade/<v>/<p>, laid over "outdated", "banned", "validating" = "0" and
empty "urlUpgrade", "urlBanned", "urlValidating"; a member set to null is left out} (none:
nothing outdated); "bundles" {package key:
{"version": "x.y.z", "base64": ...}}, the bundle store: packages/getlastversion answers 200
with the bytes when the stored version is above the asked one and 404 otherwise, and
packages/updateversion stores the uploaded file under its key and version; "package_files"
{package key: file content} answers getlastversion with 200 for a key the store lacks (none
either: 204 without a body).
"""

import argparse
import base64
import copy
import datetime
import fnmatch
import functools
import gzip
import hashlib
import http.server
import io
import ipaddress
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zipfile
import zlib
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from . import serving

PROTOCOL = "5.2"
# The name the certificate carries beside 127.0.0.1: the .test domain resolves nowhere, so only
# a proxy that maps it reaches this peer under it.
TEST_HOST_NAME = "backend.test"
# The requests whose "file" (Base64) is recorded as its length and SHA-1 instead of the body.
FILE_ENDPOINTS = ("sendlog/", "packages/updateversion")
CHANNELS = ("logical", "audio", "video", "application", "file", "contact")


# ---------------------------------------------------------------------------------------
# Certificates, pictures, deployment


def make_certificates(folder):
    """Writes ca.pem, server.pem and server.key; returns (ca path, cert path, key path)."""
    now = datetime.datetime.utcnow()
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Qellan test CA")])
    ca_cert = (
        x509.CertificateBuilder()
        .subject_name(ca_name)
        .issuer_name(ca_name)
        .public_key(ca_key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=30))
        .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=False, content_commitment=False, key_encipherment=False,
                data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                encipher_only=False, decipher_only=False),
            critical=True)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(ca_key.public_key()), critical=False)
        .sign(ca_key, hashes.SHA256())
    )
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (
        x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
        .issuer_name(ca_name)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=30))
        .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                                                    x509.DNSName(TEST_HOST_NAME)]),
                       critical=False)
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=True, content_commitment=False, key_encipherment=False,
                data_encipherment=False, key_agreement=True, key_cert_sign=False, crl_sign=False,
                encipher_only=False, decipher_only=False),
            critical=True)
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False)
        .sign(ca_key, hashes.SHA256())
    )
    folder = Path(folder)
    paths = (folder / "ca.pem", folder / "server.pem", folder / "server.key")
    paths[0].write_bytes(ca_cert.public_bytes(serialization.Encoding.PEM))
    paths[1].write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    paths[2].write_bytes(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                           serialization.NoEncryption()))
    os.chmod(paths[2], 0o600)
    return tuple(str(p) for p in paths)


def png(rgb, size=4):
    """A small opaque PNG of one colour."""
    r, g, b = (int(v) & 0xFF for v in rgb)
    raw = b"".join(b"\x00" + bytes((r, g, b)) * size for _ in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def content_bytes(item):
    """The bytes of a picture or file description; None when there is none."""
    if item is None:
        return None
    if isinstance(item, str):
        return item.encode("utf-8")
    if "png" in item:
        return png(item["png"])
    if "base64" in item:
        return base64.b64decode(item["base64"])
    if "text" in item:
        return item["text"].encode("utf-8")
    return None


def deployment_path():
    override = os.environ.get("QELLAN_DEPLOYMENT_JSON")
    if override:
        return Path(override)
    return Path(__file__).resolve().parents[2] / "config" / "deployment.json"


def expected_authorization():
    with open(deployment_path(), encoding="utf-8") as f:
        data = json.load(f)
    credential = "%s:%s" % (data["api_user"], data["api_password"])
    return "Basic " + base64.b64encode(credential.encode("utf-8")).decode("ascii")


# ---------------------------------------------------------------------------------------
# The built-in world W1


def default_world():
    return {
        "accounts": [
            {
                "email": "ann@example.test", "password": "Secret12", "id": "u1", "key": "1a2b",
                "token": "tok-1", "nickname": "ann", "firstname": "Ann", "lastname": "Lee",
                "society": "Acme", "phone": "0102030405", "contact_room": "CR-ann",
                "confirmed_at": "2024-01-02T10:00:00Z", "confirmation_sent_at": "2024-01-01T10:00:00Z",
                "dev_mode": "0", "user_rights": "0", "sendlog": "0", "bot": "0", "public_key": "",
                "device_owner_key": "", "updaters": [],
                "contact_token": "ctok-ann-5f1e", "contact_cryptkey": "ckey-ann-77b2",
                "contacts": [
                    {"contact_room": "CR-bob", "contact_id": "2c3d", "nickname": "bob",
                     "pending": "0", "blacklist": "0"},
                ],
            },
            {
                "email": "bob@example.test", "password": "Secret34", "id": "u2", "key": "2c3d",
                "token": "tok-2", "nickname": "bob", "firstname": "Bob", "lastname": "Ray",
                "society": "", "phone": "", "contact_room": "CR-bob",
                "confirmed_at": "2024-01-02T10:00:00Z", "confirmation_sent_at": "2024-01-01T10:00:00Z",
                "dev_mode": "0", "user_rights": "0", "sendlog": "0", "bot": "0", "public_key": "",
                "device_owner_key": "", "updaters": [],
                "contact_token": "ctok-bob-9a0c", "contact_cryptkey": "ckey-bob-3d44", "contacts": [],
            },
        ],
        "rooms": [
            {"id": "7", "name": "Room 7", "kind": "0", "password": "", "logo": {"png": [200, 40, 40]},
             "logo_sha": "s7", "rights": {"room_owner": "1", "opener": "1", "enterer": "1"},
             "users": [{"user_key": "1a2b", "nickname": "ann", "avatar_sha": "av1", "webcam_sha": ""}],
             "catalog": ["NoluFree"], "owner_id": "u1"},
            {"id": "8", "name": "Room 8", "kind": "0", "password": "", "logo": {"png": [40, 200, 40]},
             "logo_sha": "s8", "rights": {"enterer": "1"}, "users": [], "owner_id": "u2"},
            {"id": "9", "name": "Room 9", "kind": "0", "password": "", "logo": {"png": [40, 40, 200]},
             "logo_sha": "s9", "rights": {"enterer": "1"}, "users": [], "owner_id": "u2"},
        ],
        "avatars": {"1a2b": {"png": [250, 200, 10]}},
        "webcams": {},
        "catalogs": {
            "NoluFree": [
                {"id": "1", "package_key": "P1", "name": "Package one", "description": "The first package",
                 "desc_package_version": "1.0.0", "description_resource_url": "/files/P1.rcc"},
            ],
        },
        "meetings": [{"id": "1", "code": "M1", "package_key": "P1", "guests": "2"}],
        "publics": [
            {"room": {"name": "Public 1", "description": "Open room", "logo_sha": "p1",
                      "tags": ["open"], "catalog": ["NoluFree"], "package_key": "P1"}},
        ],
        "files": {"/assets/ping.txt": {"text": "pong"}},
        "servers": {name: {"ip_address": "127.0.0.1", "port": str(9100 + i)} for i, name in enumerate(CHANNELS)},
        "contact_server": {"ip_address": "127.0.0.1", "port": "9200"},
    }


# ---------------------------------------------------------------------------------------
# The back end's answers


class Answer:
    def __init__(self, status, body=b"", content_type="application/json", headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = headers or {}


def json_answer(status, value):
    return Answer(status, json.dumps(value).encode("utf-8"))


def bytes_answer(status, data, content_type="application/octet-stream"):
    return Answer(status, data, content_type)


class ApiRequest:
    """What a handler reads of one API request: the query's values, the parsed JSON body
    ({} when there is none) and the account its token names (None without one)."""

    def __init__(self, args, body):
        self.args = args
        self.body = body
        self.account = None

    def value(self, key):
        """The body's value of key, else the query's; a non-text body value as text."""
        v = self.body.get(key) if isinstance(self.body, dict) else None
        return v if isinstance(v, str) else (self.args.get(key) if v is None else str(v))

    def inner(self, obj, key):
        """The text at body[obj][key]; "" when it is missing or not a text."""
        o = self.body.get(obj) if isinstance(self.body, dict) else None
        v = o.get(key) if isinstance(o, dict) else None
        return v if isinstance(v, str) else ""


class Route:
    """One row of the route table: a method and an endpoint pattern split in segments."""

    def __init__(self, method, pattern, handler):
        self.method = method
        self.segments = pattern.split("/")
        self.handler = handler

    def match(self, method, endpoint):
        """The endpoint's segments at the pattern's "<name>" places, or None."""
        if method != self.method:
            return None
        parts = endpoint.split("/")
        if len(parts) != len(self.segments):
            return None
        open_segments = []
        for part, segment in zip(parts, self.segments):
            if segment.startswith("<"):
                open_segments.append(part)
            elif part != segment:
                return None
        return open_segments


def signed_in(handler):
    """A handler that answers a known account only: 401 without a token."""
    @functools.wraps(handler)
    def checked(world, request, *segments):
        if request.account is None:
            return json_answer(401, {"error": "invalid token"})
        return handler(world, request, *segments)
    return checked


class World:
    """The back end's data and its default answers; every method runs under the app lock."""

    def __init__(self, data):
        self.data = data
        self.links = {}
        self.next_id = 100

    def _account_by(self, field, value):
        for account in self.data.get("accounts", []):
            if value and account.get(field) == value:
                return account
        return None

    def _room(self, room_id):
        for room in self.data.get("rooms", []):
            if str(room.get("id")) == str(room_id):
                return room
        return None

    def _fresh(self, prefix):
        self.next_id += 1
        return "%s%d" % (prefix, self.next_id)

    @staticmethod
    def _user_fields(account, with_email):
        user = {
            "id": account.get("id", ""), "key": account.get("key", ""),
            "device_owner_key": account.get("device_owner_key", ""), "auth_token": account.get("token", ""),
            "nickname": account.get("nickname", ""), "firstname": account.get("firstname", ""),
            "lastname": account.get("lastname", ""), "society": account.get("society", ""),
            "phone": account.get("phone", ""), "contact_room": account.get("contact_room", ""),
            "sendlog": account.get("sendlog", "0"), "dev_mode": account.get("dev_mode", "0"),
            "user_rights": account.get("user_rights", "0"), "public_key": account.get("public_key", ""),
            "confirmed_at": account.get("confirmed_at", ""),
            "confirmation_sent_at": account.get("confirmation_sent_at", ""),
            "updater": [{"key": k} for k in account.get("updaters", [])],
        }
        if "u_conf" in account:
            user["u_conf"] = account["u_conf"]
        if with_email:
            user["email"] = account.get("email", "")
        return {"user": user, "u_rights": {"bot": account.get("bot", "0")}}

    def room_object(self, room):
        rights = room.get("rights", {})
        obj = {
            "id": str(room.get("id", "")), "name": room.get("name", ""), "kind": str(room.get("kind", "0")),
            "password": "1" if room.get("password") else "0",
            "description": room.get("description", ""), "description2": room.get("description2", ""),
            "description3": room.get("description3", ""), "email": room.get("email", ""),
            "phone": room.get("phone", ""), "logo_sha": self.logo_sha(room, "logo"),
            "pdf_logo_sha": self.logo_sha(room, "pdf_logo"),
            "meeting_code": room.get("meeting_code", ""), "package_key": room.get("package_key", ""),
            "active": room.get("active", "1"), "room_user_count": str(len(room.get("users", []))),
            "room_user_list": [dict(u) for u in room.get("users", [])],
            "catalog": list(room.get("catalog", [])),
            "session": {"key": room.get("session_key", ""), "package_key": room.get("session_package_key", "")},
            "user_rights": {k: rights.get(k, "0") for k in
                            ("opener", "enterer", "room_owner", "admin", "create_link", "animator")},
        }
        return obj

    @staticmethod
    def logo_sha(room, field):
        sha = room.get(field + "_sha")
        if sha is not None:
            return sha
        data = content_bytes(room.get(field))
        return hashlib.sha1(data).hexdigest() if data is not None else ""

    def join_answer(self, room, session_code="", account=None):
        # A room's own "servers" stand before the world's.
        servers = dict(self.data.get("servers", {}))
        servers.update(room.get("servers", {}))
        # The room's join token for the account, so that a room-server peer can be told it.
        token = room.get("join_tokens", {}).get((account or {}).get("key", ""))
        answer = {
            "token": token or "session-%s-%s" % (room.get("id", ""), self._fresh("")),
            "cryptkey": room.get("cryptkey", "crypt-%s" % room.get("id", "")),
            "session": {
                "key": room.get("session_key", "sk-%s" % room.get("id", "")),
                "code": session_code or room.get("meeting_code", ""),
                "guests": str(room.get("guests", "0")),
                "owner_id": room.get("owner_id", ""),
                "package_key": room.get("session_package_key", "") or room.get("package_key", ""),
            },
            "room": {"name": room.get("name", ""), "kind": str(room.get("kind", "0"))},
        }
        if "r_conf" in room:
            answer["room"]["r_conf"] = room["r_conf"]
        for name in CHANNELS:
            channel = servers.get(name, {})
            answer[name] = {"ip_address": channel.get("ip_address", ""), "port": str(channel.get("port", ""))}
        return answer

    @staticmethod
    def user_code(text):
        try:
            return "%x" % int(text or "", 16)
        except ValueError:
            return None

    def picture(self, table, code):
        key = self.user_code(code)
        if key is None:
            return None
        for name, item in self.data.get(table, {}).items():
            if self.user_code(name) == key:
                return content_bytes(item)
        return None

    def answer(self, method, endpoint, path, args, body):
        """The default answer of one request; body is the parsed JSON object (or {})."""
        if not endpoint.startswith("/"):
            return self.api(method, endpoint, args, body)
        data = content_bytes(self.data.get("files", {}).get(path))
        if method in ("GET", "HEAD") and data is not None:
            return bytes_answer(200, data)
        return json_answer(404, {"error": "no such file"})

    def api(self, method, endpoint, args, body):
        request = ApiRequest(args, body)
        token = request.value("auth_token")
        # An empty token is no token: the client sends "auth_token=" before it has signed in.
        if token == "":
            token = None
        request.account = self._account_by("token", token)
        # A request that carries a token must carry a known one.
        if token is not None and request.account is None:
            return json_answer(401, {"error": "invalid token"})
        for route in ROUTES:
            segments = route.match(method, endpoint)
            if segments is not None:
                return route.handler(self, request, *segments)
        return json_answer(404, {"error": "unknown endpoint"})

    # One handler per request of the route table below; each gets the request and the path
    # segments that the row's pattern leaves open, still percent-encoded.

    def users_login(self, request):
        found = self._account_by("email", request.inner("user", "email"))
        if not found or found.get("password") != request.inner("user", "password"):
            return json_answer(401, {"error": "Invalid email or password"})
        return json_answer(200, self._user_fields(found, False))

    def users_create(self, request):
        value = request.value
        email = value("email") or ""
        if not email or self._account_by("email", email):
            return json_answer(422, {"errors": {"email": ["has already been taken"]}})
        created = {"email": email, "password": value("password") or "", "id": self._fresh("u"),
                   "key": "%x" % (0x5000 + self.next_id), "token": self._fresh("tok-"),
                   "nickname": value("nickname") or "", "firstname": value("firstname") or "",
                   "lastname": value("lastname") or "", "society": value("society") or "",
                   "phone": value("phone") or "", "contact_room": "", "contacts": []}
        self.data.setdefault("accounts", []).append(created)
        return json_answer(201, {"user": {"id": created["id"], "key": created["key"],
                                          "auth_token": created["token"]}})

    @signed_in
    def users_update(self, request):
        for key in ("email", "nickname", "firstname", "lastname", "society", "phone"):
            if request.value(key):
                request.account[key] = request.value(key)
        return json_answer(200, {})

    @signed_in
    def users_readaccount(self, request):
        return json_answer(200, self._user_fields(request.account, True))

    def users_password(self, request):
        if self._account_by("email", request.inner("user", "email")) is None:
            return json_answer(404, {"error": "unknown e-mail"})
        return json_answer(200, {})

    def reconfirm(self, request):
        return json_answer(200 if request.account else 401, {})

    @signed_in
    def gettemptoken(self, request):
        return json_answer(200, {"user": {"temp_auth_token": "temp-" + request.account.get("id", "")}})

    def _account_by_address(self, address):
        """The contact flows name users by e-mail or by contact room ("CR-bob")."""
        return self._account_by("email", address) or self._account_by("contact_room", address)

    def users_exists(self, request):
        found = self._account_by_address(request.value("email"))
        if found is None:
            return json_answer(404, {"error": "unknown user"})
        return json_answer(200, {"meeting": {"owner_nickname": found.get("nickname", ""),
                                             "owner_id": found.get("contact_id") or found.get("id", "")}})

    def users_avatar(self, request, code):
        return self._picture_answer("avatars", code)

    def users_webcam(self, request, code):
        return self._picture_answer("webcams", code)

    @signed_in
    def users_joincontact(self, request):
        account = request.account
        server = self.data.get("contact_server", {})
        contacts = [{"user": {"contact_room": c.get("contact_room", ""), "contact_id": c.get("contact_id", ""),
                              "nickname": c.get("nickname", "")},
                     "pending": c.get("pending", "0"), "blacklist": c.get("blacklist", "0")}
                    for c in account.get("contacts", [])]
        return json_answer(200, {"contact_token": account.get("contact_token", ""),
                                 "contact_cryptkey": account.get("contact_cryptkey", ""),
                                 "contact_server": {"ip_address": server.get("ip_address", ""),
                                                    "port": str(server.get("port", ""))},
                                 "contacts": contacts})

    def users_banish(self, request):
        return json_answer(200 if request.account else 401, {})

    @signed_in
    def friendship(self, request):
        if self._account_by_address(request.value("email")) is None:
            return json_answer(404, {"error": "unknown user"})
        return json_answer(200, {})

    @signed_in
    def rooms_list(self, request):
        return json_answer(200, {"rooms": [self.room_object(r) for r in self.data.get("rooms", [])]})

    def rooms_publics(self, request):
        return json_answer(200, copy.deepcopy(self.data.get("publics", [])))

    def rooms_get(self, request):
        room = self._room(request.value("id"))
        return json_answer(200, self.room_object(room)) if room else json_answer(404, {})

    def rooms_getroomlogo(self, request):
        return self._room_picture_answer(request, "logo")

    def rooms_getroompdflogo(self, request):
        return self._room_picture_answer(request, "pdf_logo")

    def rooms_getuseravatar(self, request):
        data = self.picture("avatars", request.value("user_code"))
        return self._png_answer(data)

    def rooms_join(self, request):
        return self._join_answer(request, self._room(request.value("room_id")))

    def rooms_sessioncodejoin(self, request):
        code = request.value("code") or ""
        room = next((r for r in self.data.get("rooms", []) if code and r.get("meeting_code") == code), None)
        return self._join_answer(request, room, code)

    def rooms_linkjoin(self, request):
        wanted = request.value("link") or ""
        # The world's "links" (from the start or POST /world), then those made by linkcreate.
        links = dict(self.data.get("links", {}))
        links.update(self.links)
        link = links.get(wanted) if wanted else None
        return self._join_answer(request, self._room(link) if link else None)

    def rooms_linkcreate(self, request):
        if self._room(request.value("room_id")) is None:
            return json_answer(404, {"error": "no such room"})
        link = "https://127.0.0.1/link/" + self._fresh("L")
        self.links[link] = request.value("room_id")
        return json_answer(200, {"link": link})

    def meetings_create(self, request):
        meeting = request.body.get("meeting") if isinstance(request.body, dict) else None
        meeting = meeting if isinstance(meeting, dict) else {}
        created = {"id": self._fresh(""), "code": meeting.get("code") or self._fresh("MC"),
                   "package_key": meeting.get("package_key", ""), "guests": "0"}
        self.data.setdefault("meetings", []).append(created)
        return json_answer(201, {"meeting": {"code": created["code"], "id": created["id"]}})

    def meetings_list(self, request):
        key = request.args.get("package_key", "")
        found = [{"code": m.get("code", ""), "package_key": m.get("package_key", "")}
                 for m in self.data.get("meetings", []) if not key or m.get("package_key") == key]
        return json_answer(200, {"meetings": found})

    def meetings_prepare(self, request, meeting_id):
        wanted = urllib.parse.unquote(meeting_id)
        meeting = next((m for m in self.data.get("meetings", []) if m.get("id") == wanted), None)
        if meeting is None:
            return json_answer(404, {"error": "no such meeting"})
        return json_answer(200, {"meeting": {"package_key": meeting.get("package_key", ""),
                                             "guests": str(meeting.get("guests", "0"))}})

    def catalogs_get(self, request, name):
        packages = self.data.get("catalogs", {}).get(urllib.parse.unquote(name))
        if packages is None:
            return json_answer(404, {"error": "no such catalogue"})
        return json_answer(200, {"catalog": {"packages": copy.deepcopy(packages)}})

    def logs(self, request):
        return json_answer(200, {})

    def accepted(self, request):
        return json_answer(200, {})

    def packages_upgrade(self, request, key, version, protocol):
        upgrade = {"outdated": "0", "banned": "0", "validating": "0", "urlUpgrade": "", "urlBanned": "",
                   "urlValidating": ""}
        upgrade.update(self.data.get("upgrades", {}).get(urllib.parse.unquote(key), {}))
        # A member set to null is left out of the answer.
        return json_answer(200, {"upgrade": {k: v for k, v in upgrade.items() if v is not None}})

    def packages_lastversion(self, request):
        key = request.inner("package", "package_key")
        stored = self.data.get("bundles", {}).get(key)
        if isinstance(stored, dict):
            if version_triple(stored.get("version")) > version_triple(request.inner("package", "version")):
                return bytes_answer(200, content_bytes(stored) or b"")
            return json_answer(404, {"error": "no newer version"})
        data = content_bytes(self.data.get("package_files", {}).get(key))
        return bytes_answer(200, data) if data else Answer(204, b"")

    def packages_updateversion(self, request):
        key = request.inner("package", "package_key")
        version = request.inner("package", "version")
        try:
            data = base64.b64decode(request.value("file") or "", validate=True)
        except ValueError:
            return json_answer(400, {"error": "file is not Base64"})
        if not key or not version:
            return json_answer(400, {"error": "package_key and version are needed"})
        self.data.setdefault("bundles", {})[key] = {"version": version,
                                                    "base64": base64.b64encode(data).decode("ascii")}
        return json_answer(200, {})

    # What several handlers share.

    @staticmethod
    def _png_answer(data):
        return bytes_answer(200, data, "image/png") if data is not None else json_answer(404, {})

    def _picture_answer(self, table, code):
        return self._png_answer(self.picture(table, code))

    def _room_picture_answer(self, request, field):
        room = self._room(request.value("id"))
        return self._png_answer(content_bytes(room.get(field)) if room else None)

    def _join_answer(self, request, room, code=""):
        # The protocol is checked before the room is known to exist.
        if request.value("protocol") != PROTOCOL:
            return json_answer(505, {"error": "protocol differs"})
        if room is None:
            return json_answer(404, {"error": "no such room"})
        if room.get("password") and request.value("password") != room.get("password"):
            return json_answer(405, {"error": "wrong password"})
        return json_answer(200, self.join_answer(room, code, request.account))


# One row per request: method, endpoint pattern (a "<name>" segment stands for any one
# segment, empty included), handler. The first row that matches answers.
ROUTES = tuple(Route(method, pattern, handler) for method, pattern, handler in (
    ("POST", "users/login", World.users_login),
    ("POST", "users", World.users_create),
    ("PUT", "users", World.users_update),
    ("GET", "users/readaccount", World.users_readaccount),
    ("POST", "users/password", World.users_password),
    ("POST", "reconfirm/", World.reconfirm),
    ("POST", "gettemptoken", World.gettemptoken),
    ("POST", "users/exists", World.users_exists),
    ("POST", "users/avatar/<code>", World.users_avatar),
    ("POST", "users/webcam/<code>", World.users_webcam),
    ("POST", "users/joincontact", World.users_joincontact),
    ("POST", "users/banish", World.users_banish),
    ("POST", "friendships/add", World.friendship),
    ("POST", "friendships/confirm", World.friendship),
    ("POST", "friendships/delete", World.friendship),
    ("POST", "rooms/list", World.rooms_list),
    ("GET", "rooms/publics", World.rooms_publics),
    ("POST", "rooms/get", World.rooms_get),
    ("POST", "rooms/getroomlogo", World.rooms_getroomlogo),
    ("POST", "rooms/getroompdflogo", World.rooms_getroompdflogo),
    ("POST", "rooms/getuseravatar", World.rooms_getuseravatar),
    ("POST", "rooms/join", World.rooms_join),
    ("POST", "rooms/sessioncodejoin", World.rooms_sessioncodejoin),
    ("POST", "rooms/linkjoin", World.rooms_linkjoin),
    ("POST", "rooms/linkcreate", World.rooms_linkcreate),
    ("POST", "meetings", World.meetings_create),
    ("GET", "meetings/list", World.meetings_list),
    ("GET", "meetings/<id>/prepare", World.meetings_prepare),
    ("GET", "catalogs/<name>", World.catalogs_get),
    ("POST", "logs", World.logs),
    ("POST", "logs/disconnectlog", World.logs),
    ("POST", "stats/activity/create", World.accepted),
    ("POST", "stats/activity/get_up", World.accepted),
    ("POST", "stats/activity/sit_down", World.accepted),
    ("POST", "sendemail/", World.accepted),
    ("POST", "sendlog/", World.accepted),
    ("GET", "packages/<key>/upgrade/<version>/<protocol>", World.packages_upgrade),
    ("POST", "packages/getlastversion", World.packages_lastversion),
    ("POST", "packages/updateversion", World.packages_updateversion),
))


# ---------------------------------------------------------------------------------------
# The peer: state shared by the HTTPS and the control servers


class Peer:
    def __init__(self, world_data, authorization):
        self.lock = threading.Lock()
        self.initial_world = copy.deepcopy(world_data)
        self.world = World(copy.deepcopy(world_data))
        self.authorization = authorization
        self.records = []
        self.tls_errors = []
        self.scripts = []  # [{"pattern", "method", "steps": [...]}]
        self.stalls = []   # events of the requests held now
        self.delay_ms = 0  # before every answer (POST /delay)
        self.stopping = threading.Event()

    def take_step(self, method, endpoint):
        with self.lock:
            for script in self.scripts:
                if script["method"] and script["method"] != method:
                    continue
                if not fnmatch.fnmatchcase(endpoint, script["pattern"]) or not script["steps"]:
                    continue
                step = script["steps"][0]
                step["_served"] = step.get("_served", 0) + 1
                if step["_served"] >= int(step.get("repeat", 1)):
                    script["steps"].pop(0)
                return step
        return None

    def release(self):
        with self.lock:
            stalls, self.stalls = self.stalls, []
        for event in stalls:
            event.set()

    def reset(self):
        with self.lock:
            self.records = []
            self.tls_errors = []
            self.scripts = []
        self.release()


def version_part(text):
    """An unsigned 32-bit decimal, blanks around it and a "+" allowed; anything else 0."""
    t = text.strip()
    if t.startswith("+"):
        t = t[1:]
    if not t or not (t.isascii() and t.isdigit()):
        return 0
    value = int(t)
    return value if value <= 0xFFFFFFFF else 0


def version_triple(text):
    """A version text as the client compares it: line ends dropped, split at "."; fewer than
    two parts read 0.0.0; a part that is no number reads 0; parts after the third ignored."""
    parts = (text if isinstance(text, str) else "").replace("\r", "").replace("\n", "").split(".")
    if len(parts) < 2:
        return (0, 0, 0)
    numbers = [version_part(p) for p in parts[:3]]
    while len(numbers) < 3:
        numbers.append(0)
    return tuple(numbers)


def describe_file(value):
    """Length and SHA-1 of a Base64 text's bytes; for a gzip file whether gzip reads it and
    its text, for a zip file the member names zipfile lists."""
    try:
        data = base64.b64decode(value if isinstance(value, str) else "", validate=True)
    except ValueError:
        return {"length": 0, "sha1": "", "valid": False}
    described = {"length": len(data), "sha1": hashlib.sha1(data).hexdigest(), "valid": True}
    if data[:2] == b"\x1f\x8b":
        try:
            described["gzip"] = {"ok": True, "text": gzip.decompress(data).decode("utf-8", errors="replace")}
        except (OSError, EOFError, zlib.error):
            described["gzip"] = {"ok": False, "text": ""}
    elif data[:2] == b"PK":
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as archive:
                described["zip"] = {"ok": archive.testzip() is None, "names": archive.namelist()}
        except (zipfile.BadZipFile, OSError, EOFError, zlib.error):
            described["zip"] = {"ok": False, "names": []}
    return described


def scripted_answer(step):
    status = int(step["status"])
    headers = dict(step.get("headers", {}))
    if "json" in step:
        return Answer(status, json.dumps(step["json"]).encode("utf-8"), "application/json", headers)
    if "base64" in step:
        return Answer(status, base64.b64decode(step["base64"]), "application/octet-stream", headers)
    if "text" in step:
        return Answer(status, step["text"].encode("utf-8"), "text/plain; charset=utf-8", headers)
    return Answer(status, b"", "application/json", headers)


class ApiHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QellanFakeBackend/1"

    def log_message(self, fmt, *args):  # quiet
        pass

    def handle_one_request(self):
        # A client that holds its body back until the headers are acknowledged (Nagle) would
        # otherwise wait for the delayed acknowledgement on every request.
        try:
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        except (OSError, AttributeError):
            pass
        super().handle_one_request()

    def do_GET(self):
        self.serve("GET")

    def do_POST(self):
        self.serve("POST")

    def do_PUT(self):
        self.serve("PUT")

    def do_DELETE(self):
        self.serve("DELETE")

    def do_HEAD(self):
        self.serve("HEAD")

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def serve(self, method):
        peer = self.server.peer
        raw = self.read_body()
        path, _, query = self.path.partition("?")
        endpoint = path[len("/api/"):] if path.startswith("/api/") else path
        args = {k: v[0] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
        parsed = None
        try:
            parsed = json.loads(raw.decode("utf-8")) if raw else None
        except (ValueError, UnicodeDecodeError):
            parsed = None
        step = peer.take_step(method, endpoint)
        record = {
            "method": method, "path": path, "endpoint": endpoint, "query": query, "args": args,
            "headers": {k: v for k, v in self.headers.items()},
            "header_lines": [[k, v] for k, v in self.headers.items()],
            "auth_ok": self.headers.get("Authorization") == peer.authorization,
            "scripted": step is not None,
        }
        if endpoint in FILE_ENDPOINTS:
            # Bodies of tens of megabytes: only what the file was is kept.
            record["body"] = record["body_base64"] = ""
            if isinstance(parsed, dict):
                record["file"] = describe_file(parsed.get("file"))
                record["json"] = {k: v for k, v in parsed.items() if k != "file"}
        else:
            record["body"] = raw.decode("utf-8", errors="replace")
            record["body_base64"] = base64.b64encode(raw).decode("ascii")
            if parsed is not None:
                record["json"] = parsed
        with peer.lock:
            record["seq"] = len(peer.records)
            peer.records.append(record)

        with peer.lock:
            delay_ms = peer.delay_ms
        # Waited in steps, so that the peer's end is not held up by a long delay.
        end = time.monotonic() + delay_ms / 1000.0
        while time.monotonic() < end:
            if peer.stopping.wait(min(0.05, max(0.0, end - time.monotonic()))):
                return self.drop()
        if step is not None:
            if step.get("delay_ms"):
                time.sleep(int(step["delay_ms"]) / 1000.0)
            if step.get("stall"):
                event = threading.Event()
                with peer.lock:
                    peer.stalls.append(event)
                while not event.wait(0.05):
                    if peer.stopping.is_set():
                        return self.drop()
            if step.get("drop"):
                return self.drop()
        if step is not None and "status" in step:
            answer = scripted_answer(step)
        else:
            with peer.lock:
                answer = peer.world.answer(method, endpoint, path, args, parsed if isinstance(parsed, dict) else {})
        cut = int(step["cut"]) if step is not None and step.get("cut") is not None else None
        self.send(answer, method == "HEAD", cut)

    def drop(self):
        # No status line: the connection just closes.
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def send(self, answer, head_only, cut=None):
        try:
            self.send_response(answer.status)
            self.send_header("Content-Type", answer.content_type)
            self.send_header("Content-Length", str(len(answer.body)))
            for name, value in answer.headers.items():
                self.send_header(name, value)
            self.end_headers()
            if not head_only:
                self.wfile.write(answer.body if cut is None else answer.body[:max(cut, 0)])
            self.wfile.flush()
        except OSError:
            self.close_connection = True
        if cut is not None:
            # The rest of the announced body never comes: the transfer is cut off.
            self.drop()


class TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, context, peer):
        self.context = context
        self.peer = peer
        super().__init__(address, ApiHandler)

    def finish_request(self, request, client_address):
        # On the connection's own thread: a client that never completes its handshake holds
        # only its own thread.
        try:
            # Headers and body go out in separate writes: without this the client's delayed
            # acknowledgement holds every answer back by tens of milliseconds.
            request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            with self.peer.lock:
                self.peer.tls_errors.append(str(error))
            return
        try:
            ApiHandler(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        pass  # a client that went away mid-request is not the peer's fault


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, value, status=200):
        body = json.dumps(value).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def request_json(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length > 0 else b""
        return json.loads(raw.decode("utf-8")) if raw else {}

    def do_GET(self):
        peer = self.server.peer
        path, _, query = self.path.partition("?")
        args = {k: v[0] for k, v in urllib.parse.parse_qs(query).items()}
        if path == "/record":
            since = int(args.get("since", "0") or 0)
            with peer.lock:
                return self.reply({"requests": peer.records[since:], "tls_errors": list(peer.tls_errors),
                                   "next": len(peer.records)})
        if path == "/world":
            with peer.lock:
                return self.reply(peer.world.data)
        if path == "/stalled":
            with peer.lock:
                return self.reply({"stalled": len(peer.stalls)})
        return self.reply({"ok": False, "error": "unknown"}, 404)

    def do_POST(self):
        peer = self.server.peer
        try:
            value = self.request_json()
        except ValueError:
            return self.reply({"ok": False, "error": "not JSON"}, 400)
        if self.path == "/reset":
            peer.reset()
        elif self.path == "/reset_world":
            with peer.lock:
                peer.world = World(copy.deepcopy(peer.initial_world))
        elif self.path == "/world":
            if not isinstance(value, dict):
                return self.reply({"ok": False, "error": "an object is needed"}, 400)
            with peer.lock:
                peer.world.data.update(copy.deepcopy(value))
        elif self.path == "/bundle":
            if not isinstance(value, dict) or not isinstance(value.get("key"), str):
                return self.reply({"ok": False, "error": "key, version and base64 are needed"}, 400)
            with peer.lock:
                peer.world.data.setdefault("bundles", {})[value["key"]] = {
                    "version": str(value.get("version", "")), "base64": str(value.get("base64", ""))}
        elif self.path == "/script":
            steps = value.get("steps") if isinstance(value, dict) else None
            if not isinstance(steps, list) or not value.get("endpoint"):
                return self.reply({"ok": False, "error": "endpoint and steps are needed"}, 400)
            with peer.lock:
                peer.scripts.append({"pattern": value["endpoint"], "method": value.get("method", ""),
                                     "steps": [dict(s) for s in steps]})
        elif self.path == "/release":
            peer.release()
        elif self.path == "/delay":
            ms = value.get("ms") if isinstance(value, dict) else None
            if not isinstance(ms, int) or isinstance(ms, bool) or ms < 0:
                return self.reply({"ok": False, "error": "ms, a whole number of 0 or more, is needed"}, 400)
            with peer.lock:
                peer.delay_ms = ms
        else:
            return self.reply({"ok": False, "error": "unknown"}, 404)
        return self.reply({"ok": True})


class ControlServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, peer):
        self.peer = peer
        super().__init__(address, ControlHandler)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Fake back end of the client's tests")
    parser.add_argument("--dir", required=True, help="folder for the certificates and backend.json")
    parser.add_argument("--world", help="world file (JSON); the built-in world otherwise")
    parser.add_argument("--keep-stdin", action="store_true", help="do not end when standard input closes")
    options = parser.parse_args(argv)

    folder = Path(options.dir)
    folder.mkdir(parents=True, exist_ok=True)
    world = default_world()
    if options.world:
        with open(options.world, encoding="utf-8") as f:
            world = json.load(f)
    ca_path, cert_path, key_path = make_certificates(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)

    peer = Peer(world, expected_authorization())
    https = TlsServer(("127.0.0.1", 0), context, peer)
    control = ControlServer(("127.0.0.1", 0), peer)
    for server in (https, control):
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    info = {"https_port": https.server_address[1], "control_port": control.server_address[1],
            "ca": ca_path, "pid": os.getpid(), "dir": str(folder)}
    ending = serving.Ending()
    serving.publish(folder / "backend.json", info)
    if not options.keep_stdin:
        ending.watch_stdin()
    ending.wait()
    peer.stopping.set()
    peer.release()
    https.shutdown()
    control.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
