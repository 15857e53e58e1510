"""JOVFast.dll's content lists and advertising in the stand-in host under
Wine, against the reference server's content, CNZZ, PL, beacon and picture
services on loopback: rows and tiles placed as the panes lay them out, clicks
handing the exact link to the host, both advertisement providers with the
exact requests (query, headers, ids), the beacon, the strip collapsing, the
alternative strip rotating pictures and pages, and malformed replies that
leave the panel as the skin drew it with the host alive. Screenshots go to
build/artifacts/plugin_feeds/."""
import re
import unittest

import harness as h
import plugin_harness as ph

SERVICES = "content,cnzz,pl,beacon,pictures,pages"
SHOTS = h.ARTIFACTS / "plugin_feeds"
JCHD = "PANE_RIGHT_JCHD"
SERVICE = "PANE_RIGHT_SERVICE"
TEXT = "PANE_RIGHT_TEXT"
TOP_AD = "PANE_LEFT_TOP_AD"
STRIP = "PANE_LEFT_BOOTOM"
SHOW = "PANE_SHOWAD"
ZXAREA = "PANE_FAST_ZXAREA"
REFERER = "http://127.0.0.1/norvix"
TEXT_SLOTS = ("t101", "t102", "t103")


def cnzz_values(base):
    return {"Fast_ADModel": "2",
            "FAST_CNZZ_InfoUrl": base + "/cnzz/ad?id=#AdID#&w=#width#&h=#height#&t=#time#",
            "FAST_CNZZ_StatlUrl": base + "/cnzz/stat?aid=#aid#&mid=#mid#&ip=#ip#&c=#cookie#&id=#AdID#",
            "FAST_CNZZ_HeadRefrere": "Referer: " + REFERER}


