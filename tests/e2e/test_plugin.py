"""JOVFast.dll in the stand-in host under Wine: start-up calls, geometry,
the panel in each boost status, the boost requests as the host receives
them, dialogs, the speed tester's start, bad host replies, "Release" at
awkward moments, load cycles and a crashing worker. Screenshots of every
state go to build/artifacts/plugin_*."""
import time
import unittest

import harness as h
import plugin_harness as ph

LEFT_TOP = "PANE_LEFT_TOP_FAST_"
PANES = {
    "noauth": LEFT_TOP + "NOAUTH",
    "notfast": LEFT_TOP + "NOTFAST",
    "fasted": LEFT_TOP + "FASTED",
    "yuyue": LEFT_TOP + "FASTED_YUYUE",
    "noyuyue": LEFT_TOP + "FASTED_NOYUYUE",
    "notime": LEFT_TOP + "FASTED_NOTIME",
    "loading": LEFT_TOP + "LOADING",
}

# Skin names of the panel's buttons; the not-sped-up and no-account panes
# both carry the start and speed-test buttons, so clicks take the visible one.
START_BUTTON = "BUTTON_StartFast"
SPEEDTEST_BUTTON = "BUTTON_StartSpeed"
STOP_BUTTON = "BUTTON_STOP"
SCHEDULE_BUTTON = "BUTTON_YUYUE"
ENTER_YUYUE_BUTTON = "BUTTON_ENTERYUYUE"
CANCEL_YUYUE_BUTTON = "BUTTON_CALCEYUYUE"
PWD_BUTTON = "BUTTON_PWD"

START_REQUEST = ("<root><function>Fast_StartFast</function><para><FASTPARA>"
                 "<FASTRATE>20971520</FASTRATE><STARTTIME>0</STARTTIME><ENDTIME>0</ENDTIME>"
                 "<DIALPASS>{pwd}</DIALPASS><FASTUPRATE>4194304</FASTUPRATE></FASTPARA></para>"
                 "</root>")
STOP_REQUEST = ("<root><function>Fast_StopFast</function><para><FASTPARA><ENDTIME>0</ENDTIME>"
                "<DIALPASS></DIALPASS></FASTPARA></para></root>")
CANCEL_REQUEST = "<root><function>Fast_UnYuYueStopFast</function><para></para></root>"


