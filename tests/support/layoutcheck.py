#!/usr/bin/python3
"""The window layout check: reads the real client's widget tree through the layout probe
(tests/support/layoutprobe, preloaded into the client with QELLAN_LAYOUT_PROBE naming a
socket) and holds it against a screenshot of the same moment. It fails when

 - a visible widget lies partly outside the window;
 - two visible widgets that are not parent and child of each other overlap and both draw
   text or take input;
 - the screenshot holds text-like drawing (sharp edges, far from the background around them)
   where no visible widget is: pixels a hidden or moved widget left behind.

    python3 layoutcheck.py --probe <socket> --picture <window.png> [--title Qellan]

prints the faults and exits 1 when there are any. The tour calls check() on every page.
Only the standard library; the picture is an 8-bit RGB image with pixel(x, y), width, height
(the tour's reader).
"""

import json
import socket

# A neighbour this far apart in some channel makes an edge: text, a line, a widget's border.
# Backgrounds are pictures of smooth gradients or plain colours; dark text on a dark one
# still stands out by this much.
EDGE = 24
# Edge pixels outside every widget that a picture may hold (anti-aliased corners of frames).
STRAY_EDGES = 40
# Widgets and their frames draw a little outside their own rectangle (focus rings, shadows).
MARGIN = 2
DRAWS = ("text", "input")


def describe(probe_path, timeout=10):
    """The probe's answer: {"windows": [{"title", "name", "width", "height", "widgets"}]}."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        s.connect(probe_path)
        s.sendall(b"describe\n")
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    return json.loads(data.decode("utf-8"))


def window_of(description, title):
    """The visible top-level window of that title (the longest title starting with it)."""
    found = [w for w in description["windows"] if w["title"].startswith(title)]
    if not found:
        return None
    return max(found, key=lambda w: w["width"] * w["height"])


def _box(r):
    return (r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"])


def _intersection(a, b):
    x0, y0, x1, y1 = max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])
    return (x0, y0, x1, y1) if x0 < x1 and y0 < y1 else None


def _label(w):
    name = w["name"] or "(unnamed)"
    text = (" \"%s\"" % w["text"][:30]) if w["text"] else ""
    return "%s %s%s" % (w["class"], name, text)


def _ancestors(widgets):
    parents = {w["id"]: w["parent"] for w in widgets}

    def chain(i):
        out = set()
        while i in parents:
            i = parents[i]
            out.add(i)
        return out
    return {w["id"]: chain(w["id"]) for w in widgets}


def outside_faults(window):
    area = (0, 0, window["width"], window["height"])
    out = []
    for w in window["widgets"]:
        if w["scrolled"] or w["clip"]["w"] <= 0 or w["clip"]["h"] <= 0:
            continue
        box = _box(w["rect"])
        if box[0] < area[0] or box[1] < area[1] or box[2] > area[2] or box[3] > area[3]:
            out.append("%s lies partly outside the %dx%d window at %s" % (_label(w), area[2], area[3], box))
    return out


def overlap_faults(window):
    drawers = [w for w in window["widgets"] if w["kind"] in DRAWS and w["clip"]["w"] > 0 and w["clip"]["h"] > 0]
    ancestors = _ancestors(window["widgets"])
    out = []
    for i, a in enumerate(drawers):
        for b in drawers[i + 1:]:
            if a["id"] in ancestors[b["id"]] or b["id"] in ancestors[a["id"]]:
                continue
            common = _intersection(_box(a["clip"]), _box(b["clip"]))
            if common:
                out.append("%s and %s overlap at %s" % (_label(a), _label(b), common))
    return out


def _covered(window):
    """A row-wise mask of the pixels that some visible widget other than a container draws
    (its "ink": a label's text or picture, a check box's box and text, any other widget
    whole), or that a frame's border takes."""
    width, height = window["width"], window["height"]
    mask = [bytearray(width) for _ in range(height)]

    def cover(x0, y0, x1, y1):
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, width), min(y1, height)
        if x0 >= x1:
            return
        ones = b"\x01" * (x1 - x0)
        for y in range(y0, y1):
            mask[y][x0:x1] = ones

    def uncover(x0, y0, x1, y1):
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, width), min(y1, height)
        if x0 >= x1:
            return
        zeros = bytes(x1 - x0)
        for y in range(y0, y1):
            mask[y][x0:x1] = zeros

    kinds = {w["id"]: w["kind"] for w in window["widgets"]}
    ancestors = _ancestors(window["widgets"])
    # The widgets come in painting order. A container stacked above a drawing widget of
    # another branch (a panel floating over the table's canvas) owns its area from then on:
    # what shows there is its own children's drawing, or its background.
    for w in window["widgets"]:
        x0, y0, x1, y1 = _box(w["clip"])
        if x0 >= x1 or y0 >= y1:
            continue
        if w["kind"] == "container" and all(kinds.get(a, "container") == "container" for a in ancestors[w["id"]]):
            uncover(x0, y0, x1, y1)
        if w["kind"] != "container":
            # Only where it draws: a label's text, not the blank rest of its rectangle.
            ink = _box(w.get("ink", w["clip"]))
            cover(ink[0] - MARGIN, ink[1] - MARGIN, ink[2] + MARGIN, ink[3] + MARGIN)
            continue
        band = w.get("frame", 0)
        if band > 0:
            band += MARGIN
            cover(x0 - MARGIN, y0 - MARGIN, x1 + MARGIN, y0 + band)
            cover(x0 - MARGIN, y1 - band, x1 + MARGIN, y1 + MARGIN)
            cover(x0 - MARGIN, y0 - MARGIN, x0 + band, y1 + MARGIN)
            cover(x1 - band, y0 - MARGIN, x1 + MARGIN, y1 + MARGIN)
    return mask


def stale_faults(window, picture):
    """Edges drawn where no widget is: a widget that moved or hid and left its pixels."""
    if (picture.width, picture.height) != (window["width"], window["height"]):
        return ["the picture is %dx%d, the window %dx%d" % (picture.width, picture.height,
                                                            window["width"], window["height"])]
    mask = _covered(window)
    count, box = 0, None
    for y in range(picture.height - 1):
        row, below, covered = picture.rows[y], picture.rows[y + 1], mask[y]
        for x in range(picture.width - 1):
            if covered[x] or covered[x + 1] or mask[y + 1][x]:
                continue
            i = 3 * x
            here = row[i:i + 3]
            right, under = row[i + 3:i + 6], below[i:i + 3]
            if here == right and here == under:
                continue
            if max(abs(a - b) for a, b in zip(here, right)) > EDGE or \
               max(abs(a - b) for a, b in zip(here, under)) > EDGE:
                count += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    if count > STRAY_EDGES:
        return ["%d pixels of drawing where no visible widget is, within %s" % (count, box)]
    return []


def check(probe_path, picture, title="Qellan", keep=None):
    """Every fault of the window's layout against the picture; empty when it is right. With
    keep, the probe's answer is written to that file too."""
    description = describe(probe_path)
    if keep:
        with open(keep, "w") as f:
            json.dump(description, f, indent=1)
    window = window_of(description, title)
    if window is None:
        return ['no visible window titled "%s"' % title]
    return outside_faults(window) + overlap_faults(window) + stale_faults(window, picture)


def main(argv=None):
    import argparse
    import os
    import sys
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers", "demo"))
    import tour
    parser = argparse.ArgumentParser(description="Checks the client window's layout against a picture.")
    parser.add_argument("--probe", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--title", default="Qellan")
    args = parser.parse_args(argv)
    faults = check(args.probe, tour.read_png(args.picture), args.title)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    raise SystemExit(main())
