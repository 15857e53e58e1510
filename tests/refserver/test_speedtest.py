"""Tests of the speed-test service and the test nodes of tools/refserver
(talk to 127.0.0.1 only)."""

import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path
from urllib.parse import quote_plus, urlsplit

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
SCENARIO_DIR = REFSERVER_DIR / "scenarios"
sys.path.insert(0, str(REFSERVER_DIR))

from refserver import Recorder, RefServer, Scenario, load_scenario  # noqa: E402
from refserver.nodes import TestNodeService, pattern_bytes  # noqa: E402
from refserver.speedtest import (DEFAULT_COMMANDS, SERVLETS, SpeedTestService,  # noqa: E402
                                 rate_figures)

from client import TIMEOUT, HttpClientMixin  # noqa: E402
SERVLET_OF = {command: servlet for servlet, commands in SERVLETS.items() for command in commands}

# Per command: the scalar fields and, for a list field, its name and the item
# attributes that the client reads.
CLIENT_READS = {
    "getUserAuthMode": (["userAuthMode"], None),
    "userAuth": (["broadbandAccount", "curServerTime", "clientIp", "clientPort", "regionId",
                  "regionName", "downRate"], None),
    "saveEnvironmentPreDetectResult": (["environmentPreDetectId"], None),
    "getAllTestSpeedNode": (["rule"], ("nodes", ["serverIp", "url", "regionId", "id"])),
    "getTestSpeedNode": (["curServerTime", "testSpeedTimes", "threads"],
                         ("nodes", ["id", "url", "passageId", "regionId", "thread"])),
    "saveTestSpeed": (["testspeedResult", "resultId", "inComplaint", "isStandards", "rate_avg",
                       "rate_top", "downRateAvg", "downRateTop", "upRateAvg", "upRateTop"], None),
    "getProductStandardRate": ([], ("productList", ["desc", "name"])),
    "getDefaultWebsites": ([], ("websites", ["id", "logo", "name", "url"])),
    "getTestSpeedLevel": ([], ("httpTestSpeedLevels",
                               ["color", "delay", "id", "isUpStandard", "name"])),
    "saveHttpTestSpeed": ([], None),
}
NUMERIC = {"clientPort", "regionId", "downRate", "testSpeedTimes", "threads", "isStandards",
           "rate_avg", "rate_top", "downRateAvg", "downRateTop", "upRateAvg", "upRateTop",
           "delay", "thread"}


def child_texts(root):
    return {child.tag: child.text for child in root if len(child) == 0}


class ServerFixture(HttpClientMixin, unittest.TestCase):
    """A server with the speed-test service and the test nodes."""

    def start(self, scenario=None):
        self.recorder = Recorder()
        self.speedtest = SpeedTestService(Scenario(scenario or {}))
        self.server = RefServer([self.speedtest, TestNodeService()], self.recorder)
        self.server.start()
        self.addCleanup(self.server.stop)
        return self.server

    def command(self, command, body=b"", path="testspeed/"):
        headers = {"Content-Type": "application/x-www-form-urlencoded;Charset=UTF-8"}
        return self.request("POST", f"/{path}{SERVLET_OF[command]}?do={command}", body, headers)

    def reply(self, command, body=b"", path="testspeed/"):
        response, data = self.command(command, body, path)
        self.assertEqual(response.status, 200, data)
        return ET.fromstring(data)


