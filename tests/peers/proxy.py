#!/usr/bin/python3
"""Proxy peer of the client's tests: an HTTP CONNECT (RFC 7231, 4.3.6) or SOCKS 5 (RFC 1928,
with the user/password method of RFC 1929) proxy on 127.0.0.1, with a record of every tunnel.

Start:  python3 -m peers.proxy --dir D [--mode connect|socks5]
            [--user U --password P] [--map H:P=H2:P2 ...] [--keep-stdin]
(with tests/ as the working directory or on PYTHONPATH)

It listens on a free port of 127.0.0.1 and a plain-HTTP control port, and writes D/proxy.json:

    {"port": X, "control_port": C, "pid": 1234, "mode": "connect"}

It ends when its standard input closes (unless --keep-stdin) or on SIGTERM.

Targets: only 127.0.0.0/8 (given as an IPv4 address) and the targets of the map. Any other
target is refused before any connection or name look-up: 403 Forbidden, or SOCKS reply 2.
"--map H:P=H2:P2" sends a tunnel asked for H:P (a name or an address) to H2:P2.

Credentials (--user): a CONNECT without valid Basic credentials gets 407 with a Basic
challenge (the connection stays open for the next try); SOCKS 5 demands method 2. A password
matches in its UTF-8 or its Latin-1 form; the record says which.

Control (plain HTTP on 127.0.0.1, JSON answers):
  GET  /record            -> {"tunnels": [...]}
  POST /reset             clears the record, the fault and the stalls; listens again
  POST /fault             {"fault": F}: "none", "refuse" (the listener closes), "502",
                          "stall" (requests held until /release or /reset), "drop" (the
                          connection closes once the request is read), "garbage" (garbage
                          instead of the answer), "auth_loop" (credentials never accepted)
  POST /release           releases every stalled connection (they are then closed)

Record entry: {"seq", "mode", "target" ("host:port" as asked), "address_type" ("name",
"ipv4", "ipv6" for SOCKS; "text" for CONNECT), "reached" ("host:port" connected, or null),
"status" (the HTTP status or SOCKS reply sent), "user" (or null), "auth_ok", "password_form"
("utf-8", "latin-1" or null), "methods" (SOCKS methods offered), "method" (chosen),
"user_agent", "bytes_up" (client to target), "bytes_down"}.
"""

import argparse
import base64
import ipaddress
import json
import os
import select
import socket
import struct
import sys
import threading
import http.server
from pathlib import Path

from . import serving

SOCKS_VERSION = 5
REPLY_OK = 0
REPLY_FAILURE = 1
REPLY_NOT_ALLOWED = 2
REPLY_REFUSED = 5
REPLY_COMMAND = 7
REPLY_ADDRESS_TYPE = 8
GARBAGE = b"\x00\xff\x13garbage\r\n\x7f\x01\x02"
MAX_HEADER = 65536


