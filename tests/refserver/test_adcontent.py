"""Tests of the content and advertisement services of tools/refserver
(127.0.0.1 only)."""

import http.client
import json
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
sys.path.insert(0, str(REFSERVER_DIR))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from client import HttpClientMixin  # noqa: E402
from refserver import Recorder, RefServer, Scenario  # noqa: E402
from refserver.adcontent import (BeaconService, CnzzService, ContentService,  # noqa: E402
                                 PlService)

WRAP_OPEN, WRAP_CLOSE = "CNZZ_AD_RSLOT(", ");"


def unwrap(text):
    assert text.startswith(WRAP_OPEN) and text.endswith(WRAP_CLOSE), text
    return json.loads(text[len(WRAP_OPEN):-len(WRAP_CLOSE)])


class AdContentTest(HttpClientMixin, unittest.TestCase):
    def serve(self, scenario=None):
        services = [cls(Scenario(scenario or {}))
                    for cls in (ContentService, CnzzService, PlService, BeaconService)]
        self.server = RefServer(services, Recorder())
        self.server.start()
        self.addCleanup(self.server.stop)
        self.base = f"http://127.0.0.1:{self.server.port}"

    def get(self, path, headers=None):
        return self.request("GET", path, headers=headers)

    def test_default_replies_with_absolute_addresses(self):
        self.serve()
        response, body = self.get("/content/list.xml")
        self.assertEqual(response.status, 200)
        root = ET.fromstring(body)
        self.assertEqual([s.tag for s in root],
                         ["activity", "iconArea", "textArea1", "textArea4", "textArea5"])
        first = root.find("activity/item")
        self.assertEqual(first.get("isNew"), "y")
        self.assertEqual(first.get("link"), self.base + "/pages/activity1")
        document = json.loads(self.get("/content/list.json")[1])
        self.assertEqual(document["code"], 200)
        self.assertEqual([e["position"]["pid"] for e in document["v"]], [1, 2, 3, 4, 5])
        strip = unwrap(self.get("/cnzz/ad?id=1001")[1].decode())
        self.assertEqual(len(strip["1001"]["_html"]), 2)
        self.assertEqual(strip["1001"]["_html"][0]["thirdcron_site"], self.base + "/cnzz/site/1")
        text = unwrap(self.get("/cnzz/ad?id=t1")[1].decode())
        self.assertIsInstance(text["t1"]["_html"], dict)
        self.assertEqual(self.get("/cnzz/stat?aid=a")[1], b"ok")
        self.assertEqual(self.get("/cnzz/site/1")[1], b"ok")
        pl = json.loads(self.get("/pl/ad?id=5")[1])
        self.assertEqual(len(pl["v"][0]["materials"]), 2)
        response, body = self.get("/beacon/x.gif?u=1")
        self.assertEqual(response.getheader("Content-Type"), "image/gif")
        self.assertTrue(body.startswith(b"GIF89a"))

    def test_scenario_documents_and_slots(self):
        self.serve({
            "content": {"xml": {"sections": {"activity": [{"title": "<&>", "link": "/a"}]}},
                        "json": {"document": {"code": 500}}},
            "cnzz": {"ad": {"slots": {"7": {"_html": [{"id": "x", "title": "NoLink"}]}}}},
            "pl": {"ad": {"slots": {"9": [1, 2]}, "document": {"code": 200}}},
        })
        root = ET.fromstring(self.get("/content/list.xml")[1])
        self.assertEqual(root.find("activity/item").get("title"), "<&>")
        self.assertIsNone(root.find("iconArea"))
        self.assertEqual(json.loads(self.get("/content/list.json")[1]), {"code": 500})
        self.assertEqual(unwrap(self.get("/cnzz/ad?id=7")[1].decode()),
                         {"7": {"_html": [{"id": "x", "title": "NoLink"}]}})
        self.assertEqual(unwrap(self.get("/cnzz/ad?id=8")[1].decode()), {})
        self.assertEqual(json.loads(self.get("/pl/ad?id=9")[1]), [1, 2])
        self.assertEqual(json.loads(self.get("/pl/ad?id=1")[1]), {"code": 200})

    def test_status_malformed_raw_drop_in_order(self):
        self.serve({"cnzz": {"ad": {"replies": [
            {"http_status": 500}, {"malformed": True}, {"body": "CNZZ_AD_RSLOT(x);"},
            {"drop": True}, {}]}},
            "content": {"http_status": 404}})
        response, _ = self.get("/cnzz/ad?id=1")
        self.assertEqual(response.status, 500)
        body = self.get("/cnzz/ad?id=1")[1].decode()
        self.assertNotIn(WRAP_OPEN, body)
        self.assertEqual(self.get("/cnzz/ad?id=1")[1], b"CNZZ_AD_RSLOT(x);")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.get("/cnzz/ad?id=1")
        for _ in range(2):
            self.assertIn("1", unwrap(self.get("/cnzz/ad?id=1")[1].decode()))
        self.assertEqual(self.get("/content/list.xml")[0].status, 404)
        self.assertEqual(self.get("/content/list.json")[0].status, 404)
        self.assertEqual(self.get("/cnzz/stat")[0].status, 200, "other services keep their defaults")

    def test_requests_are_recorded_with_query_and_headers(self):
        self.serve()
        self.get("/cnzz/stat?aid=a%26b&mid=m1,m2", headers={"Referer": "http://127.0.0.1/ref"})
        record = self.server.recorder.records()[-1]
        self.assertEqual(record["service"], "cnzz")
        self.assertEqual(record["query"], {"aid": ["a&b"], "mid": ["m1,m2"]})
        headers = {k.lower(): v for k, v in record["headers"].items()}
        self.assertEqual(headers["referer"], "http://127.0.0.1/ref")
        self.assertEqual(self.get("/pl/other")[0].status, 404)


if __name__ == "__main__":
    unittest.main()
