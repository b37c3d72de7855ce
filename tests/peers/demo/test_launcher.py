"""The demo launcher (tests/peers/demo/launcher.py), run as the demo script runs
it: its one READY line, the files it writes, the world both peers serve, and the end of both
peers on every way the launcher is told to stop."""

import base64
import http.client
import json
import os
import signal
import socket
import ssl
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

LAUNCHER = Path(__file__).resolve().parent / "launcher.py"
SOURCE = LAUNCHER.parents[3]
TESTS = LAUNCHER.parents[2]
# Bounds for a loaded machine, never timings.
START_TIMEOUT = 90
END_TIMEOUT = 20


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A child that ended but was not reaped yet is no longer running.
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_gone(pids, timeout=END_TIMEOUT):
    deadline = time.monotonic() + timeout
    while any(alive(p) for p in pids):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class Launch:
    """One launcher run in a fresh state folder, its standard input a pipe held here."""

    def __init__(self, state=None, package=None):
        self.folder = tempfile.TemporaryDirectory(prefix="demo-launcher-selftest-")
        self.state = Path(state) if state else Path(self.folder.name) / "state"
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        env["PYTHONPATH"] = os.pathsep.join(p for p in (str(TESTS), os.environ.get("PYTHONPATH")) if p)
        extra = []
        if package is not None:
            path = Path(self.folder.name) / "DemoTable.dat"
            path.write_bytes(package)
            extra = ["--package", str(path)]
        self.process = subprocess.Popen(["/usr/bin/python3", "-m", "peers.demo.launcher", "--state", str(self.state)] + extra,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env, cwd=self.folder.name)
        self.demo = None

    def ready(self):
        """The READY line's path, with demo.json read; the launcher's output on failure."""
        line = self.process.stdout.readline().decode("utf-8")
        if not line.startswith("DEMO READY "):
            self.process.wait(START_TIMEOUT)
            raise AssertionError("no READY line: %r %r" % (line, self.process.stderr.read()))
        path = line[len("DEMO READY "):].rstrip("\n")
        self.demo = json.loads(Path(path).read_text(encoding="utf-8"))
        return path, line

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(END_TIMEOUT)
        if self.demo:
            for pid in self.demo["pids"]:
                if alive(pid):
                    os.kill(pid, signal.SIGKILL)
        for pipe in (self.process.stdin, self.process.stdout, self.process.stderr):
            pipe.close()
        self.folder.cleanup()


