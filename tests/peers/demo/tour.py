#!/usr/bin/python3
"""The demo tour: drives the client's window on an X display by key and mouse, as a person
would, from the login to the table, and checks each step on the window's own pixels, its
title, the client's log and the fake back end's record.

    python3 tour.py --display :N --log <Log-0.txt> --demo <demo.json> --out <folder> [--pid P]
                    [--email E --password P] [--prefix guest-] [--probe <socket>]

The client runs already, on that display, signed out, against the demo world whose
demo.json the launcher wrote (the back end's control port is read from it). The pictures
login.png, login-typed.png, password.png, rooms.png and table.png, each after the prefix, are
left in the output folder. The demo account signs in unless another is given. With
--pid, a client that ends during the tour ends it at once. Ending the client is its
starter's work, which also sees its exit code. With --probe (the layout probe's socket, the
client started with tests/support/layoutprobe preloaded), the window layout check of
tests/support/layoutcheck.py runs on every picture, and the tour also walks the login's
error paths on the way, keeping their pictures: wrong-password.png, empty-address.png and
account.png.

Steps:
 1. the visible window "Qellan" and the home screen's login line; login.png;
 2. the address typed: login-typed.png differs from login.png inside the centred login
    panel and nowhere else; Return: the back end is asked whether the account exists;
 3. (with the probe: a wrong password, the error shown; back to the address step and
    CONNEXION on an empty address, its own error shown; an unknown address, the account-creation
    panel; its link back to the login, the address and Return again;)
    the password and Return: the sign-in with those credentials, the room-list line;
    rooms.png shows the title "Qellan" and a block of the room's logo colour in the window's
    left third, where the home package lists the rooms and login.png lacks it;
 4. a click at that block's centre: the join of room "42" by the room (rooms/join), the
    title "Qellan - demo_room";
 5. table.png: the demo table's red, green and grey where the log's last screen size puts
    them, no panel over the centre.
Exit status 0 when every step passed; 1 with the failed step's reason on stderr.

Only the standard library: PNGs are read here (import writes them as 8-bit RGB, "PNG24").
"""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import layoutcheck  # noqa: E402  (tests/support)

TITLE = "Qellan"
WRONG_PASSWORD = "Wrong-0000"
UNKNOWN_EMAIL = "nobody@example.test"
INVALID_EMAIL = "email est invalide"  # the login error for an address that is no address
EMAIL = "demo@example.test"
PASSWORD = "Demo1234"
ROOM_CODE = "demo_room"
ROOM_ID = "42"
LOGO = (20, 160, 90)
RED, GREEN, GREY = (255, 0, 0), (0, 255, 0), (128, 128, 128)
# The home package's lines (its scripts log them as they show each panel).
LOGIN_LINE = "<SCRIPT> HOME > login panel"
ROOMS_LINE = "<SCRIPT> HOME > room list"
LOGIN_PANEL = (504, 624)          # centred in the window
LOGO_BLOCK = 16
TOLERANCE = 8                     # per channel
# The panels place themselves one pixel off their exact centre; a rectangle check allows this.
SLACK = 2
# A blinking text cursor changes this many pixels at most inside a panel between two pictures.
CURSOR_PIXELS = 100
SCREEN_SIZE = re.compile(r"Screen size (\d+) (\d+)")

WINDOW_MS = 60000
STEP_MS = 60000
JOIN_MS = 120000


class TourError(Exception):
    pass


# ---------------------------------------------------------------------------------------
# Pictures


