"""The one error class of the codec."""


class CodecError(Exception):
    """Malformed input or a frame that cannot be written.

    ``reason`` is a readable text (the client's own log text where it has one),
    ``result`` the reader result the same input gives (2 = more bytes needed,
    3 = rejected; 1 for bytes left after a single expected frame),
    ``lines`` every log line the reader produced on the way.
    """

    def __init__(self, reason, result=3, lines=()):
        super().__init__(reason)
        self.reason = reason
        self.result = result
        self.lines = list(lines) if lines else [reason]

    def __str__(self):
        return self.reason