class LauncherTest(unittest.TestCase):
    def launch(self, state=None, package=None):
        run = Launch(state, package)
        self.addCleanup(run.close)
        return run

    def api_raw(self, demo, path, body):
        deployment = json.loads(Path(demo["deployment"]).read_text(encoding="utf-8"))
        host, port = deployment["api_hosts"][0].split(":")
        context = ssl.create_default_context(cafile=deployment["extra_ca_file"])
        connection = http.client.HTTPSConnection(host, int(port), context=context, timeout=END_TIMEOUT)
        credential = "%s:%s" % (deployment["api_user"], deployment["api_password"])
        try:
            connection.request("POST", "/api/" + path, json.dumps(body).encode("utf-8"),
                               {"Authorization": "Basic " + base64.b64encode(credential.encode()).decode(),
                                "Content-Type": "application/json"})
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def api(self, demo, path, body):
        deployment = json.loads(Path(demo["deployment"]).read_text(encoding="utf-8"))
        host, port = deployment["api_hosts"][0].split(":")
        context = ssl.create_default_context(cafile=deployment["extra_ca_file"])
        connection = http.client.HTTPSConnection(host, int(port), context=context, timeout=END_TIMEOUT)
        credential = "%s:%s" % (deployment["api_user"], deployment["api_password"])
        try:
            connection.request("POST", "/api/" + path, json.dumps(body).encode("utf-8"),
                               {"Authorization": "Basic " + base64.b64encode(credential.encode()).decode(),
                                "Content-Type": "application/json"})
            answer = connection.getresponse()
            return answer.status, json.loads(answer.read() or b"{}")
        finally:
            connection.close()

    def room_peer(self, demo, command):
        with socket.create_connection(("127.0.0.1", demo["roomserver"]["control_port"]), timeout=END_TIMEOUT) as s:
            stream = s.makefile("rwb")
            stream.write(json.dumps(command).encode() + b"\n")
            stream.flush()
            return json.loads(stream.readline())

    def test_ready_files_and_the_world_both_peers_serve(self):
        run = self.launch()
        path, line = run.ready()
        demo = run.demo
        self.assertEqual(line, "DEMO READY %s\n" % path)
        self.assertTrue(os.path.isabs(path))
        self.assertEqual(Path(path), run.state / "demo.json")
        self.assertEqual(sorted(demo), ["backend", "ca", "deployment", "pids", "roomserver"])
        self.assertEqual(sorted(demo["backend"]), ["control_port", "https_port", "pid"])
        self.assertEqual(sorted(demo["roomserver"]), ["control_port", "pid", "ports"])
        ports = demo["roomserver"]["ports"]
        self.assertEqual(sorted(ports), ["audio", "file", "logical", "video"])
        every_port = [demo["backend"]["https_port"], demo["backend"]["control_port"],
                      demo["roomserver"]["control_port"]] + list(ports.values())
        self.assertTrue(all(isinstance(p, int) and 0 < p < 65536 for p in every_port), every_port)
        self.assertEqual(len(set(every_port)), len(every_port))
        self.assertEqual(demo["pids"], [demo["backend"]["pid"], demo["roomserver"]["pid"]])
        self.assertTrue(all(alive(p) for p in demo["pids"]))
        self.assertTrue(Path(demo["ca"]).is_file())

        # The deployment copy: the tree's settings, with the back end and its CA in place.
        copy = json.loads(Path(demo["deployment"]).read_text(encoding="utf-8"))
        source = json.loads((SOURCE / "config" / "deployment.json").read_text(encoding="utf-8"))
        self.assertEqual(copy["api_hosts"], ["127.0.0.1:%d" % demo["backend"]["https_port"]])
        self.assertEqual(copy["extra_ca_file"], demo["ca"])
        self.assertEqual({k: v for k, v in copy.items() if k not in ("api_hosts", "extra_ca_file")},
                         {k: v for k, v in source.items() if k not in ("api_hosts", "extra_ca_file")})

        # The account, over TLS verified with the copy's CA.
        status, _ = self.api(demo, "users/exists", {"email": "demo@example.test"})
        self.assertEqual(status, 200)
        status, login = self.api(demo, "users/login", {"user": {"email": "demo@example.test", "password": "Demo1234"}})
        self.assertEqual(status, 200)
        user = login["user"]
        self.assertEqual((user["nickname"], user["contact_room"]), ("demo", ""))
        # The code join names the room-server peer's ports and the key that peer speaks.
        status, join = self.api(demo, "rooms/sessioncodejoin", {"code": "demo_room", "protocol": "5.2", "auth_token": user["auth_token"]})
        self.assertEqual(status, 200)
        self.assertEqual({name: int(join[name]["port"]) for name in ports}, ports)
        self.assertEqual({join[name]["ip_address"] for name in ports}, {"127.0.0.1"})
        self.assertEqual((join["session"]["package_key"], join["room"]["name"]), ("DemoTable", "demo_room"))
        self.assertEqual(self.room_peer(demo, {"cmd": "ping"}), {"ok": True})
        status, _ = self.api(demo, "rooms/sessioncodejoin", {"code": "nosuch", "protocol": "5.2", "auth_token": user["auth_token"]})
        self.assertEqual(status, 404)
        status, room = self.api(demo, "rooms/list", {"auth_token": user["auth_token"]})
        self.assertEqual([(r["id"], r["meeting_code"], r["package_key"]) for r in room["rooms"]],
                         [("42", "demo_room", "DemoTable")])

    def test_the_demo_package_is_served_from_the_bundle_store(self):
        package = b"qres" + bytes(range(256)) * 8
        run = self.launch(package=package)
        run.ready()
        version = (LAUNCHER.parent / "DemoTable" / "version.info").read_text(encoding="utf-8").split()[0]
        ask = lambda v: self.api_raw(run.demo, "packages/getlastversion",
                                     {"package": {"package_key": "DemoTable", "version": v}})
        self.assertEqual(ask("0.0.0"), (200, package))
        self.assertEqual(ask(version)[0], 404)

    def test_both_peers_end_and_the_launcher_exits_0_on_each_stop(self):
        # (how the launcher is told to stop)
        stops = {
            "standard input closes": lambda run: run.process.stdin.close(),
            "SIGTERM": lambda run: run.process.send_signal(signal.SIGTERM),
            "SIGINT": lambda run: run.process.send_signal(signal.SIGINT),
        }
        # One state folder for every run: a later run's files are its own.
        folder = tempfile.TemporaryDirectory(prefix="demo-launcher-selftest-")
        self.addCleanup(folder.cleanup)
        earlier = []
        for name, stop in stops.items():
            with self.subTest(stop=name):
                run = self.launch(Path(folder.name) / "state")
                run.ready()
                pids = run.demo["pids"]
                self.assertFalse(set(pids) & set(earlier), "demo.json of an earlier run")
                earlier += pids
                stop(run)
                self.assertEqual(run.process.wait(END_TIMEOUT), 0, run.process.stderr.read())
                self.assertTrue(wait_gone(pids), [p for p in pids if alive(p)])

    def test_a_state_folder_that_cannot_be_made_fails_clearly(self):
        folder = tempfile.TemporaryDirectory(prefix="demo-launcher-selftest-")
        self.addCleanup(folder.cleanup)
        blocker = Path(folder.name) / "file"
        blocker.write_text("not a folder")
        run = self.launch(blocker / "state")
        self.assertEqual(run.process.wait(START_TIMEOUT), 1)
        self.assertEqual(run.process.stdout.read(), b"")
        self.assertIn(b"demo launcher: ", run.process.stderr.read())


if __name__ == "__main__":
    unittest.main()
