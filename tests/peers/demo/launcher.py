#!/usr/bin/python3
"""Starts the demo world: the fake back end and the room-server peer on 127.0.0.1, both
reading world.json beside this file.

Start:  python3 -m peers.demo.launcher --state DIR [--package FILE]

FILE is the built demo package bundle (DemoTable.dat): the back end's bundle store serves
it as "DemoTable" at the version of DemoTable/version.info, so a client without the package
fetches it before the join, as it fetches every package.

DIR (made when absent) receives the peers' files, then:
  DIR/deployment.json  a copy of config/deployment.json with "api_hosts" ["127.0.0.1:P"] and
                       the back end's CA as "extra_ca_file", for QELLAN_DEPLOYMENT_JSON;
  DIR/demo.json        {"backend": {"https_port", "control_port", "pid"},
                        "roomserver": {"control_port", "pid",
                                       "ports": {"logical", "audio", "video", "file"}},
                        "ca": path, "deployment": path of the copy, "pids": [both pids]}.
Then it prints the one line "DEMO READY <absolute path of demo.json>".

The room-server peer's channel ports go into the back end's join answers. Both peers end,
each by its pid (SIGTERM, then SIGKILL when it outlives a bounded wait), when the standard
input closes or on SIGTERM or SIGINT; the launcher then exits 0. A failure is said on
standard error, whatever was started is ended, and the exit code is 1.
"""

import argparse
import base64
import json
import os
import selectors
import signal
import subprocess
import sys
import time
from pathlib import Path

from .. import serving

HERE = Path(__file__).resolve().parent
PACKAGE_KEY = "DemoTable"
TESTS = HERE.parents[1]
SOURCE = TESTS.parent
WORLD = HERE / "world.json"
PYTHON = "/usr/bin/python3"
HOST = "127.0.0.1"
# The room-server peer's channels by the names the join answer gives them.
CHANNELS = {"logical": 0, "audio": 1, "video": 2, "file": 4}
# Bounds, not timings: a peer start on a loaded machine, and a peer's own end after SIGTERM.
START_TIMEOUT_S = 60.0
END_TIMEOUT_S = 5.0


class LaunchError(Exception):
    pass


def peer_environment():
    env = dict(os.environ)
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    env["PYTHONPATH"] = os.pathsep.join(p for p in (str(TESTS), env.get("PYTHONPATH", "")) if p)
    # The back end checks the API credential of the tree's own settings, which the copy keeps.
    env.pop("QELLAN_DEPLOYMENT_JSON", None)
    return env


def start_peer(module, arguments, stdout):
    # Standard input stays a pipe held here: if the launcher dies without ending them, the
    # peers see it close and end by themselves.
    try:
        return subprocess.Popen([PYTHON, "-m", "peers." + module] + arguments, stdin=subprocess.PIPE,
                                stdout=stdout, stderr=None, env=peer_environment(), cwd=str(TESTS))
    except OSError as error:
        raise LaunchError("cannot start the %s peer: %s" % (module, error))


def wait_for_file(process, path, name):
    deadline = time.monotonic() + START_TIMEOUT_S
    while not path.exists():
        if process.poll() is not None:
            raise LaunchError("the %s ended (exit %s) before writing %s" % (name, process.returncode, path.name))
        if time.monotonic() > deadline:
            raise LaunchError("the %s wrote no %s within %d s" % (name, path.name, START_TIMEOUT_S))
        time.sleep(0.05)
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise LaunchError("cannot read %s: %s" % (path, error))


def read_first_line(process, name):
    deadline = time.monotonic() + START_TIMEOUT_S
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    data = b""
    try:
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0:
                raise LaunchError("no start line from the %s within %d s" % (name, START_TIMEOUT_S))
            if selector.select(min(left, 0.2)):
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    process.wait(timeout=END_TIMEOUT_S)
                    raise LaunchError("the %s ended (exit %s) before its start line" % (name, process.returncode))
                data += chunk
    finally:
        selector.close()
    try:
        return json.loads(data.split(b"\n", 1)[0].decode("utf-8"))
    except ValueError as error:
        raise LaunchError("the %s's start line is not JSON: %s" % (name, error))


def control(port, method, path, body=None):
    """One request to the back end's plain-HTTP control port; the parsed answer."""
    import http.client
    connection = http.client.HTTPConnection(HOST, port, timeout=START_TIMEOUT_S)
    try:
        payload = json.dumps(body).encode("utf-8") if body is not None else b""
        connection.request(method, path, payload, {"Content-Type": "application/json"})
        answer = connection.getresponse()
        value = json.loads(answer.read().decode("utf-8") or "{}")
    except (OSError, ValueError) as error:
        raise LaunchError("the back end's control port did not answer %s %s: %s" % (method, path, error))
    finally:
        connection.close()
    if answer.status != 200 or not value.get("ok", True):
        raise LaunchError("the back end refused %s %s: %s" % (method, path, value))
    return value


