#!/usr/bin/python3
"""Fake "mutool" and "soffice" for the document converter's tests, chosen by the name it is
run under (tests link it as both, first on PATH). Driven by environment variables:

QELLAN_FAKE_TOOL_LOG      file that gets one JSON line per run when it ends: the tool, its
                          argument list, its start and end (monotonic seconds) and its exit code
QELLAN_FAKE_MUTOOL_INFO   file whose text "info" and "run" print on standard output
QELLAN_FAKE_MEASURE_SIZE  "WxH" of the measuring render (the output named "tmpPdfConvert.png")
QELLAN_FAKE_DRAW_SIZE     "WxH" of every other render; by default the size asked (-w, -h)
QELLAN_FAKE_DRAW_MODE     "png" (default), "none" (writes nothing), "empty" (an empty file),
                          "junk" (bytes that are no picture)
QELLAN_FAKE_<TOOL>_EXIT   exit code (TOOL: MUTOOL or SOFFICE); soffice writes its PDF only at 0
QELLAN_FAKE_SOFFICE_MODE  "pdf" (default) or "none" (exits 0 and writes no PDF)
QELLAN_FAKE_<TOOL>_WAIT   a path: the run writes its process id to <path>.started, then waits
                          until <path> exists before it goes on
QELLAN_FAKE_<TOOL>_DELAY  milliseconds the run takes, so that overlaps would show
"""
import json
import os
import struct
import sys
import time
import zlib


def env(name, default=""):
    return os.environ.get(name, default)


def png(width, height, rgb=(90, 140, 200)):
    """An opaque PNG of one colour."""
    row = b"\x00" + bytes(rgb) * width
    raw = row * height

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1))
            + chunk(b"IEND", b""))


def size(text):
    width, height = text.lower().split("x")
    return int(width), int(height)


def option(arguments, name):
    if name in arguments:
        index = arguments.index(name)
        if index + 1 < len(arguments):
            return arguments[index + 1]
    return None


def write_render(arguments):
    out = option(arguments, "-o")
    if out is None:
        return
    mode = env("QELLAN_FAKE_DRAW_MODE", "png")
    if mode == "none":
        return
    with open(out, "wb") as f:
        if mode == "empty":
            return
        if mode == "junk":
            f.write(b"this is no picture\n" * 4)
            return
        wanted = env("QELLAN_FAKE_MEASURE_SIZE") if out.endswith("tmpPdfConvert.png") else ""
        wanted = wanted or env("QELLAN_FAKE_DRAW_SIZE")
        if wanted:
            width, height = size(wanted)
        else:
            width, height = int(option(arguments, "-w") or 1), int(option(arguments, "-h") or 1)
        f.write(png(max(1, width), max(1, height)))


def mutool(arguments):
    if arguments and arguments[0] in ("info", "run"):
        info = env("QELLAN_FAKE_MUTOOL_INFO")
        if info:
            with open(info, "rb") as f:
                sys.stdout.buffer.write(f.read())
    elif arguments and arguments[0] == "draw":
        write_render(arguments)


def soffice(arguments):
    if env("QELLAN_FAKE_SOFFICE_MODE", "pdf") == "none":
        return
    outdir = option(arguments, "--outdir")
    if outdir is None or not arguments:
        return
    base = os.path.splitext(os.path.basename(arguments[-1]))[0]
    with open(os.path.join(outdir, base + ".pdf"), "wb") as f:
        f.write(b"%PDF-1.4\n% made by the fake soffice\n%%EOF\n")


def main():
    tool = os.path.basename(sys.argv[0])
    arguments = sys.argv[1:]
    key = "MUTOOL" if tool == "mutool" else "SOFFICE"
    start = time.monotonic()
    wait = env("QELLAN_FAKE_%s_WAIT" % key)
    if wait:
        with open(wait + ".started", "w") as f:
            f.write(str(os.getpid()))
        while not os.path.exists(wait):
            time.sleep(0.01)
    delay = int(env("QELLAN_FAKE_%s_DELAY" % key, "0") or 0)
    if delay > 0:
        time.sleep(delay / 1000.0)
    code = int(env("QELLAN_FAKE_%s_EXIT" % key, "0") or 0)
    if tool == "mutool":
        mutool(arguments)
    elif code == 0:
        soffice(arguments)
    log = env("QELLAN_FAKE_TOOL_LOG")
    if log:
        line = json.dumps({"tool": tool, "args": arguments, "start": start, "end": time.monotonic(),
                           "exit": code})
        with open(log, "a", encoding="utf-8") as f:
            f.write(line + "\n")
    return code


if __name__ == "__main__":
    sys.exit(main())
