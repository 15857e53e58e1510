"""Environment inspection end to end: the environment report (module 5) sent
to the reference server with the facts of modules 2, 14, 15 and 16, and the
tester running modules 14-16 from start-up and closing cleanly. The LAN scan
answers from a script (a documentation network, 192.0.2.0/24): no test
probes a real network."""
import json
import os
import unittest
from urllib.parse import unquote_plus

import harness as h

FIELDS = ["broadbandAccount", "dialType", "detectResult", "processes", "devices",
          "backDownRate", "backUpRate", "isWireless", "os", "cpu", "cpuFrequency", "memory",
          "memoryUsedRatio", "dns", "firewall", "mac"]
DEVICES = [("192.0.2.1", "0A:1B:2C:3D:4E:01", "router.lan"),
           ("192.0.2.23", "0A:1B:2C:3D:4E:17", ""),
           ("192.0.2.77", "0A:1B:2C:3D:4E:4D", "nas.lan")]


def write_lan_script(directory, record=None):
    lines = ["local 192.0.2.23", "delay_ms 20"]
    lines += [f"device {ip} {mac} {name}".rstrip() for ip, mac, name in DEVICES]
    if record:
        lines.append(f"record {h.win_path(record)}")
    path = directory / "lan-script.txt"
    path.write_text("\n".join(lines) + "\n", "utf-8")
    return path


class EnvironmentReportTest(unittest.TestCase):
    def setUp(self):
        h.ensure_environment()

    def run_report(self, name, scenario):
        install = h.Installation(f"envmods_{name}", programs=("ENVRUNNER",))
        server = h.RefServer(h.ARTIFACTS / f"envmods_{name}" / "server", scenario)
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"}})
        script = write_lan_script(install.dir)
        old = os.environ.get("NORVIX_TEST_LAN_SCRIPT")
        os.environ["NORVIX_TEST_LAN_SCRIPT"] = h.win_path(script)
        self.addCleanup(os.environ.__setitem__, "NORVIX_TEST_LAN_SCRIPT", old or "loopback")
        runner = h.Proc(install.path("EnvReportRunner.exe"))
        self.addCleanup(runner.close)
        self.assertEqual(runner.wait(120), 0, "the runner did not end by itself")
        result = install.path("envreport-result.json")
        self.assertTrue(result.exists(), "the runner wrote no result")
        outcome = json.loads(result.read_text("utf-8"))
        self.assertNotIn("error", outcome)
        reports = [r for r in server.records()
                   if r["raw_query"] == "do=saveEnvironmentPreDetectResult"]
        self.assertEqual(len(reports), 1, server.records())
        return outcome, reports[0]

    def assert_body(self, record, outcome):
        self.assertEqual(record["method"], "POST")
        self.assertEqual(record["path"], "/testspeed/TestSpeedServlet")
        body = record["body"].encode("latin-1").decode("utf-8")
        # Values are form-encoded: only the separators are raw.
        self.assertRegex(body, r"^[A-Za-z0-9\-._~%+=&]*$")
        pairs = [p.split("=", 1) for p in body.split("&")]
        self.assertEqual([p[0] for p in pairs], FIELDS, body)
        values = {name: unquote_plus(value) for name, value in pairs}
        self.assertEqual(record["form"], {name: [value] for name, value in values.items()})
        self.assertEqual(values["broadbandAccount"], "ad051266668888")  # module 2's answer
        self.assertEqual(values["dialType"], "router")  # Wine reports a LAN connection
        self.assertEqual(values["devices"], "3")
        self.assertEqual(values["processes"], str(outcome["programs"]))
        self.assertEqual(values["detectResult"], "1")
        for key in ("backDownRate", "backUpRate", "cpuFrequency", "memory", "memoryUsedRatio"):
            self.assertRegex(values[key], r"^\d+$", key)
        self.assertGreater(int(values["memory"]), 0)
        for key in ("isWireless", "firewall"):
            self.assertIn(values[key], ("0", "1"), key)
        self.assertRegex(values["mac"], r"^([0-9A-F]{2}(:[0-9A-F]{2}){5})?$")
        self.assertRegex(values["dns"], r"^[^,]*(,[^,]+)?$")
        self.assertRegex(values["os"], r" (32|64)bit$")

    def test_report_sends_sixteen_fields_in_order_and_keeps_the_identifier(self):
        outcome, record = self.run_report("ok", {})
        self.assert_body(record, outcome)
        self.assertEqual(outcome["code"], 1)
        self.assertEqual(outcome["id"], "EPD1")
        self.assertEqual(outcome["next"], 6)

    def test_guest_reply_keeps_no_identifier_and_skips_the_latency_test(self):
        outcome, record = self.run_report("guest", {"speedtest": {"commands": {
            "saveEnvironmentPreDetectResult": {"result": "OK_GuestUser",
                                               "environmentPreDetectId": "EPDG"}}}})
        self.assert_body(record, outcome)
        self.assertEqual(outcome["code"], 2)
        self.assertEqual(outcome["id"], "")
        self.assertEqual(outcome["next"], 7)


