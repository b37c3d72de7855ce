"""What the threaded peers share as programs: the start file written whole, and the wait
until they are told to end (a signal, or the close of their standard input)."""

import json
import os
import signal
import sys
import threading


def write_whole(path, text):
    """Writes the text to path through a temporary file beside it: readers never see half a
    file."""
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_text(text, encoding="utf-8")
    os.replace(temporary, path)


def publish(path, info):
    """Writes the peer's start values (its ports, its pid) to path as JSON and prints them as
    one line, for the test that waits on either."""
    write_whole(path, json.dumps(info))
    print(json.dumps(info), flush=True)


class Ending:
    """Set when the program is told to end: one of the signals, or, once watched, the close
    of standard input. Made before the work starts, so that a signal during the start counts."""

    def __init__(self, signals=(signal.SIGTERM,)):
        self.event = threading.Event()
        for number in signals:
            signal.signal(number, lambda *_: self.event.set())

    def is_set(self):
        return self.event.is_set()

    def watch_stdin(self):
        def watch():
            # The bare descriptor: a daemon thread blocked inside a buffered reader would stop
            # the interpreter's exit.
            try:
                while os.read(sys.stdin.fileno(), 4096):
                    pass
            except (OSError, ValueError):
                pass
            self.event.set()

        threading.Thread(target=watch, daemon=True).start()

    def wait(self):
        """Returns once the program is told to end; a KeyboardInterrupt counts as told."""
        try:
            # Short waits, so that the signal handler runs on the main thread meanwhile.
            while not self.event.wait(0.2):
                pass
        except KeyboardInterrupt:
            pass
