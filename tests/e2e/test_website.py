"""The website test end to end: modules 11, 13, 19 and 12 against the
reference server, with a normal, a slow, a failing and a refusing site, and
the timing engine alone in the latency test's mode (all at once, cut after
the headers, overall limit). Every site is on loopback."""
import json
import socket
import unittest
from urllib.parse import unquote_plus

import harness as h

SLOW_MS = 700
PROBE_MS = 300


def closed_port():
    """A loopback port with nothing listening (taken, then let go)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebsiteTest(unittest.TestCase):
    def setUp(self):
        h.ensure_environment()

    def run_runner(self, name, scenario, args):
        install = h.Installation(f"website_{name}", programs=("WEBRUNNER",))
        server = h.RefServer(h.ARTIFACTS / f"website_{name}" / "server", scenario,
                             services="speedtest,testnode")
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"}})
        args = [a.replace("{origin}", f"http://127.0.0.1:{server.port}") for a in args]
        runner = h.Proc(install.path("WebsiteTestRunner.exe"), args)
        self.addCleanup(runner.close)
        self.assertEqual(runner.wait(120), 0, "the runner did not end by itself")
        result = install.path("website-result.json")
        self.assertTrue(result.exists(), "the runner wrote no result")
        outcome = json.loads(result.read_text("utf-8"))
        self.assertNotIn("error", outcome)
        return outcome, server

    def test_sites_are_timed_one_after_another_and_saved_once(self):
        refused = closed_port()
        sites = [
            {"id": "1", "name": "新闻", "url": "{nodes}/site/news"},
            {"id": "2", "name": "慢站", "url": f"{{nodes}}/site/slow?delay_ms={SLOW_MS}"},
            {"id": "3", "name": "坏站", "url": "{nodes}/status/500/bad"},
            {"id": "4", "name": "拒绝", "url": f"127.0.0.1:{refused}/"},
            # Silent past the receive time-out (6 s) before and after the
            # headers, and a body that ends early.
            {"id": "5", "url": "{nodes}/site/silent?delay_ms=9000"},
            {"id": "6", "url": "{nodes}/download/7?size=4096&stall_after=100&stall_ms=9000"},
            {"id": "7", "url": "{nodes}/download/8?size=1000&length=50000"},
        ]
        scenario = {"speedtest": {"commands": {"getDefaultWebsites": {"websites": sites}}}}
        news = "{origin}/testnode/site/news"
        mine = "{origin}/testnode/site/宽带?a=1&b=2+3"
        outcome, server = self.run_runner("chain", scenario,
                                          ["chain", "--user", mine, "--user", news])
        port = server.port
        news = news.replace("{origin}", f"http://127.0.0.1:{port}")
        mine = mine.replace("{origin}", f"http://127.0.0.1:{port}")

        events = outcome["events"]
        self.assertEqual([e[:2] for e in events if e[0] in (11, 13, 12)],
                         [[11, 1], [13, 1], [12, 1]], events)
        timing = [e for e in events if e[0] == 19]
        self.assertEqual([e[2] for e in timing], [i // 2 for i in range(18)], timing)
        self.assertEqual([e[1] for e in timing][-1], 1)
        self.assertNotIn(1, [e[1] for e in timing][:-1])  # 8 until the last

        records = outcome["records"]
        self.assertEqual([r["target"] for r in records][7:], [mine, news])
        by_id = {r["siteId"]: r for r in records[:7]}
        for r in (by_id["1"], records[8]):  # the same address twice: two results
            self.assertFalse(r["failed"], r)
            self.assertLess(r["response"], 500, r)
            self.assertEqual(r["siteIp"], "127.0.0.1")
            self.assertEqual(r["levelId"], "1")
        slow = by_id["2"]
        self.assertFalse(slow["failed"], slow)
        total = slow["resolve"] + slow["connect"] + slow["first"]
        self.assertGreaterEqual(total, SLOW_MS, slow)
        self.assertLess(slow["response"], SLOW_MS + 100, slow)
        self.assertGreaterEqual(slow["response"], total)
        self.assertEqual(slow["levelId"], "2")
        for r in (by_id["3"], by_id["4"]):
            self.assertTrue(r["failed"], r)
            self.assertEqual(r["response"], 999999, r)
            self.assertEqual(r["levelId"], "4")  # the slowest level
        self.assertEqual(by_id["4"]["first"], 999999)
        # No headers within the receive time-out: failed. A body that stalls
        # past it, or ends before its length, is a page that did not load:
        # not measured, with the slowest level, like any failed site.
        self.assertTrue(by_id["5"]["failed"], by_id["5"])
        self.assertGreaterEqual(by_id["5"]["resolve"] + by_id["5"]["connect"], 6000, by_id["5"])
        for r in (by_id["6"], by_id["7"]):
            self.assertTrue(r["failed"], r)
            self.assertEqual(r["response"], 999999, r)
            self.assertEqual(r["transfer"], 999999, r)
            self.assertEqual(r["levelId"], "4", r)

        # Every site asked once, one after another.
        gets = [r for r in server.records() if r["method"] == "GET"]
        paths = [r["path"] for r in gets]
        # (The transport cannot send an address with raw non-ASCII characters
        # under Wine: that site fails without a request.)
        self.assertEqual(paths, ["/testnode/site/news", "/testnode/site/slow",
                                 "/testnode/status/500/bad", "/testnode/site/silent",
                                 "/testnode/download/7", "/testnode/download/8",
                                 "/testnode/site/news"], paths)
        self.assertTrue(records[7]["failed"], records[7])

        saves = [r for r in server.records() if r["raw_query"] == "do=saveHttpTestSpeed"]
        self.assertEqual(len(saves), 1, "module 12 was sent more or less than once")
        save = saves[0]
        self.assertEqual(save["method"], "POST")
        self.assertEqual(save["path"], "/testspeed/HttpTestSpeedServlet")
        body = save["body"].encode("latin-1").decode("ascii")
        self.assertRegex(body, r"^httpTSResultJsonStr=[A-Za-z0-9\-._~%+]*$")
        text = unquote_plus(body.split("=", 1)[1], encoding="utf-8", errors="strict")
        self.assertEqual(save["form"], {"httpTSResultJsonStr": [text]})
        self.assertTrue(text.endswith("}\n"))
        document = json.loads(text)
        self.assertEqual(text, json.dumps(document, ensure_ascii=False, sort_keys=True,
                                          separators=(",", ":")) + "\n")
        expected = {"isGuest": False, "provinceName": "", "cityName": "", "carrierOperator": "",
                    "testSpeedType": "CLIENT", "version": "2015020201",
                    "broadbandAccount": "", "dialType": "router", "speedUp": 10}
        results = document.pop("httpTestSpeedResults")
        self.assertEqual(document, expected)
        self.assertEqual(len(results), len(records))
        for item, r in zip(results, records):
            self.assertEqual(item, {
                "siteId": r["siteId"] or "0", "url": r["target"], "siteIp": r["siteIp"],
                "responseTime": r["response"], "domainResolution": r["resolve"],
                "connectionElapsedTime": r["connect"], "firstPackElapsedTime": r["first"],
                "levelId": r["levelId"]})
        self.assertEqual(results[7]["siteId"], "0")
        self.assertEqual(results[7]["url"], mine)

    def test_engine_cut_after_headers_gives_real_times(self):
        refused = closed_port()
        targets = [
            f"{{origin}}/testnode/probe/1?delay_ms={PROBE_MS}",
            "{origin}/testnode/download/2?size=endless&mode=chunked",
            "{origin}/testnode/status/200/empty?body=",
            "{origin}/testnode/status/404/gone",
            f"127.0.0.1:{refused}/",
            "{origin}/testnode/probe/6?drop=1",
            f"{{origin}}/testnode/probe/1?delay_ms={PROBE_MS}",
        ]
        outcome, server = self.run_runner("engine", {}, ["engine", *targets])
        records = outcome["records"]
        self.assertEqual(outcome["finished"], len(targets))
        self.assertEqual([r["index"] for r in records], list(range(len(targets))))
        for i in (0, 6):  # same address, each its own result
            r = records[i]
            self.assertFalse(r["failed"], r)
            self.assertGreaterEqual(r["response"], PROBE_MS, r)
            self.assertLess(r["response"], PROBE_MS + 100, r)
            self.assertEqual(r["response"], r["resolve"] + r["connect"] + r["first"])
            self.assertEqual(r["transfer"], 999999)
        for i in (1, 2):  # an endless body cut off, an empty body
            self.assertFalse(records[i]["failed"], records[i])
            self.assertLess(records[i]["response"], 1000, records[i])
            self.assertLess(records[i]["first"], 999999, records[i])
        for i in (3, 4, 5):
            self.assertTrue(records[i]["failed"], records[i])
            self.assertEqual(records[i]["response"], 999999, records[i])
        gets = [r for r in server.records() if r["method"] == "GET"]
        self.assertEqual(len(gets), 6, gets)  # nothing sent twice

    def test_engine_limit_ends_a_silent_target_as_failed(self):
        outcome, _ = self.run_runner("limit", {}, [
            "engine", "--limit", "1500", "{origin}/testnode/probe/1",
            "{origin}/testnode/probe/2?delay_ms=5000"])
        records = outcome["records"]
        self.assertEqual(outcome["finished"], 2)
        self.assertFalse(records[0]["failed"], records[0])
        self.assertTrue(records[1]["timedOut"], records[1])
        self.assertEqual(records[1]["response"], 999999)

    def test_an_empty_list_ends_at_once_with_code_one(self):
        scenario = {"speedtest": {"commands": {"getDefaultWebsites": {"websites": []}}}}
        outcome, server = self.run_runner("empty", scenario, ["chain"])
        events = outcome["events"]
        self.assertEqual([e for e in events if e[0] == 19], [[19, 1, -1]], events)
        self.assertEqual(events[-1][:2], [12, 1])
        saves = [r for r in server.records() if r["raw_query"] == "do=saveHttpTestSpeed"]
        self.assertEqual(len(saves), 1)
        document = json.loads(saves[0]["form"]["httpTSResultJsonStr"][0])
        self.assertEqual(document["httpTestSpeedResults"], [])


if __name__ == "__main__":
    unittest.main()
