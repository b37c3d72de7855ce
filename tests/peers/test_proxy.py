"""Self-test of the proxy peer (peers.proxy): started as a child process, spoken to with
hand-made CONNECT requests and SOCKS 5 exchanges, tunnelling to a small echo server, and
read back through its control port."""

import base64
import http.client
import json
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from . import child

TIMEOUT = 15
PASSWORD = "p\u00e4ssw\u00f6rd"


class Echo:
    """A TCP server on 127.0.0.1 that sends back what it receives, prefixed with "echo:"."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.connections = 0
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self.serve, args=(connection,), daemon=True).start()

    @staticmethod
    def serve(connection):
        with connection:
            try:
                while True:
                    data = connection.recv(4096)
                    if not data:
                        return
                    connection.sendall(b"echo:" + data)
            except OSError:
                return

    def close(self):
        self.listener.close()


def closed_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


class Proxy:
    def __init__(self, *arguments):
        self.folder = tempfile.TemporaryDirectory(prefix="proxy-selftest-")
        self.process = subprocess.Popen(
            child.command("proxy", "--dir", self.folder.name, *arguments), env=child.environment(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        info_path = Path(self.folder.name) / "proxy.json"
        deadline = time.monotonic() + TIMEOUT
        while not info_path.exists():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the proxy did not start")
            time.sleep(0.02)
        self.info = json.loads(info_path.read_text())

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

    def control(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.info["control_port"], timeout=TIMEOUT)
        try:
            connection.request(method, path, body=json.dumps(body).encode() if body is not None else None)
            return json.loads(connection.getresponse().read())
        finally:
            connection.close()

    def tunnels(self):
        return self.control("GET", "/record")["tunnels"]

    def open(self):
        return socket.create_connection(("127.0.0.1", self.info["port"]), timeout=TIMEOUT)


def read_head(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def connect_request(connection, target, credential=None, agent="selftest-agent"):
    lines = ["CONNECT %s HTTP/1.1" % target, "Host: %s" % target, "User-Agent: %s" % agent]
    if credential is not None:
        lines.append("Proxy-Authorization: Basic " + base64.b64encode(credential).decode())
    connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
    head = read_head(connection)
    return int(head.split(b" ")[1]) if head else None, head


def exact(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed after %d bytes" % len(data))
        data += chunk
    return data


def socks_connect(connection, host, port, methods=(0,), credentials=None):
    """The SOCKS 5 exchange: the reply code, or ("method", m) / ("auth", code) when it ends early."""
    connection.sendall(bytes((5, len(methods), *methods)))
    version, method = exact(connection, 2)
    if method == 0xFF:
        return ("method", method)
    if method == 2:
        user, password = credentials
        connection.sendall(bytes((1, len(user))) + user + bytes((len(password),)) + password)
        _, status = exact(connection, 2)
        if status != 0:
            return ("auth", status)
    try:
        address = bytes((1,)) + socket.inet_aton(host)
    except OSError:
        name = host.encode()
        address = bytes((3, len(name))) + name
    connection.sendall(bytes((5, 1, 0)) + address + struct.pack("!H", port))
    reply = exact(connection, 10)
    return reply[1]


def echo_round(connection, text=b"hello"):
    connection.sendall(text)
    return exact(connection, len(text) + 5)


def isolated_pair(*arguments):
    """A fresh echo and a proxy mapping the usual targets to it, used by nothing else."""
    echo = Echo()
    proxy = Proxy(*arguments, "--map", "127.0.0.1:%d=127.0.0.1:%d" % (closed_port(), echo.port),
                  "--map", "backend.test:443=127.0.0.1:%d" % echo.port)
    return echo, proxy


class ConnectModeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.echo = Echo()
        cls.closed = closed_port()
        cls.proxy = Proxy("--map", "127.0.0.1:%d=127.0.0.1:%d" % (cls.closed, cls.echo.port),
                          "--map", "backend.test:443=127.0.0.1:%d" % cls.echo.port)

    @classmethod
    def tearDownClass(cls):
        cls.proxy.close()
        cls.echo.close()

    def setUp(self):
        self.proxy.control("POST", "/reset", {})

    def test_connect_to_loopback_and_mapped_targets_tunnels_both_ways(self):
        for target, reached in (("127.0.0.1:%d" % self.echo.port, "127.0.0.1:%d" % self.echo.port),
                                ("127.0.0.1:%d" % self.closed, "127.0.0.1:%d" % self.echo.port),
                                ("backend.test:443", "127.0.0.1:%d" % self.echo.port)):
            with self.subTest(target=target), self.proxy.open() as connection:
                status, _ = connect_request(connection, target)
                self.assertEqual(status, 200)
                self.assertEqual(echo_round(connection), b"echo:hello")
        tunnels = self.proxy.tunnels()
        self.assertEqual([t["target"] for t in tunnels],
                         ["127.0.0.1:%d" % self.echo.port, "127.0.0.1:%d" % self.closed, "backend.test:443"])
        self.assertTrue(all(t["reached"] == "127.0.0.1:%d" % self.echo.port for t in tunnels))
        self.assertTrue(all(t["user_agent"] == "selftest-agent" and t["mode"] == "connect" for t in tunnels))
        self.assertEqual(tunnels[0]["bytes_up"], 5)
        self.assertEqual(tunnels[0]["bytes_down"], 10)

    def test_other_targets_are_refused_without_any_connection(self):
        # An echo and a proxy of its own: a tunnel of another case may still reach the shared
        # echo after that case ended, and would be counted here.
        echo, proxy = isolated_pair()
        try:
            for target in ("10.1.2.3:443", "example.com:443", "backend.test:444", "[::1]:%d" % echo.port):
                with self.subTest(target=target), proxy.open() as connection:
                    status, _ = connect_request(connection, target)
                    self.assertEqual(status, 403)
            self.assertEqual(echo.connections, 0)
            self.assertTrue(all(t["reached"] is None and t["status"] == 403 for t in proxy.tunnels()))
        finally:
            proxy.close()
            echo.close()

    def test_closed_loopback_port_gives_502(self):
        with self.proxy.open() as connection:
            status, _ = connect_request(connection, "127.0.0.1:%d" % closed_port())
        self.assertEqual(status, 502)

    def test_faults(self):
        target = "127.0.0.1:%d" % self.echo.port
        self.proxy.control("POST", "/fault", {"fault": "502"})
        with self.proxy.open() as connection:
            self.assertEqual(connect_request(connection, target)[0], 502)
        self.proxy.control("POST", "/fault", {"fault": "drop"})
        with self.proxy.open() as connection:
            self.assertEqual(connect_request(connection, target)[0], None)
        self.proxy.control("POST", "/fault", {"fault": "garbage"})
        with self.proxy.open() as connection:
            connection.sendall(("CONNECT %s HTTP/1.1\r\n\r\n" % target).encode())
            self.assertFalse(read_head(connection).startswith(b"HTTP/"))
        self.proxy.control("POST", "/fault", {"fault": "stall"})
        with self.proxy.open() as connection:
            connection.settimeout(0.3)
            connection.sendall(("CONNECT %s HTTP/1.1\r\n\r\n" % target).encode())
            with self.assertRaises(socket.timeout):
                connection.recv(1)
            self.proxy.control("POST", "/release", {})
            connection.settimeout(TIMEOUT)
            self.assertEqual(connection.recv(1), b"")
        self.proxy.control("POST", "/fault", {"fault": "refuse"})
        with self.assertRaises(ConnectionRefusedError):
            self.proxy.open()
        self.proxy.control("POST", "/reset", {})
        with self.proxy.open() as connection:
            self.assertEqual(connect_request(connection, target)[0], 200)


class ConnectCredentialTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.echo = Echo()
        cls.proxy = Proxy("--user", "u", "--password", PASSWORD)

    @classmethod
    def tearDownClass(cls):
        cls.proxy.close()
        cls.echo.close()

    def setUp(self):
        self.proxy.control("POST", "/reset", {})

    def test_challenge_then_credentials_on_the_same_connection(self):
        target = "127.0.0.1:%d" % self.echo.port
        with self.proxy.open() as connection:
            status, head = connect_request(connection, target)
            self.assertEqual(status, 407)
            self.assertIn(b'Proxy-Authenticate: Basic realm="qellan-test"', head)
            status, _ = connect_request(connection, target, b"u:" + PASSWORD.encode("latin-1"))
            self.assertEqual(status, 200)
            self.assertEqual(echo_round(connection), b"echo:hello")
        first, second = self.proxy.tunnels()
        self.assertEqual((first["status"], first["auth_ok"], first["user"]), (407, False, None))
        self.assertEqual((second["status"], second["auth_ok"], second["user"], second["password_form"]),
                         (200, True, "u", "latin-1"))

    def test_password_forms(self):
        target = "127.0.0.1:%d" % self.echo.port
        cases = ((b"u:" + PASSWORD.encode("utf-8"), 200, "utf-8"),
                 (b"u:" + PASSWORD.encode("latin-1"), 200, "latin-1"),
                 (b"u:wrong", 407, None),
                 (b"v:" + PASSWORD.encode("utf-8"), 407, "utf-8"),
                 (b"no-colon", 407, None))
        for credential, expected, form in cases:
            with self.subTest(credential=credential), self.proxy.open() as connection:
                status, _ = connect_request(connection, target, credential)
                self.assertEqual(status, expected)
                self.assertEqual(self.proxy.tunnels()[-1]["password_form"], form)

    def test_auth_loop_never_accepts(self):
        self.proxy.control("POST", "/fault", {"fault": "auth_loop"})
        with self.proxy.open() as connection:
            for _ in range(3):
                status, _ = connect_request(connection, "127.0.0.1:%d" % self.echo.port,
                                            b"u:" + PASSWORD.encode("utf-8"))
                self.assertEqual(status, 407)


class SocksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.echo = Echo()
        cls.closed = closed_port()
        mapping = ("--map", "127.0.0.1:%d=127.0.0.1:%d" % (cls.closed, cls.echo.port),
                   "--map", "backend.test:443=127.0.0.1:%d" % cls.echo.port)
        cls.open_proxy = Proxy("--mode", "socks5", *mapping)
        cls.locked_proxy = Proxy("--mode", "socks5", "--user", "u", "--password", PASSWORD, *mapping)

    @classmethod
    def tearDownClass(cls):
        cls.open_proxy.close()
        cls.locked_proxy.close()
        cls.echo.close()

    def setUp(self):
        self.open_proxy.control("POST", "/reset", {})
        self.locked_proxy.control("POST", "/reset", {})

    def test_ipv4_and_domain_targets_without_credentials(self):
        for host, port, kind in (("127.0.0.1", self.echo.port, "ipv4"), ("127.0.0.1", self.closed, "ipv4"),
                                 ("backend.test", 443, "name")):
            with self.subTest(host=host, port=port), self.open_proxy.open() as connection:
                self.assertEqual(socks_connect(connection, host, port), 0)
                self.assertEqual(echo_round(connection), b"echo:hello")
                tunnel = self.open_proxy.tunnels()[-1]
                self.assertEqual((tunnel["target"], tunnel["address_type"], tunnel["method"]),
                                 ("%s:%d" % (host, port), kind, 0))
                self.assertEqual(tunnel["reached"], "127.0.0.1:%d" % self.echo.port)

    def test_refused_targets_get_reply_2_without_any_connection(self):
        echo, proxy = isolated_pair("--mode", "socks5")
        try:
            for host, port in (("10.0.0.1", 80), ("example.com", 443), ("backend.test", 8443)):
                with self.subTest(host=host), proxy.open() as connection:
                    self.assertEqual(socks_connect(connection, host, port), 2)
            self.assertEqual(echo.connections, 0)
        finally:
            proxy.close()
            echo.close()

    def test_credentials_demand_method_2(self):
        with self.locked_proxy.open() as connection:
            self.assertEqual(socks_connect(connection, "127.0.0.1", self.echo.port, methods=(0,)), ("method", 0xFF))
        cases = ((PASSWORD.encode("latin-1"), 0, "latin-1"), (PASSWORD.encode("utf-8"), 0, "utf-8"),
                 (b"nope", ("auth", 1), None))
        for password, expected, form in cases:
            with self.subTest(password=password), self.locked_proxy.open() as connection:
                result = socks_connect(connection, "backend.test", 443, methods=(0, 2), credentials=(b"u", password))
                self.assertEqual(result, expected)
                tunnel = self.locked_proxy.tunnels()[-1]
                self.assertEqual((tunnel["method"], tunnel["user"], tunnel["password_form"]), (2, "u", form))
                if expected == 0:
                    self.assertEqual(echo_round(connection), b"echo:hello")

    def test_faults(self):
        self.open_proxy.control("POST", "/fault", {"fault": "502"})
        with self.open_proxy.open() as connection:
            self.assertEqual(socks_connect(connection, "127.0.0.1", self.echo.port), 1)
        self.open_proxy.control("POST", "/fault", {"fault": "garbage"})
        with self.open_proxy.open() as connection:
            connection.sendall(bytes((5, 1, 0)))
            self.assertNotEqual(exact(connection, 2), bytes((5, 0)))


if __name__ == "__main__":
    unittest.main()
