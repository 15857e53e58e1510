"""JOVFast.dll's speed-up and account panes in the stand-in host under Wine:
the regional not-sped-up panes (the CQ pane asking the reference server's
line-expiry service), the TJ product buttons, the sped-up texts and the
sliding scheduling form, and the account column. Screenshots go to
build/artifacts/plugin_panes/."""
import re
import unittest

import harness as h
import plugin_harness as ph

NOTFAST = "PANE_LEFT_TOP_FAST_NOTFAST"
REGIONAL = {r: NOTFAST + "_" + r for r in ("CQ", "TJ", "SC", "YN", "NMG")}
EXPIRY_PATH = "/lanexpire/query"
INFO = re.compile(r"^您的签约带宽是\S+,您还未rada$")
SHOTS = h.ARTIFACTS / "plugin_panes"
NOYUYUE_FORM = "PANE_YUYUE"


@unittest.skipUnless(ph.plugin_path(), "this build has no JOVFast.dll")
class PluginPanesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def host(self, name, region="CQ", expiry=None, state=None, values=None):
        """The host with the plug-in for `region`, the expiry query pointed at
        a reference server answering `expiry` (a scenario section); returns
        (host, server)."""
        server = h.RefServer(h.ARTIFACTS / f"plugin_panes_{name}" / "server",
                             {"lineexpiry": expiry or {}}, services="lineexpiry")
        self.addCleanup(server.close)
        scenario = {"reaction_ms": 200}
        if state:
            scenario["state"] = state
        run = ph.HostRun("plugin_panes_" + name, plugin=ph.plugin_path(), scenario=scenario,
                         start=False)
        self.addCleanup(run.close)
        skin = {"Fast_Region": region,
                "FAST_GetLanExpire_Url": f"http://127.0.0.1:{server.port}{EXPIRY_PATH}?lan="}
        skin.update(values or {})
        ph.configure_skin(run.dir / "Skin_Fast.dll", skin)
        run.start()
        done = run.started(90)
        self.assertEqual(done and done["event"], "init_done", run.records())
        return run, server

    # The host window's descendants, with a way to find a name below a pane.
    def tree(self, run):
        windows = run.windows()
        by_hwnd = {w["hwnd"]: w for w in windows}

        def below(pane, name):
            for w in windows:
                if w["name"] != name:
                    continue
                up = by_hwnd.get(w["parent"])
                while up is not None:
                    if up["name"] == pane:
                        return w
                    up = by_hwnd.get(up["parent"])
            return None
        return windows, below

    def shown(self, run, name):
        return any(w["visible"] and w["name"] == name for w in run.windows())

    def wait_shown(self, run, name, timeout=20):
        self.assertTrue(h.wait_until(lambda: self.shown(run, name), timeout, 0.3),
                        f"{name} is not shown")

    def wait_below(self, run, pane, name, check, timeout=20):
        """Waits until check(window) holds for `name` below `pane`; returns it."""
        def found():
            w = self.tree(run)[1](pane, name)
            return w if w is not None and check(w) else None
        w = h.wait_until(found, timeout, 0.3)
        self.assertTrue(w, f"{pane}/{name}: {self.tree(run)[1](pane, name)}")
        return w

    def click(self, name, *extra):
        code, out = h.UiDriver().run("click", "--title", h.HOST_TITLE, "--name", name, *extra)
        self.assertEqual(code, 0, out)

    def shot(self, run, name):
        self.assertTrue(run.screenshot(SHOTS / f"{name}.png"))

    def expiry_requests(self, server, count):
        got = h.wait_until(lambda: (lambda rs: rs if len(rs) >= count else None)(
            [r for r in server.records() if r["service"] == "lineexpiry"]), 20, 0.3)
        self.assertTrue(got, f"fewer than {count} expiry requests: {server.records()}")
        return got

    def test_each_region_shows_its_own_pane(self):
        for region in ("CQ", "TJ", "SC", "YN", "NMG", "GD"):
            with self.subTest(region):
                run, server = self.host("region_" + region.lower(), region,
                                        expiry={"respCode": 0})
                self.wait_shown(run, NOTFAST)
                own = REGIONAL.get(region)
                if own:
                    self.wait_shown(run, own)
                    if region != "TJ":
                        info = self.wait_below(run, own, "STATIC_INFO",
                                               lambda w: w["visible"] and w["text"])
                        self.assertRegex(info["text"], INFO)
                visible = {w["name"] for w in run.windows() if w["visible"]}
                self.assertEqual(visible & set(REGIONAL.values()), {own} - {None})
                if region == "CQ":
                    request = self.expiry_requests(server, 1)[0]
                    self.assertEqual(request["method"], "GET")
                    self.assertEqual(request["raw_query"], "lan=ad01@vudadi")
                else:
                    ph.wait(1)
                    self.assertEqual(server.records(), [])
                self.shot(run, f"region_{region}")
                self.assertTrue(run.alive())

    def test_cq_expiry_reply_chooses_normal_or_renewal_view(self):
        spaced = "您的宽带将在 <c #FFFF6600>9 天</c>后到期,"
        cases = [
            # (name, expiry scenario, renewal text or None, static width)
            ("days_9", {"toEndDays": 9}, spaced, 175),
            ("days_10", {"toEndDays": 10}, "您的宽带将在<c #FFFF6600>10天</c>后到期,", 175),
            ("days_0", {"toEndDays": 0}, "您的宽带将在<c #FFFF6600>今天</c>到期,", 155),
            ("double_escaped", {"toEndDays": 9, "escape": "double"}, spaced, 175),
            ("days_91", {"toEndDays": 91}, None, 0),
            ("days_negative", {"toEndDays": -1}, None, 0),
            ("pay_type", {"payType": 3}, None, 0),
            ("code_0", {"respCode": 0}, None, 0),
            ("http_500", {"http_status": 500}, None, 0),
            ("malformed", {"malformed": True}, None, 0),
            ("not_xml", {"body": "respCode=4"}, None, 0),
            ("dropped", {"drop": True}, None, 0),
        ]
        cq = REGIONAL["CQ"]
        for name, expiry, text, width in cases:
            with self.subTest(name):
                run, server = self.host("cq_" + name, "CQ", expiry=expiry)
                self.expiry_requests(server, 1)
                y = 25 if text else 30
                info = self.wait_below(run, cq, "STATIC_INFO",
                                       lambda w: w["visible"] and w["text"])
                _, below = self.tree(run)
                pane = below("PANE_LEFT_TOP_FAST", cq)
                if text:
                    row = self.wait_below(run, "PANE_KDXF", "STATIC_INFO",
                                          lambda w: w["visible"] and w["text"])
                    self.assertEqual(row["text"], text)
                    self.assertEqual(row["rect"]["width"], width)
                    _, below = self.tree(run)
                    button = below("PANE_KDXF", "BUTTON_LJXF")
                    second = below("PANE_KDXF", "STATIC_INFO1")
                    question = below("PANE_KDXF", "BUTTON_QUESTION")
                    self.assertEqual(button["rect"]["left"], row["rect"]["left"] + width)
                    self.assertEqual(second["rect"]["left"],
                                     button["rect"]["left"] + button["rect"]["width"])
                    self.assertEqual(question["rect"]["left"],
                                     second["rect"]["left"] + second["rect"]["width"] + 2)
                else:
                    ph.wait(1)
                    self.assertFalse(self.shown(run, "PANE_KDXF"))
                _, below = self.tree(run)
                info = below(cq, "STATIC_INFO")
                links = [below(cq, "QUERY_ITEM1"), below(cq, "QUERY_ITEM2")]
                for w in [info] + links:
                    self.assertTrue(w["visible"], w)
                    self.assertEqual(w["rect"]["top"] - pane["rect"]["top"], y, w)
                self.shot(run, f"cq_{name}")
                self.assertTrue(run.alive(), "a malformed reply ended the host")

    def test_tj_product_buttons_select_and_start(self):
        products = [
            {"tisuRateDesc": 20971520, "effectiveTimes": 0, "limited": 0, "usedTimes": 0,
             "tisuUpRateDesc": 4194304, "productName": "已用完"},
            {"tisuRateDesc": 20971520, "effectiveTimes": 120, "limited": 0, "usedTimes": 0,
             "tisuUpRateDesc": 4194304, "productName": "20M提速包"},
            {"tisuRateDesc": 52428800, "effectiveTimes": 90, "limited": 0, "usedTimes": 0,
             "tisuUpRateDesc": 8388608, "productName": "50M提速包"},
        ]
        run, _ = self.host("tj", "TJ", state={"products": products})
        tj = REGIONAL["TJ"]
        self.wait_shown(run, tj)
        info = self.wait_below(run, tj, "PANE_ProductInfo", lambda w: w["visible"])
        _, below = self.tree(run)
        pane = below("PANE_LEFT_TOP_FAST", tj)["rect"]
        shown = [n for n in ("PRODUCT_ITEM1", "PRODUCT_ITEM2", "PRODUCT_ITEM3")
                 if below(tj, n)["visible"]]
        self.assertEqual(shown, ["PRODUCT_ITEM1", "PRODUCT_ITEM2"], "the spent product is dropped")
        self.assertEqual((info["rect"]["left"] - pane["left"], info["rect"]["top"] - pane["top"]),
                         (85, 53))
        self.assertEqual(below("PANE_ProductInfo", "STATIC_NAME")["text"], "20M提速包")
        self.assertEqual(below("PANE_ProductInfo", "STATIC_INFO")["text"], "上行4M+下行20M|2小时")
        self.assertTrue(below("PANE_ProductInfo", "STATIC_STATU_ON")["visible"])
        self.assertFalse(below("PANE_ProductInfo", "STATIC_STATU_OFF")["visible"])
        self.shot(run, "tj_first")

        # A press on the button without a product changes nothing.
        self.click("PRODUCT_ITEM3")
        self.click("PRODUCT_ITEM2")
        info = self.wait_below(run, tj, "PANE_ProductInfo",
                               lambda w: w["rect"]["left"] - pane["left"] == 115)
        self.assertEqual(info["rect"]["top"] - pane["top"], 53)
        _, below = self.tree(run)
        self.assertEqual(below("PANE_ProductInfo", "STATIC_NAME")["text"], "50M提速包")
        self.assertEqual(below("PANE_ProductInfo", "STATIC_INFO")["text"],
                         "上行8M+下行50M|1小时30分")
        self.shot(run, "tj_second")
        self.click("BUTTON_StartFast")
        start = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                         and r["function"] == "Fast_StartFast"])
        self.assertTrue(start)
        self.assertEqual(start[0]["fields"]["FASTRATE"], "52428800")
        self.assertEqual(start[0]["fields"]["FASTUPRATE"], "8388608")

    def test_product_click_before_any_product_selects_nothing(self):
        run, _ = self.host("tj_empty", "TJ", state={"products": []})
        tj = REGIONAL["TJ"]
        self.wait_shown(run, tj)
        _, below = self.tree(run)
        buttons = [below(tj, n) for n in ("PRODUCT_ITEM1", "PRODUCT_ITEM2", "PRODUCT_ITEM3")]
        self.assertEqual([b["visible"] for b in buttons], [False] * 3)
        # A click of a product button as it would arrive before the products.
        for button in buttons:
            code, out = h.UiDriver().run("click-from", "--hwnd", button["parent"],
                                         "--value", button["hwnd"])
            self.assertEqual(code, 0, out)
        h.wait_until(lambda: False, 1.0)
        _, below = self.tree(run)
        self.assertFalse(below(tj, "PANE_ProductInfo")["visible"])
        self.assertTrue(below("PANE_LEFT_TOP_FAST", tj)["visible"], "the panel lives on")
        self.assertEqual([r for r in run.records() if r.get("event") == "call"
                          and r["function"] == "Fast_StartFast"], [])

    def test_sped_up_texts_and_scheduling(self):
        run, _ = self.host("fasted", "CQ", expiry={"respCode": 0},
                           state={"fast_status": 2,
                                  "status": {"LASTFASTTIME": 125, "FASTTIME": 2000}})
        fasted = "PANE_LEFT_TOP_FAST_FASTED"
        remaining = self.wait_below(run, fasted, "STATIC_MSG3", lambda w: w["text"])
        self.assertEqual(remaining["text"], "<f 11>2</f>小时<f 11>5</f>分")
        area = "PANE_YUYUE_AREA"
        form = self.wait_below(run, area, "PANE_YUYUE", lambda w: True)
        _, below = self.tree(run)
        left = below("PANE_LEFT_TOP_FAST_FASTED_NOYUYUE", area)["rect"]["left"]
        self.assertEqual(form["rect"]["left"] - left, -400, "the form starts outside")
        self.click("BUTTON_YUYUE")
        self.wait_below(run, area, "PANE_YUYUE", lambda w: w["rect"]["left"] == left)
        self.shot(run, "fasted_scheduling_open")

        # Typed values are cut to two characters and kept within the range.
        for stepper, value, shown in (("NumericStepper_Hour", "123", "12"),
                                      ("NumericStepper_Minute", "99", "59")):
            _, below = self.tree(run)
            edit = below(stepper, "EDIT_INPUT")
            code, out = h.UiDriver().run("type", "--hwnd", edit["hwnd"], "--value", value)
            self.assertEqual(code, 0, out)
            self.wait_below(run, stepper, "EDIT_INPUT", lambda w, s=shown: w["text"] == s)
        _, below = self.tree(run)
        for stepper, button, shown in (("NumericStepper_Minute", "BUTTON_UP", "59"),
                                       ("NumericStepper_Hour", "BUTTON_UP", "13")):
            _, below = self.tree(run)
            code, out = h.UiDriver().run("click", "--hwnd", below(NOYUYUE_FORM, stepper)["hwnd"],
                                         "--name", button)
            self.assertEqual(code, 0, out)
            self.wait_below(run, stepper, "EDIT_INPUT", lambda w, s=shown: w["text"] == s)
        self.click("BUTTON_ENTERYUYUE")
        calls = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                         and r["function"] == "Fast_YuYueStopFast"])
        self.assertTrue(calls)
        self.assertEqual(calls[0]["request"],
                         "<root><function>Fast_YuYueStopFast</function><para><FASTPARA>"
                         "<ENDTIME>839</ENDTIME><DIALPASS><![CDATA[]]></DIALPASS>"
                         "</FASTPARA></para></root>")

        # The scheduled end as the host reports it, and a stop time too short
        # to cut the seconds from (the text stays as it was).
        for stop, text in (("2015-02-02 10:30:00", "您已预约在 2015-02-02 10:30 自动终止提速"),
                           ("90", "您已预约在 2015-02-02 10:30 自动终止提速")):
            run.command("state", state={"stop_time": stop})
            run.command("status", value=2)
            self.wait_below(run, "PANE_LEFT_TOP_FAST_FASTED_YUYUE", "STATIC_MSG",
                            lambda w, t=text: w["visible"] and w["text"] == t)
        self.shot(run, "fasted_scheduled")

        # Less than an hour left: no end can be scheduled.
        run.command("state", state={"stop_time": "0", "status": {"LASTFASTTIME": 59}})
        run.command("status", value=2)
        self.wait_below(run, "PANE_YUYUE", "BUTTON_ENTERYUYUE", lambda w: not w["enabled"])
        self.wait_below(run, fasted, "STATIC_MSG3",
                        lambda w: w["text"] == "<f 11>0</f>小时<f 11>59</f>分")
        self.assertTrue(run.alive())

    def test_toggle_ignored_while_the_form_slides(self):
        run, _ = self.host("slide", "CQ", expiry={"respCode": 0},
                           state={"fast_status": 2, "status": {"LASTFASTTIME": 125}})
        area = "PANE_YUYUE_AREA"
        self.wait_shown(run, "BUTTON_YUYUE")
        _, below = self.tree(run)
        left = below("PANE_LEFT_TOP_FAST_FASTED_NOYUYUE", area)["rect"]["left"]
        # Two presses at once: the second arrives while the form moves.
        self.click("BUTTON_YUYUE", "--double")
        self.wait_below(run, area, "PANE_YUYUE", lambda w: w["rect"]["left"] == left)
        ph.wait(1)
        self.assertEqual(self.tree(run)[1](area, "PANE_YUYUE")["rect"]["left"], left)
        self.click("BUTTON_YUYUE")
        self.wait_below(run, area, "PANE_YUYUE", lambda w: w["rect"]["left"] == left - 400)

    def test_account_views(self):
        cases = [
            # (name, host state, view shown, STATIC_LAN text)
            ("not_logged_in", {"uid": 0, "login_uid": 0}, "PANE_RIGHT_NOLOGIN", None),
            ("bound", {"lan": "ad01", "info": {"NICKNAME": "张三", "LEVEL": 7,
                                              "TOTALEXPERIENCE": 200,
                                              "CURRENTEXPERIENCE": 50}},
             "PANE_RIGHT_LOGINED_VIP", "宽带账号：ad01"),
            ("unbound", {"lan": "0", "info": {"LAN": "0", "TOTALEXPERIENCE": 0,
                                             "CURRENTEXPERIENCE": 5}},
             "PANE_RIGHT_LOGINED_NOTVIP", "宽带账号："),
        ]
        views = {"PANE_RIGHT_NOLOGIN", "PANE_RIGHT_LOGINED_VIP", "PANE_RIGHT_LOGINED_NOTVIP"}
        for name, state, view, lan in cases:
            with self.subTest(name):
                run, _ = self.host("account_" + name, "CQ", expiry={"respCode": 0}, state=state)
                self.wait_shown(run, view)
                ph.wait(1)
                visible = {w["name"] for w in run.windows() if w["visible"]}
                self.assertEqual(visible & views, {view})
                _, below = self.tree(run)
                if lan is not None:
                    self.assertEqual(below("PANE_RIGHT_LOGINED_VIP", "STATIC_LAN")["text"], lan)
                if name == "bound":
                    self.assertEqual(below("PANE_RIGHT_LOGINED", "STATIC_NICKNAME")["text"], "张三")
                    self.assertEqual(below("PANE_RIGHT_LOGINED", "STATIC_LEVEL")["text"], "LV7")
                    self.assertEqual(below("PANE_RIGHT_LOGINED", "STATIC_PROGRESS")["text"],
                                     "50/200")
                if name == "unbound":
                    self.assertEqual(below("PANE_RIGHT_LOGINED", "STATIC_PROGRESS")["text"],
                                     "5/0")
                    bar = below("PANE_RIGHT_LOGINED", "STATIC_PROGRESS")
                    code, out = h.UiDriver().run("progress", "--title", h.HOST_TITLE,
                                                 "--name", "STATIC_PROGRESS")
                    if code == 0 and bar:
                        self.assertIn('"pos":0', out.replace(" ", ""))
                self.shot(run, f"account_{name}")

    def test_points_tooltip_center_and_system_box(self):
        cases = [("rank", "1", "1234点券，点券排名56", 136, 90),
                 ("rank_off", None, "1234点券", 156, 70)]
        for name, rank, text, x, width in cases:
            with self.subTest(name):
                values = {"Fast_SHOWMARKRAND": rank} if rank else {}
                run, _ = self.host("points_" + name, "CQ", expiry={"respCode": 0},
                                   state={"info": {"MARK": 1234, "MARKRANK": 56}},
                                   values=values)
                self.wait_shown(run, "PANE_RIGHT_LOGINED_VIP")
                code, out = h.UiDriver().run("hover", "--title", h.HOST_TITLE,
                                             "--name", "BUTTON_MARK")
                self.assertEqual(code, 0, out)
                tip = self.wait_below(run, "PANE_RIGHT_LOGINED", "STATIC_TOOLTIP",
                                      lambda w: w["visible"] and w["text"] == text, timeout=10)
                _, below = self.tree(run)
                pane = below("PANE_RIGHT", "PANE_RIGHT_LOGINED")["rect"]
                self.assertEqual((tip["rect"]["left"] - pane["left"],
                                  tip["rect"]["top"] - pane["top"], tip["rect"]["width"]),
                                 (x, 45, width))
                self.shot(run, f"account_points_{name}")

        # A press on the logged-in pane opens the user centre.
        self.click("PANE_RIGHT_LOGINED")
        center = run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                          and r["function"] == "DoFunction"
                                          and r.get("value") == "jov_MyCenter"])
        self.assertTrue(center, run.calls()[-5:])
        # The system box: shown by its function, hidden by a press elsewhere.
        self.click("BUTTON_SYSTEM")
        self.wait_shown(run, "FAST_SYSTEMBOX_DLG")
        self.shot(run, "system_box")
        self.click("QUERY_ITEM1")
        self.assertTrue(h.wait_until(lambda: not self.shown(run, "FAST_SYSTEMBOX_DLG"), 10, 0.3))
        self.assertTrue(run.alive())


if __name__ == "__main__":
    unittest.main()