def write_json(path, value):
    serving.write_whole(path, json.dumps(value, indent=2) + "\n")


def end_peer(process):
    """SIGTERM by pid, a bounded wait, then SIGKILL."""
    if process is None or process.poll() is not None:
        return
    try:
        os.kill(process.pid, signal.SIGTERM)
        process.wait(timeout=END_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass
    finally:
        for pipe in (process.stdin, process.stdout):
            if pipe is not None:
                try:
                    pipe.close()
                except OSError:
                    pass


def package_entry(package):
    """The bundle store's entry of the demo package: its version and bytes."""
    try:
        version = (HERE / PACKAGE_KEY / "version.info").read_text(encoding="utf-8").splitlines()[0].strip()
        data = Path(package).read_bytes()
    except (OSError, IndexError) as error:
        raise LaunchError("cannot read the demo package: %s" % error)
    return {"version": version, "base64": base64.b64encode(data).decode("ascii")}


def launch(state, started, package=None):
    """Starts both peers into `started` and writes the files; the path of demo.json."""
    backend_dir = state / "backend"
    backend_dir.mkdir(parents=True, exist_ok=True)
    # A state folder used before: nothing of the last run may be read as this one's.
    for stale in (backend_dir / "backend.json", state / "demo.json", state / "roomserver-record.jsonl"):
        stale.unlink(missing_ok=True)
    backend = start_peer("backend", ["--dir", str(backend_dir), "--world", str(WORLD)], subprocess.DEVNULL)
    started.append(backend)
    info = wait_for_file(backend, backend_dir / "backend.json", "back end")
    try:
        https_port, control_port = int(info["https_port"]), int(info["control_port"])
        ca = str(info["ca"])
    except (KeyError, TypeError, ValueError):
        raise LaunchError("backend.json lacks its ports or CA: %s" % info)

    rooms = start_peer("roomserver", ["--world", str(WORLD), "--record", str(state / "roomserver-record.jsonl")],
                       subprocess.PIPE)
    started.append(rooms)
    line = read_first_line(rooms, "room-server peer")
    try:
        ports = {name: int(line["ports"][str(channel)][0]) for name, channel in CHANNELS.items()}
        rooms_control = int(line["control"])
    except (KeyError, IndexError, TypeError, ValueError):
        raise LaunchError("the room-server peer's start line lacks its ports: %s" % line)

    world = {"servers": {name: {"ip_address": HOST, "port": str(port)} for name, port in ports.items()}}
    if package:
        world["bundles"] = {PACKAGE_KEY: package_entry(package)}
    control(control_port, "POST", "/world", world)

    try:
        deployment = json.loads((SOURCE / "config" / "deployment.json").read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise LaunchError("cannot read config/deployment.json: %s" % error)
    deployment["api_hosts"] = ["%s:%d" % (HOST, https_port)]
    deployment["extra_ca_file"] = ca
    deployment_path = state / "deployment.json"
    write_json(deployment_path, deployment)

    demo_path = state / "demo.json"
    write_json(demo_path, {
        "backend": {"https_port": https_port, "control_port": control_port, "pid": backend.pid},
        "roomserver": {"control_port": rooms_control, "pid": rooms.pid, "ports": ports},
        "ca": ca,
        "deployment": str(deployment_path),
        "pids": [backend.pid, rooms.pid],
    })
    return demo_path


def main(argv=None):
    parser = argparse.ArgumentParser(description="Starts the demo world's two peers on 127.0.0.1")
    parser.add_argument("--state", required=True, help="folder for the peers' files, deployment.json and demo.json")
    parser.add_argument("--package", help="the built DemoTable.dat, which the back end serves")
    options = parser.parse_args(argv)

    ending = serving.Ending((signal.SIGTERM, signal.SIGINT))

    started = []
    try:
        state = Path(options.state).resolve()
        state.mkdir(parents=True, exist_ok=True)
        demo_path = launch(state, started, options.package)
    except (LaunchError, OSError) as error:
        sys.stderr.write("demo launcher: %s\n" % error)
        for process in reversed(started):
            end_peer(process)
        return 1

    if not ending.is_set():
        sys.stdout.write("DEMO READY %s\n" % demo_path)
        sys.stdout.flush()
        ending.watch_stdin()
        ending.wait()
    for process in reversed(started):
        end_peer(process)
    return 0


if __name__ == "__main__":
    sys.exit(main())
