import os
import unittest
from unittest import mock

from .. import constants
from .helpers import EM, IV, MIX, PC, START, RAW


class ConstantsTest(unittest.TestCase):
    def test_values_come_from_the_deployment_file(self):
        d = constants.load()
        self.assertEqual((d.protocol_constant, d.end_marker, d.aes_iv, d.mixing_constant),
                         (PC, EM, IV, MIX))
        self.assertEqual(d.start_bytes, START)
        self.assertEqual(d.key_start_p0, RAW["scrambler"]["key_start_p0"])
        self.assertNotIn(PC, (0, 0xFFFFFFFF))
        self.assertNotIn(EM, (0, 0xFFFF))

    def test_the_environment_names_another_file(self):
        with mock.patch.dict(os.environ, {"QELLAN_DEPLOYMENT_JSON": "/elsewhere/deployment.json"}):
            self.assertEqual(str(constants._deployment_path()), "/elsewhere/deployment.json")
        with mock.patch.dict(os.environ, {}, clear=False):
            os.environ.pop("QELLAN_DEPLOYMENT_JSON", None)
            self.assertTrue(str(constants._deployment_path()).endswith("config/deployment.json"))


if __name__ == "__main__":
    unittest.main()
