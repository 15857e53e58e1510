"""The stand-in host (Tarvo.exe) itself, with a probe plug-in: loading and
its failures, strict reading of requests, replies from the state model and
the scenario, reactions later and inside a call, commands, resize, the
load/unload cycle and the speed tester's start."""
import unittest

import harness as h
import plugin_harness as ph


def probe_call(request):
    """Notification text that makes the probe plug-in send `request` verbatim."""
    return f"<root><function>Probe_Call</function><para>{request}</para></root>"


class HostStubTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def run_host(self, name, plugin="PROBEPLUGIN", **kw):
        run = ph.HostRun("hoststub_" + name, plugin=h.exe(plugin) if plugin else None, **kw)
        self.addCleanup(run.close)
        return run

    def ask(self, run, request):
        """Sends `request` through the probe; returns the call record."""
        recs = run.command("notify", text=probe_call(request))
        calls = [r for r in recs if r.get("event") == "call"]
        self.assertEqual(len(calls), 1, recs)
        return calls[0]

    def test_loading_failures_are_recorded_and_the_host_keeps_running(self):
        cases = [
            ("absent", None, False, None),
            ("no_dofunction", "PROBEPLUGIN_NODO", True, False),
        ]
        for name, plugin, loaded, has_do in cases:
            with self.subTest(name):
                run = self.run_host(name, plugin=plugin)
                load = run.wait_event("load")
                self.assertTrue(load, run.records())
                self.assertEqual(load[0]["ok"], loaded)
                if has_do is not None:
                    self.assertEqual(load[0]["Dll_DoFunction"], has_do)
                    self.assertTrue(load[0]["Dll_Init"])
                recs = run.notify("JOVFast_RefreshFastStatu")
                note = [r for r in recs if r.get("event") == "notify"][0]
                self.assertFalse(note["delivered"])
                # Still answering: the tester's handshake and commands.
                self.assertTrue(run.command("threads")[-1]["ok"])
                self.assertTrue(run.alive())
        garbage = self.run_host("not_a_dll", plugin=None, start=False)
        (garbage.dir / "JOVFast.dll").write_bytes(b"MZ not really a library")
        garbage.start()
        load = garbage.wait_event("load")
        self.assertFalse(load[0]["ok"])
        self.assertTrue(garbage.command("threads")[-1]["ok"])

    def test_init_from_the_loop_with_the_container_as_parent(self):
        run = self.run_host("init", container=(700, 400))
        done = run.started()
        self.assertEqual(done["event"], "init_done")
        container = run.events("container")[0]
        self.assertEqual((container["width"], container["height"]), (700, 400))
        calls = [c["function"] for c in run.calls()]
        self.assertEqual(calls, ["JOV_GetUserInfo", "Fast_GetNewFastStatu"])
        panel = [w for w in run.windows() if w["class"].lower() == "static"]
        self.assertEqual(len(panel), 1)
        r = panel[0]["rect"]
        self.assertEqual((r["right"] - r["left"], r["bottom"] - r["top"]), (700, 400))
        run.command("resize", width=1158, height=546)
        r = [w for w in run.windows() if w["class"].lower() == "static"][0]["rect"]
        self.assertEqual((r["right"] - r["left"], r["bottom"] - r["top"]), (1158, 546))
        state = h.UiDriver().state(h.HOST_TITLE)
        self.assertEqual((state["client"]["width"], state["client"]["height"]), (1158, 546))
        run.screenshot(h.ARTIFACTS / "hoststub_init" / "host.png")

    def test_requests_are_read_strictly_and_answered_from_the_model(self):
        run = self.run_host("requests", scenario={
            "state": {"uid": 42, "lan": "a&b", "net_type": "1", "password": "pw"},
            "replies": {"JOV_GetLanType": ["12abc", None]}})
        run.started()
        cases = [
            ("<root><function>JOV_GetUID</function></root>", False, "42"),
            ("<root><function>JOV_GetLan</function></root>", False, "a&b"),
            ("<root><function>JOV_GetNetType</function><para></para></root>", False, "1"),
            ("<root><function>JOV_GetLanType</function></root>", False, "12abc"),
            ("<root><function>JOV_GetLanType</function></root>", False, None),
            ("<root><function>Client_SaveLanPwd</function><para>n&amp;w</para></root>", False, ""),
            ("<root><function>Client_GetLanPwd</function></root>", False, "n&w"),
            ("<root><function>Client_SaveLanPwd</function><para>n&w</para></root>", True, ""),
            ("<root><function>JOV_GetUID</function> </root>", True, ""),
            ("<root><function>JOV_OpenLink</function><url>http://127.0.0.1/x?a=1&amp;b=2</url>"
             "</root>", False, ""),
            ("", True, ""),
        ]
        for request, malformed, reply in cases:
            with self.subTest(request):
                call = self.ask(run, request)
                self.assertEqual(call["malformed"], malformed, call)
                self.assertEqual(call["reply"], reply)
                self.assertEqual(call["request"], request)
                if malformed:
                    self.assertTrue(call["error"])
        link = run.calls("JOV_OpenLink")[0]
        self.assertEqual((link["param"], link["text"]), ("url", "http://127.0.0.1/x?a=1&b=2"))
        stop = self.ask(run, "<root><function>Fast_StopFast</function><para><FASTPARA>"
                             "<ENDTIME>0</ENDTIME><DIALPASS></DIALPASS></FASTPARA></para></root>")
        self.assertEqual(stop["fields"], {"ENDTIME": "0", "DIALPASS": ""})
        self.assertEqual(stop["field_order"], ["ENDTIME", "DIALPASS"])

    def test_reactions_come_later_or_inside_the_call(self):
        for sync in (False, True):
            with self.subTest(sync=sync):
                run = self.run_host("reactions_" + str(sync).lower(),
                                    scenario={"reaction_ms": 100, "sync": sync})
                run.started()
                recs = run.command("notify", text=probe_call(
                    "<root><function>Fast_StartFast</function></root>"))
                if not sync:
                    self.assertEqual([r for r in recs if r.get("event") == "status"], [])
                statuses = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "status"]
                                        if len([r for r in rs if r.get("event") == "status"]) >= 2
                                        else None, 10)
                self.assertEqual([s["status"] for s in statuses], [1, 2])
                self.assertEqual({s["source"] for s in statuses}, {"inside" if sync else "later"})
                reads = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                                 and r["function"] == "Fast_GetNewFastStatu"][1:]
                                     if len([r for r in rs if r.get("event") == "call"
                                             and r["function"] == "Fast_GetNewFastStatu"]) >= 3
                                     else None, 10)
                self.assertIn("<FASTSTATU>1</FASTSTATU>", reads[0]["reply"])
                self.assertIn("<FASTSTATU>2</FASTSTATU>", reads[1]["reply"])
                # Inside the call the plug-in's own request is still on the stack.
                self.assertEqual(reads[0]["depth"], 2 if sync else 1)

    def test_release_inside_a_call_then_twenty_cycles_leave_no_thread(self):
        run = self.run_host("cycle", scenario={
            "inside": [{"function": "JOV_GetLan", "notify": "Release", "times": 1}]})
        run.started()
        recs = run.command("notify", text=probe_call("<root><function>JOV_GetLan</function></root>"))
        inside = [r for r in recs if r.get("event") == "notify" and r["source"] == "inside"]
        self.assertEqual(len(inside), 1)
        self.assertEqual(inside[0]["depth"], 1)
        # Unloading waits for the outermost loop; the library comes back for the cycle.
        run.command("unload")
        run.command("load")
        run.command("init")
        before = run.command("threads")[-2]["count"]
        recs = run.command("cycle", count=20, timeout=180)
        self.assertEqual(len([r for r in recs if r.get("event") == "cycle"]), 20)
        self.assertEqual(len([r for r in recs if r.get("event") == "init_done"]), 20)
        self.assertTrue(all(r["result"] == 0 for r in recs if r.get("event") == "notified"))
        after = run.command("threads")[-2]["count"]
        self.assertEqual(after, before)
        self.assertTrue(run.alive())

    def test_open_speedtest_exe_starts_the_tester_beside_the_host(self):
        run = self.run_host("tester")
        run.started()
        for function_id, starts in (("Open_SpeedTestDll", False), ("Open_SpeedTestExe", True)):
            with self.subTest(function_id):
                recs = run.command("notify", text=probe_call(
                    f"<root><function>DoFunction</function><functionID>{function_id}"
                    "</functionID></root>"))
                started = [r for r in recs if r.get("event") == "tester_start"]
                self.assertEqual(len(started), 1 if starts else 0)
        self.assertTrue(started[0]["ok"], started)
        record = run.dir / "BugReport-record.txt"
        self.assertTrue(h.wait_until(record.exists, 30))
        self.assertIn("TarvoTest.exe", record.read_text("utf-8"))

    def test_bad_commands_are_refused(self):
        run = self.run_host("commands")
        run.started()
        for cmd, fields in (("jump", {}), ("status", {"value": "2"}),
                            ("resize", {"width": 0, "height": 10})):
            with self.subTest(cmd):
                recs = run.command(cmd, **fields)
                self.assertFalse(recs[-1]["ok"])
                self.assertTrue(recs[0]["error"])
        self.assertTrue(run.command("status", value=9)[-1]["ok"])
        self.assertIn("<FASTSTATU>9</FASTSTATU>", run.calls("Fast_GetNewFastStatu")[-1]["reply"])


if __name__ == "__main__":
    unittest.main()
