"""Self-test of the fake back end (peers.backend): started as a child process, spoken to over
TLS with its test CA verified, scripted and read back through its control port."""

import base64
import gzip
import hashlib
import http.client
import io
import json
import os
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import zipfile
from pathlib import Path

from . import backend, child

DEPLOYMENT = child.ROOT.parent / "config" / "deployment.json"
TIMEOUT = 15


def basic_credential():
    with open(os.environ.get("QELLAN_DEPLOYMENT_JSON") or DEPLOYMENT, encoding="utf-8") as f:
        data = json.load(f)
    text = "%s:%s" % (data["api_user"], data["api_password"])
    return "Basic " + base64.b64encode(text.encode()).decode()


class Backend:
    def __init__(self, *arguments):
        self.folder = tempfile.TemporaryDirectory(prefix="backend-selftest-")
        self.process = subprocess.Popen(
            child.command("backend", "--dir", self.folder.name, *arguments), env=child.environment(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        info_path = Path(self.folder.name) / "backend.json"
        deadline = time.monotonic() + TIMEOUT
        while not info_path.exists():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the back end did not start")
            time.sleep(0.02)
        self.info = json.loads(info_path.read_text())
        self.context = ssl.create_default_context(cafile=self.info["ca"])

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(TIMEOUT)
        self.process.stdout.close()
        self.folder.cleanup()

    def api(self, method, path, body=None, headers=None, timeout=TIMEOUT):
        connection = http.client.HTTPSConnection("127.0.0.1", self.info["https_port"], context=self.context,
                                                 timeout=timeout)
        all_headers = {"Authorization": basic_credential(), "Content-Type": "application/json"}
        all_headers.update(headers or {})
        data = json.dumps(body).encode() if isinstance(body, (dict, list)) else body
        try:
            connection.request(method, path, body=data, headers=all_headers)
            response = connection.getresponse()
            return response.status, response.read(), dict(response.getheaders())
        finally:
            connection.close()

    def control(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.info["control_port"], timeout=TIMEOUT)
        try:
            connection.request(method, path, body=json.dumps(body).encode() if body is not None else None)
            return json.loads(connection.getresponse().read())
        finally:
            connection.close()

    def record(self):
        return self.control("GET", "/record")["requests"]


class BackendTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.backend = Backend()

    @classmethod
    def tearDownClass(cls):
        cls.backend.close()

    def setUp(self):
        self.backend.control("POST", "/reset")
        self.backend.control("POST", "/reset_world")

    def test_start_file_and_certificate(self):
        info = self.backend.info
        self.assertEqual(info["pid"], self.backend.process.pid)
        self.assertTrue(Path(info["ca"]).is_file())
        # The handshake verified the name 127.0.0.1 against the certificate's SAN IP; the CN
        # holds it too.
        with socket.create_connection(("127.0.0.1", info["https_port"]), timeout=TIMEOUT) as raw:
            with self.backend.context.wrap_socket(raw, server_hostname="127.0.0.1") as tls:
                subject = dict(x[0] for x in tls.getpeercert()["subject"])
                san = tls.getpeercert()["subjectAltName"]
        self.assertEqual(subject["commonName"], "127.0.0.1")
        self.assertIn(("IP Address", "127.0.0.1"), san)
        # The reserved name that only a proxy maps to this peer verifies as well.
        with socket.create_connection(("127.0.0.1", info["https_port"]), timeout=TIMEOUT) as raw:
            with self.backend.context.wrap_socket(raw, server_hostname="backend.test") as tls:
                self.assertIn(("DNS", "backend.test"), tls.getpeercert()["subjectAltName"])

    def test_an_untrusting_client_fails_the_handshake_and_the_peer_notes_it(self):
        connection = http.client.HTTPSConnection("127.0.0.1", self.backend.info["https_port"],
                                                 context=ssl.create_default_context(), timeout=TIMEOUT)
        with self.assertRaises(ssl.SSLError):
            connection.request("GET", "/assets/ping.txt")
        connection.close()
        self.assertEqual(self.backend.record(), [])
        deadline = time.monotonic() + TIMEOUT
        while not self.backend.control("GET", "/record")["tls_errors"] and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(self.backend.control("GET", "/record")["tls_errors"])

    def test_login(self):
        cases = [
            ("Secret12", 200, None),
            ("wrong", 401, "Invalid email or password"),
        ]
        for password, status, error in cases:
            with self.subTest(password=password):
                code, body, _ = self.backend.api(
                    "POST", "/api/users/login", {"user": {"email": "ann@example.test", "password": password}})
                self.assertEqual(code, status)
                answer = json.loads(body)
                if error:
                    self.assertEqual(answer["error"], error)
                else:
                    self.assertEqual(answer["user"]["auth_token"], "tok-1")
                    self.assertEqual(answer["user"]["id"], "u1")
                    self.assertEqual(answer["user"]["contact_room"], "CR-ann")
        code, body, _ = self.backend.api("GET", "/api/users/readaccount?auth_token=tok-1")
        self.assertEqual((code, json.loads(body)["user"]["email"]), (200, "ann@example.test"))
        code, _, _ = self.backend.api("GET", "/api/users/readaccount?auth_token=nope")
        self.assertEqual(code, 401)

    def test_default_answers_of_the_world(self):
        code, body, headers = self.backend.api("POST", "/api/rooms/list", {"auth_token": "tok-1", "product": "Qellan"})
        rooms = json.loads(body)["rooms"]
        self.assertEqual([r["id"] for r in rooms], ["7", "8", "9"])
        self.assertEqual(rooms[0]["logo_sha"], "s7")
        self.assertEqual(rooms[0]["room_user_list"][0]["avatar_sha"], "av1")
        self.assertEqual(rooms[0]["user_rights"]["room_owner"], "1")
        code, logo, headers = self.backend.api("POST", "/api/rooms/getroomlogo", {"auth_token": "tok-1", "id": "7"})
        self.assertEqual(code, 200)
        self.assertTrue(logo.startswith(b"\x89PNG\r\n\x1a\n"))
        code, avatar, _ = self.backend.api(
            "POST", "/api/rooms/getuseravatar", {"auth_token": "tok-1", "user_code": "0000000000001a2b", "room_id": "7"})
        self.assertEqual(code, 200)
        self.assertTrue(avatar.startswith(b"\x89PNG"))
        code, body, _ = self.backend.api("GET", "/api/catalogs/NoluFree?auth_token=tok-1")
        self.assertEqual(json.loads(body)["catalog"]["packages"][0]["package_key"], "P1")
        code, body, _ = self.backend.api(
            "POST", "/api/rooms/join",
            {"auth_token": "tok-1", "room_id": "7", "protocol": "5.2", "device_uuid": "0" * 32})
        join = json.loads(body)
        self.assertEqual(code, 200)
        self.assertTrue(join["token"])
        for channel in ("logical", "audio", "video", "application", "file", "contact"):
            self.assertEqual(join[channel]["ip_address"], "127.0.0.1")
        code, body, _ = self.backend.api("POST", "/api/users/joincontact",
                                         {"auth_token": "tok-1", "protocol": "5.2", "crypt": "1"})
        self.assertEqual(json.loads(body)["contacts"][0]["user"]["contact_room"], "CR-bob")
        self.assertEqual(self.backend.api("HEAD", "/assets/ping.txt")[0], 200)
        self.assertEqual(self.backend.api("GET", "/assets/ping.txt")[1], b"pong")
        self.assertEqual(self.backend.api("GET", "/files/none")[0], 404)
        self.assertEqual(self.backend.api("POST", "/api/no/such", {})[0], 404)
        self.assertEqual(self.backend.api("POST", "/api/rooms/list", {"auth_token": "unknown"})[0], 401)
        # A reserved character stays encoded in the endpoint and is read back decoded.
        code, body, _ = self.backend.api("GET", "/api/meetings/1/prepare?auth_token=tok-1")
        self.assertEqual(json.loads(body)["meeting"]["package_key"], "P1")
        self.assertEqual(self.backend.api("GET", "/api/meetings/1%2F..%2Fx/prepare?auth_token=tok-1")[0], 404)
        self.assertEqual(self.backend.record()[-1]["endpoint"], "meetings/1%2F..%2Fx/prepare")

    def test_every_route_answers_its_own_method_only(self):
        # No row uses DELETE: there every endpoint is unknown.
        unknown = json.dumps({"error": "unknown endpoint"}).encode()
        for route in backend.ROUTES:
            endpoint = "/".join("x" if s.startswith("<") else s for s in route.segments)
            with self.subTest(method=route.method, endpoint=endpoint):
                code, body, _ = self.backend.api(route.method, "/api/" + endpoint, {})
                self.assertNotEqual((code, body), (404, unknown))
                code, body, _ = self.backend.api("DELETE", "/api/" + endpoint, {})
                self.assertEqual((code, body), (404, unknown))

    def test_scripts_run_in_order_then_the_default_answers(self):
        self.backend.control("POST", "/script", {"endpoint": "users/log*", "steps": [
            {"status": 500, "text": "down"},
            {"status": 201, "json": {"x": "1"}, "headers": {"X-Test": "yes"}},
            {"status": 200, "base64": base64.b64encode(b"\x00\x01").decode(), "repeat": 2},
        ]})
        body = {"user": {"email": "ann@example.test", "password": "Secret12"}}
        results = [self.backend.api("POST", "/api/users/login", body) for _ in range(5)]
        self.assertEqual([r[0] for r in results], [500, 201, 200, 200, 200])
        self.assertEqual(results[0][1], b"down")
        self.assertEqual((json.loads(results[1][1]), results[1][2]["X-Test"]), ({"x": "1"}, "yes"))
        self.assertEqual(results[2][1], b"\x00\x01")
        self.assertEqual(json.loads(results[4][1])["user"]["auth_token"], "tok-1")
        self.assertEqual([r["scripted"] for r in self.backend.record()], [True] * 4 + [False])

    def test_a_stall_holds_only_its_own_request_until_released(self):
        self.backend.control("POST", "/script", {"endpoint": "x", "steps": [{"stall": True, "status": 204}]})
        result = {}

        def stalled():
            result["status"] = self.backend.api("POST", "/api/x", {})[0]

        thread = threading.Thread(target=stalled)
        thread.start()
        deadline = time.monotonic() + TIMEOUT
        while self.backend.control("GET", "/stalled")["stalled"] != 1 and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.backend.control("GET", "/stalled")["stalled"], 1)
        # Another connection is answered meanwhile.
        self.assertEqual(self.backend.api("GET", "/assets/ping.txt")[0], 200)
        self.assertNotIn("status", result)
        self.backend.control("POST", "/release")
        thread.join(TIMEOUT)
        self.assertEqual(result["status"], 204)

    def test_a_delayed_answer_and_a_client_time_out(self):
        self.backend.control("POST", "/script", {"endpoint": "x", "steps": [{"delay_ms": 1500}]})
        with self.assertRaises((socket.timeout, TimeoutError)):
            self.backend.api("POST", "/api/x", {}, timeout=0.2)

    def test_the_answer_delay_holds_every_answer_until_it_is_ended(self):
        for bad in ({"ms": -1}, {"ms": "5"}, {"ms": True}, {}):
            self.assertEqual(self.backend.control("POST", "/delay", bad)["ok"], False)
        self.assertEqual(self.backend.control("POST", "/delay", {"ms": 1500})["ok"], True)
        try:
            # Default answers and scripted ones alike; a reset keeps the delay.
            self.backend.control("POST", "/reset")
            self.backend.control("POST", "/script", {"endpoint": "x", "steps": [{"status": 204}]})
            for path in ("/assets/ping.txt", "/api/x"):
                with self.assertRaises((socket.timeout, TimeoutError)):
                    self.backend.api("POST" if path == "/api/x" else "GET", path, {}, timeout=0.2)
        finally:
            self.assertEqual(self.backend.control("POST", "/delay", {"ms": 0})["ok"], True)
        self.assertEqual(self.backend.api("GET", "/assets/ping.txt")[0], 200)

    def test_a_drop_closes_without_a_status(self):
        self.backend.control("POST", "/script", {"endpoint": "x", "steps": [{"drop": True}]})
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLError)):
            self.backend.api("POST", "/api/x", {})
        self.assertEqual(self.backend.api("POST", "/api/x", {})[0], 404)

    def test_a_cut_answer_announces_more_than_it_sends(self):
        self.backend.control("POST", "/script", {"endpoint": "x", "steps": [
            {"status": 200, "text": "a" * 1000, "cut": 21}]})
        connection = http.client.HTTPSConnection("127.0.0.1", self.backend.info["https_port"],
                                                 context=self.backend.context, timeout=TIMEOUT)
        try:
            connection.request("POST", "/api/x", body=b"{}", headers={"Authorization": basic_credential()})
            response = connection.getresponse()
            self.assertEqual((response.status, response.getheader("Content-Length")), (200, "1000"))
            with self.assertRaises(http.client.IncompleteRead) as cut:
                response.read()
            self.assertEqual(cut.exception.partial, b"a" * 21)
        finally:
            connection.close()
        self.assertEqual(self.backend.api("POST", "/api/x", {})[0], 404)

    def test_package_log_and_statistics_endpoints(self):
        file_bytes = bytes(range(256)) * 40
        upload = {"auth_token": "tok-1", "file": base64.b64encode(file_bytes).decode(), "filename": "x.dmp"}
        cases = [
            ("POST", "/api/stats/activity/create", {"auth_token": "tok-1"}, 200, b"{}"),
            ("POST", "/api/stats/activity/get_up", {"auth_token": "tok-1"}, 200, b"{}"),
            ("POST", "/api/stats/activity/sit_down", {"auth_token": "tok-1"}, 200, b"{}"),
            ("POST", "/api/sendemail/", {"auth_token": "tok-1"}, 200, b"{}"),
            ("POST", "/api/sendlog/", upload, 200, b"{}"),
            ("POST", "/api/packages/updateversion", dict(upload, package={"package_key": "U", "version": "1.0.1"}),
             200, b"{}"),
            ("POST", "/api/packages/getlastversion", {"package": {"package_key": "P1", "version": "1"}}, 204, b""),
        ]
        for method, path, body, status, answer in cases:
            with self.subTest(path=path):
                code, data, _ = self.backend.api(method, path, body)
                self.assertEqual((code, data), (status, answer))
        self.backend.control("POST", "/world", {"package_files": {"P1": {"base64": "AAEC"}},
                                                "upgrades": {"K": {"outdated": "1"}}})
        code, data, _ = self.backend.api("POST", "/api/packages/getlastversion",
                                         {"package": {"package_key": "P1", "version": "1"}})
        self.assertEqual((code, data), (200, b"\x00\x01\x02"))
        code, data, _ = self.backend.api("GET", "/api/packages/K/upgrade/1.6.8.5679/5.2?auth_token=tok-1")
        self.assertEqual(code, 200)
        self.assertEqual(json.loads(data)["upgrade"]["outdated"], "1")
        self.assertEqual(json.loads(data)["upgrade"]["banned"], "0")
        # Before the sign-in the client sends an empty token: answered as one without a token.
        code, data, _ = self.backend.api("GET", "/api/packages/K/upgrade/1.6.8.5679/5.2?auth_token=")
        self.assertEqual((code, json.loads(data)["upgrade"]["outdated"]), (200, "1"))
        self.assertEqual(self.backend.api("POST", "/api/rooms/list", {"auth_token": ""})[0], 401)
        # A null member is left out: the client then reads the flag as missing.
        self.backend.control("POST", "/world", {"upgrades": {"K": {"outdated": None, "urlUpgrade": "/u.exe"}}})
        code, data, _ = self.backend.api("GET", "/api/packages/K/upgrade/1.6.8.5679/5.2?auth_token=tok-1")
        self.assertEqual(json.loads(data)["upgrade"], {"banned": "0", "validating": "0", "urlUpgrade": "/u.exe",
                                                       "urlBanned": "", "urlValidating": ""})

        uploads = [r for r in self.backend.record() if r["endpoint"] in ("sendlog/", "packages/updateversion")]
        self.assertEqual(len(uploads), 2)
        for record in uploads:
            self.assertEqual(record["file"], {"length": len(file_bytes), "sha1": hashlib.sha1(file_bytes).hexdigest(),
                                              "valid": True})
            expected = {"auth_token": "tok-1", "filename": "x.dmp"}
            if record["endpoint"] == "packages/updateversion":
                expected["package"] = {"package_key": "U", "version": "1.0.1"}
            self.assertEqual(record["json"], expected)
            self.assertEqual((record["body"], record["body_base64"]), ("", ""))

    def test_the_bundle_store_serves_newer_versions_and_keeps_uploads(self):
        self.backend.control("POST", "/bundle", {"key": "P1", "version": "2.0.1",
                                                 "base64": base64.b64encode(b"bundle-201").decode()})
        cases = [
            ("2.0.0", 200, b"bundle-201"),
            ("2.0.1", 404, None),
            ("2.1", 404, None),
            ("0.0.0", 200, b"bundle-201"),
            ("7", 200, b"bundle-201"),           # one part reads 0.0.0
            ("2.0.0.9", 200, b"bundle-201"),     # a fourth part is ignored
            ("99999999999.0.0", 200, b"bundle-201"),  # past 32 bits reads 0
        ]
        for asked, status, answer in cases:
            with self.subTest(asked=asked):
                code, data, _ = self.backend.api("POST", "/api/packages/getlastversion",
                                                 {"package": {"package_key": "P1", "version": asked}})
                self.assertEqual(code, status)
                if answer is not None:
                    self.assertEqual(data, answer)
        upload = {"auth_token": "tok-1", "file": base64.b64encode(b"custo-101").decode(),
                  "package": {"package_key": "Qellan_CUSTO", "version": "1.0.1"}}
        self.assertEqual(self.backend.api("POST", "/api/packages/updateversion", upload)[0], 200)
        code, data, _ = self.backend.api("POST", "/api/packages/getlastversion",
                                         {"package": {"package_key": "Qellan_CUSTO", "version": "1.0.0"}})
        self.assertEqual((code, data), (200, b"custo-101"))
        self.assertEqual(self.backend.api("POST", "/api/packages/getlastversion",
                                          {"package": {"package_key": "Qellan_CUSTO", "version": "1.0.1"}})[0], 404)
        bad = dict(upload, file="%%% not base64")
        self.assertEqual(self.backend.api("POST", "/api/packages/updateversion", bad)[0], 400)

    def test_uploaded_archives_are_described_as_gzip_and_zip_read_them(self):
        zipped = io.BytesIO()
        with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("minidump.dmp", b"dump")
            archive.writestr("Log/Log-0.txt", b"line\r\n")
        whole_gzip = gzip.compress("Sending log...\r\n".encode())
        cases = [
            ("a gzip file", whole_gzip, "gzip", {"ok": True, "text": "Sending log...\r\n"}),
            ("a gzip file cut short", whole_gzip[:len(whole_gzip) // 2], "gzip", {"ok": False, "text": ""}),
            ("a zip file", zipped.getvalue(), "zip", {"ok": True, "names": ["minidump.dmp", "Log/Log-0.txt"]}),
            ("a broken zip file", b"PK\x03\x04junk", "zip", {"ok": False, "names": []}),
            ("neither", b"plain", None, None),
        ]
        for what, data, kind, expected in cases:
            with self.subTest(what):
                self.backend.control("POST", "/reset")
                body = {"auth_token": "tok-1", "file": base64.b64encode(data).decode(), "filename": "f"}
                code, _, _ = self.backend.api("POST", "/api/sendlog/", body)
                self.assertEqual(code, 200)
                record = [r for r in self.backend.record() if r["endpoint"] == "sendlog/"][0]["file"]
                self.assertEqual(record["length"], len(data))
                self.assertEqual(record.get("gzip"), expected if kind == "gzip" else None)
                self.assertEqual(record.get("zip"), expected if kind == "zip" else None)

    def test_header_lines_keep_their_order_and_repeats(self):
        connection = http.client.HTTPSConnection("127.0.0.1", self.backend.info["https_port"],
                                                 context=self.backend.context, timeout=TIMEOUT)
        try:
            connection.putrequest("GET", "/assets/ping.txt", skip_host=True, skip_accept_encoding=True)
            for name, value in (("Host", "backend.test:1"), ("X-B", "2"), ("Content-Type", "a"),
                                ("X-A", "1"), ("Content-Type", "b")):
                connection.putheader(name, value)
            connection.endheaders()
            connection.getresponse().read()
        finally:
            connection.close()
        record = self.backend.record()[-1]
        self.assertEqual(record["header_lines"], [["Host", "backend.test:1"], ["X-B", "2"], ["Content-Type", "a"],
                                                  ["X-A", "1"], ["Content-Type", "b"]])

    def test_the_record(self):
        self.backend.api("POST", "/api/logs", {"did": "d", "log": {"key": "K"}}, headers={"X-Extra": "1"})
        self.backend.api("GET", "/api/users/readaccount?auth_token=tok-1", headers={"Authorization": "Basic bad"})
        self.backend.api("PUT", "/api/users", b"not json")
        first, second, third = self.backend.record()
        self.assertEqual((first["seq"], first["method"], first["path"], first["endpoint"]),
                         (0, "POST", "/api/logs", "logs"))
        self.assertEqual(first["json"], {"did": "d", "log": {"key": "K"}})
        self.assertEqual(json.loads(first["body"]), first["json"])
        self.assertEqual(first["headers"]["X-Extra"], "1")
        self.assertTrue(first["auth_ok"])
        self.assertEqual((second["query"], second["args"], second["body"]), ("auth_token=tok-1", {"auth_token": "tok-1"}, ""))
        self.assertFalse(second["auth_ok"])
        self.assertNotIn("json", third)
        self.assertEqual(base64.b64decode(third["body_base64"]), b"not json")
        self.assertEqual(self.backend.control("GET", "/record?since=2")["requests"], [third])
        self.backend.control("POST", "/reset")
        self.assertEqual(self.backend.record(), [])

    def test_world_changes_and_reset(self):
        self.backend.control("POST", "/world", {"rooms": []})
        self.assertEqual(json.loads(self.backend.api("POST", "/api/rooms/list", {"auth_token": "tok-1"})[1]),
                         {"rooms": []})
        self.backend.control("POST", "/reset_world")
        rooms = json.loads(self.backend.api("POST", "/api/rooms/list", {"auth_token": "tok-1"})[1])["rooms"]
        self.assertEqual(len(rooms), 3)


def join_world():
    """Room 7 as the join tests see it: a code, a key, its own join tokens and servers."""
    return {"meeting_code": "C7", "cryptkey": "0123456789abcdef0123456789abcdef",
            "session_key": "sk7", "package_key": "Fixture",
            "join_tokens": {"1a2b": "jt-ann-4f9c2e", "2c3d": "jt-bob-81d07a"},
            "servers": {"logical": {"ip_address": "127.0.0.1", "port": "4000"},
                        "audio": {"ip_address": "127.0.0.1", "port": "4001"}}}


class JoinWorldTest(unittest.TestCase):
    def join(self, peer, endpoint, token, **fields):
        body = {"auth_token": token, "protocol": "5.2", "device_uuid": "0" * 32}
        body.update(fields)
        code, data, _ = peer.api("POST", "/api/rooms/" + endpoint, body)
        return code, json.loads(data)

    def test_links_and_join_tokens_from_the_world_file_and_from_post_world(self):
        world = backend.default_world()
        world["rooms"][0].update(join_world())
        world["links"] = {"https://127.0.0.1/link/L7": "7"}
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump(world, f)
        peer = Backend("--world", f.name)
        try:
            # The world file's links serve a link join without any linkcreate first.
            code, bob = self.join(peer, "linkjoin", "tok-2", link="https://127.0.0.1/link/L7")
            self.assertEqual((code, bob["token"], bob["session"]["key"]), (200, "jt-bob-81d07a", "sk7"))
        finally:
            peer.close()
            os.unlink(f.name)
        peer = Backend()
        try:
            world = peer.control("GET", "/world")
            world["rooms"][0].update(join_world())
            self.assertTrue(peer.control("POST", "/world", {
                "rooms": world["rooms"], "links": {"https://127.0.0.1/link/L7": "7"}})["ok"])
            code, ann = self.join(peer, "linkjoin", "tok-1", link="https://127.0.0.1/link/L7")
            self.assertEqual(code, 200)
            self.assertEqual((ann["token"], ann["cryptkey"], ann["session"]["key"],
                              ann["session"]["code"], ann["session"]["package_key"]),
                             ("jt-ann-4f9c2e", "0123456789abcdef0123456789abcdef", "sk7", "C7", "Fixture"))
            # The room's servers stand before the world's; the others stay the world's.
            self.assertEqual(ann["logical"], {"ip_address": "127.0.0.1", "port": "4000"})
            self.assertEqual(ann["audio"]["port"], "4001")
            self.assertEqual(ann["video"]["port"], "9102")
            code, bob = self.join(peer, "sessioncodejoin", "tok-2", code="C7")
            self.assertEqual((code, bob["token"]), (200, "jt-bob-81d07a"))
            code, again = self.join(peer, "join", "tok-1", room_id="7")
            self.assertEqual(again["token"], "jt-ann-4f9c2e")
            # A room without join tokens keeps the fresh ones; an unknown link is refused.
            code, other = self.join(peer, "join", "tok-1", room_id="8")
            self.assertTrue(other["token"].startswith("session-8-"))
            self.assertEqual(self.join(peer, "linkjoin", "tok-1", link="https://127.0.0.1/link/none")[0], 404)
            # A created link still joins, beside the world's.
            code, made, _ = peer.api("POST", "/api/rooms/linkcreate", {"auth_token": "tok-1", "room_id": "8"})
            link = json.loads(made)["link"]
            self.assertEqual(self.join(peer, "linkjoin", "tok-2", link=link)[0], 200)
            self.assertEqual(self.join(peer, "linkjoin", "tok-2", link="https://127.0.0.1/link/L7")[0], 200)
        finally:
            peer.close()


class LifecycleTest(unittest.TestCase):
    def test_ends_when_its_input_closes_and_on_sigterm(self):
        for how in ("stdin", "sigterm"):
            with self.subTest(how=how):
                backend = Backend()
                if how == "stdin":
                    backend.process.stdin.close()
                else:
                    backend.process.send_signal(signal.SIGTERM)
                self.assertEqual(backend.process.wait(TIMEOUT), 0)
                backend.close()


if __name__ == "__main__":
    unittest.main()
