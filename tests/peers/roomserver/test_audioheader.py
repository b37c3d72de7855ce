import unittest

from .audioheader import read_audio_header


class AudioHeaderTest(unittest.TestCase):
    def test_fields_of_the_sixteen_bytes(self):
        header = bytes.fromhex("07 01 00 01 01 00 02 01 05 00 00 00 44 33 22 11".replace(" ", ""))
        self.assertEqual(read_audio_header(header),
                         {"marker": True, "payload_type": 1, "comfort_noise": False, "channels": 1,
                          "frame_type": 1, "seq": 0x0102, "ssrc": 5, "timestamp": 0x11223344})
        self.assertEqual(read_audio_header(header + b"\x99")["timestamp"], 0x11223344)

    def test_short_headers_read_as_none(self):
        for size in range(16):
            self.assertIsNone(read_audio_header(bytes(size)))


if __name__ == "__main__":
    unittest.main()
