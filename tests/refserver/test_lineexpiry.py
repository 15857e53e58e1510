"""Tests of the line-expiry service of tools/refserver (127.0.0.1 only)."""

import http.client
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
sys.path.insert(0, str(REFSERVER_DIR))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from client import HttpClientMixin  # noqa: E402
from refserver import Recorder, RefServer, Scenario  # noqa: E402
from refserver.lineexpiry import LineExpiryService  # noqa: E402


class LineExpiryTest(HttpClientMixin, unittest.TestCase):
    def serve(self, scenario):
        self.server = RefServer([LineExpiryService(Scenario(scenario))], Recorder())
        self.server.start()
        self.addCleanup(self.server.stop)

    def get(self, path="/lanexpire/query?lan=ad01@vudadi"):
        return self.request("GET", path)

    def test_escaped_document_in_the_reply(self):
        cases = [
            ({}, "4", {"productType": "1", "payType": "4", "toEndDays": "9"}),
            ({"lineexpiry": {"toEndDays": -2, "respCode": 0}}, "0",
             {"productType": "1", "payType": "4", "toEndDays": "-2"}),
            ({"lineexpiry": {"escape": "double", "toEndDays": 91}}, "4",
             {"productType": "1", "payType": "4", "toEndDays": "91"}),
        ]
        for scenario, code, fields in cases:
            with self.subTest(scenario):
                self.serve(scenario)
                response, body = self.get()
                self.assertEqual(response.status, 200)
                root = ET.fromstring(body)
                self.assertEqual(root.findtext("respCode"), code)
                content = root.findtext("respContent")
                content = content.replace("&lt;", "<").replace("&gt;", ">")
                info = ET.fromstring(content)
                self.assertEqual(info.tag, "BSSUserInfo")
                self.assertEqual({e.tag: e.text for e in info}, fields)

    def test_status_malformed_raw_drop_and_record(self):
        self.serve({"lineexpiry": {"replies": [{"http_status": 500}, {"malformed": True},
                                               {"body": "oops"}, {"drop": True}, {}]}})
        self.assertEqual(self.get()[0].status, 500)
        with self.assertRaises(ET.ParseError):
            ET.fromstring(self.get()[1])
        self.assertEqual(self.get()[1], b"oops")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.get()
        self.assertEqual(ET.fromstring(self.get()[1]).findtext("respCode"), "4")
        record = self.server.recorder.records()[-1]
        self.assertEqual(record["service"], "lineexpiry")
        self.assertEqual(record["raw_query"], "lan=ad01@vudadi")


if __name__ == "__main__":
    unittest.main()