class TesterStartTest(unittest.TestCase):
    def setUp(self):
        h.ensure_environment()

    def test_tester_runs_the_environment_modules_and_exits_cleanly(self):
        name = "envmods_tester"
        install = h.Installation(name)
        server = h.RefServer(h.ARTIFACTS / name / "server", {})
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"},
            "SPEEDTEST_DEBUG": {"LOG_LEVEL": "DEBUG"},
        })
        probed = install.dir / "probed.txt"
        script = write_lan_script(install.dir, record=probed)
        old = os.environ.get("NORVIX_TEST_LAN_SCRIPT")
        os.environ["NORVIX_TEST_LAN_SCRIPT"] = h.win_path(script)
        self.addCleanup(os.environ.__setitem__, "NORVIX_TEST_LAN_SCRIPT", old or "loopback")

        driver = h.UiDriver()
        tester = h.Proc(install.path("TarvoTest.exe"))
        self.addCleanup(tester.close)
        self.assertTrue(driver.find(h.TESTER_TITLE), "tester window did not appear")

        def messages():
            return [l.get("message", "") for l in (h.read_log(install.path("Log")) or [])]

        # Module 16 reports every 3 s, module 15 once per device.
        self.assertTrue(h.wait_until(
            lambda: len([m for m in messages() if m.startswith("网络程序列表：")]) >= 2, 60),
            messages())
        # One message per device; the window reads the list when it handles
        # one, so each shows at least the devices added so far.
        found = [int(m.split("：")[1]) for m in messages() if m.startswith("发现局域网设备：")]
        self.assertEqual(len(found), 3, found)
        self.assertEqual(found[-1], 3)
        self.assertEqual(found, sorted(found))
        log = messages()
        # The loopback is skipped; the count is that of the added adapters.
        counts = [m.split("：")[1] for m in log if m.startswith("Monitor Adapter Count：")]
        self.assertEqual(counts, [str(len([m for m in log if m.startswith("Add：")]))], log)
        self.assertTrue(any(m.startswith("Skip：") for m in log), log)

        targets = probed.read_text("utf-8").split()
        self.assertEqual(sorted(targets), sorted(f"192.0.2.{i}" for i in range(1, 255)))

        driver.screenshot(h.TESTER_TITLE, h.ARTIFACTS / name / "running.png")
        self.assertTrue(driver.command("close", h.TESTER_TITLE))
        self.assertEqual(tester.wait(30), 0, "the tester did not exit cleanly")
        self.assertIn("应用退出", messages())
        self.assertFalse(list(install.dir.glob("*.mdmp")))
        self.assertFalse(install.path("BugReport-record.txt").exists())


if __name__ == "__main__":
    unittest.main()
