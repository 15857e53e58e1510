"""The measurement chain end to end, through ChainRunner (the tester's
module manager and dispatch): node lists, the ICMP latency test against
loopback targets, the download test against rate-limited test nodes with
the server's own count of bytes sent, the server-busy wait, and the result
submission checked field by field. Every address is on 127.0.0.1; the only
other target is a name that does not resolve."""
import json
import unittest
import urllib.request

import harness as h

ACCOUNT = "宽带测试01"
RATE = 262144  # bytes per second per connection
PROBE_DELAY_MS = 300
# Step k of the download test closes k seconds after its start: the first
# step within START_SLACK_MS of a second after module 7's answer (the
# download's start follows it), every later step within PACE_MARGIN_MS of a
# whole number of seconds after the first. A loop that pauses a second after
# each step's work drifts by that work every step.
START_SLACK_MS = 300
PACE_MARGIN_MS = 60


def scenario(commands):
    return {"speedtest": {"vars": {"account": ACCOUNT}, "commands": commands}}


class ChainTest(unittest.TestCase):
    def setUp(self):
        h.ensure_environment()

    def run_chain(self, name, commands, start, stop):
        install = h.Installation(f"chain_{name}", programs=("CHAINRUNNER",))
        server = h.RefServer(h.ARTIFACTS / f"chain_{name}" / "server", scenario(commands),
                             services="speedtest,testnode")
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"},
            "SPEEDTEST_DEBUG": {"LOG_LEVEL": "INFO"}})
        runner = h.Proc(install.path("ChainRunner.exe"), args=(str(start), str(stop)))
        self.addCleanup(runner.close)
        self.assertEqual(runner.wait(150), 0, "the runner did not end by itself")
        result = install.path("chain-result.json")
        self.assertTrue(result.exists(), "the runner wrote no result")
        outcome = json.loads(result.read_text("utf-8"))
        self.assertNotIn("error", outcome)
        return install, server, outcome

    @staticmethod
    def sent(server, command):
        return [r for r in server.records() if r["raw_query"] == f"do={command}"]

    def events(self, outcome, module):
        return [e for e in outcome["events"] if e["id"] == module]

    def assert_paced(self, outcome, seconds):
        """The download test's steps close at whole seconds after its start,
        as the runner saw their events arrive."""
        begun = next(e["ms"] for e in outcome["events"] if e["id"] == 7 and e["code"] == 1)
        times = [e["ms"] - begun for e in self.events(outcome, 8)]
        self.assertEqual(len(times), seconds, times)
        self.assertGreaterEqual(times[0], 1000 - 1, times)
        self.assertLess(times[0], 1000 + START_SLACK_MS, times)
        for k, t in enumerate(times[1:], 2):
            self.assertLess(abs(t - times[0] - (k - 1) * 1000), PACE_MARGIN_MS, times)

    def test_ping_chain_reports_each_candidate_in_order(self):
        nodes = [
            {"serverIp": "{nodes}/probe/1", "id": "A"},
            {"serverIp": "{nodes}/probe/1", "id": "B"},  # the same address again
            {"serverIp": "127.0.0.1", "id": "C"},  # not an URL
            {"serverIp": "http://nonexistent.invalid/", "id": "D"},  # does not resolve
        ]
        _, server, outcome = self.run_chain(
            "ping", {"getAllTestSpeedNode": {"rule": "ping", "nodes": nodes}}, 6, 7)
        self.assertEqual([e["code"] for e in self.events(outcome, 18)], [1])
        self.assertEqual(outcome["successors"], [18, 7])
        self.assertTrue(outcome["pingForm"])
        self.assertEqual([p["replied"] for p in outcome["ping"]], [True, True, False, False])
        self.assertEqual([p["echoMs"] for p in outcome["ping"][2:]], [0, 0])
        requests = self.sent(server, "getTestSpeedNode")
        self.assertEqual(len(requests), 1)
        form = requests[0]["form"]
        self.assertEqual(list(form), ["regionId", "broadbandAccount", "jsonStr"])
        self.assertEqual(form["regionId"], ["320500"])
        self.assertEqual(form["broadbandAccount"], [ACCOUNT])
        text = form["jsonStr"][0]
        self.assertTrue(text.endswith("}\n"), text)
        self.assertIn(ACCOUNT, text)  # as itself, not \u escapes
        doc = json.loads(text)
        self.assertEqual(text, json.dumps(doc, ensure_ascii=False, sort_keys=True,
                                          separators=(",", ":")) + "\n")
        self.assertEqual(doc["rule"], "PING")
        self.assertEqual(doc["broadbandAccount"], ACCOUNT)
        self.assertEqual([r["nodeId"] for r in doc["pingResults"]], ["A", "B", "C", "D"])
        self.assertEqual([r["ping"] for r in doc["pingResults"]],
                         [p["echoMs"] for p in outcome["ping"]])

    def test_tcp_delay_chain_times_each_candidate(self):
        nodes = [
            {"serverIp": "{nodes}/probe/1", "id": "A"},
            {"serverIp": "{nodes}/probe/1", "id": "B"},  # the same address again
            {"serverIp": "{nodes}/probe/3?drop=1", "id": "C"},  # closes without a reply
            {"serverIp": f"{{nodes}}/probe/4?delay_ms={PROBE_DELAY_MS}", "id": "D"},
        ]
        _, server, outcome = self.run_chain(
            "tcpdelay", {"getAllTestSpeedNode": {"rule": "TCPDELAY", "nodes": nodes}}, 6, 7)
        self.assertEqual(sorted(e["code"] for e in self.events(outcome, 18)), [1, 8, 8, 8])
        self.assertEqual(self.events(outcome, 18)[-1]["code"], 1)
        self.assertFalse(outcome["pingForm"])
        self.assertEqual(outcome["successors"], [18, 7])
        requests = self.sent(server, "getTestSpeedNode")
        self.assertEqual(len(requests), 1)
        doc = json.loads(requests[0]["form"]["jsonStr"][0])
        self.assertEqual(doc["rule"], "TCPDELAY")
        results = doc["tcpDelayResults"]
        self.assertEqual([r["nodeId"] for r in results], ["A", "B", "C", "D"])
        keys = {"nodeId", "responseTime", "domainResolution", "connectionElapsedTime",
                "firstPackElapsedTime"}
        for r in results:
            self.assertEqual(set(r), keys)
        for r in results[:2] + results[3:]:
            self.assertLess(r["responseTime"], 5000, r)
            self.assertEqual(r["responseTime"], r["domainResolution"]
                             + r["connectionElapsedTime"] + r["firstPackElapsedTime"], r)
        self.assertEqual(results[2]["responseTime"], 999999)
        # The node that answers after a known delay: its time is that delay
        # and a little more (a loaded 2-core machine gets some slack).
        self.assertGreaterEqual(results[3]["responseTime"], PROBE_DELAY_MS, results[3])
        self.assertLess(results[3]["responseTime"], PROBE_DELAY_MS + 250, results[3])

    def test_empty_candidate_list_finishes_at_once(self):
        for rule, results in (("PING", "pingResults"), ("TCPDELAY", "tcpDelayResults")):
            with self.subTest(rule):
                _, server, outcome = self.run_chain(
                    f"{rule.lower()}_empty",
                    {"getAllTestSpeedNode": {"rule": rule, "nodes": []}}, 6, 7)
                latency = self.events(outcome, 18)
                self.assertEqual([e["code"] for e in latency], [1])
                # At once: with the answer of module 6, not after a probe's limit.
                listed = next(e["ms"] for e in outcome["events"] if e["id"] == 6)
                self.assertLess(latency[0]["ms"] - listed, 1000, outcome["events"])
                self.assertEqual(outcome["successors"], [18, 7])
                doc = json.loads(self.sent(server, "getTestSpeedNode")[0]["form"]["jsonStr"][0])
                self.assertEqual(doc["rule"], rule)
                self.assertEqual(doc[results], "")

    def test_connections_are_capped_at_256_in_all(self):
        # Five nodes asking for 64 connections each (and one for more than
        # 64): 256 in all, in node order; the last node gets none.
        nodes = [{"id": f"c{i}", "url": "{nodes}/status/404/cap", "thread": thread}
                 for i, thread in enumerate(("64", "64", "100", "64", "64"))]
        _, server, outcome = self.run_chain(
            "connection_cap", {"getTestSpeedNode": {"testSpeedTimes": "1", "nodes": nodes}}, 7, 8)
        connections = outcome["connections"]
        self.assertEqual(len(connections), 256)
        self.assertEqual([c["nodeId"] for c in connections],
                         [f"c{i}" for i in range(4) for _ in range(64)])
        gets = [r for r in server.records() if r["path"] == "/testnode/status/404/cap"]
        self.assertEqual(len(gets), 256)

    def test_download_counts_every_byte_and_submits_once(self):
        seconds = 4
        early = RATE * 3 // 2  # this node's file ends after 1.5 s
        nodes = [
            {"id": "n1", "url": f"{{nodes}}/download/n1?size=endless&mode=close&rate={RATE}",
             "thread": "2", "passageId": "p1", "regionId": "r1"},
            {"id": "n2", "url": f"{{nodes}}/download/n2?size=endless&mode=chunked&rate={RATE}",
             "thread": " 2 ", "passageId": "p2", "regionId": "r2"},
            {"id": "n3", "url": f"{{nodes}}/download/n3?size={early}&rate={RATE}",
             "thread": "1", "passageId": "p3", "regionId": "r3"},
            {"id": "n4", "url": "{nodes}/status/404/n4", "thread": "1"},
            {"id": "n5", "url": "not a url", "thread": "1"},
            {"id": "n6", "url": "{nodes}/download/n6", "thread": "0x10"},  # not decimal: none
        ]
        install, server, outcome = self.run_chain(
            "download", {"getTestSpeedNode": {"testSpeedTimes": str(seconds), "nodes": nodes}},
            7, 9)
        progress = self.events(outcome, 8)
        self.assertEqual([e["code"] for e in progress], [8] * (seconds - 1) + [1])
        self.assertEqual([e["steps"] for e in progress], list(range(1, seconds + 1)))
        self.assert_paced(outcome, seconds)
        self.assertEqual(outcome["successors"], [8, 9])
        self.assertEqual(len(self.sent(server, "getTestSpeedNode")), 1)
        self.assertEqual(len(self.sent(server, "saveTestSpeed")), 1)

        connections = outcome["connections"]
        self.assertEqual([c["nodeId"] for c in connections],
                         ["n1", "n1", "n2", "n2", "n3", "n4", "n5"])
        downloads = json.loads(urllib.request.urlopen(
            f"http://127.0.0.1:{server.port}/testnode/_downloads", timeout=10).read())
        for node in ("n1", "n2", "n3"):
            total = sum(c["totals"][-1] for c in connections if c["nodeId"] == node)
            sent = sum(d["sent"] for d in downloads if d["label"] == node)
            self.assertLessEqual(total, sent, node)
            # What the node sent after the last step or still in buffers.
            self.assertLessEqual(sent - total, 2 * RATE + (1 << 20), node)
        self.assertEqual(connections[4]["totals"][-1], early)  # ended early: nothing lost
        self.assertEqual(connections[4]["deltas"][-1], 0)
        for c in connections[5:]:
            self.assertEqual(c["totals"], [0] * seconds)
        for c in connections[:4]:
            # After the start-up second, each second brings about one second's bytes.
            for delta in c["deltas"][1:]:
                self.assertGreater(delta, RATE * 0.6, c)
                self.assertLess(delta, RATE * 1.4, c)
            self.assertEqual(sum(c["deltas"]), c["totals"][-1])
        steps = outcome["steps"]
        self.assertEqual(steps[-1]["total"], sum(c["totals"][-1] for c in connections))
        lines = [l["message"] for l in h.read_log(install.path("Log"))
                 if l.get("logger", "").strip() == "SpeedTest"]
        self.assertEqual(len(lines), seconds)
        for line, step in zip(lines, steps):
            self.assertRegex(line, rf"^{step['step']}/{seconds} down:{step['delta']} "
                                   rf"size:{step['total']}  bkgDown:\d+ bkgSize:\d+$")

        record = self.sent(server, "saveTestSpeed")[0]
        self.assertEqual(list(record["form"]), ["testSpeedResultJsonStr"])
        text = record["form"]["testSpeedResultJsonStr"][0]
        self.assertTrue(text.endswith("}\n"))
        doc = json.loads(text)
        self.assertEqual(text, json.dumps(doc, ensure_ascii=False, sort_keys=True,
                                          separators=(",", ":")) + "\n")
        expected_scalars = {
            "parentType": "pc", "testSpeedType": "CLIENT", "dialType": "router",
            "version": "2015020201", "speedUp": 0, "processes": 0, "devices": 0,
            "isGuest": False, "provinceName": "", "cityName": "", "carrierOperator": "",
            "broadbandAccount": ACCOUNT}
        for key, value in expected_scalars.items():
            self.assertEqual(doc[key], value, key)
        self.assertNotIn("envPredetectId", doc)  # module 5 never ran
        self.assertEqual(doc["nodeIds"], [
            {"id": n["id"], "nodeRegionId": n.get("regionId", ""),
             "passageId": n.get("passageId", ""), "expectThreads": n["thread"]} for n in nodes])
        self.assertEqual(len(doc["tsDownList"]), seconds)
        for i, item in enumerate(doc["tsDownList"]):
            self.assertEqual(item["timerNo"], i + 1)
            self.assertEqual(item["curRate"], str(steps[i]["delta"]))
            self.assertEqual(item["curSize"], str(steps[i]["total"]))
            for key in ("backDownRate", "backUpRate", "backSize"):
                self.assertRegex(item[key], r"^\d+$")
            self.assertEqual([t["no"] for t in item["threads"]], list(range(len(connections))))
            for t, c in zip(item["threads"], connections):
                self.assertEqual(t["nodeId"], c["nodeId"])
                self.assertEqual(t["curRate"], str(c["deltas"][i]))
                self.assertEqual(t["curSize"], str(c["totals"][i]))

        verdict = outcome["verdict"]
        down = [s["delta"] for s in steps]
        self.assertEqual(verdict["code"], 1)
        self.assertEqual(verdict["resultId"], "TS1")
        self.assertEqual(verdict["downRateAvg"], sum(down) // len(down) // 1024)
        self.assertEqual(verdict["downRateTop"], max(down) // 1024)
        self.assertIn(verdict["testspeedResult"], ("达标", "未达标"))
        self.assertEqual(verdict["inComplaint"], "0")
        for key in ("isStandards", "rate_avg", "rate_top", "upRateTop", "upRateAvg"):
            self.assertIn(key, verdict)

    def test_truncated_and_stalled_downloads_keep_their_bytes(self):
        seconds = 8  # longer than the 6 s receive time-out
        nodes = [
            {"id": "cut", "url": "{nodes}/download/cut?size=300000&length=600000&chunk=65536",
             "thread": "1"},
            {"id": "stall", "thread": "1", "url": "{nodes}/download/stall?size=endless&mode=close"
                                                   "&chunk=65536&stall_after=200000&stall_ms=30000"},
            {"id": "late", "url": "{nodes}/download/late?size=100000&delay_ms=2500", "thread": "1"},
        ]
        _, server, outcome = self.run_chain(
            "download_faults",
            {"getTestSpeedNode": {"testSpeedTimes": str(seconds), "nodes": nodes}}, 7, 8)
        self.assertEqual([e["code"] for e in self.events(outcome, 8)], [8] * (seconds - 1) + [1])
        self.assert_paced(outcome, seconds)
        downloads = json.loads(urllib.request.urlopen(
            f"http://127.0.0.1:{server.port}/testnode/_downloads", timeout=10).read())
        sent = {d["label"]: d["sent"] for d in downloads}
        totals = {c["nodeId"]: c["totals"][-1] for c in outcome["connections"]}
        self.assertEqual(totals, {"cut": 300000, "stall": 200000, "late": 100000})
        self.assertEqual(sent, totals)
        late = next(c for c in outcome["connections"] if c["nodeId"] == "late")
        self.assertEqual(late["totals"][:2], [0, 0])  # nothing before the reply came

    def test_busy_answers_wait_and_send_again(self):
        busy = {"result": "Err_SystemIsBusy", "testSpeedWaitTimes": 2}
        _, server, outcome = self.run_chain(
            "busy", {"getTestSpeedNode": [busy, busy, {"result": "OK"}]}, 7, 7)
        self.assertEqual(len(self.sent(server, "getTestSpeedNode")), 3)
        self.assertEqual([w["count"] for w in outcome["busy"]], [1, 2])
        self.assertEqual(outcome["busy"][0]["text"], "<f 2><c #305c75>测试服务器繁忙状态</c></f>")
        remaining = [t.split("<c #fc6904>")[1].split("</c>")[0] for t in outcome["ticks"]]
        self.assertEqual(remaining, ["1", "0", "1", "0"])
        self.assertEqual(outcome["nodesCode"], 1)

    def test_four_busy_answers_in_a_row_give_up_after_three_waits(self):
        busy = {"result": "Err_SystemIsBusy", "testSpeedWaitTimes": 1}
        _, server, outcome = self.run_chain("busy_limit", {"getTestSpeedNode": busy}, 7, 7)
        self.assertEqual(len(self.sent(server, "getTestSpeedNode")), 4)
        self.assertEqual([w.get("count") for w in outcome["busy"]], [1, 2, 3, None])
        self.assertTrue(outcome["busy"][-1]["gaveUp"])
        self.assertEqual(len(outcome["ticks"]), 3)

    def test_whole_measurement_to_the_verdict_with_either_rule_and_a_busy_server(self):
        busy = {"result": "Err_SystemIsBusy", "testSpeedWaitTimes": 1}
        for rule in ("PING", "TCPDELAY"):
            with self.subTest(rule):
                _, server, outcome = self.run_chain(f"whole_{rule.lower()}", {
                    "getAllTestSpeedNode": {"rule": rule},
                    "getTestSpeedNode": [busy, {"result": "OK", "testSpeedTimes": 3}],
                }, 6, 9)
                self.assertEqual(outcome["successors"], [18, 7, 8, 9])
                self.assertEqual(outcome["pingForm"], rule == "PING")
                self.assertEqual([w["count"] for w in outcome["busy"]], [1])
                for command, times in (("getAllTestSpeedNode", 1), ("getTestSpeedNode", 2),
                                       ("saveTestSpeed", 1)):
                    self.assertEqual(len(self.sent(server, command)), times, command)
                self.assertEqual(len(outcome["steps"]), 3)
                self.assertGreater(outcome["steps"][-1]["total"], 0)
                verdict = outcome["verdict"]
                self.assertEqual(verdict["code"], 1, verdict)
                self.assertNotEqual(verdict["resultId"], "", verdict)

    def test_product_standard_rates_are_read(self):
        products = [{"desc": "下行 100M", "name": "光宽带100M"}, {"desc": "50M", "name": "B"}]
        _, server, outcome = self.run_chain(
            "products", {"getProductStandardRate": {"productList": products}}, 10, 10)
        self.assertEqual(outcome["productsCode"], 1)
        self.assertEqual(outcome["products"], products)
        self.assertEqual(len(self.sent(server, "getProductStandardRate")), 1)


if __name__ == "__main__":
    unittest.main()
