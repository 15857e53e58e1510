"""JOVFast.dll in the stand-in host under Wine with a region whose boost
starts only after the account check over HTTP: the skin archive is repacked
with the region and the check's address pointing at the reference server's
accountcheck service on loopback. A matching account sends the boost request;
every other answer shows the refusal and sends nothing. Screenshots go to
build/artifacts/plugin_account_*."""
import json
import unittest

import harness as h
import plugin_harness as ph

NOTFAST = "PANE_LEFT_TOP_FAST_NOTFAST"
START_REQUEST = ("<root><function>Fast_StartFast</function><para><FASTPARA>"
                 "<FASTRATE>20971520</FASTRATE><STARTTIME>0</STARTTIME><ENDTIME>0</ENDTIME>"
                 "<DIALPASS></DIALPASS><FASTUPRATE>4194304</FASTUPRATE></FASTPARA></para>"
                 "</root>")
CHECK_PATH = "/accountcheck/check"
# Sent exactly as configured: the plug-in adds nothing to the address.
CHECK_QUERY = "src=fast&ver=1"
REFUSAL = "当前登录账号与上网账号不一致"


@unittest.skipUnless(ph.plugin_path(), "this build has no JOVFast.dll")
class PluginAccountCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def host(self, name, check, region="SC", message=None):
        """The host with the plug-in whose skin names `region` and the check
        at a reference server answering `check` (refusing with `message` when
        given); returns (host, server)."""
        server = h.RefServer(h.ARTIFACTS / f"plugin_account_{name}" / "server",
                             {"accountcheck": check}, services="accountcheck")
        self.addCleanup(server.close)
        run = ph.HostRun("plugin_account_" + name, plugin=ph.plugin_path(),
                         scenario={"reaction_ms": 200}, start=False)
        self.addCleanup(run.close)
        check_url = {"VALUE": f"http://127.0.0.1:{server.port}{CHECK_PATH}?{CHECK_QUERY}"}
        if message is not None:
            check_url["ERROR_MSG"] = message
        values = {"Fast_Region": region, "FAST_IpCheck_Url": check_url}
        ph.configure_skin(run.dir / "Skin_Fast.dll", values)
        run.start()
        done = run.started(90)
        self.assertEqual(done and done["event"], "init_done", run.records())
        return run, server

    def wait_notfast(self, run):
        def shown():
            return any(w["visible"] and w["name"] == NOTFAST for w in run.windows())
        self.assertTrue(h.wait_until(shown, 20, 0.3), "the not-sped-up pane is not shown")

    def click(self, name, hwnd=None):
        where = ("--hwnd", hwnd) if hwnd else ("--title", h.HOST_TITLE)
        code, out = h.UiDriver().run("click", *where, "--name", name)
        self.assertEqual(code, 0, out)

    def checks(self, server, count):
        got = h.wait_until(lambda: (lambda rs: rs if len(rs) >= count else None)(
            [r for r in server.records() if r["service"] == "accountcheck"]), 20, 0.3)
        self.assertTrue(got, f"fewer than {count} account checks: {server.records()}")
        return got

    def dialogs(self, run):
        recs = run.command("windows")
        listed = [r for r in recs if r.get("event") == "windows"][0]["windows"]
        return [w for w in listed if w["visible"] and not w["main"]]

    def assert_check_request(self, record):
        self.assertEqual(record["method"], "GET")
        self.assertEqual(record["path"], CHECK_PATH)
        self.assertEqual(record["raw_query"], CHECK_QUERY)

    def test_matching_account_sends_the_boost_request(self):
        cases = [("exact", {"lan": "ad01"}, "SC"),
                 ("case", {"lan": "AD01", "status": "TRUE"}, "yn"),
                 ("gbk", {"lan": "ad01", "encoding": "gbk"}, "NMG")]
        for name, check, region in cases:
            with self.subTest(name):
                run, server = self.host("match_" + name, check, region)
                self.wait_notfast(run)
                self.click("BUTTON_StartFast")
                self.assert_check_request(self.checks(server, 1)[0])
                start = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                                 and r["function"] == "Fast_StartFast"])
                self.assertTrue(start, run.records()[-20:])
                self.assertEqual([s["request"] for s in start], [START_REQUEST])

    def test_second_press_during_a_slow_check_sends_one_request(self):
        run, server = self.host("slow", {"lan": "ad01", "delay_ms": 3000})
        self.wait_notfast(run)
        self.click("BUTTON_StartFast")
        self.checks(server, 1)
        self.click("BUTTON_StartFast")
        self.assertTrue(run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                                 and r["function"] == "Fast_StartFast"]))
        ph.wait(2)
        self.assertEqual(len(run.calls("Fast_StartFast")), 1)
        self.assertEqual(len([r for r in server.records() if r["service"] == "accountcheck"]), 1)

    def test_region_without_a_check_starts_at_once(self):
        run, server = self.host("tj", {"lan": "other01"}, "TJ")
        self.wait_notfast(run)
        self.click("BUTTON_StartFast")
        self.assertTrue(run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                                 and r["function"] == "Fast_StartFast"]))
        self.assertEqual(server.records(), [])

    def test_refusals_show_the_message_and_send_nothing(self):
        cases = [("mismatch", {"lan": "other01"}, None),
                 ("status_false", {"status": "false"}, None),
                 ("http_500", {"http_status": 500}, None),
                 ("malformed", {"malformed": True}, None),
                 ("dropped", {"drop": True}, None),
                 ("not_xml", {"body": "ok"}, None),
                 ("own_message", {"lan": "other01"}, "请使用本机宽带账号登录")]
        for name, check, message in cases:
            with self.subTest(name):
                run, server = self.host("refuse_" + name, check, message=message)
                self.wait_notfast(run)
                self.click("BUTTON_StartFast")
                self.assert_check_request(self.checks(server, 1)[0])
                shown = h.wait_until(lambda: self.dialogs(run), 20, 0.3)
                self.assertTrue(shown, "no message box")
                hwnd = shown[0]["hwnd"]
                path = h.ARTIFACTS / "plugin_screens" / f"account_{name}.png"
                path.parent.mkdir(parents=True, exist_ok=True)
                code, out = h.UiDriver().run("screenshot", "--hwnd", hwnd, "--out",
                                             h.win_path(path), "--name", "STATIC_MSG")
                self.assertEqual(code, 0, out)
                self.assertEqual(json.loads(out)["text"], message or REFUSAL)
                self.assertEqual(run.calls("Fast_StartFast"), [])
                # The box closes and the panel takes the next press: a second check.
                self.click("BUTTON_OK", hwnd)
                self.assertTrue(h.wait_until(lambda: not self.dialogs(run), 15, 0.3))
                self.wait_notfast(run)
                self.click("BUTTON_StartFast")
                self.checks(server, 2)
                self.assertTrue(h.wait_until(lambda: self.dialogs(run), 20, 0.3))
                self.assertEqual(run.calls("Fast_StartFast"), [])
                self.assertTrue(run.alive())


if __name__ == "__main__":
    unittest.main()