class Peer:
    def __init__(self, mode, user, password, mapping):
        self.mode = mode
        self.user = user
        self.password = password
        self.mapping = mapping
        self.lock = threading.Lock()
        self.tunnels = []
        self.fault = "none"
        self.release_event = threading.Event()
        self.stopping = threading.Event()
        self.listener = None
        self.port = 0

    # ---- record -------------------------------------------------------------------------
    def new_entry(self, **fields):
        entry = {"seq": 0, "mode": self.mode, "target": None, "address_type": None, "reached": None,
                 "status": None, "user": None, "auth_ok": None, "password_form": None, "methods": None,
                 "method": None, "user_agent": None, "bytes_up": 0, "bytes_down": 0}
        entry.update(fields)
        with self.lock:
            entry["seq"] = len(self.tunnels) + 1
            self.tunnels.append(entry)
        return entry

    def update(self, entry, **fields):
        with self.lock:
            entry.update(fields)

    def record(self):
        with self.lock:
            return [dict(e) for e in self.tunnels]

    def current_fault(self):
        with self.lock:
            return self.fault

    # ---- credentials --------------------------------------------------------------------
    def password_form(self, given):
        """'utf-8' or 'latin-1' for the form of the configured password that matches, else None."""
        if given == self.password.encode("utf-8"):
            return "utf-8"
        try:
            if given == self.password.encode("latin-1"):
                return "latin-1"
        except UnicodeEncodeError:
            pass
        return None

    def user_matches(self, given):
        if given == self.user.encode("utf-8"):
            return True
        try:
            return given == self.user.encode("latin-1")
        except UnicodeEncodeError:
            return False

    # ---- targets ------------------------------------------------------------------------
    def resolve(self, host, port):
        """The (host, port) to connect to, or None when the target is refused. No name is
        looked up: a target is a mapped one or a loopback IPv4 address."""
        key = "%s:%d" % (host, port)
        if key in self.mapping:
            mapped_host, mapped_port = self.mapping[key]
            return mapped_host, mapped_port
        try:
            address = ipaddress.ip_address(host)
        except ValueError:
            return None
        if address.version == 4 and address in ipaddress.ip_network("127.0.0.0/8"):
            return host, port
        return None

    # ---- listener -----------------------------------------------------------------------
    def listen(self, port=0):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", port))
        listener.listen(64)
        self.listener = listener
        self.port = listener.getsockname()[1]
        threading.Thread(target=self.accept_loop, args=(listener,), daemon=True).start()

    def close_listener(self):
        listener, self.listener = self.listener, None
        if listener is not None:
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()

    def accept_loop(self, listener):
        while not self.stopping.is_set():
            try:
                client, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def serve(self, client):
        try:
            client.settimeout(30)
            if self.mode == "socks5":
                self.serve_socks(client)
            else:
                self.serve_connect(client)
        except (OSError, ValueError, ConnectionError):
            pass
        finally:
            try:
                client.close()
            except OSError:
                pass

    def hold(self):
        """A stalled answer: until released, reset or stopped."""
        with self.lock:
            event = self.release_event
        while not self.stopping.is_set() and not event.wait(0.1):
            pass

    # ---- HTTP CONNECT -------------------------------------------------------------------
    def read_head(self, client, buffered):
        while b"\r\n\r\n" not in buffered:
            if len(buffered) > MAX_HEADER:
                return None, b""
            data = client.recv(4096)
            if not data:
                return None, b""
            buffered += data
        head, rest = buffered.split(b"\r\n\r\n", 1)
        return head, rest

    @staticmethod
    def answer(client, status, reason, headers=()):
        lines = ["HTTP/1.1 %d %s" % (status, reason)] + list(headers) + ["Content-Length: 0", "", ""]
        client.sendall("\r\n".join(lines).encode("latin-1"))

    def serve_connect(self, client):
        buffered = b""
        while True:
            head, buffered = self.read_head(client, buffered)
            if head is None:
                return
            lines = head.decode("latin-1").split("\r\n")
            parts = lines[0].split(" ")
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            entry = self.new_entry(user_agent=headers.get("user-agent"), address_type="text")
            fault = self.current_fault()
            if fault == "stall":
                self.hold()
                return
            if fault == "drop":
                return
            if fault == "garbage":
                client.sendall(GARBAGE)
                return
            if len(parts) != 3 or parts[0].upper() != "CONNECT":
                self.update(entry, status=405)
                self.answer(client, 405, "Method Not Allowed", ["Allow: CONNECT"])
                continue
            target = parts[1]
            host, _, port_text = target.rpartition(":")
            host = host.strip("[]")
            self.update(entry, target=target)
            if self.user is not None:
                ok, user, form = self.check_basic(headers.get("proxy-authorization", ""))
                self.update(entry, user=user, auth_ok=ok, password_form=form)
                if not ok or fault == "auth_loop":
                    self.update(entry, status=407)
                    self.answer(client, 407, "Proxy Authentication Required",
                                ['Proxy-Authenticate: Basic realm="qellan-test"'])
                    continue
            if fault == "502":
                self.update(entry, status=502)
                self.answer(client, 502, "Bad Gateway")
                return
            try:
                port = int(port_text)
                if not 0 < port < 65536:
                    raise ValueError
            except ValueError:
                self.update(entry, status=400)
                self.answer(client, 400, "Bad Request")
                return
            destination = self.resolve(host, port)
            if destination is None:
                self.update(entry, status=403)
                self.answer(client, 403, "Forbidden")
                return
            upstream = self.connect(destination)
            if upstream is None:
                self.update(entry, status=502)
                self.answer(client, 502, "Bad Gateway")
                return
            self.update(entry, status=200, reached="%s:%d" % destination)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.relay(client, upstream, entry, buffered)
            return

    def check_basic(self, header):
        """(matched, user name or None, password form or None)."""
        scheme, _, token = header.partition(" ")
        if scheme.lower() != "basic":
            return False, None, None
        try:
            raw = base64.b64decode(token.strip(), validate=True)
        except (ValueError, base64.binascii.Error):
            return False, None, None
        user, sep, password = raw.partition(b":")
        name = user.decode("utf-8", errors="replace")
        if not sep:
            return False, name, None
        form = self.password_form(password)
        return self.user_matches(user) and form is not None, name, form

    # ---- SOCKS 5 ------------------------------------------------------------------------
    @staticmethod
    def read_exact(client, count):
        data = b""
        while len(data) < count:
            chunk = client.recv(count - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    @staticmethod
    def socks_reply(client, code):
        client.sendall(struct.pack("!BBBB4sH", SOCKS_VERSION, code, 0, 1, b"\x00\x00\x00\x00", 0))

    def serve_socks(self, client):
        version, count = self.read_exact(client, 2)
        methods = list(self.read_exact(client, count))
        entry = self.new_entry(methods=methods)
        fault = self.current_fault()
        if fault == "stall":
            self.hold()
            return
        if fault == "drop":
            return
        if fault == "garbage":
            client.sendall(GARBAGE)
            return
        if version != SOCKS_VERSION:
            return
        wanted = 2 if self.user is not None else 0
        if wanted not in methods:
            self.update(entry, method=0xFF)
            client.sendall(bytes((SOCKS_VERSION, 0xFF)))
            return
        self.update(entry, method=wanted)
        client.sendall(bytes((SOCKS_VERSION, wanted)))
        if wanted == 2:
            sub_version, = self.read_exact(client, 1)
            user = self.read_exact(client, self.read_exact(client, 1)[0])
            password = self.read_exact(client, self.read_exact(client, 1)[0])
            form = self.password_form(password)
            ok = sub_version == 1 and self.user_matches(user) and form is not None and fault != "auth_loop"
            self.update(entry, user=user.decode("utf-8", errors="replace"), auth_ok=ok, password_form=form)
            client.sendall(bytes((1, 0 if ok else 1)))
            if not ok:
                return
        _, command, _, address_type = self.read_exact(client, 4)
        if address_type == 1:
            host = socket.inet_ntoa(self.read_exact(client, 4))
            kind = "ipv4"
        elif address_type == 3:
            host = self.read_exact(client, self.read_exact(client, 1)[0]).decode("utf-8", errors="replace")
            kind = "name"
        elif address_type == 4:
            host = socket.inet_ntop(socket.AF_INET6, self.read_exact(client, 16))
            kind = "ipv6"
        else:
            self.update(entry, status=REPLY_ADDRESS_TYPE)
            self.socks_reply(client, REPLY_ADDRESS_TYPE)
            return
        port, = struct.unpack("!H", self.read_exact(client, 2))
        target = ("[%s]:%d" if kind == "ipv6" else "%s:%d") % (host, port)
        self.update(entry, target=target, address_type=kind)
        if command != 1:
            self.update(entry, status=REPLY_COMMAND)
            self.socks_reply(client, REPLY_COMMAND)
            return
        if fault == "502":
            self.update(entry, status=REPLY_FAILURE)
            self.socks_reply(client, REPLY_FAILURE)
            return
        destination = None if kind == "ipv6" else self.resolve(host, port)
        if destination is None:
            self.update(entry, status=REPLY_NOT_ALLOWED)
            self.socks_reply(client, REPLY_NOT_ALLOWED)
            return
        upstream = self.connect(destination)
        if upstream is None:
            self.update(entry, status=REPLY_REFUSED)
            self.socks_reply(client, REPLY_REFUSED)
            return
        self.update(entry, status=REPLY_OK, reached="%s:%d" % destination)
        bound_host, bound_port = upstream.getsockname()[:2]
        client.sendall(struct.pack("!BBBB4sH", SOCKS_VERSION, REPLY_OK, 0, 1, socket.inet_aton(bound_host),
                                   bound_port))
        self.relay(client, upstream, entry, b"")

    # ---- tunnel -------------------------------------------------------------------------
    @staticmethod
    def connect(destination):
        try:
            return socket.create_connection(destination, timeout=10)
        except OSError:
            return None

    def relay(self, client, upstream, entry, pending):
        try:
            client.settimeout(None)
            upstream.settimeout(None)
            if pending:
                upstream.sendall(pending)
                self.add_bytes(entry, "bytes_up", len(pending))
            sockets = [client, upstream]
            while not self.stopping.is_set():
                readable, _, _ = select.select(sockets, [], [], 0.2)
                for source in readable:
                    data = source.recv(65536)
                    if not data:
                        return
                    if source is client:
                        upstream.sendall(data)
                        self.add_bytes(entry, "bytes_up", len(data))
                    else:
                        client.sendall(data)
                        self.add_bytes(entry, "bytes_down", len(data))
        except OSError:
            pass
        finally:
            upstream.close()

    def add_bytes(self, entry, key, count):
        with self.lock:
            entry[key] += count


class ControlHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, value, status=200):
        data = json.dumps(value).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if not length:
            return {}
        try:
            return json.loads(self.rfile.read(length).decode("utf-8"))
        except ValueError:
            return None

    def do_GET(self):
        peer = self.server.peer
        if self.path == "/record":
            return self.reply({"tunnels": peer.record()})
        return self.reply({"ok": False, "error": "unknown"}, 404)

    def do_POST(self):
        peer = self.server.peer
        value = self.body()
        if value is None:
            return self.reply({"ok": False, "error": "bad json"}, 400)
        if self.path == "/reset":
            with peer.lock:
                peer.tunnels = []
                peer.fault = "none"
            with peer.lock:
                peer.release_event.set()
                peer.release_event = threading.Event()
            if peer.listener is None:
                peer.listen(peer.port)
        elif self.path == "/fault":
            fault = value.get("fault", "none")
            if fault not in ("none", "refuse", "502", "stall", "drop", "garbage", "auth_loop"):
                return self.reply({"ok": False, "error": "unknown fault"}, 400)
            with peer.lock:
                peer.fault = fault
            if fault == "refuse":
                peer.close_listener()
            elif peer.listener is None:
                peer.listen(peer.port)
        elif self.path == "/release":
            with peer.lock:
                peer.release_event.set()
                peer.release_event = threading.Event()
        else:
            return self.reply({"ok": False, "error": "unknown"}, 404)
        return self.reply({"ok": True})


class ControlServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, peer):
        self.peer = peer
        super().__init__(address, ControlHandler)


def parse_map(items):
    mapping = {}
    for item in items or []:
        source, sep, target = item.partition("=")
        target_host, _, target_port = target.rpartition(":")
        if not sep or not target_host or not source.rpartition(":")[0]:
            raise SystemExit("bad --map value: %s" % item)
        host, _, port = source.rpartition(":")
        mapping["%s:%d" % (host, int(port))] = (target_host, int(target_port))
    return mapping


def main(argv=None):
    parser = argparse.ArgumentParser(description="Proxy peer of the client's tests")
    parser.add_argument("--dir", required=True, help="folder for proxy.json")
    parser.add_argument("--mode", choices=("connect", "socks5"), default="connect")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--map", action="append", help="H:P=H2:P2, repeated")
    parser.add_argument("--keep-stdin", action="store_true", help="do not end when standard input closes")
    options = parser.parse_args(argv)
    if (options.user is None) != (options.password is None):
        parser.error("--user and --password go together")

    peer = Peer(options.mode, options.user, options.password, parse_map(options.map))
    peer.listen()
    control = ControlServer(("127.0.0.1", 0), peer)
    threading.Thread(target=control.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    folder = Path(options.dir)
    folder.mkdir(parents=True, exist_ok=True)
    info = {"port": peer.port, "control_port": control.server_address[1], "pid": os.getpid(),
            "mode": options.mode}
    ending = serving.Ending()
    serving.publish(folder / "proxy.json", info)
    if not options.keep_stdin:
        ending.watch_stdin()
    ending.wait()
    peer.stopping.set()
    peer.release_event.set()
    peer.close_listener()
    control.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
