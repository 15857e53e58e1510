"""The authentication flow at start: TarvoTest against the reference
speed-test server on loopback, asserting on the exact requests it recorded."""
import unittest

import harness as h

USER_AGENT = ("Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.17 (KHTML, like Gecko) "
              "Chrome/24.0.1312.52 Safari/537.17")
END_LINES = ("IP反查认证:通过", "IP反查认证:非合法用户", "IP反查认证:网络错误或服务器异常",
             "IP反查认证:需输入宽带帐号")


class AuthFlowTest(unittest.TestCase):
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

        ended = h.wait_until(lambda: [m for m in messages() if m in END_LINES], 60)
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
        self.assertEqual(ended, ["IP反查认证:需输入宽带帐号"])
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
        self.assertEqual(ended, ["IP反查认证:网络错误或服务器异常"])
        self.assertEqual(len(records), 1, records)
        self.assert_command(records[0], "getUserAuthMode")

    def test_server_error_status_is_a_network_error(self):
        ended, records = self.run_case("status500", {
            "speedtest": {"commands": {"userAuth": {"status": 500}}}})
        self.assertEqual(ended, ["IP反查认证:网络错误或服务器异常"])
        self.assertEqual([r["raw_query"] for r in records], ["do=getUserAuthMode", "do=userAuth"])


if __name__ == "__main__":
    unittest.main()
