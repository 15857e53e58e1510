"""TarvoTest start-up under Wine: log file, single instance, host handshake."""
import time
import unittest

import harness as h

START_LINE = "请求IP反查认证"
AUTH_OUTCOME = "IP反查认证:"
# The server is unreachable here: the failed command's line (ERROR, logger
# "ModuleManager") may or may not precede the close, like the outcome.
COMMAND_FAILED = "命令失败："
# The environment modules started with the window log on their own loggers.
ENVIRONMENT_LOGGERS = ("SpeedBackground", "UI.Environment")


class TesterRun:
    """One tester (and optionally a host stub) in a fresh installation."""

    def __init__(self, name, log_level=None, host_mode=None, release_after=1500):
        self.install = h.Installation(name)
        self.name = name
        self.driver = h.UiDriver()
        self.procs = []
        # The tester identifies the user once started: point it at a closed
        # loopback port so it never leaves the machine.
        sections = {"CLIENT_BASE": {"SPEEDTEST_URL": "http://127.0.0.1:9/"}}
        if log_level:
            sections["SPEEDTEST_DEBUG"] = {"LOG_LEVEL": log_level}
        self.install.write_ini("JOVClient.ini", sections)
        if host_mode:
            self.host = self.start("Tarvo.exe", f"--speed-status={host_mode}",
                                   f"--release-after={release_after}")
            assert self.driver.find(h.HOST_TITLE), "host stub window did not appear"
        self.tester = None

    def start(self, program, *args):
        p = h.Proc(self.install.path(program), args)
        self.procs.append(p)
        return p

    def start_tester(self):
        self.tester = self.start("TarvoTest.exe")
        self.hwnd = self.driver.find(h.TESTER_TITLE)
        assert self.hwnd, "tester window did not appear"
        return self.tester

    def log(self):
        return h.read_log(self.install.path("Log")) or []

    def messages(self):
        return [line.get("message") for line in self.log()
                if line.get("logger", "").strip() not in ENVIRONMENT_LOGGERS]

    def host_records(self):
        return self.install.read_jsonl("hoststub-record.jsonl")

    def screenshot(self, label):
        self.driver.screenshot(h.TESTER_TITLE, h.ARTIFACTS / self.name / f"{label}.png")

    def close_tester(self):
        self.driver.command("close", h.TESTER_TITLE)
        return self.tester.wait(20)

    def close(self):
        for p in self.procs:
            p.close()


class StartupTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def run_tester(self, name, **kw):
        run = TesterRun(name, **kw)
        self.addCleanup(run.close)
        return run

    def test_log_file_exists_and_stays_empty_as_delivered(self):
        run = self.run_tester("log_delivered")
        run.start_tester()
        run.screenshot("first-page")
        self.assertEqual(run.close_tester(), 0)
        log = run.install.path("Log")
        self.assertTrue(log.exists())
        self.assertEqual(log.stat().st_size, 0)

    def test_lowered_threshold_records_lines_in_layout(self):
        run = self.run_tester("log_debug", log_level="DEBUG")
        run.start_tester()
        self.assertTrue(h.wait_until(lambda: START_LINE in run.messages(), 20))
        self.assertEqual(run.close_tester(), 0)
        lines = run.log()
        self.assertTrue(all("raw" not in line for line in lines), lines)
        lines = [line for line in lines if line["logger"].strip() not in ENVIRONMENT_LOGGERS]
        # The identification's own outcome line (the server is unreachable
        # here) may or may not precede the close.
        self.assertEqual([line["message"] for line in lines
                          if not line["message"].startswith((AUTH_OUTCOME, COMMAND_FAILED))],
                         ["应用启动", "创建主窗口", "窗指针初始化", "进入消息循环", "UI初始化完成",
                          START_LINE, "应用退出"])
        loggers = {line["message"]: line["logger"] for line in lines}
        self.assertEqual(loggers["应用启动"], "root".ljust(16))
        # Skin built (root), then the window's init hook (UI.MainWnd).
        self.assertEqual(loggers["窗指针初始化"], "root".ljust(16))
        self.assertEqual(loggers["UI初始化完成"], "UI.MainWnd".ljust(16))
        self.assertEqual(loggers[START_LINE], "UI.MainWnd".ljust(16))

    def test_info_threshold_drops_debug_lines(self):
        run = self.run_tester("log_info", log_level="INFO")
        run.start_tester()
        self.assertTrue(h.wait_until(lambda: START_LINE in run.messages(), 20))
        self.assertEqual(run.close_tester(), 0)
        self.assertEqual([m for m in run.messages()
                          if not m.startswith((AUTH_OUTCOME, COMMAND_FAILED))],
                         ["窗指针初始化", "UI初始化完成", START_LINE])

    def test_second_instance_activates_the_first(self):
        run = self.run_tester("single_instance")
        run.start_tester()
        self.assertTrue(run.driver.command("minimize", h.TESTER_TITLE))
        self.assertTrue(h.wait_until(lambda: run.driver.state(h.TESTER_TITLE)["iconic"], 10))
        second = run.start("TarvoTest.exe")
        self.assertEqual(second.wait(30), 0, "second instance did not end")
        state = h.wait_until(
            lambda: (lambda s: s if not s["iconic"] and s["foreground"] else None)(
                run.driver.state(h.TESTER_TITLE)), 10)
        self.assertTrue(state, run.driver.state(h.TESTER_TITLE))
        self.assertTrue(state["visible"])
        self.assertEqual(int(state["hwnd"], 16), run.hwnd)
        self.assertTrue(run.tester.running())
        run.screenshot("restored")

    def test_second_instance_leaves_the_first_ones_log_alone(self):
        run = self.run_tester("single_instance_log", log_level="DEBUG")
        run.start_tester()
        self.assertTrue(h.wait_until(lambda: START_LINE in run.messages(), 20))
        before = run.messages()
        second = run.start("TarvoTest.exe")
        self.assertEqual(second.wait(30), 0, "second instance did not end")
        self.assertTrue(run.tester.running())
        self.assertEqual(run.messages()[:len(before)], before)
        self.assertEqual(run.close_tester(), 0)
        lines = run.log()
        self.assertTrue(all("raw" not in line for line in lines), lines)
        # One start, one exit: the second instance wrote nothing.
        messages = run.messages()
        self.assertEqual(messages[:len(before)], before)
        self.assertEqual(messages.count("应用启动"), 1)
        self.assertEqual(messages[-1], "应用退出")

    def test_hung_host_does_not_hold_the_tester(self):
        run = self.run_tester("handshake_hung", log_level="INFO", host_mode="hung")
        run.start_tester()
        self.assertTrue(h.wait_until(lambda: START_LINE in run.messages(), 30),
                        run.messages())
        [ask] = [r for r in run.host_records() if r.get("name") == "GetSpeedStatus"]
        self.assertEqual(int(ask["wparam"], 16), run.hwnd)
        started = next(line for line in run.log() if line.get("message") == START_LINE)
        # The handshake waits 3 s at most; the host stays hung for 60 s.
        self.assertLess(h.log_time(started) - h.record_time(ask), 10)
        self.assertTrue(any(m.startswith("客户端未响应GetSpeedStatus") for m in run.messages()),
                        run.messages())
        self.assertFalse(any(r.get("event") == "woke" for r in run.host_records()))
        run.screenshot("page")
        self.assertEqual(run.close_tester(), 0)

    def test_host_handshake(self):
        # (host mode, should the tester start)
        cases = [(None, True), ("go", True), ("hold", True), ("never", False)]
        for mode, starts in cases:
            with self.subTest(host=mode):
                run = TesterRun(f"handshake_{mode or 'nohost'}", log_level="INFO",
                                host_mode=mode, release_after=1500)
                try:
                    self.check_handshake(run, mode, starts)
                finally:
                    # The next case needs the single-instance mutex free.
                    run.close()

    def check_handshake(self, run, mode, starts):
        run.start_tester()
        if starts:
            self.assertTrue(h.wait_until(lambda: START_LINE in run.messages(), 20))
        else:
            # Held: the tester waits on its first page, indefinitely.
            self.assertTrue(h.wait_until(lambda: any(
                r.get("name") == "GetSpeedStatus" for r in run.host_records()), 20))
            time.sleep(4)
            self.assertNotIn(START_LINE, run.messages())
            self.assertTrue(run.tester.running())
        run.screenshot("page")
        if mode:
            asks = [r for r in run.host_records() if r.get("name") == "GetSpeedStatus"]
            self.assertEqual(len(asks), 1)
            self.assertEqual(int(asks[0]["wparam"], 16), run.hwnd)
            self.assertEqual(int(asks[0]["reply"], 16), 0 if mode == "go" else 0x1234)
        if mode == "hold":
            post = [r for r in run.host_records() if r.get("event") == "post"]
            self.assertEqual(len(post), 1)
            self.assertTrue(post[0]["ok"])
            started = next(line for line in run.log() if line.get("message") == START_LINE)
            # The tester starts only after the host's release.
            self.assertGreaterEqual(h.log_time(started), h.record_time(post[0]))
        self.assertEqual(run.close_tester(), 0)

if __name__ == "__main__":
    unittest.main()
