"""The authentication flow at start: TarvoTest against the reference
speed-test server on loopback, asserting on the exact requests it recorded;
a typed account sent by module 2 (AuthRunner, which drives the tester's
module manager the way the window does); the log of failed commands."""
import json
import socket
import unittest

import harness as h

USER_AGENT = ("Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.17 (KHTML, like Gecko) "
              "Chrome/24.0.1312.52 Safari/537.17")
END_LINES = ("IP反查认证:通过", "IP反查认证:非合法用户")
# Outcomes that log nothing show their page: the control that marks it.
END_PAGES = {"txtInputAccount": "page:输入帐号", "btnRetry": "page:网络错误"}


# StartResult of the module manager.
STARTED, ALREADY_RUNNING = 0, 3


def closed_port():
    """A loopback port that nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class AuthFlowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def run_case(self, name, scenario):
        install = h.Installation(f"auth_{name}")
        server = h.RefServer(h.ARTIFACTS / f"auth_{name}" / "server", scenario)
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"},
            "SPEEDTEST_DEBUG": {"LOG_LEVEL": "INFO"},
        })
        driver = h.UiDriver()
        tester = h.Proc(install.path("TarvoTest.exe"))
        self.addCleanup(tester.close)
        self.assertTrue(driver.find(h.TESTER_TITLE), "tester window did not appear")

        def messages():
            return [line.get("message") for line in (h.read_log(install.path("Log")) or [])]

        def outcome():
            logged = [m for m in messages() if m in END_LINES]
            if logged:
                return logged
            for control, page in END_PAGES.items():
                code, _ = driver.run("text", "--title", h.TESTER_TITLE, "--name", control,
                                     "--visible", "--timeout", 200)
                if code == 0:
                    return [page]
            return None

        ended = h.wait_until(outcome, 60)
        self.assertTrue(ended, f"no end of the authentication in the log: {messages()}")
        driver.screenshot(h.TESTER_TITLE, h.ARTIFACTS / f"auth_{name}" / "end.png")
        driver.command("close", h.TESTER_TITLE)
        tester.wait(20)
        return ended, server.records()

    def assert_command(self, record, command, body=""):
        self.assertEqual(record["method"], "POST")
        self.assertEqual(record["path"], "/testspeed/BBUserServlet")
        self.assertEqual(record["raw_query"], f"do={command}")
        headers = {k.lower(): v for k, v in record["headers"].items()}
        self.assertEqual(headers.get("pragma"), "no-cache")
        self.assertEqual(headers.get("cache-control"), "no-cache")
        self.assertEqual(headers.get("connection"), "close")
        self.assertEqual(headers.get("content-type"),
                         "application/x-www-form-urlencoded;Charset=UTF-8")
        self.assertEqual(headers.get("user-agent"), USER_AGENT)
        self.assertEqual(record["body"], body)

    def test_reverse_lookup_goes_on_to_authentication(self):
        ended, records = self.run_case("direct", {})
        self.assertEqual(ended, ["IP反查认证:通过"])
        self.assertEqual(len(records), 2, records)
        self.assert_command(records[0], "getUserAuthMode")
        self.assert_command(records[1], "userAuth")

    def test_account_must_be_typed_stops_the_chain(self):
        ended, records = self.run_case("account", {
            "speedtest": {"commands": {"getUserAuthMode": {"userAuthMode": "broadbandACCOUNT"}}}})
        self.assertEqual(ended, ["page:输入帐号"])
        self.assertEqual(len(records), 1, records)
        self.assert_command(records[0], "getUserAuthMode")

    def test_guest_user_is_not_a_customer(self):
        ended, records = self.run_case("guest", {
            "speedtest": {"commands": {"userAuth": {"result": "OK_GuestUser"}}}})
        self.assertEqual(ended, ["IP反查认证:非合法用户"])
        self.assertEqual([r["raw_query"] for r in records], ["do=getUserAuthMode", "do=userAuth"])

    def test_reply_that_is_not_xml_is_a_network_error(self):
        ended, records = self.run_case("neterror", {
            "speedtest": {"commands": {"getUserAuthMode": {"body": "<html>busy"}}}})
        self.assertEqual(ended, ["page:网络错误"])
        self.assertEqual(len(records), 1, records)
        self.assert_command(records[0], "getUserAuthMode")

    def test_server_error_status_is_a_network_error(self):
        ended, records = self.run_case("status500", {
            "speedtest": {"commands": {"userAuth": {"status": 500}}}})
        self.assertEqual(ended, ["page:网络错误"])
        self.assertEqual([r["raw_query"] for r in records], ["do=getUserAuthMode", "do=userAuth"])


    def test_typed_account_arrives_whole(self):
        # (account as typed, body on the wire)
        cases = [("ad05&x=1", "broadbandAccount=ad05%26x%3D1"),
                 ("宽带 a+b=c", "broadbandAccount=%E5%AE%BD%E5%B8%A6+a%2Bb%3Dc")]
        for i, (account, body) in enumerate(cases):
            with self.subTest(account=account):
                name = f"auth_typed{i}"
                install = h.Installation(name, programs=("AUTHRUNNER",))
                server = h.RefServer(h.ARTIFACTS / name / "server", {})
                self.addCleanup(server.close)
                install.write_ini("JOVClient.ini", {
                    "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"}})
                runner = h.Proc(install.path("AuthRunner.exe"), [f"--account={account}"])
                self.addCleanup(runner.close)
                self.assertEqual(runner.wait(90), 0, "the runner did not end by itself")
                outcome = json.loads(install.path("auth-result.json").read_text("utf-8"))
                # The second start met the first request still running.
                self.assertEqual((outcome.get("first"), outcome.get("second")),
                                 (STARTED, ALREADY_RUNNING), outcome)
                [record] = server.records()
                self.assert_command(record, "userAuth", body)
                self.assertEqual(record["form"], {"broadbandAccount": [account]})
                # The server answers with the account it read.
                self.assertEqual((outcome["code"], outcome["account"]), (1, account))

    def run_logged_failure(self, name, base_url, scenario):
        """TarvoTest at LOG_LEVEL=ERROR until its failure line is written;
        the log's lines of the module manager."""
        install = h.Installation(f"auth_{name}")
        server = h.RefServer(h.ARTIFACTS / f"auth_{name}" / "server", scenario)
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": base_url or f"http://127.0.0.1:{server.port}/"},
            "SPEEDTEST_DEBUG": {"LOG_LEVEL": "ERROR"},
        })
        driver = h.UiDriver()
        tester = h.Proc(install.path("TarvoTest.exe"))
        self.addCleanup(tester.close)
        self.assertTrue(driver.find(h.TESTER_TITLE), "tester window did not appear")

        def lines():
            return [l for l in (h.read_log(install.path("Log")) or [])
                    if l.get("logger", "").strip() == "ModuleManager"]

        self.assertTrue(h.wait_until(lines, 30), "no failure line in the log")
        # Room for a second line, which must not come.
        h.wait_until(lambda: False, 2)
        driver.command("close", h.TESTER_TITLE)
        tester.wait(20)
        return lines(), server

    def test_failed_command_leaves_one_error_line(self):
        port = closed_port()
        servlet = "/testspeed/BBUserServlet?do="
        cases = [  # name, base URL (None: the server), scenario, URL, code in the line
            ("log_status500", None, {"speedtest": {"commands": {"userAuth": {"status": 500}}}},
             "userAuth", "HTTP 500"),
            ("log_closed_port", f"http://127.0.0.1:{port}/", {}, "getUserAuthMode",
             "系统错误 12029"),
        ]
        for name, base_url, scenario, command, code in cases:
            with self.subTest(name):
                lines, server = self.run_logged_failure(name, base_url, scenario)
                url = (base_url or f"http://127.0.0.1:{server.port}/").rstrip("/") + servlet
                self.assertEqual([l["message"] for l in lines],
                                 [f"命令失败：{url}{command}，{code}"])


if __name__ == "__main__":
    unittest.main()
