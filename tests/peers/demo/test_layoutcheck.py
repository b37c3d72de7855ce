"""The window layout check on made-up widget trees and pictures: each rule must name the
fault it exists for and stay quiet on the layouts a correct window has."""

import unittest

from peers.demo import tour  # puts tests/support on the import path
import layoutcheck

W, H = 200, 120


def gradient(x, y):
    return (10 + x // 20, 20 + y // 20, 40 + (x + y) // 40)


def picture(ink=()):
    """A smooth background with dark-on-light text-like strokes in the given rectangles."""
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(W):
            colour = gradient(x, y)
            for (x0, y0, x1, y1) in ink:
                if x0 <= x < x1 and y0 <= y < y1 and (x + y) % 3 == 0:
                    colour = (230, 230, 230)
            row += bytes(colour)
        rows.append(bytes(row))
    return tour.Image(W, H, rows)


def widget(i, parent, kind, rect, name="", text="", ink=None, cls=None, **more):
    x, y, w, h = rect
    box = {"x": x, "y": y, "w": w, "h": h}
    clip = {"x": max(x, 0), "y": max(y, 0), "w": min(x + w, W) - max(x, 0), "h": min(y + h, H) - max(y, 0)}
    out = {"id": i, "parent": parent, "class": cls or {"text": "QLabel", "input": "QLineEdit",
                                                       "picture": "Canvas", "container": "QFrame"}[kind],
           "name": name or "w%d" % i, "kind": kind, "text": text, "rect": box, "clip": clip, "scrolled": False}
    if ink is not None:
        ix, iy, iw, ih = ink
        out["ink"] = {"x": ix, "y": iy, "w": iw, "h": ih}
    out.update(more)
    return out


def window(*widgets):
    return {"title": "Qellan", "name": "main", "width": W, "height": H, "widgets": list(widgets)}


PANEL = widget(1, 0, "container", (40, 10, 120, 100), "LoginPanel")


class Outside(unittest.TestCase):
    def test_a_widget_past_an_edge_is_named_and_one_inside_or_scrolled_is_not(self):
        cases = [
            ((40, 10, 120, 100), False, []),
            ((-20, 10, 60, 20), False, ["w2"]),
            ((150, 100, 60, 30), False, ["w2"]),
            ((150, 100, 60, 30), True, []),
        ]
        for rect, scrolled, named in cases:
            with self.subTest(rect=rect, scrolled=scrolled):
                faults = layoutcheck.outside_faults(window(widget(2, 0, "input", rect, scrolled=scrolled)))
                self.assertEqual([n for n in named if any(n in f for f in faults)], named)
                self.assertEqual(len(faults), len(named), faults)


class Overlap(unittest.TestCase):
    def test_only_unrelated_widgets_that_both_draw_text_or_take_input_overlap(self):
        email = widget(2, 1, "input", (60, 40, 80, 20), "m_email")
        cases = [
            ("a field over a label", widget(3, 1, "text", (60, 50, 80, 17), "labelLoginMdp", "Mot de passe"), 1),
            ("side by side", widget(3, 1, "text", (60, 62, 80, 17)), 0),
            ("a child of the field", widget(3, 2, "input", (62, 42, 20, 16)), 0),
            ("a picture under the field", widget(3, 1, "picture", (60, 40, 20, 20)), 0),
        ]
        for what, other, count in cases:
            with self.subTest(what):
                faults = layoutcheck.overlap_faults(window(PANEL, email, other))
                self.assertEqual(len(faults), count, faults)


class StaleDrawing(unittest.TestCase):
    def test_drawing_where_no_widget_draws_is_counted(self):
        label = widget(2, 1, "text", (60, 40, 100, 17), "labelLoginMdp", "Mot de passe", ink=(60, 40, 50, 17))
        canvas = widget(2, 0, "picture", (0, 0, W, H), "", cls="C_TRenderer2DQtSoft")
        floating = widget(3, 0, "container", (40, 10, 120, 100), "LoginPanel")
        framed = widget(2, 1, "container", (50, 20, 100, 60), "frameAutoConnect", frame=1)
        cases = [
            ("a clean background", window(PANEL), [], False),
            ("text inside the label's own text", window(PANEL, label), [(62, 42, 108, 55)], False),
            ("text in the blank rest of a label", window(PANEL, label), [(115, 42, 158, 55)], True),
            ("text where nothing is", window(PANEL), [(60, 70, 140, 90)], True),
            ("a canvas drawing its own scene", window(canvas), [(60, 70, 140, 90)], False),
            ("a panel's old pixels on the canvas under it", window(canvas, floating), [(60, 70, 140, 90)], True),
            ("a frame's own border", window(PANEL, framed), [(50, 20, 150, 21), (50, 79, 150, 80)], False),
        ]
        for what, layout, ink, stale in cases:
            with self.subTest(what):
                faults = layoutcheck.stale_faults(layout, picture(ink))
                self.assertEqual(bool(faults), stale, faults)

    def test_a_picture_of_another_size_is_a_fault(self):
        small = tour.Image(10, 10, [bytes(30)] * 10)
        self.assertEqual(len(layoutcheck.stale_faults(window(PANEL), small)), 1)


class Windows(unittest.TestCase):
    def test_the_largest_window_of_the_title_is_taken(self):
        description = {"windows": [dict(window(), title="Other", width=900),
                                   dict(window(), title="Qellan - demo_room", width=300),
                                   dict(window(), width=100)]}
        self.assertEqual(layoutcheck.window_of(description, "Qellan")["width"], 300)
        self.assertIsNone(layoutcheck.window_of(description, "Absent"))


if __name__ == "__main__":
    unittest.main()
