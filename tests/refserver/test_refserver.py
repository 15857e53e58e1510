"""Tests of the reference servers in tools/refserver (talk to 127.0.0.1 only)."""

import base64
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
sys.path.insert(0, str(REFSERVER_DIR))

from refserver import (EchoService, Recorder, RefServer, Response, Scenario,  # noqa: E402
                       ScenarioError, Service, load_scenario)

from client import TIMEOUT, HttpClientMixin  # noqa: E402
KUANDAI = "%E5%AE%BD%E5%B8%A6"  # "宽带" as percent-encoded UTF-8


class ScriptedService(Service):
    """Answers /t/NAME with whatever the test put in routes[NAME]()."""
    name = "scripted"
    prefix = "/t/"

    def __init__(self):
        super().__init__()
        self.routes = {}

    def handle(self, request):
        return self.routes[request.path[len(self.prefix):]]()


def read_http_response(sock, method="GET"):
    response = http.client.HTTPResponse(sock, method=method)
    response.begin()
    return response.status, response.read()


class ServerTest(HttpClientMixin, unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.record_path = Path(tmp.name) / "record.jsonl"
        self.recorder = Recorder(self.record_path)
        self.addCleanup(self.recorder.close)
        self.scripted = ScriptedService()
        self.server = RefServer([EchoService(), self.scripted], self.recorder)
        self.server.start()
        self.addCleanup(self.server.stop)

    def raw_socket(self):
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=TIMEOUT)
        self.addCleanup(sock.close)
        return sock

    def test_get_with_query_is_recorded_and_echoed(self):
        response, body = self.request(
            "GET", f"/_echo/info?x=1&x=2&empty=&isp={KUANDAI}", headers={"X-Client-Id": "n1"})
        self.assertEqual(response.status, 200)
        echoed = json.loads(body)
        self.assertEqual(echoed["path"], "/_echo/info")
        self.assertEqual(echoed["query"]["isp"], ["宽带"])

        [record] = self.recorder.records()
        self.assertRegex(record["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        self.assertEqual(record["method"], "GET")
        self.assertEqual(record["path"], "/_echo/info")
        self.assertEqual(record["query"], {"x": ["1", "2"], "empty": [""], "isp": ["宽带"]})
        self.assertEqual(record["raw_query"], f"x=1&x=2&empty=&isp={KUANDAI}")
        self.assertEqual(record["headers"]["X-Client-Id"], "n1")  # name as sent
        self.assertEqual((record["body"], record["body_b64"], record["form"]), ("", "", None))
        self.assertEqual(record["service"], "echo")
        lines = self.record_path.read_text(encoding="utf-8").splitlines()
        self.assertEqual([json.loads(line) for line in lines], [record])

    def test_post_bodies_are_recorded(self):
        cases = [
            ("declared form", "application/x-www-form-urlencoded; charset=UTF-8",
             f"isp={KUANDAI}&speed=1+0&flag=".encode(),
             {"isp": ["宽带"], "speed": ["1 0"], "flag": [""]}),
            ("undeclared form", "text/plain", f"a=1&isp={KUANDAI}".encode(),
             {"a": ["1"], "isp": ["宽带"]}),
            # Read as a servlet container reads a form.
            ("encoded reserved characters", "application/x-www-form-urlencoded;Charset=UTF-8",
             b"broadbandAccount=ad05%26x%3D1&site=http%3A%2F%2Fs.test%2Fa%3Fb%3D1%26c%3Dx%2By",
             {"broadbandAccount": ["ad05&x=1"], "site": ["http://s.test/a?b=1&c=x+y"]}),
            ("raw reserved characters split", "application/x-www-form-urlencoded",
             b"broadbandAccount=ad05&x=1+2", {"broadbandAccount": ["ad05"], "x": ["1 2"]}),
            ("bare name, empty pair, raw UTF-8, trailing line feed",
             "application/x-www-form-urlencoded", "a&&b=宽带&c=%0A\n".encode(),
             {"a": [""], "b": ["宽带"], "c": ["\n\n"]}),
            ("declared charset", "application/x-www-form-urlencoded; charset=GBK",
             b"isp=%BF%ED%B4%F8&bad=%FF", {"isp": ["宽带"], "bad": ["\ufffd"]}),
            ("json", "application/json", b'{"a": "b=c"}', None),
            ("binary", "application/octet-stream", bytes(range(256)) + b"=x", None),
            ("plain word", None, b"hello", None),
        ]
        for label, content_type, raw, form in cases:
            with self.subTest(label):
                self.recorder.clear()
                headers = {"Content-Type": content_type} if content_type else {}
                response, _ = self.request("POST", "/_echo/post", raw, headers)
                self.assertEqual(response.status, 200)
                [record] = self.recorder.records()
                self.assertEqual(record["body"].encode("latin-1"), raw)
                self.assertEqual(base64.b64decode(record["body_b64"]), raw)
                self.assertEqual(record["form"], form)

    def test_chunked_request_body(self):
        sock = self.raw_socket()
        sock.sendall(b"POST /_echo/up HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     b"Content-Type: application/x-www-form-urlencoded\r\n"
                     b"Transfer-Encoding: chunked\r\n\r\n"
                     b"4;ext=1\r\nisp=\r\n12\r\n" + KUANDAI.encode() + b"\r\n"
                     b"0\r\nX-Trailer: 1\r\n\r\n")
        status, body = read_http_response(sock, "POST")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["form"], {"isp": ["宽带"]})
        # The same connection still frames the next request right.
        sock.sendall(b"GET /_health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        self.assertEqual(read_http_response(sock), (200, b"ok"))
        records = self.recorder.records()
        self.assertEqual(records[0]["body"], "isp=" + KUANDAI)
        self.assertEqual([r["service"] for r in records], ["echo", "health"])

    def test_bad_chunked_body_is_rejected(self):
        sock = self.raw_socket()
        sock.sendall(b"POST /_echo/up HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     b"Transfer-Encoding: chunked\r\n\r\nzz\r\n")
        self.assertEqual(read_http_response(sock, "POST")[0], 400)

    def test_delay_holds_the_reply_back(self):
        self.scripted.routes["slow"] = lambda: Response.text("late", delay_ms=1500)
        sock = self.raw_socket()
        sock.sendall(b"GET /t/slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        sock.settimeout(0.1)
        with self.assertRaises(TimeoutError):
            sock.recv(1)
        sock.settimeout(TIMEOUT)
        self.assertEqual(read_http_response(sock), (200, b"late"))
        self.assertEqual(len(self.recorder.records()), 1)

    def test_drop_closes_without_reply(self):
        self.scripted.routes["drop"] = lambda: Response(drop=True)
        with self.assertRaises((ConnectionError, http.client.BadStatusLine)):
            self.request("GET", "/t/drop")
        self.assertEqual(self.recorder.records()[0]["path"], "/t/drop")  # recorded anyway

    def test_streaming_framings(self):
        chunks = [b"alpha-", b"", b"beta-", b"\x00\xff" * 5000]
        whole = b"".join(chunks)
        cases = [  # label, response options, Content-Length, Transfer-Encoding, kept open
            ("length", {"content_length": len(whole)}, str(len(whole)), None, True),
            ("auto length", {}, str(len(whole)), None, True),
            ("chunked", {"chunked": True}, None, "chunked", True),
            ("close", {"content_length": None}, None, None, False),
        ]
        for label, options, length, encoding, kept_open in cases:
            with self.subTest(label):
                self.scripted.routes["stream"] = lambda: Response(stream=iter(chunks), **options)
                conn = self.connect()
                conn.request("GET", "/t/stream")
                response = conn.getresponse()
                self.assertEqual(response.read(), whole)
                self.assertEqual(response.getheader("Content-Length"), length)
                self.assertEqual(response.getheader("Transfer-Encoding"), encoding)
                self.assertEqual(response.will_close, not kept_open)
                if kept_open:
                    conn.request("GET", "/_health")
                    self.assertEqual(conn.getresponse().read(), b"ok")

    def test_error_answers(self):
        self.scripted.routes["none"] = lambda: None

        def fail():
            raise RuntimeError("deliberate failure (test_error_answers)")
        self.scripted.routes["fail"] = fail
        cases = [  # path, status, recorded service
            ("/nowhere", 404, None),
            ("/_echo", 404, None),  # the prefix is "/_echo/"
            ("/_healthz", 404, "health"),
            ("/t/none", 404, "scripted"),
            ("/t/fail", 500, "scripted"),
        ]
        for path, status, service in cases:
            with self.subTest(path):
                response, body = self.request("GET", path)
                self.assertEqual(response.status, status)
                self.assertTrue(body)
                self.assertEqual(self.recorder.records()[-1]["service"], service)

    def test_concurrent_requests_are_all_recorded(self):
        errors = []

        def client(n):
            try:
                for i in range(5):
                    self.request("POST", f"/_echo/c?id={n}-{i}", b"x" * 100)
            except Exception as exc:
                errors.append(exc)

        threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(TIMEOUT)
        self.assertEqual(errors, [])
        lines = self.record_path.read_text(encoding="utf-8").splitlines()
        ids = sorted(json.loads(line)["query"]["id"][0] for line in lines)
        self.assertEqual(ids, sorted(f"{n}-{i}" for n in range(8) for i in range(5)))
        self.assertEqual(len(self.recorder.records()), 40)


class ScenarioTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = Path(tmp.name)

    def test_missing_or_none_is_empty(self):
        self.assertEqual(load_scenario(None), {})
        self.assertEqual(load_scenario(self.dir / "absent.json"), {})

    def test_get_path(self):
        path = self.dir / "s.json"
        path.write_text(json.dumps({"speedtest": {"commands": {"getUserInfo": {"isp": "宽带"}},
                                                  "servers": [{"id": 7}]}}, ensure_ascii=False),
                        encoding="utf-8")
        scenario = load_scenario(path)
        self.assertIsInstance(scenario, Scenario)
        cases = [
            (("speedtest", "commands", "getUserInfo", "isp"), "宽带"),
            (("speedtest", "servers", 0, "id"), 7),
            (("speedtest", "commands", "absent"), "dflt"),
            (("speedtest", "servers", 3), "dflt"),
            (("speedtest", "commands", "getUserInfo", "isp", "deeper"), "dflt"),
        ]
        for keys, expected in cases:
            with self.subTest(keys):
                self.assertEqual(scenario.get_path(*keys, default="dflt"), expected)

    def test_unusable_file_names_itself(self):
        for label, text in [("bad json", "{not json"), ("not an object", "[1, 2]")]:
            with self.subTest(label):
                path = self.dir / "broken.json"
                path.write_text(text, encoding="utf-8")
                with self.assertRaisesRegex(ScenarioError, re.escape(str(path))):
                    load_scenario(path)


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = Path(tmp.name)
        self.env = dict(os.environ, PYTHONPATH=str(REFSERVER_DIR))

    def start(self, *args):
        proc = subprocess.Popen([sys.executable, "-m", "refserver", *args], cwd=self.dir,
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)

        def reap():
            if proc.poll() is None:
                proc.kill()
            proc.communicate(timeout=TIMEOUT)
        self.addCleanup(reap)
        return proc

    def wait_for_port(self, proc, port_file):
        deadline = time.monotonic() + TIMEOUT
        while not port_file.exists():
            self.assertIsNone(proc.poll(), "the server exited early")
            self.assertLess(time.monotonic(), deadline, "no port file")
            time.sleep(0.05)
        return int(port_file.read_text())

    def test_serves_records_and_stops_on_signal(self):
        scenario = self.dir / "scenario.json"
        scenario.write_text('{"echo": {}}', encoding="utf-8")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig.name):
                port_file = self.dir / f"port-{sig.name}"
                proc = self.start("--port-file", str(port_file), "--scenario", str(scenario),
                                  "--services", "echo")
                port = self.wait_for_port(proc, port_file)
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
                conn.request("GET", f"/_echo/cli?sig={sig.name}")
                self.assertEqual(conn.getresponse().status, 200)
                conn.close()

                proc.send_signal(sig)
                out, err = proc.communicate(timeout=TIMEOUT)
                self.assertEqual(proc.returncode, 0, err)
                self.assertEqual(out, f"listening on http://127.0.0.1:{port}/\n")
                lines = (self.dir / "refserver-record.jsonl").read_text(encoding="utf-8").splitlines()
                [record] = [json.loads(line) for line in lines]
                self.assertEqual((record["path"], record["query"], record["service"]),
                                 ("/_echo/cli", {"sig": [sig.name]}, "echo"))

    def test_unknown_service_is_refused(self):
        proc = subprocess.run([sys.executable, "-m", "refserver", "--services", "echo,nope"],
                              cwd=self.dir, env=self.env, capture_output=True, text=True,
                              timeout=TIMEOUT * 3)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("nope", proc.stderr)


if __name__ == "__main__":
    unittest.main()