class Image:
    """An 8-bit RGB picture: rows of 3 bytes per pixel."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return tuple(row[3 * x:3 * x + 3])

    def contains(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height


def _unfilter(kind, line, prior, bpp):
    out = bytearray(line)
    if kind == 0:
        return out
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        up = prior[i]
        if kind == 1:
            out[i] = (out[i] + left) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + up) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            corner = prior[i - bpp] if i >= bpp else 0
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            out[i] = (out[i] + pred) & 0xFF
        else:
            raise TourError("PNG row filter %d unknown" % kind)
    return out


def read_png(path):
    """Reads a non-interlaced 8-bit RGB or RGBA PNG (alpha dropped)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise TourError("%s is no PNG" % path)
    pos, header, idat = 8, None, []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise TourError("%s has no header" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise TourError("%s: depth %d, colour type %d, interlace %d not read here" % (path, depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    if len(raw) < (stride + 1) * height:
        raise TourError("%s is cut short" % path)
    rows, prior = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + stride], prior, bpp)
        prior = line
        if bpp == 4:
            line = bytearray(b for i, b in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return Image(width, height, rows)


def near(colour, expected, tolerance=TOLERANCE):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def centred(image, size):
    """The rectangle (x, y, w, h) of that size centred in the picture."""
    w, h = size
    return ((image.width - w) // 2, (image.height - h) // 2, w, h)


def grown(rect, by):
    x, y, w, h = rect
    return (x - by, y - by, w + 2 * by, h + 2 * by)


def inside(rect, x, y):
    rx, ry, rw, rh = rect
    return rx <= x < rx + rw and ry <= y < ry + rh


def differences(a, b, rect):
    """(pixels that differ inside rect, up to ten (x, y) that differ outside it)."""
    if (a.width, a.height) != (b.width, b.height):
        raise TourError("the pictures are %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    count, outside = 0, []
    for y in range(a.height):
        ra, rb = a.rows[y], b.rows[y]
        if ra == rb:
            continue
        for x in range(a.width):
            if ra[3 * x:3 * x + 3] == rb[3 * x:3 * x + 3]:
                continue
            if inside(rect, x, y):
                count += 1
            elif len(outside) < 10:
                outside.append((x, y))
    return count, outside


def find_block(image, rect, colour, size=LOGO_BLOCK, tolerance=TOLERANCE):
    """The top left of a size x size block of the colour wholly inside rect, else None."""
    rx, ry, rw, rh = rect
    x0, y0 = max(rx, 0), max(ry, 0)
    x1, y1 = min(rx + rw, image.width), min(ry + rh, image.height)
    # heights[x]: how many rows up to this one have the colour at x.
    heights = [0] * max(x1 - x0, 0)
    for y in range(y0, y1):
        run = 0
        for i, x in enumerate(range(x0, x1)):
            heights[i] = heights[i] + 1 if near(image.pixel(x, y), colour, tolerance) else 0
            run = run + 1 if heights[i] >= size else 0
            if run >= size:
                return (x - size + 1, y - size + 1)
    return None


def table_points(width, height):
    """The demo table's checked points, relative to the table's top left."""
    return [((width // 2 - 150, height // 2), RED, "red"),
            ((width // 2, height // 2), GREEN, "green"),
            ((width // 2, height // 2 + 150), GREY, "grey")]


def table_failures(image, width, height):
    """What the picture shows wrongly of the table of that size; empty when it is right."""
    out = []
    for (x, y), colour, name in table_points(width, height):
        if not image.contains(x, y):
            out.append("%s point (%d,%d) outside the %dx%d picture" % (name, x, y, image.width, image.height))
        elif not near(image.pixel(x, y), colour):
            out.append("%s point (%d,%d) is %s" % (name, x, y, image.pixel(x, y)))
    return out


def last_screen_size(log):
    size = None
    for m in SCREEN_SIZE.finditer(log):
        size = (int(m.group(1)), int(m.group(2)))
    return size


# ---------------------------------------------------------------------------------------
# The display, the log and the back end


class Display:
    def __init__(self, name):
        self.env = dict(os.environ, DISPLAY=name)

    def run(self, *arguments, check=True):
        done = subprocess.run(list(arguments), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=30)
        if check and done.returncode != 0:
            raise TourError("%s failed (%d): %s" % (" ".join(arguments), done.returncode,
                                                    done.stderr.decode(errors="replace").strip()))
        return done.returncode, done.stdout.decode(errors="replace").strip()

    def find_window(self, name):
        code, out = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(name), check=False)
        return out.splitlines()[0] if code == 0 and out else None

    def window_name(self, window):
        code, out = self.run("xdotool", "getwindowname", window, check=False)
        return out if code == 0 else None

    def capture(self, window, path):
        self.run("import", "-window", window, "PNG24:" + path)
        return read_png(path)


class Client:
    def __init__(self, log_path, pid):
        self.log_path, self.pid = log_path, pid

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", errors="replace")
        except OSError:
            return ""

    def alive(self):
        if not self.pid:
            return True
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False


class Backend:
    def __init__(self, control_port):
        self.url = "http://127.0.0.1:%d/record" % control_port

    def requests(self, endpoint):
        with urllib.request.urlopen(self.url, timeout=10) as answer:
            record = json.load(answer)
        return [r for r in record["requests"] if r.get("endpoint") == endpoint]

    def has(self, endpoint, **fields):
        """Whether a request of the endpoint came with a JSON body holding these fields (a
        dict value: an object holding its fields)."""
        return any(holds(request.get("json"), fields) for request in self.requests(endpoint))


def holds(body, fields):
    if not isinstance(body, dict):
        return False
    for key, value in fields.items():
        if isinstance(value, dict):
            if not holds(body.get(key), value):
                return False
        elif body.get(key) != value:
            return False
    return True


# ---------------------------------------------------------------------------------------
# The tour


class Tour:
    def __init__(self, display, client, backend, out, say=print, email=EMAIL, password=PASSWORD, prefix="",
                 probe=None):
        self.display, self.client, self.backend, self.out, self.say = display, client, backend, out, say
        self.email, self.password, self.prefix, self.probe = email, password, prefix, probe
        self.window = None

    # The window's widgets, through the layout probe.

    def widgets(self):
        window = layoutcheck.window_of(layoutcheck.describe(self.probe), TITLE)
        return window["widgets"] if window else []

    def widget(self, name, panel=None):
        """The visible widget of that object name (inside the visible widget named panel)."""
        widgets = self.widgets()
        ancestors = layoutcheck._ancestors(widgets)
        inside = None
        if panel is not None:
            found = [w["id"] for w in widgets if w["name"] == panel]
            if not found:
                return None
            inside = found[0]
        for w in widgets:
            if w["name"] == name and (inside is None or inside in ancestors[w["id"]]):
                return w
        return None

    def wait_widget(self, name, panel=None, shown=True, text=None):
        def check():
            w = self.widget(name, panel)
            if not shown:
                return w is None
            return w is not None and (text is None or text(w["text"]))
        what = "%s %s%s" % (name, "shown" if shown else "hidden", " in " + panel if panel else "")
        self.poll(what, check, STEP_MS)

    def click_widget(self, name, panel):
        w = self.widget(name, panel)
        if w is None:
            raise TourError("no visible %s to click in %s" % (name, panel))
        r = w["rect"]
        self.display.run("xdotool", "mousemove", "--window", self.window, str(r["x"] + r["w"] // 2),
                         str(r["y"] + r["h"] // 2))
        self.display.run("xdotool", "click", "1")

    def click_link(self, name, panel):
        """Clicks the link label: its text sits at the label's aligned side."""
        w = self.widget(name, panel)
        if w is None:
            raise TourError("no visible %s to click in %s" % (name, panel))
        r = w["rect"]
        align = w.get("align", 0)
        if align & 0x2:      # right
            x = r["x"] + r["w"] - 20
        elif align & 0x4:    # horizontal centre
            x = r["x"] + r["w"] // 2
        else:
            x = r["x"] + 20
        y = r["y"] + r["h"] // 2
        self.display.run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        self.display.run("xdotool", "click", "1")

    def check_layout(self, name, picture):
        if not self.probe:
            return
        faults = layoutcheck.check(self.probe, picture, TITLE, keep=self.path(name[:-len(".png")] + ".layout.json"))
        if faults:
            raise TourError("the window's layout is wrong in %s: %s" % (self.path(name), "; ".join(faults)))

    def page(self, name, what, accept=None, steady_rect=None, timeout_ms=STEP_MS):
        """A settled picture of a page, then the layout check on it."""
        picture = self.settled(name, what, accept, steady_rect, timeout_ms)
        self.check_layout(name, picture)
        return picture

    def error_paths(self, rect):
        """From the password step: a wrong password, an empty address and an unknown one, each
        page checked; ends at the address step, the field empty."""
        self.display.run("xdotool", "type", "--delay", "30", WRONG_PASSWORD)
        self.display.run("xdotool", "key", "Return")
        self.poll("users/login with the wrong password",
                  lambda: self.backend.has("users/login", user={"email": self.email, "password": WRONG_PASSWORD}),
                  STEP_MS)
        self.wait_widget("m_errorLogin", "LoginPanel")
        self.page("wrong-password.png", "wrong-password page", steady_rect=self.login_rect)
        self.say("tour: wrong password refused: " + self.path("wrong-password.png"))

        self.click_link("labelChangeAccount", "LoginPanel")
        self.wait_widget("m_mdp", "LoginPanel", shown=False)
        # CONNEXION with the address field empty: refused in the window, with its own error.
        self.click_widget("m_accountLogin", "LoginPanel")
        self.wait_widget("m_errorLogin", "LoginPanel", text=lambda t: INVALID_EMAIL in t)
        self.page("empty-address.png", "empty-address page", steady_rect=self.login_rect)
        self.say("tour: empty address refused: " + self.path("empty-address.png"))

        self.click_widget("m_email", "LoginPanel")
        self.display.run("xdotool", "type", "--delay", "30", UNKNOWN_EMAIL)
        self.display.run("xdotool", "key", "Return")
        self.poll("users/exists for " + UNKNOWN_EMAIL, lambda: self.backend.has("users/exists", email=UNKNOWN_EMAIL),
                  STEP_MS)
        self.wait_widget("labelBackLogin", "CreateAccountPanel")
        self.page("account.png", "account-creation page", steady_rect=self.login_rect)
        self.say("tour: unknown address, account creation offered: " + self.path("account.png"))

        self.click_link("labelBackLogin", "CreateAccountPanel")
        self.wait_widget("m_email", "LoginPanel", text=lambda t: t in ("", "Email"))
        self.click_widget("m_email", "LoginPanel")
        self.display.run("xdotool", "type", "--delay", "30", self.email)
        self.display.run("xdotool", "key", "Return")
        self.wait_widget("m_mdp", "LoginPanel")
        # The password field keeps what was typed before: emptied, as a person would.
        self.click_widget("m_mdp", "LoginPanel")
        self.display.run("xdotool", "key", "ctrl+a", "BackSpace")

    def path(self, name):
        """Where a picture of the tour goes: its name after the tour's prefix."""
        return os.path.join(self.out, self.prefix + name)

    def poll(self, what, check, timeout_ms, interval=0.1):
        """The first true result of check() within the time; TourError naming what otherwise."""
        deadline = time.monotonic() + timeout_ms / 1000.0
        while True:
            result = check()
            if result:
                return result
            if not self.client.alive():
                raise TourError("the client ended while waiting for " + what)
            if time.monotonic() >= deadline:
                raise TourError("no %s within %d s" % (what, timeout_ms // 1000))
            time.sleep(interval)

    def settled(self, name, what, accept=None, steady_rect=None, timeout_ms=STEP_MS):
        """Takes the window's picture until accept(picture) holds and, with steady_rect, two
        in a row agree outside it (a text cursor may blink inside); keeps the last as name."""
        target, scratch = self.path(name), self.path(name + ".part")
        state = {"prior": None, "picture": None}

        def attempt():
            picture = self.display.capture(self.window, scratch)
            prior, state["prior"] = state["prior"], picture
            if steady_rect:
                if prior is None or (prior.width, prior.height) != (picture.width, picture.height):
                    return False
                count, outside = differences(prior, picture, steady_rect(picture))
                if outside or count > CURSOR_PIXELS:
                    return False
            if accept and not accept(picture):
                return False
            state["picture"] = picture
            return True

        try:
            self.poll(what, attempt, timeout_ms, interval=0.15)
        finally:
            if os.path.exists(scratch):
                shutil.move(scratch, target)
        return state["picture"]

    def login_rect(self, picture):
        return centred(picture, LOGIN_PANEL)

    def left_third(self, picture):
        return (0, 0, picture.width // 3, picture.height)

    def log_has(self, text, after=0):
        return text in self.client.log()[after:]

    def run(self):
        os.makedirs(self.out, exist_ok=True)

        # 1. The window and the login panel.
        self.window = self.poll('visible window "%s"' % TITLE, lambda: self.display.find_window(TITLE), WINDOW_MS)
        self.poll('"%s" in the log' % LOGIN_LINE, lambda: self.log_has(LOGIN_LINE), STEP_MS)
        self.display.run("xdotool", "windowfocus", "--sync", self.window)
        login = self.page("login.png", "steady login picture", steady_rect=self.login_rect)
        self.say("tour: login panel shown: " + self.path("login.png"))

        # 2. The address typed into the panel, and nothing else changed.
        self.display.run("xdotool", "type", "--delay", "30", self.email)
        rect = self.login_rect(login)

        def shows_typing(picture):
            return differences(login, picture, rect)[0] > CURSOR_PIXELS

        typed = self.settled("login-typed.png", "typed address in the login panel", shows_typing, self.login_rect)
        count, outside = differences(login, typed, grown(rect, SLACK))
        if outside:
            raise TourError("typing changed the window outside the login panel %s at %s" % (rect, outside))
        self.check_layout("login-typed.png", typed)
        self.display.run("xdotool", "key", "Return")
        self.poll("users/exists for " + self.email, lambda: self.backend.has("users/exists", email=self.email), STEP_MS)
        self.say("tour: address typed (%d pixels changed in the panel), account looked up" % count)

        # 3. The password step, the sign-in and the room list.
        def shows_password_step(picture):
            return differences(typed, picture, rect)[0] > CURSOR_PIXELS

        self.page("password.png", "password step of the login panel", shows_password_step, self.login_rect)
        if self.probe:
            self.error_paths(rect)
        signed_out_log = len(self.client.log())
        self.display.run("xdotool", "type", "--delay", "30", self.password)
        self.display.run("xdotool", "key", "Return")
        self.poll("users/login with the demo credentials",
                  lambda: self.backend.has("users/login", user={"email": self.email, "password": self.password}), STEP_MS)
        list_rect = self.left_third(login)
        rooms = self.page("rooms.png", "room list with the room's logo",
                          lambda p: find_block(p, list_rect, LOGO) is not None)
        title = self.display.window_name(self.window)
        if title != TITLE:
            raise TourError('the signed-in window is named "%s", not "%s"' % (title, TITLE))
        if find_block(login, list_rect, LOGO) is not None:
            raise TourError("login.png already shows the logo colour in the window's left third")
        self.say("tour: signed in, room list shown: " + self.path("rooms.png"))

        # 4. The room joined by a click on its logo.
        bx, by = find_block(rooms, list_rect, LOGO)
        x, y = bx + LOGO_BLOCK // 2, by + LOGO_BLOCK // 2
        self.display.run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        self.display.run("xdotool", "click", "1")
        self.poll("rooms/join for room " + ROOM_ID,
                  lambda: self.backend.has("rooms/join", room_id=ROOM_ID), STEP_MS)
        # The client writes its log out at the next line after a step: the room list's line,
        # logged as the list showed, is on disk once the join has logged more.
        self.poll('"%s" in the log after the sign-in' % ROOMS_LINE, lambda: self.log_has(ROOMS_LINE, signed_out_log),
                  STEP_MS)
        joined = "%s - %s" % (TITLE, ROOM_CODE)
        self.poll('window name "%s"' % joined, lambda: self.display.window_name(self.window) == joined, JOIN_MS)
        self.say("tour: room joined, window named " + joined)

        # 5. The table.
        size = self.poll("screen size in the log", lambda: last_screen_size(self.client.log()), JOIN_MS)
        seen = {"failures": []}

        def shows_table(picture):
            w, h = last_screen_size(self.client.log()) or size
            seen["failures"] = table_failures(picture, w, h)
            return not seen["failures"]

        try:
            self.page("table.png", "demo table", shows_table, timeout_ms=JOIN_MS)
        except TourError as e:
            raise TourError("%s: %s" % (e, "; ".join(seen["failures"])))
        self.say("tour: table shown: " + self.path("table.png"))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Drives the demo tour on an X display.")
    parser.add_argument("--display", required=True)
    parser.add_argument("--log", required=True, help="the client's Log-0.txt")
    parser.add_argument("--demo", required=True, help="the launcher's demo.json")
    parser.add_argument("--out", required=True, help="folder for the pictures")
    parser.add_argument("--pid", type=int, default=0, help="the client's process id")
    parser.add_argument("--email", default=EMAIL, help="the account signed in")
    parser.add_argument("--password", default=PASSWORD, help="its password")
    parser.add_argument("--prefix", default="", help="put before each picture's name")
    parser.add_argument("--probe", default=None, help="the layout probe's socket in the client")
    args = parser.parse_args(argv)
    try:
        with open(args.demo) as f:
            demo = json.load(f)
        backend = Backend(int(demo["backend"]["control_port"]))
        Tour(Display(args.display), Client(args.log, args.pid), backend, args.out, email=args.email,
             password=args.password, prefix=args.prefix, probe=args.probe).run()
    except (TourError, OSError, ValueError, KeyError, subprocess.SubprocessError) as e:
        print("tour failed: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