@unittest.skipUnless(ph.plugin_path(), "this build has no JOVFast.dll")
class PluginTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def host(self, name, **kw):
        kw.setdefault("scenario", {"reaction_ms": 200})
        run = ph.HostRun("plugin_" + name, plugin=ph.plugin_path(), **kw)
        self.addCleanup(run.close)
        done = run.started(90)
        self.assertEqual(done and done["event"], "init_done", run.records())
        return run

    def visible(self, run):
        return {w["name"] for w in run.windows() if w["visible"] and w["name"]}

    def wait_pane(self, run, key, timeout=15):
        """Waits until the pane `key` of PANES is visible; returns the set of
        visible names listed right after. The pane is watched for inside one
        driver run, which also sees an overlay that moves on after 2 s (the
        list may then show the target state already)."""
        code, out = h.UiDriver().run("text", "--title", h.HOST_TITLE, "--name", PANES[key],
                                     "--visible", "--timeout", int(timeout * 1000))
        self.assertEqual(code, 0, f"{PANES[key]} not shown ({out}); visible: "
                                  f"{sorted(self.visible(run))}")
        return self.visible(run)

    def click(self, name):
        """Clicks the visible button with skin name `name` (waiting for it)."""
        code, out = h.UiDriver().run("click", "--title", h.HOST_TITLE, "--name", name,
                                     "--visible", "--timeout", 15000)
        self.assertEqual(code, 0, out)

    def shot(self, run, name):
        run.screenshot(h.ARTIFACTS / "plugin_screens" / f"{name}.png")

    def test_startup_calls_in_order(self):
        run = self.host("startup")
        calls = run.calls()
        names = [c["function"] for c in calls]
        self.assertEqual(names[0], "JOV_GetUserInfo")
        self.assertLess(names.index("JOV_GetUserInfo"), names.index("Fast_GetNewFastStatu"))
        # Status 0 without products: the product request ends the start-up.
        # What follows comes from the host's product notification, which may
        # already have arrived (its product list first).
        later = names[names.index("Fast_GetFastProduct") + 1:]
        self.assertEqual(later[:1], ["Fast_GetProductInfo"] if later else [], names)
        self.assertFalse([c for c in calls if c["malformed"]], calls)
        for c in calls:
            if c["param"] == "none":
                self.assertEqual(c["request"], f"<root><function>{c['function']}</function></root>")
        # Later the product notification fills the not-sped-up pane.
        self.assertTrue(run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                                 and r["function"] == "Fast_GetProductInfo"]))
        self.wait_pane(run, "notfast")
        self.shot(run, "startup_notfast")

    def test_geometry_at_two_container_sizes(self):
        cases = [((958, 446), (0, 0), 698, 340), ((1158, 546), (100, 50), 898, 440)]
        for size, top, right_x, bottom_y in cases:
            with self.subTest(size=size):
                run = self.host(f"geometry_{size[0]}", container=size)
                rects = {w["name"]: w["rect"] for w in run.windows() if w["name"]}
                w, hgt = size
                self.assertEqual((rects["MAIN"]["width"], rects["MAIN"]["height"]), size)
                self.assertEqual((rects["PANE_LEFT"]["width"], rects["PANE_LEFT"]["height"]),
                                 (w - 260, hgt))
                self.assertEqual((rects["PANE_LEFT_TOP"]["left"], rects["PANE_LEFT_TOP"]["top"]),
                                 top)
                self.assertEqual((rects["PANE_LEFT_TOP"]["width"],
                                  rects["PANE_LEFT_TOP"]["height"]), (698, 340))
                self.assertEqual((rects["PANE_RIGHT"]["left"], rects["PANE_RIGHT"]["width"]),
                                 (right_x, 260))
                self.assertEqual(rects["PANE_RIGHT_KF"]["top"], hgt - 36)
                self.shot(run, f"geometry_{w}x{hgt}")
                if size == (958, 446):
                    # "Resize" after the container grew gives the same layout.
                    run.command("resize", width=1158, height=546)
                    rects = {x["name"]: x["rect"] for x in run.windows() if x["name"]}
                    self.assertEqual((rects["PANE_LEFT_TOP"]["left"],
                                      rects["PANE_LEFT_TOP"]["top"]), (100, 50))
                    self.assertEqual(rects["PANE_RIGHT"]["left"], 898)

    def test_each_status_shows_its_pane(self):
        run = self.host("statuses")
        self.wait_pane(run, "notfast")
        steps = [
            # (state merged first, status, panes shown, panes hidden)
            ({}, 2, {"fasted", "noyuyue"}, {"yuyue", "notime", "loading"}),
            ({"stop_time": "90"}, 2, {"fasted", "yuyue"}, {"noyuyue", "notime"}),
            ({"stop_time": "0", "status": {"LASTFASTTIME": 1}}, 2, {"fasted", "notime"},
             {"yuyue", "noyuyue"}),
            ({"status": {"LASTFASTTIME": 120}}, 1, {"loading"}, {"fasted"}),
            ({}, 3, {"loading"}, {"fasted"}),
            ({}, 4, {"loading"}, {"fasted"}),
            ({}, 5, {"loading"}, {"fasted"}),
            ({}, 6, {"loading"}, {"fasted"}),
            ({}, 7, {"loading"}, {"fasted"}),
            ({}, 8, {"loading"}, {"fasted"}),
            ({}, 9, {"loading"}, {"fasted"}),
            ({}, 42, {"loading"}, {"fasted"}),
            ({}, 0, {"notfast"}, {"loading"}),
            ({"lan": "0"}, 2, {"noauth"}, {"fasted", "notfast"}),
        ]
        for state, status, shown, hidden in steps:
            with self.subTest(state=state, status=status):
                if state:
                    run.command("state", state=state)
                run.command("status", value=status)
                for key in shown:
                    visible = self.wait_pane(run, key)
                # Unless an overlay moved on before the list was taken.
                if all(PANES[key] in visible for key in shown):
                    for key in hidden:
                        self.assertNotIn(PANES[key], visible)
                self.shot(run, f"status_{status}_{'_'.join(sorted(shown))}")

    def test_start_stop_schedule_cancel_send_exact_requests(self):
        run = self.host("boost")
        self.wait_pane(run, "notfast")
        self.click(START_BUTTON)
        start = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                         and r["function"] == "Fast_StartFast"])
        self.assertEqual(start[0]["request"], START_REQUEST.format(pwd=""))
        self.wait_pane(run, "loading")
        self.shot(run, "boost_requested")
        self.wait_pane(run, "fasted")
        self.shot(run, "boost_fasted")

        self.click(SCHEDULE_BUTTON)
        self.click(ENTER_YUYUE_BUTTON)
        schedule = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                            and r["function"] == "Fast_YuYueStopFast"])
        self.assertRegex(schedule[0]["request"],
                         r"^<root><function>Fast_YuYueStopFast</function><para><FASTPARA>"
                         r"<ENDTIME>\d+</ENDTIME><DIALPASS><!\[CDATA\[\]\]></DIALPASS>"
                         r"</FASTPARA></para></root>$")
        self.wait_pane(run, "yuyue", timeout=20)
        self.shot(run, "boost_scheduled")

        self.click(CANCEL_YUYUE_BUTTON)
        cancel = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                          and r["function"] == "Fast_UnYuYueStopFast"])
        self.assertEqual(cancel[0]["request"], CANCEL_REQUEST)
        self.wait_pane(run, "noyuyue", timeout=20)

        self.click(STOP_BUTTON)
        stop = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                        and r["function"] == "Fast_StopFast"])
        self.assertEqual(stop[0]["request"], STOP_REQUEST)
        self.wait_pane(run, "loading")
        self.shot(run, "boost_stopping")

    def test_open_speedtest_exe_starts_the_tester(self):
        run = self.host("speedtest")
        self.wait_pane(run, "notfast")
        self.click(SPEEDTEST_BUTTON)
        started = run.wait_event("tester_start")
        self.assertTrue(started and started[0]["ok"], run.records()[-10:])
        do = run.calls("DoFunction")
        self.assertEqual(do[0]["request"], "<root><function>DoFunction</function>"
                                           "<functionID>Open_SpeedTestExe</functionID></root>")
        record = run.dir / "BugReport-record.txt"
        self.assertTrue(h.wait_until(record.exists, 30))

    def dialogs(self, run):
        recs = run.command("windows")
        listed = [r for r in recs if r.get("event") == "windows"][0]["windows"]
        return [w for w in listed if w["visible"] and not w["main"]]

    def test_password_dialog_and_release_while_it_is_open(self):
        run = self.host("dialog", scenario={"reaction_ms": 200, "state": {"net_type": "1"}})
        self.wait_pane(run, "notfast")
        self.click(PWD_BUTTON)
        shown = h.wait_until(lambda: self.dialogs(run), 15, 0.3)
        self.assertTrue(shown, "no dialog")
        code, _ = h.UiDriver().run("screenshot", "--hwnd", shown[0]["hwnd"], "--out",
                                   h.win_path(h.ARTIFACTS / "plugin_screens" / "dialog_pwd.png"))
        recs = run.command("release")
        notified = [r for r in recs if r.get("event") == "notified"]
        self.assertEqual(notified[0]["result"], 0)
        self.assertTrue(h.wait_until(lambda: not self.dialogs(run), 15, 0.3),
                        "the dialog outlived Release")
        # Unloading waits until the dialog's loop is gone; then the host goes on.
        unload = run.command("unload")
        self.assertTrue([r for r in unload if r.get("event") == "unload"][0]["ok"])
        self.assertTrue(run.alive())

    def test_boost_dialogs_send_their_requests(self):
        # (name, scenario state, pane to wait for, (pane to click in or None,
        # button), dialog button, function the host must receive, its request)
        start = START_REQUEST.format(pwd="")
        cases = [
            ("maxrate", {"real_rate": 104857600}, "notfast", (None, START_BUTTON),
             "BUTTON_Enter", "Fast_StartFast", start),
            ("bind", {"lan": "0"}, "noauth", (None, START_BUTTON), "BUTTON_BINDVIP",
             "DoFunction", "<root><function>DoFunction</function>"
                           "<functionID>open_bind_vip</functionID></root>"),
            ("emergency", {"fast_status": 2, "status": {"LASTFASTTIME": 1}}, "notime",
             (PANES["notime"], "BUTTON_GETTIME"), "BUTTON_GETTIME", "JOV_OpenLink",
             "<root><function>JOV_OpenLink</function>"
             "<url>http://127.0.0.1/fast/gettime</url></root>"),
        ]
        for name, state, pane, (inside, button), dialog_button, function, request in cases:
            with self.subTest(name):
                run = self.host("dialog_" + name, scenario={"reaction_ms": 200, "state": state})
                self.wait_pane(run, pane)
                if inside:
                    holder = [w for w in run.windows() if w["name"] == inside and w["visible"]]
                    code, out = h.UiDriver().run("click", "--hwnd", holder[0]["hwnd"],
                                                 "--name", button)
                    self.assertEqual(code, 0, out)
                else:
                    self.click(button)
                shown = h.wait_until(lambda: self.dialogs(run), 15, 0.3)
                self.assertTrue(shown, "no dialog")
                hwnd = shown[0]["hwnd"]
                h.UiDriver().run("screenshot", "--hwnd", hwnd, "--out",
                                 h.win_path(h.ARTIFACTS / "plugin_screens" / f"dialog_{name}.png"))
                self.assertEqual(run.calls(function), [])
                code, out = h.UiDriver().run("click", "--hwnd", hwnd, "--name", dialog_button)
                self.assertEqual(code, 0, out)
                sent = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                                and r["function"] == function])
                self.assertTrue(sent, f"no {function}")
                self.assertEqual(sent[0]["request"], request)
                self.assertTrue(h.wait_until(lambda: not self.dialogs(run), 15, 0.3))
                run.close()

    def test_malformed_and_empty_host_replies(self):
        scenario = {"reaction_ms": 200, "replies": {
            "JOV_GetUserInfo": "<INFO><UID>12</UID",
            "Fast_GetNewFastStatu": "",
            "JOV_GetUID": "12abc",
            "JOV_GetLan": None,
            "Fast_GetProductInfo": "<root><status>1</status></root>"}}
        run = self.host("bad_replies", scenario=scenario)
        # No account: the panel asks for one whatever the status says.
        self.wait_pane(run, "noauth")
        run.command("status", value=2)
        self.wait_pane(run, "noauth")
        run.command("replies", replies={"JOV_GetLan": "ad01", "Fast_GetNewFastStatu": None})
        run.command("status", value=0)
        self.assertTrue(run.alive())
        self.shot(run, "bad_replies")

    def test_release_inside_a_call(self):
        scenario = {"reaction_ms": 200, "inside": [
            {"function": "Fast_GetProductInfo", "notify": "Release", "times": 1}]}
        run = self.host("release_inside", scenario=scenario)
        released = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "notified"
                                            and "Release" in r["text"]], 15)
        self.assertEqual(released[0]["result"], 0)
        self.assertTrue(h.wait_until(lambda: "MAIN" not in self.visible(run), 10, 0.3))
        before = len(run.calls())
        run.notify("JOVFast_RefreshFastStatu")
        self.assertEqual(len(run.calls()), before, "a released plug-in called the host")
        self.assertTrue(run.command("unload")[-1]["ok"])
        self.assertTrue(run.alive())

    def test_twenty_init_release_cycles_leave_no_thread(self):
        run = self.host("cycles", env={"NORVIX_PLUGIN_TEST_WORKER": "wait"})
        time.sleep(1)
        before = [r for r in run.command("threads") if r.get("event") == "threads"][0]["count"]
        recs = run.command("cycle", count=20, timeout=300)
        self.assertEqual(len([r for r in recs if r.get("event") == "init_done"]), 20)
        releases = [r for r in recs if r.get("event") == "notified" and "Release" in r["text"]]
        self.assertEqual([r["result"] for r in releases], [0] * 20)
        self.assertTrue(all(r["ok"] for r in recs if r.get("event") in ("load", "unload")))
        time.sleep(1)
        after = [r for r in run.command("threads") if r.get("event") == "threads"][0]["count"]
        self.assertEqual(after, before)
        self.assertTrue(run.alive())
        self.wait_pane(run, "notfast")

    def test_worker_crash_writes_a_dump_and_the_host_runs_on(self):
        run = ph.HostRun("plugin_crash", plugin=ph.plugin_path(), start=False,
                         scenario={"reaction_ms": 200},
                         env={"NORVIX_PLUGIN_TEST_WORKER": "access"})
        self.addCleanup(run.close)
        (run.dir / "Dump").mkdir()
        run.start()
        self.assertEqual(run.started(90)["event"], "init_done")
        dumps = h.wait_until(lambda: list((run.dir / "Dump").glob("*.dmp")), 30)
        self.assertTrue(dumps)
        self.assertRegex(dumps[0].name, r"^\d{4}-\d{1,2}-\d{1,2} \d{1,2}-\d{1,2}-\d{1,2}\(\d+\)\.dmp$")
        self.assertTrue(run.alive())
        before = len(run.calls())
        run.command("status", value=2)
        self.assertGreater(len(run.calls()), before)


if __name__ == "__main__":
    unittest.main()
