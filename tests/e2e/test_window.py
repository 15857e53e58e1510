"""The tester's window end to end: TarvoTest against the reference server on
loopback, driven through its skinned controls with uidriver (controls found
by skin name, the shown page's control winning where names repeat). Every
page reached is saved as a picture under build/artifacts/window_*/."""
import json
import os
import time
import unittest

import harness as h
from test_envmods import DEVICES, write_lan_script

ACCOUNT = "宽带测试01"
T = h.TESTER_TITLE


class Tester:
    """One TarvoTest run with its server, installation and driver."""

    def __init__(self, test, name, commands=None, ini_debug=None, lan=True, files=None):
        self.name = f"window_{name}"
        self.install = h.Installation(self.name)
        scenario = {"speedtest": {"vars": {"account": ACCOUNT}, "commands": commands or {}}}
        self.server = h.RefServer(h.ARTIFACTS / self.name / "server", scenario,
                                  services="speedtest,testnode")
        test.addCleanup(self.server.close)
        sections = {"CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{self.server.port}/"}}
        if ini_debug:
            sections["SPEEDTEST_DEBUG"] = {"LOG_LEVEL": ini_debug}
        self.install.write_ini("JOVClient.ini", sections)
        for file_name, content in (files or {}).items():
            self.install.path(file_name).write_bytes(content)
        if lan:
            script = write_lan_script(self.install.dir)
            old = os.environ.get("NORVIX_TEST_LAN_SCRIPT")
            os.environ["NORVIX_TEST_LAN_SCRIPT"] = h.win_path(script)
            test.addCleanup(os.environ.__setitem__, "NORVIX_TEST_LAN_SCRIPT", old or "loopback")
        self.driver = h.UiDriver()
        self.proc = h.Proc(self.install.path("TarvoTest.exe"))
        test.addCleanup(self.proc.close)
        test.assertTrue(self.driver.find(T), "tester window did not appear")
        self.shots = 0

    def run(self, *args, timeout_ms=200):
        return self.driver.run(*args, "--title", T, "--timeout", timeout_ms)

    def visible(self, name, timeout=30):
        """Waits until the control `name` is shown (its page is the current one)."""
        return h.wait_until(
            lambda: self.run("text", "--name", name, "--visible")[0] == 0, timeout)

    def click(self, name):
        code, out = self.run("click", "--name", name, "--visible", timeout_ms=5000)
        assert code == 0, f"click {name}: {out}"

    def text(self, name):
        code, out = self.run("text", "--name", name, timeout_ms=2000)
        return out if code == 0 else None

    def wait_text(self, name, expected, timeout=30):
        return h.wait_until(lambda: self.text(name) == expected, timeout) or self.text(name)

    def control(self, name):
        """The list entry of the shown control `name` (else the first)."""
        _, out = self.run("list")
        rows = [json.loads(line) for line in out.splitlines() if line.strip()]
        rows = [r for r in rows if r.get("name") == name]
        shown = [r for r in rows if r["visible"]]
        return (shown or rows or [None])[0]

    def progress(self, name):
        code, out = self.run("progress", "--name", name, timeout_ms=2000)
        return json.loads(out) if code == 0 else None

    def checked(self, name):
        code, out = self.run("checked", "--name", name, timeout_ms=2000)
        return json.loads(out)["check"] if code == 0 else None

    def shot(self, label):
        self.shots += 1
        self.driver.screenshot(T, h.ARTIFACTS / self.name / f"{self.shots:02d}_{label}.png")

    def log(self):
        return [l.get("message") for l in (h.read_log(self.install.path("Log")) or [])]

    def requests(self, command):
        return [r for r in self.server.records() if r["raw_query"] == f"do={command}"]

    def close(self):
        self.driver.command("close", T)
        return self.proc.wait(30)


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def agree_and_start(self, t):
        """User page -> preparation, tick the agreement, press the enabled start."""
        self.assertTrue(t.visible("btnSpeedPrepare"))
        t.click("btnSpeedPrepare")
        self.assertTrue(t.visible("optLanAgreeLicense"))
        t.click("optLanAgreeLicense")
        self.assertTrue(h.wait_until(lambda: t.control("btnLanStartSpeedTest")["enabled"], 10))
        t.click("btnLanStartSpeedTest")

    def start_website_timing(self, t):
        """A whole test to the result page, then the website page's timing start.
        (The delivered skin hides the result page's btnHttpTest; the page flow
        still answers it.)"""
        self.agree_and_start(t)
        self.assertTrue(t.visible("btnRetrySpeed", 90), "result page not shown")
        code, out = t.run("click", "--name", "btnHttpTest", timeout_ms=5000)
        self.assertEqual(code, 0, out)
        self.assertTrue(t.visible("btnHttpTestSpeed"), "website page not shown")
        t.click("btnHttpTestSpeed")

    def test_identified_customer_sees_the_user_page_and_closes_cleanly(self):
        t = Tester(self, "direct")
        self.assertTrue(t.visible("btnSpeedPrepare"), "user page not shown")
        t.shot("user")
        self.assertEqual(t.text("lblUserAccount"), ACCOUNT)
        self.assertEqual(t.text("lblUserIP"), "127.0.0.1")
        self.assertTrue(t.text("lblUserBroadband").endswith("M"), t.text("lblUserBroadband"))
        self.assertIn(t.text("lblLanType"), ("路由器上网", "电脑直连上网"))
        # Alt+F4 closes the window, and the program ends cleanly.
        code, out = t.run("key", "--vk", 115, "--alt", timeout_ms=2000)
        self.assertEqual(code, 0, out)
        self.assertEqual(t.proc.wait(30), 0)
        # As delivered the log threshold is off: the file exists and is empty.
        self.assertEqual(t.install.path("Log").read_bytes(), b"")

    def test_pointer_shows_tooltips_and_only_the_header_moves_the_window(self):
        t = Tester(self, "pointer")
        self.assertTrue(t.visible("btnSpeedPrepare"), "user page not shown")
        # Real pointer input: resting on a user value shows it whole in a tooltip.
        code, out = t.run("hover", "--name", "lblUserAccount", "--visible", timeout_ms=2000)
        self.assertEqual(code, 0, out)
        code, out = t.run("tooltip", timeout_ms=10000)
        self.assertEqual((code, out.strip()), (0, ACCOUNT))

        def origin():
            _, out = t.run("state")
            rect = json.loads(out)["rect"]
            return rect["left"], rect["top"]

        # Pressed and dragged: only a press on the header (not on a header
        # button, the page or a page's button) moves the window.
        cases = [("header", ["--at", "300,60"], True),
                 ("close button", ["--name", "btnClose", "--visible"], False),
                 ("page", ["--at", "300,250"], False),
                 ("page button", ["--name", "btnSpeedPrepare", "--visible"], False)]
        for label, where, moves in cases:
            with self.subTest(label):
                before = origin()
                code, out = t.run("drag", *where, "--by", "-60,-40", timeout_ms=2000)
                self.assertEqual(code, 0, out)
                expected = (before[0] - 60, before[1] - 40) if moves else before
                h.wait_until(lambda: origin() == expected, 3)
                self.assertEqual(origin(), expected)
        # The button was pressed and released elsewhere: no click, still here.
        self.assertTrue(t.visible("btnSpeedPrepare", timeout=1))
        t.shot("moved")
        self.assertEqual(t.close(), 0)

    def test_typed_account_is_sent_after_the_input_page(self):
        t = Tester(self, "typed", {"getUserAuthMode": {"userAuthMode": "broadbandACCOUNT"},
                                   "userAuth": {"delay_ms": 2000}},
                   ini_debug="INFO")
        self.assertTrue(t.visible("txtInputAccount"), "input page not shown")
        self.assertTrue(t.control("lblMustInputText")["visible"])
        t.shot("input_empty")
        self.assertEqual(t.requests("userAuth"), [])
        # A paste longer than the limit is cut at 2048 characters.
        t.run("type", "--name", "txtInputAccount", "--value", "x" * 3000)
        self.assertEqual(len(t.text("txtInputAccount")), 2048)
        t.run("type", "--name", "txtInputAccount", "--value", "ad05&x=1")
        self.assertTrue(h.wait_until(lambda: not t.control("lblMustInputText")["visible"], 10))
        t.click("btnInputAccount")
        # Until identification answers, the button cannot send a second request.
        self.assertTrue(h.wait_until(lambda: not t.control("btnInputAccount")["enabled"], 1.5))
        self.assertTrue(t.visible("btnSpeedPrepare"), "user page not shown after typing")
        t.shot("user")
        [auth] = t.requests("userAuth")
        self.assertEqual(auth["form"], {"broadbandAccount": ["ad05&x=1"]})
        self.assertIn("IP反查认证:通过", t.log())
        self.assertEqual(t.close(), 0)

    def test_guest_sees_the_out_of_range_page_and_its_button_ends_the_program(self):
        t = Tester(self, "guest", {"userAuth": {"result": "OK_GuestUser"}}, ini_debug="INFO")
        self.assertTrue(t.visible("btnExit"), "out-of-range page not shown")
        t.shot("out_of_range")
        t.click("btnExit")
        self.assertEqual(t.proc.wait(30), 0)
        self.assertIn("IP反查认证:非合法用户", t.log())

    def test_network_error_page_retries_from_the_identification(self):
        t = Tester(self, "neterror", {"getUserAuthMode": {"body": "<html>busy"}})
        self.assertTrue(t.visible("btnRetry"), "network error page not shown")
        t.shot("network_error")
        self.assertEqual(len(t.requests("getUserAuthMode")), 1)
        t.click("btnRetry")
        self.assertTrue(h.wait_until(lambda: len(t.requests("getUserAuthMode")) == 2, 20))
        self.assertTrue(t.visible("btnRetry"))
        self.assertEqual(t.close(), 0)

    def test_unlisted_identification_answer_shows_the_error_page(self):
        # A code the flow has no row for (busy from module 1), or a guest
        # answer after which no identification follows, would leave the
        # waiting page up for ever.
        for name, result in (("auth_busy", "Err_SystemIsBusy"), ("auth_guest", "OK_GuestUser")):
            with self.subTest(result):
                t = Tester(self, name, {"getUserAuthMode": {"result": result}})
                self.assertTrue(t.visible("btnRetry"), "network error page not shown")
                self.assertEqual(t.requests("userAuth"), [])
                self.assertEqual(t.close(), 0)

    def test_unlisted_report_answer_shows_the_error_page_and_frees_the_start(self):
        t = Tester(self, "report_region",
                   {"saveEnvironmentPreDetectResult": {"result": "Err_RegionIsNull"}})
        self.agree_and_start(t)
        self.assertTrue(t.visible("btnRetry"), "network error page not shown")
        # The option is still ticked: its start button works again.
        self.assertTrue(t.control("btnLanStartSpeedTest")["enabled"])
        self.assertEqual(len(t.requests("saveEnvironmentPreDetectResult")), 1)
        self.assertEqual(t.requests("getAllTestSpeedNode"), [])
        self.assertEqual(t.close(), 0)

    def test_unlisted_testing_answers_show_the_error_page_and_free_the_start(self):
        # The node lists answering a code the testing flow has no row for, and
        # a guest answer to the list of all nodes, which has no successor.
        for command, result in (("getAllTestSpeedNode", "Err_RegionIsNull"),
                                ("getAllTestSpeedNode", "OK_GuestUser"),
                                ("getTestSpeedNode", "Err_RegionIsNull")):
            with self.subTest(command=command, result=result):
                t = Tester(self, f"unlisted_{command}_{result}", {command: {"result": result}})
                self.agree_and_start(t)
                self.assertTrue(t.visible("btnRetry"), "network error page not shown")
                self.assertTrue(t.control("btnLanStartSpeedTest")["enabled"])
                self.assertEqual(len(t.requests(command)), 1)
                self.assertEqual(t.requests("saveTestSpeed"), [])
                t.shot("error")
                self.assertEqual(t.close(), 0)

    def test_website_timing_that_cannot_be_saved_shows_the_error_page(self):
        sites = [{"id": "1", "name": "新闻", "url": "{nodes}/site/news"}]
        t = Tester(self, "websites_unsaved", {"getDefaultWebsites": {"websites": sites},
                                              "getTestSpeedNode": {"testSpeedTimes": "3"},
                                              "saveHttpTestSpeed": {"drop": True}})
        self.start_website_timing(t)
        self.assertTrue(t.visible("btnRetry", 60), "network error page not shown")
        self.assertTrue(t.control("btnHttpTestSpeed")["enabled"], "the timing start is free again")
        self.assertEqual(len(t.requests("saveHttpTestSpeed")), 1)
        t.shot("error")
        self.assertEqual(t.close(), 0)

    def test_program_holding_a_socket_is_listed_and_closed_from_its_page(self):
        t = Tester(self, "programs")
        dummy = h.Proc(h.exe("NETDUMMY"), ["NorvixWindowTestReady", "120"])
        self.addCleanup(dummy.close)
        self.assertTrue(t.visible("btnSpeedPrepare"))
        t.click("btnSpeedPrepare")
        self.assertTrue(t.visible("btnLanProgramList"))
        self.assertTrue(h.wait_until(lambda: "<c #fc6703>1个</c>" in (
            t.text("lblSpeedCountLAN") or ""), 30), t.text("lblSpeedCountLAN"))
        self.assertEqual(t.text("lblSpeedCountLAN"),
                         "<f 4>当前共有<c #fc6703>1个</c>程序访问网络，他们可能影响测速结果，建议关闭。</f>")
        self.assertEqual(t.text("lblLanProgramTooltip"), "若保持其运行，将很可能造成测速结果偏差。")
        t.click("btnLanProgramList")
        self.assertTrue(t.visible("programList"))
        t.shot("programs")
        names = [r["text"] for r in self.rows(t) if r["name"] == "lblProcessName"]
        self.assertEqual(names, ["NorvixNetDummy.exe"])
        t.click("btnCloseProgram")
        self.assertIsNotNone(dummy.wait(20), "the program was not ended")
        self.assertTrue(h.wait_until(lambda: not [
            r for r in self.rows(t) if r["name"] == "lblProcessName"], 20))
        self.assertEqual(t.text("lblSpeedCountLAN"), "<f 4>目前没有程序访问网络。</f>")
        t.shot("programs_closed")
        t.click("btnReturn")
        self.assertTrue(t.visible("btnLanStartSpeedTest"))
        self.assertFalse(t.control("btnLanProgramList")["enabled"])
        self.assertEqual(t.close(), 0)

    def test_refused_result_shows_the_busy_page_with_its_own_text(self):
        t = Tester(self, "refused", {"getTestSpeedNode": {"testSpeedTimes": "2"},
                                     "saveTestSpeed": {"result": "Err_AuthFail"}})
        self.agree_and_start(t)
        self.assertTrue(t.visible("lblBusyText", 90), "busy page not shown")
        t.shot("refused")
        self.assertEqual(t.text("lblBusyText"), "测速服务器烦忙, 等待30秒后再试")
        self.assertEqual(t.progress("progressBusy")["pos"], 0)
        t.click("btnClose")
        self.assertEqual(t.proc.wait(30), 0)

    def test_terms_page_holds_the_program_resource_address(self):
        t = Tester(self, "terms", lan=False)
        self.assertTrue(t.visible("btnSpeedPrepare"))
        t.click("btnSpeedPrepare")
        self.assertTrue(t.visible("btnNorvixLicense"), "preparation page not shown")
        t.click("btnNorvixLicense")
        self.assertTrue(t.visible("browserNorvixLicense"))
        # The engine's browser control, sent at start to HTML resource 103 of
        # the running program, by its full path. (Under Wine the browser
        # object draws nothing.)
        self.assertEqual(t.control("browserNorvixLicense")["class"], "CJOVBrowserWnd")
        exe = h.win_path(t.install.path("TarvoTest.exe"))
        address = t.text("browserNorvixLicense")
        self.assertEqual((address or "").lower(), f"res://{exe}/103".lower())
        t.click("btnReturn")
        self.assertTrue(t.visible("btnLanStartSpeedTest"))
        self.assertEqual(t.close(), 0)

    def test_preparation_lists_and_the_agreement_option(self):
        t = Tester(self, "prepare")
        self.assertTrue(t.visible("btnSpeedPrepare"))
        t.click("btnSpeedPrepare")
        # Under Wine the connection is a LAN one: the router page.
        self.assertTrue(t.visible("btnLanStartSpeedTest"), "preparation page not shown")
        self.assertTrue(t.wait_text(
            "lblDeviceCount",
            f"<f 4>您当前线路有<c #fc6703>{len(DEVICES)}台</c>未知设备,请断开它们的网络连接,"
            "否则可能影响测速结果。</f>") is True)
        t.shot("lan_mode")
        self.assertFalse(t.control("btnLanStartSpeedTest")["enabled"])
        self.assertEqual(t.checked("optLanAgreeLicense"), 0)
        t.click("optLanAgreeLicense")
        self.assertTrue(h.wait_until(lambda: t.checked("optLanAgreeLicense") == 1, 10))
        self.assertTrue(h.wait_until(lambda: t.control("btnLanStartSpeedTest")["enabled"], 10))
        t.shot("agreed")
        t.click("optLanAgreeLicense")
        self.assertTrue(h.wait_until(
            lambda: not t.control("btnLanStartSpeedTest")["enabled"], 10))

        # Device page and back to the page it was opened from.
        t.click("btnDeviceList")
        self.assertTrue(t.visible("onlineDeviceList"))
        t.shot("devices")
        _, out = t.run("list")
        rows = [json.loads(line) for line in out.splitlines() if line.strip()]
        addresses = sorted(r["text"] for r in rows if r["name"] == "lblAddress")
        self.assertEqual(addresses, sorted(ip for ip, _, _ in DEVICES))
        names = sorted(r["text"] for r in rows if r["name"] == "lblDeviceName")
        self.assertEqual(names, sorted(["router.lan", "本机", "nas.lan"]))
        t.click("btnReturn")
        self.assertTrue(t.visible("btnLanStartSpeedTest"))
        # The service terms page and back.
        t.click("btnNorvixLicense")
        self.assertTrue(t.visible("browserNorvixLicense"))
        t.shot("license")
        t.click("btnReturn")
        self.assertTrue(t.visible("btnLanStartSpeedTest"))
        self.assertEqual(t.close(), 0)

    def test_full_test_reaches_the_result_page_with_its_texts(self):
        t = Tester(self, "full", {"getTestSpeedNode": {"testSpeedTimes": "3"}}, ini_debug="INFO",
                   files={"test.txt": b"2048"})
        self.agree_and_start(t)
        self.assertTrue(t.visible("progressSpeedTesting"), "testing page not shown")
        # Both start buttons stay off while the test runs.
        self.assertFalse(t.control("btnLanStartSpeedTest")["enabled"])
        t.shot("testing")
        self.assertTrue(h.wait_until(
            lambda: (t.text("lblSpeedTestingTitle") or "").startswith("正在测速..."), 60))
        t.shot("downloading")
        self.assertTrue((t.text("lblSpeedTestingText") or "").startswith("即时速度: "))
        self.assertTrue(t.visible("btnRetrySpeed", 90), "result page not shown")
        t.shot("result")
        [post] = t.requests("saveTestSpeed") or [None]
        self.assertIsNotNone(post)
        peak = t.text("lblTestResultTitle")
        # test.txt's 2048 replaces the average; the peak is the server's.
        self.assertRegex(peak, r"^<f 5><c #565f66>本次测速平均速度是 <c #fc6703>2048KB/秒</c>，"
                               r"峰值是 <c #fc6703>\d+KB/秒</c>。</c></f>$")
        self.assertEqual(t.text("lblSpeedTableText"), "本次测速结果：2048KB/秒。")
        self.assertRegex(t.text("lblSpeedTestResultConclusion"),
                         r"^<f 0><c #395265>您的当前带宽是 <c #fc6703>\d+M</c>。 </c></f>$")
        # 2048 KB/s: bandwidth (2048 - 0.9) / 0.9 * 8 / 1024 = 17.77M, k = 18199,
        # position (18199 - 16384) / 4096 * 49 + 377.5 = 399.21 -> 399.
        bar = t.progress("progressTestResult")
        self.assertEqual((bar["pos"], bar["min"], bar["max"]), (399, 0, 450))
        self.assertIn("img=ResultReference20.png bandWidth=17.8 dPos=399", 
                      [m.strip() if m else m for m in t.log()])
        # Reference table and FAQ pages return to the result page.
        t.click("btnReference")
        self.assertTrue(t.visible("lblSpeedTableText"))
        t.shot("speed_table")
        t.click("btnReturn")
        self.assertTrue(t.visible("btnRetrySpeed"))
        t.click("btnFAQ")
        self.assertTrue(t.visible("lblFAQ1"))
        t.shot("faq")
        t.click("btnReturn")
        self.assertTrue(t.visible("btnRetrySpeed"))
        # Again: a fresh identification.
        t.click("btnRetrySpeed")
        self.assertTrue(h.wait_until(lambda: len(t.requests("getUserAuthMode")) == 2, 20))
        self.assertTrue(t.visible("btnSpeedPrepare"))
        self.assertEqual(t.close(), 0)

    def test_unlisted_timing_levels_answer_shows_the_error_page_and_frees_the_buttons(self):
        # Without levels no site is timed and nothing would ever enable the
        # website timing page's buttons again.
        sites = [{"id": "1", "name": "新闻", "url": "{nodes}/site/news"}]
        for result in ("Err_AuthFail", "Err_SystemIsBusy"):
            with self.subTest(result):
                t = Tester(self, "levels_" + result,
                           {"getDefaultWebsites": {"websites": sites},
                            "getTestSpeedNode": {"testSpeedTimes": "1"},
                            "getTestSpeedLevel": {"result": result}})
                self.start_website_timing(t)
                self.assertTrue(t.visible("btnRetry", 30), "network error page not shown")
                self.assertTrue(t.control("btnHttpTestSpeed")["enabled"])
                # The timing page was never shown (nor built).
                self.assertIsNone(t.control("btnHttpTestReturn"))
                self.assertEqual(len(t.requests("getTestSpeedLevel")), 1)
                self.assertEqual(t.requests("saveHttpTestSpeed"), [])
                self.assertEqual(t.close(), 0)

    def test_closing_during_the_latency_test_or_the_download_ends_the_program(self):
        # Echoes that never answer hold the latency pass for its whole 5 s
        # limit, as a firewalled node does; the download runs 30 s.
        os.environ["NORVIX_TEST_ICMP"] = "silent"
        self.addCleanup(os.environ.pop, "NORVIX_TEST_ICMP", None)
        stages = (
            # The PING pass reports only at its end: a moment after the node
            # list was answered it is waiting for its echoes.
            ("close_latency", {"getAllTestSpeedNode": {"rule": "PING"}},
             lambda t: t.requests("getAllTestSpeedNode") and not time.sleep(1)),
            ("close_download", {"getTestSpeedNode": {"testSpeedTimes": "30"}},
             lambda t: "即时速度" in (t.text("lblSpeedTestingText") or "")),
        )
        for name, commands, reached in stages:
            with self.subTest(name):
                t = Tester(self, name, commands)
                self.agree_and_start(t)
                self.assertTrue(h.wait_until(lambda: reached(t), 30), t.text("lblSpeedTestingTitle"))
                t.shot("testing")
                started = time.monotonic()
                t.driver.command("close", T)
                self.assertEqual(t.proc.wait(10), 0, "the program did not end")
                self.assertLess(time.monotonic() - started, 5)
                # The single-instance guard went with it: the next start shows
                # its window.
                again = h.Proc(t.install.path("TarvoTest.exe"))
                self.addCleanup(again.close)
                self.assertTrue(t.driver.find(T), "the next start showed no window")
                t.driver.command("close", T)
                self.assertEqual(again.wait(30), 0)

    def test_busy_server_counts_down_then_gives_up_on_the_fourth_answer(self):
        busy = {"result": "Err_SystemIsBusy", "testSpeedWaitTimes": 3}
        t = Tester(self, "busy", {"getTestSpeedNode": busy})
        self.agree_and_start(t)
        self.assertTrue(t.visible("progressBusy", 60), "busy page not shown")
        t.shot("busy")
        self.assertTrue(h.wait_until(
            lambda: "秒后开始自动测试" in (t.text("lblBusyText") or ""), 10), t.text("lblBusyText"))
        bar = t.progress("progressBusy")
        self.assertEqual((bar["min"], bar["max"]), (0, 3))
        self.assertGreaterEqual(bar["pos"], 1)
        t.shot("countdown")
        # Three waits, then the fourth busy answer shows the error page.
        self.assertTrue(t.visible("btnRetry", 60), "no error page after the fourth busy answer")
        self.assertEqual(len(t.requests("getTestSpeedNode")), 4)
        t.shot("gave_up")
        # The option is still ticked: its start button works again.
        self.assertTrue(t.control("btnLanStartSpeedTest")["enabled"])
        self.assertEqual(t.close(), 0)

    def test_an_answer_that_is_not_busy_starts_the_busy_count_afresh(self):
        # busy, OK, then busy four times: the OK ends the run of busy answers,
        # so the second test waits three times again before it gives up.
        busy = {"result": "Err_SystemIsBusy", "testSpeedWaitTimes": 1}
        t = Tester(self, "busy_reset", {"getTestSpeedNode": [
            busy, {"result": "OK", "testSpeedTimes": "1"}, busy, busy, busy, busy]})
        self.agree_and_start(t)
        self.assertTrue(t.visible("btnRetrySpeed", 90), "result page not shown")
        self.assertEqual(len(t.requests("getTestSpeedNode")), 2)
        # Testing again starts over from the identification.
        t.click("btnRetrySpeed")
        self.assertTrue(t.visible("btnSpeedPrepare", 30), "user page not shown again")
        t.click("btnSpeedPrepare")
        self.assertTrue(t.visible("optLanAgreeLicense"))
        if not t.control("btnLanStartSpeedTest")["enabled"]:
            t.click("optLanAgreeLicense")
        self.assertTrue(h.wait_until(lambda: t.control("btnLanStartSpeedTest")["enabled"], 10))
        t.click("btnLanStartSpeedTest")
        self.assertTrue(t.visible("btnRetry", 90), "no error page after the fourth busy answer")
        self.assertEqual(len(t.requests("getTestSpeedNode")), 6)
        t.shot("gave_up_again")
        self.assertEqual(t.close(), 0)

    def test_website_pages_add_refuse_delete_and_time(self):
        sites = [{"id": "1", "name": "新闻", "url": "{nodes}/site/news"},
                 {"id": "2", "name": "慢站", "url": "{nodes}/site/slow?delay_ms=2000"}]
        t = Tester(self, "websites", {"getDefaultWebsites": {"websites": sites},
                                      "getTestSpeedNode": {"testSpeedTimes": "3"}})
        self.agree_and_start(t)
        self.assertTrue(t.visible("btnRetrySpeed", 90), "result page not shown")
        # The delivered skin hides the result page's btnHttpTest; the page
        # flow still answers it.
        code, out = t.run("click", "--name", "btnHttpTest", timeout_ms=5000)
        self.assertEqual(code, 0, out)
        self.assertTrue(t.visible("edtWebsite"), "website page not shown")
        self.assertTrue(h.wait_until(lambda: len(self.urls(t)) == 2, 10), self.urls(t))
        t.shot("websites")
        # A malformed address is refused with a message box.
        t.run("type", "--name", "edtWebsite", "--value", "not a url")
        t.click("btnAddWebSite")
        box = "网址格式错误"
        self.assertTrue(t.driver.find(box, 10000), "no refusal message box")
        code, _ = t.driver.run("wait-text", "--title", box, "--text", "不是正确的网址格式",
                               "--timeout", 5000)
        self.assertEqual(code, 0)
        t.driver.command("close", box)
        self.assertTrue(h.wait_until(lambda: t.driver.find(box, 200) is None, 10))
        self.assertEqual(len(self.urls(t)), 2)
        # A paste longer than the limit is cut at 2048 characters.
        t.run("type", "--name", "edtWebsite", "--value", "http://127.0.0.1/" + "x" * 3000)
        self.assertEqual(len(t.text("edtWebsite")), 2048)
        # The address rule takes ports of four digits at most: nothing listens
        # on these (port 80 of loopback), so their timing fails at once.
        mine = "http://127.0.0.1/site/mine"
        t.run("type", "--name", "edtWebsite", "--value", mine)
        t.click("btnAddWebSite")
        self.assertTrue(h.wait_until(lambda: mine in self.urls(t), 10), self.urls(t))
        self.assertEqual(t.text("edtWebsite"), "")
        # A second site, then delete the first added one with its own button.
        other = "http://127.0.0.1/site/other"
        t.run("type", "--name", "edtWebsite", "--value", other)
        t.click("btnAddWebSite")
        self.assertTrue(h.wait_until(lambda: other in self.urls(t), 10), self.urls(t))
        t.shot("added")
        deletes = [r for r in self.rows(t) if r["name"] == "btnDelWebsite"]
        self.assertEqual(len(deletes), 4)
        # The real pointer over an added site shows its delete button, over a
        # default site shows none; leaving an item hides its button again.
        def delete_shown():
            return [r["visible"] for r in self.rows(t) if r["name"] == "btnDelWebsite"]
        self.assertEqual(delete_shown(), [False] * 4)
        for item, shown in [(2, [False, False, True, False]), (0, [False] * 4),
                            (3, [False, False, False, True])]:
            code, out = t.driver.run("hover", "--hwnd", deletes[item]["parent"], "--name",
                                     "lbWebsiteUrl", "--timeout", 2000)
            self.assertEqual(code, 0, out)
            h.wait_until(lambda: delete_shown() == shown, 5)
            self.assertEqual(delete_shown(), shown, f"pointer over item {item}")
        t.shot("hovered")
        t.run("hover", "--name", "edtWebsite", "--visible")
        h.wait_until(lambda: delete_shown() == [False] * 4, 5)
        self.assertEqual(delete_shown(), [False] * 4)
        code, out = t.driver.run("click", "--hwnd", deletes[2]["parent"], "--name",
                                 "btnDelWebsite")
        self.assertEqual(code, 0, out)
        self.assertTrue(h.wait_until(lambda: mine not in self.urls(t), 10), self.urls(t))
        self.assertEqual(self.urls(t)[-1], other)
        # Clicks that name the removed item's controls, as a click still
        # queued when it went would, are ignored.
        for gone in (deletes[2]["hwnd"], deletes[2]["parent"]):
            code, out = t.run("click-from", "--value", gone)
            self.assertEqual(code, 0, out)
        time.sleep(0.5)
        self.assertEqual(len(self.urls(t)), 3)
        self.assertEqual(self.urls(t)[-1], other)
        self.assertTrue(t.visible("edtWebsite"))
        # The default sites' delete buttons do nothing.
        t.driver.run("click", "--hwnd", deletes[0]["parent"], "--name", "btnDelWebsite")
        time.sleep(1)
        self.assertEqual(len(self.urls(t)), 3)
        t.shot("deleted")

        t.click("btnHttpTestSpeed")
        # No second timing pass until this one is saved.
        self.assertTrue(h.wait_until(lambda: not t.control("btnHttpTestSpeed")["enabled"], 1.5))
        self.assertTrue(t.visible("btnHttpTestReturn"), "timing page not shown")
        self.assertTrue(h.wait_until(lambda: t.text("lblhttpTestState") == "测速完成", 60))
        self.assertTrue(h.wait_until(lambda: t.control("btnHttpTestReturn")["enabled"], 30))
        t.shot("timed")
        rows = self.rows(t)
        times = [r["text"] for r in rows if r["name"] == "lblTime"]
        effects = [r["text"] for r in rows if r["name"] == "lblEffect"]
        self.assertEqual(len(times), 3, times)
        for time_text in times:
            self.assertRegex(time_text, r"^(\d+\.\d\d秒|----)$")
        self.assertNotIn("等待结果", effects)
        self.assertEqual(len(t.requests("saveHttpTestSpeed")), 1)
        self.assertTrue(t.control("btnHttpTestSpeed")["enabled"])
        t.click("btnHttpTestReturn")
        self.assertTrue(t.visible("edtWebsite"))
        self.assertEqual(t.close(), 0)

    def rows(self, t):
        _, out = t.run("list")
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def urls(self, t):
        return [r["text"] for r in self.rows(t) if r["name"] == "lbWebsiteUrl"]


if __name__ == "__main__":
    unittest.main()