@unittest.skipUnless(ph.plugin_path(), "this build has no JOVFast.dll")
class PluginFeedsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def host(self, name, values, scenario=None, state=None, edit=None):
        """The host with the plug-in whose skin takes values(base) into its
        APPCONFIG (and edit(text) over the whole document), the reference server
        answering as `scenario` says; returns (host, server, base)."""
        server = h.RefServer(SHOTS / name / "server", scenario or {}, services=SERVICES)
        self.addCleanup(server.close)
        base = f"http://127.0.0.1:{server.port}"
        host_scenario = {"reaction_ms": 200}
        if state:
            host_scenario["state"] = state
        run = ph.HostRun("plugin_feeds_" + name, plugin=ph.plugin_path(), scenario=host_scenario,
                         start=False)
        self.addCleanup(run.close)
        ph.configure_skin(run.dir / "Skin_Fast.dll", values(base))
        if edit:
            ph.edit_skin(run.dir / "Skin_Fast.dll", edit)
        run.start()
        done = run.started(90)
        self.assertEqual(done and done["event"], "init_done", run.records())
        return run, server, base

    # Windows below a pane, with rectangles relative to the pane's.
    def below(self, run, pane, name, visible=True):
        windows = run.windows()
        by_hwnd = {w["hwnd"]: w for w in windows}
        found = []
        for w in windows:
            if w["name"] != name or (visible and not w["visible"]):
                continue
            up = by_hwnd.get(w["parent"])
            while up is not None and up["name"] != pane:
                up = by_hwnd.get(up["parent"])
            if up is not None:
                r, p = w["rect"], up["rect"]
                found.append(dict(w, x=r["left"] - p["left"], y=r["top"] - p["top"],
                                  w=r["right"] - r["left"], h=r["bottom"] - r["top"]))
        return sorted(found, key=lambda w: (w["y"], w["x"]))

    def wait_below(self, run, pane, name, count, timeout=30):
        got = h.wait_until(lambda: (lambda ws: ws if len(ws) >= count else None)(
            self.below(run, pane, name)), timeout, 0.3)
        self.assertTrue(got, f"fewer than {count} {pane}/{name}: {self.below(run, pane, name)}")
        return got

    def requests(self, server, service, path=None, count=1, timeout=30):
        def match():
            rs = [r for r in server.records() if r["service"] == service
                  and (path is None or r["path"] == path)]
            return rs if len(rs) >= count else None
        got = h.wait_until(match, timeout, 0.3)
        self.assertTrue(got, f"fewer than {count} {service} {path} requests: {server.records()}")
        return got

    @staticmethod
    def centre(window):
        r = window["rect"]
        return f"{(r['left'] + r['right']) // 2},{(r['top'] + r['bottom']) // 2}"

    def click(self, window):
        """Clicks the middle of a listed window (the deepest visible child there)."""
        at = self.centre(window)
        code, out = h.UiDriver().run("click", "--title", h.HOST_TITLE, "--at", at)
        self.assertEqual(code, 0, out)

    def opened(self, run, count=1):
        got = run.wait_for(lambda rs: (lambda c: c if len(c) >= count else None)(
            [r for r in rs if r.get("event") == "call" and r["function"] == "JOV_OpenLink"]), 20)
        self.assertTrue(got, "no JOV_OpenLink")
        return [re.search(r"<url>(.*)</url>", c["request"]).group(1) for c in got]

    def shot(self, run, name):
        self.assertTrue(run.screenshot(SHOTS / f"{name}.png"))

    def test_xml_content_rows_tiles_text_links_and_their_clicks(self):
        run, server, base = self.host("xml", lambda base: {
            "FAST_Content_Url": base + "/content/list.xml", "Fast_ADModel": "1"})
        rows = self.wait_below(run, JCHD, "JCHD_ITEM", 3)
        self.assertEqual([r["text"] for r in rows],
                         ["宽带提速节，提速送时长", "新用户专享", "积分兑换流量包"])
        self.assertEqual([(r["x"], r["y"]) for r in rows], [(1, 10), (1, 40), (1, 70)])
        # The new item is narrowed to 13 pixels a character less 2, its badge after it.
        self.assertEqual([r["w"] for r in rows], [13 * 11 - 2, 190, 190])
        icons = self.below(run, JCHD, "STATIC_ICON")
        self.assertEqual([(i["x"], i["y"]) for i in icons], [(13 * 11 - 2 + 1, 12)])
        self.assertEqual([(r["x"], r["y"]) for r in self.below(run, JCHD, "JCHD_ITEM1")],
                         [(200, 10), (200, 40), (200, 70)])
        links = self.wait_below(run, TEXT, "BUTTON_ITEM", 1) + self.below(run, TEXT, "BUTTON_ITEM1")
        self.assertEqual([l["text"] for l in links], ["· 宽带续费享九折", "· 光纤升级免费办"])
        tiles = self.wait_below(run, SERVICE, "SERVICEITEM", 3)
        self.assertEqual([(t["x"], t["y"]) for t in tiles], [(1, 2), (81, 2), (161, 2)])
        self.requests(server, "pictures", count=3)
        h.wait_until(lambda: False, 1.5)  # pictures decoded and shown
        self.shot(run, "xml_content")

        self.click(rows[1])
        self.assertEqual(self.opened(run), [base + "/pages/activity2"])
        self.click(tiles[0])
        self.assertEqual(self.opened(run, 2)[1], base + "/pages/bill")
        self.click(links[0])
        self.assertEqual(self.opened(run, 3)[2], base + "/pages/renew")
        # Provider "1": no advertisement request at all.
        self.assertEqual([r for r in server.records() if r["service"] in ("cnzz", "pl")], [])
        self.assertEqual(len([r for r in server.records() if r["service"] == "content"]), 1)

    def test_boosted_pane_shows_movies_and_games_and_opens_their_links(self):
        run, server, base = self.host("boosted", lambda base: {
            "FAST_Content_Url": base + "/content/list.xml", "Fast_ADModel": "1"},
            state={"fast_status": 2, "status": {"LASTFASTTIME": 125, "FASTTIME": 2000}})
        movies = self.wait_below(run, ZXAREA, "MOVIE_ITEM", 2)
        self.assertEqual([(m["text"], m["x"], m["y"]) for m in movies],
                         [("热映大片", 90, 34), ("高清影院", 160, 34)])
        games = self.wait_below(run, ZXAREA, "GAMEITEM", 2)
        self.assertEqual([(g["x"], g["y"], g["w"], g["h"]) for g in games],
                         [(1, 90, 86, 36), (1, 130, 86, 36)], "size kept from the template")
        pictures = self.requests(server, "pictures", count=5)
        self.assertTrue({"/pictures/png/F09020/game1", "/pictures/png/8050C0/game2"}
                        <= {p["path"] for p in pictures})
        h.wait_until(lambda: False, 1.5)
        self.shot(run, "boosted_content")

        self.click(movies[1])
        self.assertEqual(self.opened(run), [base + "/pages/movie2"])
        self.click(games[0])
        self.assertEqual(self.opened(run, 2)[1], base + "/pages/game1")

    def test_json_content_follows_the_position_map(self):
        document = {"code": 200, "v": [
            {"position": {"pid": 1}, "materials": [
                {"txt": "活动", "jumpUrl": "/pages/a", "imgUrl": "", "desc": "NEW"}]},
            {"position": {"pid": 3}, "materials": [
                {"txt": "瓦片一", "jumpUrl": "/pages/t1", "imgUrl": "/pictures/png/3070D0/a?w=76&h=56"},
                {"txt": "瓦片二", "jumpUrl": "javascript:alert(1)", "imgUrl": "/pictures/png/D84040/b?w=76&h=56"}]},
            {"position": {"pid": 9}, "materials": [{"txt": "unmapped"}]},
            {"position": {"pid": "2"}, "materials": [{"txt": "pid as text"}]}]}
        run, server, base = self.host("json", lambda base: {
            "Fast_ContentSource": "2", "FAST_Content_Url_PL": base + "/content/list.json",
            "Fast_ADModel": "1"}, scenario={"content": {"json": {"document": document}}})
        rows = self.wait_below(run, JCHD, "JCHD_ITEM", 1)
        self.assertEqual([(r["text"], r["w"]) for r in rows], [("活动", 190)],
                         "desc new gives isNew 1, which shows no badge")
        self.assertEqual(self.below(run, JCHD, "STATIC_ICON"), [])
        tiles = self.wait_below(run, SERVICE, "SERVICEITEM", 2)
        self.assertEqual([(t["x"], t["y"]) for t in tiles], [(1, 2), (81, 2)])
        self.assertEqual(self.below(run, TEXT, "BUTTON_ITEM"), [], "pid as text counts as missing")
        self.requests(server, "pictures", count=2)
        h.wait_until(lambda: False, 1.5)
        self.click(tiles[1])
        self.assertEqual(self.opened(run), [""], "a script link is never handed to the host")
        self.assertEqual(self.requests(server, "content")[0]["path"], "/content/list.json")

    def test_cnzz_provider_requests_strip_text_slots_and_beacon(self):
        run, server, base = self.host("cnzz", lambda base: dict(
            cnzz_values(base), FAST_Linezing_Url=base + "/beacon/p.gif?site=norvix"))
        ads = self.requests(server, "cnzz", "/cnzz/ad", count=4)
        self.assertEqual(sorted(r["query"]["id"][0] for r in ads), ["1001", *TEXT_SLOTS])
        for r in ads:
            headers = {k.lower(): v for k, v in r["headers"].items()}
            self.assertEqual(headers.get("referer"), REFERER)
            self.assertRegex(r["raw_query"], r"&w=\d+&h=\d+&t=\d{17,}$")
        stats = self.requests(server, "cnzz", "/cnzz/stat", count=4)
        by_id = {r["query"]["id"][0]: r["query"] for r in stats}
        self.assertEqual(by_id["1001"], {"aid": ["cnzz-aid"], "mid": ["m1,m2"], "ip": ["127.0.0.1"],
                                         "c": ["cnzz-cookie"], "id": ["1001"]})
        for slot in TEXT_SLOTS:
            self.assertEqual(by_id[slot]["mid"], ["t1"])
        sites = self.requests(server, "cnzz", count=4 + 4 + 4)
        self.assertEqual(sorted(r["path"] for r in sites if r["path"].startswith("/cnzz/site/")),
                         ["/cnzz/site/1", "/cnzz/site/t", "/cnzz/site/t", "/cnzz/site/t"])
        beacon = self.requests(server, "beacon")
        self.assertEqual(beacon[0]["raw_query"], "site=norvix")

        slots = self.wait_below(run, TOP_AD, "AD_ITEM1", 1)
        self.assertEqual(slots[0]["text"], "新用户免费试用")
        self.assertEqual(slots[0]["w"], 13 * 7, "13 pixels a character")
        rotator = self.wait_below(run, STRIP, "NETIMG", 1)[0]
        self.requests(server, "pictures", count=2)
        h.wait_until(lambda: False, 1.5)
        self.shot(run, "cnzz")
        self.click(rotator)
        self.assertIn(self.opened(run)[0], (base + "/pages/ad1", base + "/pages/ad2"))
        self.click(slots[0])
        self.assertEqual(self.opened(run, 2)[1], base + "/pages/text")
        self.assertEqual([r for r in server.records() if r["service"] == "pl"], [])

    def test_pl_provider_text_slots_and_strip(self):
        run, server, base = self.host("pl", lambda base: {
            "Fast_ADModel": "", "FAST_PL_ADInfoUrl": base + "/pl/ad?id=#AdID#"})
        ads = self.requests(server, "pl", "/pl/ad", count=4)
        self.assertEqual(sorted(r["query"]["id"][0] for r in ads), ["1001", *TEXT_SLOTS])
        slot = self.wait_below(run, TOP_AD, "AD_ITEM1", 1)[0]
        self.assertEqual((slot["text"], slot["w"]), ("PL广告二", 13 * 5), "the last material counts")
        skin_x, skin_y = 366, 9
        icons = h.wait_until(lambda: self.below(run, TOP_AD, "STATIC_ICON"), 10, 0.3)
        self.assertTrue(icons)
        self.assertIn((skin_x + 13 * 6, skin_y - 2), [(i["x"], i["y"]) for i in icons])
        self.requests(server, "pictures", count=2)
        h.wait_until(lambda: False, 1.5)
        self.shot(run, "pl")
        self.assertEqual([r for r in server.records() if r["service"] == "cnzz"], [])

    def test_pl_text_slot_has_one_new_icon(self):
        body = ("{\"code\":200,\"v\":[{\"materials\":["
                "{\"txt\":\"新一\",\"jumpUrl\":\"\",\"desc\":\"new\"},"
                "{\"txt\":\"新二号\",\"jumpUrl\":\"\",\"desc\":\"NEW\"},"
                "{\"txt\":\"旧\",\"jumpUrl\":\"\",\"desc\":\"\"}]}]}")
        run, server, _ = self.host("pl_new_icons", lambda base: {
            "Fast_ADModel": "", "FAST_PL_ADInfoUrl": base + "/pl/ad?id=#AdID#"},
            scenario={"pl": {"ad": {"body": body}}})
        self.requests(server, "pl", "/pl/ad", count=4)
        slot = self.wait_below(run, TOP_AD, "AD_ITEM1", 1)[0]
        self.assertEqual((slot["text"], slot["w"]), ("旧", 13))
        h.wait_until(lambda: False, 1.5)
        icons = self.below(run, TOP_AD, "STATIC_ICON")
        self.assertEqual(len(icons), len(TEXT_SLOTS), "one icon per slot")
        skin_x, skin_y = 366, 9
        self.assertIn((skin_x + 13 * 3, skin_y - 2), [(i["x"], i["y"]) for i in icons],
                      "after the last new material")

    def test_strip_collapses_and_expands(self):
        run, _, _ = self.host("collapse", lambda base: {"Fast_ADModel": "1"})
        self.wait_below(run, STRIP, "BUTTON_OPERATOR", 1)
        tops = []
        for step in range(2):
            # The button moves with the strip: where it is now.
            self.click(self.below(run, STRIP, "BUTTON_OPERATOR")[0])
            h.wait_until(lambda: False, 0.8)
            tops.append(self.below(run, "PANE_LEFT", STRIP)[0]["y"])
            if step == 0:
                self.shot(run, "strip_collapsed")
        self.assertEqual(tops, [446 - 20, 446 - 106])

    def test_alternative_strip_rotates_pictures_and_pages(self):
        run, server, base = self.host(
            "pages", lambda base: dict(cnzz_values(base), FAST_SHHZ_ADINFO={
                "URL": base + "/pages/ad#AdID#", "VALUE": "p1,p2"}),
            edit=lambda text: text.replace('ADTYPE="1"', 'ADTYPE="2"'))
        buttons = self.wait_below(run, SHOW, "BUTTON_BTN", 4)
        self.assertEqual([(b["x"], b["y"]) for b in buttons],
                         [(698 - 15 * 4 - 5 + 15 * i, 70) for i in range(4)])
        pages = self.below(run, SHOW, "BROWSER_AD", visible=False)
        self.assertEqual(sorted(p["text"] for p in pages if p["text"]),
                         [base + "/pages/adp1", base + "/pages/adp2"])
        ads = self.requests(server, "cnzz", "/cnzz/ad", count=4)
        self.assertIn("1002", [r["query"]["id"][0] for r in ads])

        def shown():
            views = [w for w in self.below(run, SHOW, "NETIMG") + self.below(run, SHOW, "BROWSER_AD")]
            return views[0]["hwnd"] if len(views) == 1 else None
        first = h.wait_until(shown, 10, 0.2)
        self.assertTrue(first, "one view at a time")
        later = h.wait_until(lambda: (lambda v: v if v and v != first else None)(shown()), 8, 0.2)
        self.assertTrue(later, "the view changes within 5 seconds")
        self.shot(run, "pages")

        # Pointing at page button 1 shows entry 1 (the second picture) and
        # holds it; leaving the button lets the rotation go on.
        def hover(*where):
            code, out = h.UiDriver().run("hover", *where)
            self.assertEqual(code, 0, out)
        hover("--title", h.HOST_TITLE, "--at", self.centre(self.below(run, SHOW, "BUTTON_BTN")[1]))
        h.wait_until(lambda: False, 1)
        held = shown()
        self.assertIn(held, [w["hwnd"] for w in self.below(run, SHOW, "NETIMG")])
        h.wait_until(lambda: False, 6.5)
        self.assertEqual(shown(), held, "the rotation pauses while pointed at")
        hover("--title", h.HOST_TITLE, "--name", "STATIC_AD", "--visible")
        moved = h.wait_until(lambda: (lambda v: v if v and v != held else None)(shown()), 8, 0.2)
        self.assertTrue(moved, "the rotation goes on after the pointer left")
        self.assertEqual([r for r in server.records() if r["path"] == "/cnzz/stat"
                          and r["query"]["id"][0] == "1002"], [], "the page strip sends no statistics")

    def test_malformed_replies_leave_the_panel_and_the_host_alive(self):
        cases = [
            ("xml_cut", {"content": {"xml": {"malformed": True}}}, "xml"),
            ("xml_500", {"content": {"http_status": 500}}, "xml"),
            ("xml_drop", {"content": {"drop": True}}, "xml"),
            ("json_root_array", {"content": {"json": {"body": "[{\"code\":200}]"}}}, "json"),
            ("json_v_object", {"content": {"json": {"body": "{\"code\":200,\"v\":{\"x\":1}}"}}}, "json"),
            ("cnzz_no_wrapper", {"cnzz": {"ad": {"malformed": True}}}, "cnzz"),
            ("cnzz_wrong_types", {"cnzz": {"ad": {"body":
                                   "CNZZ_AD_RSLOT({\"1001\":[1],\"t101\":{\"_html\":7}});"}}}, "cnzz"),
            ("pl_number_text", {"pl": {"ad": {"body":
                                 "{\"code\":200,\"v\":[{\"materials\":[{\"txt\":5,\"jumpUrl\":[]}]}]}"}}}, "pl"),
        ]
        for name, scenario, kind in cases:
            with self.subTest(name):
                def values(base, kind=kind):
                    if kind == "xml":
                        return {"FAST_Content_Url": base + "/content/list.xml", "Fast_ADModel": "1"}
                    if kind == "json":
                        return {"Fast_ContentSource": "2", "Fast_ADModel": "1",
                                "FAST_Content_Url_PL": base + "/content/list.json"}
                    if kind == "cnzz":
                        return cnzz_values(base)
                    return {"Fast_ADModel": "", "FAST_PL_ADInfoUrl": base + "/pl/ad?id=#AdID#"}
                run, server, _ = self.host("bad_" + name, values, scenario=scenario)
                service = {"xml": "content", "json": "content"}.get(kind, kind)
                self.requests(server, service)
                h.wait_until(lambda: False, 1.5)
                self.assertTrue(run.alive(), "the host ended")
                self.assertEqual(self.below(run, JCHD, "JCHD_ITEM"), [])
                if kind == "pl":
                    slot = self.wait_below(run, TOP_AD, "AD_ITEM1", 1)[0]
                    self.assertEqual((slot["text"], slot["w"]), ("", 0), "a number is not text")
                else:
                    self.assertEqual(self.below(run, TOP_AD, "AD_ITEM1"), [])
                self.assertTrue(run.command("windows"))
                run.close()


if __name__ == "__main__":
    unittest.main()
