"""Tests of the account-check service of tools/refserver (127.0.0.1 only)."""

import http.client
import json
import sys
import time
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
SCENARIO_DIR = REFSERVER_DIR / "scenarios"
sys.path.insert(0, str(REFSERVER_DIR))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from client import HttpClientMixin  # noqa: E402
from refserver import Recorder, RefServer, Scenario, load_scenario  # noqa: E402
from refserver.accountcheck import DEFAULT_REPLY, AccountCheckService  # noqa: E402


class AccountCheckTest(HttpClientMixin, unittest.TestCase):
    def serve(self, scenario):
        self.server = RefServer([AccountCheckService(Scenario(scenario))], Recorder())
        self.server.start()
        self.addCleanup(self.server.stop)

    def get(self, path="/accountcheck/check?ip=1"):
        return self.request("GET", path)

    def test_replies_as_the_scenario_says(self):
        cases = [
            ({}, 200, "true", "ad01"),
            ({"accountcheck": {"status": "false", "lan": ""}}, 200, "false", ""),
            ({"accountcheck": {"lan": "宽带<&>"}}, 200, "true", "宽带<&>"),
            ({"accountcheck": {"http_status": 500}}, 500, "true", "ad01"),
            ({"accountcheck": {"encoding": "gbk", "lan": "重庆"}}, 200, "true", "重庆"),
        ]
        for scenario, status, check, lan in cases:
            with self.subTest(scenario):
                self.serve(scenario)
                response, body = self.get()
                self.assertEqual(response.status, status)
                charset = response.getheader("Content-Type").split("charset=")[1]
                self.assertIn(charset.upper().encode(), body[:60])
                # Read as text in the declared charset (expat knows no GBK).
                text = body.decode(charset)
                root = ET.fromstring(text[text.index("?>") + 2:])
                self.assertEqual(root.findtext("status"), check)
                self.assertEqual(root.findtext("lan"), lan)

    def test_malformed_dropped_and_raw_replies(self):
        self.serve({"accountcheck": {"replies": [{"malformed": True}, {"body": "not xml"},
                                                 {"drop": True}, {}]}})
        _, body = self.get()
        with self.assertRaises(ET.ParseError):
            ET.fromstring(body)
        self.assertEqual(self.get()[1], b"not xml")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.get()
        # The last reply repeats.
        for _ in range(2):
            self.assertEqual(ET.fromstring(self.get()[1]).findtext("lan"), "ad01")

    def test_delay_and_record(self):
        self.serve({"accountcheck": {"delay_ms": 300}})
        start = time.monotonic()
        self.get("/accountcheck/x?ip=127.0.0.1&a=%E5%AE%BD")
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        record = self.server.recorder.records()[-1]
        self.assertEqual(record["service"], "accountcheck")
        self.assertEqual(record["path"], "/accountcheck/x")
        self.assertEqual(record["query"], {"ip": ["127.0.0.1"], "a": ["宽"]})
        response, _ = self.get("/other")
        self.assertEqual(response.status, 404)

    def test_default_scenario_file_spells_out_the_defaults(self):
        scenario = load_scenario(SCENARIO_DIR / "accountcheck-default.json")
        self.assertEqual(scenario["accountcheck"], DEFAULT_REPLY)


if __name__ == "__main__":
    unittest.main()