class DefaultReplyTest(ServerFixture):
    def setUp(self):
        self.start()

    def test_every_command_answers_what_the_client_reads(self):
        self.assertEqual(set(CLIENT_READS), set(DEFAULT_COMMANDS))
        for command, (scalars, listed) in CLIENT_READS.items():
            with self.subTest(command):
                response, data = self.command(command)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), "text/xml; charset=UTF-8")
                self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'))
                root = ET.fromstring(data)
                texts = child_texts(root)
                self.assertEqual(texts["result"], "OK")
                self.assertTrue(texts["resultDesc"])
                for name in scalars:
                    self.assertTrue(texts.get(name), name)
                    if name in NUMERIC:
                        self.assertRegex(texts[name], r"^\d+$", name)
                if listed:
                    name, attributes = listed
                    items = list(root.find(name))
                    self.assertGreaterEqual(len(items), 1)
                    for item in items:
                        for attribute in attributes:
                            self.assertTrue(item.get(attribute), (name, attribute))
                            if attribute in NUMERIC:
                                self.assertRegex(item.get(attribute), r"^\d+$")

    def test_node_and_site_addresses_lead_back_to_this_server(self):
        targets = []
        for node in self.reply("getAllTestSpeedNode").find("nodes"):
            targets += [node.get("serverIp"), node.get("url")]
        download_nodes = list(self.reply("getTestSpeedNode").find("nodes"))
        targets += [node.get("url") for node in download_nodes]
        for site in self.reply("getDefaultWebsites").find("websites"):
            targets += [site.get("url"), site.get("logo")]
        self.assertEqual(int(self.reply("getTestSpeedNode").findtext("threads")),
                         sum(int(node.get("thread")) for node in download_nodes))
        for url in targets:
            with self.subTest(url):
                parts = urlsplit(url)
                self.assertEqual((parts.scheme, parts.hostname, parts.port),
                                 ("http", "127.0.0.1", self.server.port))
                conn = self.connect()
                conn.request("GET", f"{parts.path}?{parts.query}")
                response = conn.getresponse()
                self.assertEqual(response.status, 200)
                self.assertTrue(response.read(4096))  # the default download is long: a taste
                conn.close()
                self.assertEqual(self.recorder.records()[-1]["service"], "testnode")

    def test_a_whole_run_walks_through(self):
        """The tester's order of requests, each built from the replies before it."""
        self.assertEqual(self.reply("getUserAuthMode").findtext("userAuthMode"), "IP")
        user = child_texts(self.reply("userAuth"))
        env = self.reply("saveEnvironmentPreDetectResult",
                         f"broadbandAccount={user['broadbandAccount']}&dialType=router"
                         .encode()).findtext("environmentPreDetectId")
        candidates = self.reply("getAllTestSpeedNode").find("nodes")
        delays = []
        for candidate in candidates:
            response, _ = self.request("GET", urlsplit(candidate.get("serverIp")).path)
            self.assertEqual(response.status, 200)
            delays.append({"nodeId": candidate.get("id"), "responseTime": 3})
        json_str = json.dumps({"broadbandAccount": user["broadbandAccount"], "rule": "TCPDELAY",
                               "tcpDelayResults": delays})
        nodes = self.reply("getTestSpeedNode",
                           f"regionId={user['regionId']}&broadbandAccount="
                           f"{user['broadbandAccount']}&jsonStr={json_str}\n".encode()
                           ).find("nodes")
        totals = []
        for node in nodes:
            for _ in range(int(node.get("thread"))):
                parts = urlsplit(node.get("url"))
                conn = self.connect()
                conn.request("GET", f"{parts.path}?{parts.query}")
                totals.append(len(conn.getresponse().read(65536)))
                conn.close()
        document = {"broadbandAccount": user["broadbandAccount"], "envPredetectId": env,
                    "tsDownList": [{"timerNo": 1, "curRate": str(sum(totals))}]}
        judged = child_texts(self.reply(
            "saveTestSpeed", b"testSpeedResultJsonStr=" + json.dumps(document).encode()))
        self.assertEqual(int(judged["downRateAvg"]), sum(totals) // 1024)
        self.assertEqual(len(list(self.reply("getProductStandardRate").find("productList"))), 3)
        sites = [s.get("url") for s in self.reply("getDefaultWebsites").find("websites")]
        self.assertEqual(len(list(self.reply("getTestSpeedLevel").find("httpTestSpeedLevels"))),
                         4)
        for url in sites:
            _, page = self.request("GET", urlsplit(url).path)
            self.assertIn(b"<html>", page)
        self.assertEqual(self.reply("saveHttpTestSpeed", b"httpTSResultJsonStr={}\n")
                         .findtext("result"), "OK")
        commands = [r["query"]["do"][0] for r in self.recorder.records("speedtest")]
        self.assertEqual(commands, list(DEFAULT_COMMANDS))
        self.assertEqual(len(self.recorder.records("testnode")), 2 + 4 + 3)

    def test_replies_follow_the_request(self):
        cases = [  # command, body, child, expected text
            ("userAuth", "broadbandAccount=宽带user01".encode("utf-8"),
             "broadbandAccount", "宽带user01"),
            ("userAuth", b"", "broadbandAccount", "ad051266668888"),
        ]
        for command, body, child, expected in cases:
            with self.subTest(body=body):
                self.assertEqual(self.reply(command, body).findtext(child), expected)
        self.assertRegex(self.reply("userAuth").findtext("curServerTime"),
                         r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        ids = {self.reply("saveEnvironmentPreDetectResult").findtext("environmentPreDetectId")
               for _ in range(3)}
        self.assertEqual(len(ids), 3)

    def test_result_submission_is_judged_from_the_submitted_seconds(self):
        # The client encodes the JSON as a form value, so "&" and "+" inside it survive.
        document = {"broadbandAccount": "a&b+c=d", "tsDownList": [
            {"timerNo": 1, "curRate": str(2048 * 1024), "backUpRate": "1024"},
            {"timerNo": 2, "curRate": str(3072 * 1024), "backUpRate": "3072"}]}
        body = b"testSpeedResultJsonStr=" + quote_plus(json.dumps(document) + "\n").encode()
        texts = child_texts(self.reply("saveTestSpeed", body))
        self.assertEqual((texts["downRateAvg"], texts["downRateTop"]), ("2560", "3072"))
        self.assertEqual((texts["upRateAvg"], texts["upRateTop"]), ("2", "3"))
        # 2560 KB/s is 20971520 bit/s: exactly the default contracted rate.
        self.assertEqual((texts["isStandards"], texts["rate_avg"], texts["testspeedResult"]),
                         ("1", "100", "达标"))


class SubmittedDocumentTest(ServerFixture):
    def setUp(self):
        self.start()

    def test_site_urls_in_the_timings_arrive_intact(self):
        url = "http://s.test/a?b=1&c=x+y z"
        text = json.dumps({"tsList": [{"url": url, "name": "宽带"}]}, ensure_ascii=False) + "\n"
        cases = [  # body as the client writes it, URL the server reads
            (b"httpTSResultJsonStr=" + quote_plus(text).encode(), url),
            # Unencoded, a servlet container cuts the document at its "&".
            (b"httpTSResultJsonStr=" + text.encode(), None),
        ]
        for body, expected in cases:
            with self.subTest(body=body[:40]):
                self.recorder.clear()
                self.assertEqual(self.reply("saveHttpTestSpeed", body).findtext("result"), "OK")
                [record] = self.recorder.records()
                value = record["form"]["httpTSResultJsonStr"][0]
                if expected is None:
                    self.assertNotEqual(value, text)
                else:
                    self.assertEqual(value, text)
                    self.assertEqual(json.loads(value)["tsList"][0]["url"], expected)


class RateFiguresTest(unittest.TestCase):
    def test_figures(self):
        cases = [  # label, document, contract (bit/s), (avg KB/s, top KB/s, standard, rate_avg)
            ("none", None, 8192000, (0, 0, 0, 0)),
            ("no steps", {"tsDownList": []}, 8192000, (0, 0, 0, 0)),
            ("bad numbers", {"tsDownList": [{"curRate": "x"}, {"curRate": "102400"}]},
             8192000, (50, 100, 0, 5)),
            ("90 percent meets", {"tsDownList": [{"curRate": str(900 * 1024)}]},
             1024 * 8 * 1000, (900, 900, 1, 90)),
            ("below 90 fails", {"tsDownList": [{"curRate": str(899 * 1024)}]},
             1024 * 8 * 1000, (899, 899, 0, 89)),
            ("no contract", {"tsDownList": [{"curRate": "1024"}]}, 0, (1, 1, 0, 0)),
        ]
        for label, document, contract, expected in cases:
            with self.subTest(label):
                figures = rate_figures(document, contract)
                self.assertEqual((figures["downRateAvg"], figures["downRateTop"],
                                  figures["isStandards"], figures["rate_avg"]), expected)


class ScenarioKnobTest(ServerFixture):
    def test_result_texts(self):
        results = ["OK", "ok", "OK_GuestUser", "Err_AuthFail", "Err_NoRecord",
                   "Err_RegionIsNull", "Err_SystemIsBusy", "Err_Whatever", "成功了"]
        for result in results:
            with self.subTest(result):
                self.start({"speedtest": {"commands": {"userAuth": {"result": result}}}})
                texts = child_texts(self.reply("userAuth"))
                self.assertEqual(texts["result"], result)
                # The user fields come with the two OK results only.
                self.assertEqual("regionName" in texts, result.lower() in ("ok", "ok_guestuser"))

    def test_reply_shapes(self):
        cases = [  # label, reply setup, check(root or body)
            ("no result", {"result": None}, lambda r: (r.find("result"), r.findtext("rule"))
             == (None, None)),
            ("no result but fields", {"result": None, "defaults": True},
             lambda r: r.find("result") is None and r.findtext("rule") == "TCPDELAY"),
            ("unknown result with fields", {"result": "Huh", "defaults": True},
             lambda r: r.findtext("rule") == "TCPDELAY"),
            ("description", {"resultDesc": "描述 & <more>"},
             lambda r: r.findtext("resultDesc") == "描述 & <more>"),
            ("no description", {"resultDesc": None}, lambda r: r.find("resultDesc") is None),
            ("root name", {"root": "whatever"}, lambda r: r.tag == "whatever"),
            ("field replaced", {"rule": "ping"}, lambda r: r.findtext("rule") == "ping"),
            ("field removed", {"rule": None}, lambda r: r.find("rule") is None),
            ("field added", {"extra": 5}, lambda r: r.findtext("extra") == "5"),
            ("list replaced, item names mixed", {"nodes": [
                {"_element": "a", "id": "7", "serverIp": "{origin}/x"}, {"id": "8"}]},
             lambda r: [(n.tag, n.get("id")) for n in r.find("nodes")] == [("a", "7"),
                                                                             ("node", "8")]),
            ("empty list", {"nodes": []}, lambda r: list(r.find("nodes")) == []),
        ]
        for label, setup, check in cases:
            with self.subTest(label):
                self.start({"speedtest": {"commands": {"getAllTestSpeedNode": setup}}})
                response, data = self.command("getAllTestSpeedNode")
                self.assertTrue(check(ET.fromstring(data)), data.decode("utf-8"))

    def test_placeholders(self):
        self.start({"speedtest": {"vars": {"download": "size=5&mode=close", "mine": "{port}!"},
                                  "commands": {"getTestSpeedNode": {"x": "{mine} {nope}"}}}})
        root = self.reply("getTestSpeedNode")
        self.assertEqual(root.findtext("x"), f"{self.server.port}! {{nope}}")
        url = root.find("nodes")[0].get("url")
        self.assertEqual(url, f"http://127.0.0.1:{self.server.port}/testnode/download/1?"
                              "size=5&mode=close")

    def test_broken_bodies(self):
        cases = [  # label, reply setup, expected body (None: not XML)
            ("empty", {"body": ""}, b""),
            ("raw text", {"body": "<a>{port}"}, None),
            ("malformed", {"malformed": True}, None),
        ]
        for label, setup, expected in cases:
            with self.subTest(label):
                self.start({"speedtest": {"commands": {"getUserAuthMode": setup}}})
                response, data = self.command("getUserAuthMode")
                self.assertEqual(response.status, 200)
                if expected is not None:
                    self.assertEqual(data, expected)
                    continue
                with self.assertRaises(ET.ParseError):
                    ET.fromstring(data)
                if label == "raw text":
                    self.assertEqual(data, f"<a>{self.server.port}".encode())
                else:  # the XML is all there but the root's end tag
                    self.assertIn(b"<userAuthMode>IP</userAuthMode>", data)

    def test_status_and_drop(self):
        self.start({"speedtest": {"commands": {"getUserAuthMode": {"status": 500},
                                               "userAuth": {"drop": True}}}})
        response, data = self.command("getUserAuthMode")
        self.assertEqual(response.status, 500)
        self.assertEqual(ET.fromstring(data).findtext("result"), "OK")
        with self.assertRaises((ConnectionError, http.client.BadStatusLine)):
            self.command("userAuth")
        self.assertEqual([r["query"]["do"] for r in self.recorder.records()],
                         [["getUserAuthMode"], ["userAuth"]])

    def test_delay(self):
        self.start({"speedtest": {"commands": {"getUserAuthMode": {"delay_ms": 1500}}}})
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=TIMEOUT)
        self.addCleanup(sock.close)
        sock.sendall(b"POST /testspeed/BBUserServlet?do=getUserAuthMode HTTP/1.1\r\n"
                     b"Host: 127.0.0.1\r\nContent-Length: 0\r\n\r\n")
        sock.settimeout(0.2)
        with self.assertRaises(TimeoutError):
            sock.recv(1)
        sock.settimeout(TIMEOUT)
        response = http.client.HTTPResponse(sock, method="POST")
        response.begin()
        self.assertEqual(ET.fromstring(response.read()).findtext("result"), "OK")

    def test_busy_then_ok_sequence(self):
        self.start({"speedtest": {"commands": {"getTestSpeedNode": [
            {"result": "Err_SystemIsBusy", "testSpeedWaitTimes": 3},
            {"result": "Err_SystemIsBusy"},
            {"result": "OK"}]}}})
        seen = []
        for _ in range(4):
            root = self.reply("getTestSpeedNode")
            seen.append((root.findtext("result"), root.findtext("testSpeedWaitTimes"),
                         root.find("nodes") is not None))
        self.assertEqual(seen, [("Err_SystemIsBusy", "3", False),
                                ("Err_SystemIsBusy", "5", False),  # the default wait
                                ("OK", None, True), ("OK", None, True)])  # the last repeats
        self.assertEqual(self.speedtest.calls("getTestSpeedNode"), 4)
        self.assertEqual(self.speedtest.calls("userAuth"), 0)

    def test_entry_for_every_command(self):
        self.start({"speedtest": {"commands": {"*": {"result": "Err_NoRecord"},
                                               "userAuth": {"result": "OK"}}}})
        self.assertEqual(self.reply("getUserAuthMode").findtext("result"), "Err_NoRecord")
        self.assertEqual(self.reply("userAuth").findtext("result"), "OK")


class ServletPathTest(ServerFixture):
    def test_configurable_path(self):
        for path in ["testspeed/", "api/v2/", "", "ts"]:
            with self.subTest(path=path):
                self.start({"speedtest": {"path": path}} if path != "testspeed/" else None)
                for command in ("getUserAuthMode", "saveEnvironmentPreDetectResult",
                                "getTestSpeedLevel"):
                    self.assertEqual(self.reply(command, path=path).findtext("result"), "OK")
                if path != "testspeed/":
                    response, _ = self.command("getUserAuthMode", path="testspeed/")
                    self.assertEqual(response.status, 404)

    def test_wrong_addresses(self):
        self.start()
        cases = [  # path, status, result
            ("/testspeed/TestSpeedServlet?do=userAuth", 200, "Err_UnknownCommand"),
            ("/testspeed/TestSpeedServlet", 200, "Err_UnknownCommand"),
            ("/testspeed/TestSpeedServlet?do=GETTESTSPEEDNODE", 200, "Err_UnknownCommand"),
            ("/testspeed/NoServlet?do=userAuth", 404, None),
            ("/testspeed/BBUserServlet/?do=userAuth", 404, None),
        ]
        for path, status, result in cases:
            with self.subTest(path):
                response, data = self.request("POST", path, b"")
                self.assertEqual(response.status, status)
                if result:
                    self.assertEqual(ET.fromstring(data).findtext("result"), result)
                self.assertEqual(self.recorder.records()[-1]["service"], "speedtest")


class ScenarioFileTest(ServerFixture):
    def replies(self, scenario):
        self.start(scenario)
        out = {}
        for command in DEFAULT_COMMANDS:
            _, data = self.command(command)
            out[command] = re.sub(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", b"TIME", data)
        return out

    def test_default_file_spells_out_the_built_in_replies(self):
        built_in = self.replies(None)
        from_file = self.replies(load_scenario(SCENARIO_DIR / "speedtest-default.json"))
        # Same bytes, except the port of the node addresses.
        strip = {k: re.sub(rb"127\.0\.0\.1:\d+", b"HOST", v) for k, v in built_in.items()}
        self.assertEqual(strip, {k: re.sub(rb"127\.0\.0\.1:\d+", b"HOST", v)
                                 for k, v in from_file.items()})

    def test_every_file_answers_every_command_with_xml(self):
        files = sorted(SCENARIO_DIR.glob("speedtest-*.json"))
        self.assertGreaterEqual(len(files), 5)
        for path in files:
            with self.subTest(path.name):
                for command, data in self.replies(load_scenario(path)).items():
                    self.assertIsNotNone(ET.fromstring(data).findtext("result"), command)


class DownloadTest(ServerFixture):
    def setUp(self):
        self.start()

    def get(self, path):
        conn = self.connect()
        conn.request("GET", path)
        return conn, conn.getresponse()

    def test_framings(self):
        size = 200_000
        cases = [  # query, Content-Length, Transfer-Encoding, kept open
            (f"size={size}", str(size), None, True),
            (f"size={size}&mode=length&chunk=1000", str(size), None, True),
            (f"size={size}&mode=chunked", None, "chunked", True),
            (f"size={size}&mode=close", None, None, False),
            ("size=0", "0", None, True),
        ]
        for query, length, encoding, kept_open in cases:
            with self.subTest(query):
                conn, response = self.get(f"/testnode/download/1?{query}")
                body = response.read()
                self.assertEqual(response.status, 200)
                self.assertEqual(body, pattern_bytes(0, len(body)))
                self.assertEqual(len(body), int(re.search(r"size=(\d+)", query).group(1)))
                self.assertEqual(response.getheader("Content-Length"), length)
                self.assertEqual(response.getheader("Transfer-Encoding"), encoding)
                self.assertEqual(response.will_close, not kept_open)
                if kept_open:
                    conn.request("GET", "/_health")
                    self.assertEqual(conn.getresponse().read(), b"ok")

    def test_default_size_and_declared_length(self):
        _, response = self.get("/testnode/download/1")
        self.assertEqual(len(response.read()), 10 << 20)
        # Fewer bytes than declared: a truncated download.
        _, response = self.get("/testnode/download/1?size=1000&length=5000")
        self.assertEqual(response.getheader("Content-Length"), "5000")
        with self.assertRaises(http.client.IncompleteRead) as caught:
            response.read()
        self.assertEqual(caught.exception.partial, pattern_bytes(0, 1000))

    def test_bytes_sent_are_counted_per_download(self):
        _, response = self.get("/testnode/download/a?size=300000&chunk=65536")
        self.assertEqual(len(response.read()), 300000)
        conn, response = self.get("/testnode/download/b?size=endless&mode=close&chunk=65536")
        got = response.read(1 << 20)
        response.close()
        conn.close()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            _, listing = self.get("/testnode/_downloads")
            downloads = json.loads(listing.read())
            if all(d["finished"] for d in downloads):
                break
            time.sleep(0.05)
        self.assertEqual([d["label"] for d in downloads], ["a", "b"])
        self.assertEqual(downloads[0]["sent"], 300000)
        self.assertTrue(downloads[0]["complete"])
        self.assertFalse(downloads[1]["complete"])
        self.assertTrue(downloads[1]["finished"])
        # What the client read, plus at most what the socket buffers held.
        self.assertGreaterEqual(downloads[1]["sent"], len(got))
        self.assertLess(downloads[1]["sent"], len(got) + (16 << 20))

    def test_endless_until_the_client_closes(self):
        for mode in ("chunked", "close"):
            with self.subTest(mode):
                conn, response = self.get(f"/testnode/download/1?size=endless&mode={mode}")
                self.assertIsNone(response.getheader("Content-Length"))
                got = response.read(3 << 20)
                self.assertEqual(got, pattern_bytes(0, 3 << 20))
                conn.close()
        # The server is still there for the next client.
        _, response = self.get("/testnode/download/2?size=10")
        self.assertEqual(response.read(), pattern_bytes(0, 10))

    def test_rate_limit_paces_in_small_writes(self):
        # 2000 bytes/s goes out in writes of 100 bytes: the chunk sizes of a
        # chunked body show the pacing without any clock.
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=TIMEOUT)
        self.addCleanup(sock.close)
        sock.sendall(b"GET /testnode/download/1?size=450&rate=2000&mode=chunked HTTP/1.1\r\n"
                     b"Host: 127.0.0.1\r\n\r\n")
        stream = sock.makefile("rb")
        while stream.readline() not in (b"\r\n", b""):
            pass
        sizes, body = [], b""
        while True:
            size = int(stream.readline().strip(), 16)
            if size == 0:
                break
            body += stream.read(size)
            stream.readline()
            sizes.append(size)
        self.assertEqual(sizes, [100, 100, 100, 100, 50])
        self.assertEqual(body, pattern_bytes(0, 450))

    def test_rate_limit_and_stall_deliver_every_byte(self):
        for query in ("size=3000&rate=6000", "size=70000&rate=1000000&mode=close",
                      "size=1000&stall_after=400&stall_ms=50", "size=10&stall_after=0&stall_ms=10"):
            with self.subTest(query):
                _, response = self.get(f"/testnode/download/x?{query}")
                body = response.read()
                self.assertEqual(body, pattern_bytes(0, int(re.search(r"size=(\d+)", query)[1])))

    def test_status_answers(self):
        cases = [  # path, status, Location
            ("/testnode/status/404", 404, None),
            ("/testnode/status/500/node1", 500, None),
            ("/testnode/status/503?body=busy", 503, None),
            ("/testnode/status/302?location=/testnode/probe/1", 302, "/testnode/probe/1"),
        ]
        for path, status, location in cases:
            with self.subTest(path):
                _, response = self.get(path)
                body = response.read()
                self.assertEqual(response.status, status)
                self.assertEqual(response.getheader("Location"), location)
                if "body=" in path:
                    self.assertEqual(body, b"busy")

    def test_other_node_paths(self):
        cases = [  # path, status, Content-Type
            ("/testnode/probe/1", 200, "text/plain; charset=utf-8"),
            ("/testnode/site/news", 200, "text/html; charset=utf-8"),
            ("/testnode/logo/news.png", 200, "image/png"),
            ("/testnode/site/", 404, None),
            ("/testnode/elsewhere", 404, None),
        ]
        for path, status, content_type in cases:
            with self.subTest(path):
                _, response = self.get(path)
                body = response.read()
                self.assertEqual(response.status, status)
                if content_type:
                    self.assertEqual(response.getheader("Content-Type"), content_type)
                    self.assertTrue(body)
        _, response = self.get("/testnode/site/big?size=100000")
        self.assertGreater(len(response.read()), 100000)

    def test_bad_parameters(self):
        for query in ("size=abc", "size=-5", "mode=zip", "size=endless", "chunk=0",
                      "chunk=99999999", "rate=x"):
            with self.subTest(query):
                _, response = self.get(f"/testnode/download/1?{query}")
                self.assertEqual(response.status, 400)
                self.assertIn(b"bad test node request", response.read())
        _, response = self.get("/testnode/status/abc")
        self.assertEqual(response.status, 400)

    def test_delay_and_drop_on_node_paths(self):
        _, response = self.get("/testnode/download/1?size=5&delay_ms=100")
        self.assertEqual(response.read(), pattern_bytes(0, 5))
        with self.assertRaises((ConnectionError, http.client.BadStatusLine)):
            self.get("/testnode/probe/1?drop=1")
        self.assertEqual(len(self.recorder.records(service="testnode")), 2)


class CommandLineTest(unittest.TestCase):
    def test_serves_a_scenario_file(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        port_file = Path(tmp.name) / "port"
        record = Path(tmp.name) / "record.jsonl"
        proc = subprocess.Popen(
            [sys.executable, "-m", "refserver", "--scenario",
             str(SCENARIO_DIR / "speedtest-busy.json"), "--record", str(record),
             "--port-file", str(port_file)],
            cwd=REFSERVER_DIR, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertTrue(proc.stdout.readline().startswith("listening on http://127.0.0.1:"))
        port = int(port_file.read_text())
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
        self.addCleanup(conn.close)
        conn.request("POST", "/testspeed/TestSpeedServlet?do=getTestSpeedNode", b"regionId=1")
        root = ET.fromstring(conn.getresponse().read())
        self.assertEqual((root.findtext("result"), root.findtext("testSpeedWaitTimes")),
                         ("Err_SystemIsBusy", "3"))
        conn.request("GET", "/testnode/download/1?size=3")
        self.assertEqual(conn.getresponse().read(), pattern_bytes(0, 3))
        os.kill(proc.pid, signal.SIGTERM)
        self.assertEqual(proc.wait(TIMEOUT), 0)
        proc.stdout.close()
        proc.stderr.close()
        services = [json.loads(line)["service"] for line in record.read_text().splitlines()]
        self.assertEqual(services, ["speedtest", "testnode"])


if __name__ == "__main__":
    unittest.main()
