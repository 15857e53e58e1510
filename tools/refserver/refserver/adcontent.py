"""The plug-in's content and advertisement servers.

    GET /content/list.xml         the XML content lists (service "content")
    GET /content/list.json        the JSON content list with positions
    GET /cnzz/ad?id=ADID&...      a CNZZ reply: CNZZ_AD_RSLOT({...});  (service "cnzz")
    GET /cnzz/stat?...            the CNZZ statistics request: "ok"
    GET /cnzz/site/...            a site request named in a CNZZ reply: "ok"
    GET /pl/ad?id=ADID            a PL reply: {"code":200,"v":[...]}  (service "pl")
    GET /beacon/...               the analytics beacon: a 1x1 GIF  (service "beacon")

Addresses inside the replies that start with "/" are made absolute with the
request's Host header, so one scenario serves any port. Each reply can be
changed by the scenario (see the README): http_status, delay_ms, drop,
malformed, body (the raw text), and "replies" (per request, in order, the
last one repeated).
"""

import json
import threading
from xml.sax.saxutils import quoteattr

from .server import Response, Service

REPLY_KEYS = ("http_status", "delay_ms", "drop", "malformed", "body")

# The operator's content as the XML source lists it, sections in the order the
# plug-in reads them.
DEFAULT_XML_SECTIONS = {
    "activity": [
        {"title": "宽带提速节，提速送时长", "link": "/pages/activity1", "isNew": "y"},
        {"title": "新用户专享", "link": "/pages/activity2", "isNew": "n"},
        {"title": "积分兑换流量包", "link": "/pages/activity3"},
    ],
    "iconArea": [
        {"title": "账单查询", "link": "/pages/bill", "bPicSrc": "/pictures/png/D84040/tile1?w=76&h=56"},
        {"title": "故障报修", "link": "/pages/repair", "bPicSrc": "/pictures/png/40A050/tile2?w=76&h=56"},
        {"title": "网上营业厅", "link": "/pages/office", "bPicSrc": "/pictures/png/3070D0/tile3?w=76&h=56"},
    ],
    "textArea1": [
        {"title": "宽带续费享九折", "link": "/pages/renew"},
        {"title": "光纤升级免费办", "link": "/pages/fiber"},
    ],
    "textArea4": [
        {"title": "游戏加速", "link": "/pages/game1", "bPicSrc": "/pictures/png/F09020/game1?w=86&h=36"},
        {"title": "网游专区", "link": "/pages/game2", "bPicSrc": "/pictures/png/8050C0/game2?w=86&h=36"},
    ],
    "textArea5": [
        {"title": "热映大片", "link": "/pages/movie1"},
        {"title": "高清影院", "link": "/pages/movie2"},
    ],
}

# The JSON source: positions (pid) that the plug-in maps to modules.
DEFAULT_JSON = {
    "code": 200,
    "v": [
        {"position": {"pid": 1}, "materials": [
            {"txt": "宽带提速节", "jumpUrl": "/pages/activity1", "imgUrl": "", "desc": "new"}]},
        {"position": {"pid": 2}, "materials": [
            {"txt": "宽带续费享九折", "jumpUrl": "/pages/renew", "imgUrl": "", "desc": ""}]},
        {"position": {"pid": 3}, "materials": [
            {"txt": "账单查询", "jumpUrl": "/pages/bill", "imgUrl": "/pictures/png/D84040/tile1?w=76&h=56",
             "desc": ""}]},
        {"position": {"pid": 4}, "materials": [
            {"txt": "游戏加速", "jumpUrl": "/pages/game1", "imgUrl": "/pictures/png/F09020/game1?w=86&h=36",
             "desc": ""}]},
        {"position": {"pid": 5}, "materials": [
            {"txt": "热映大片", "jumpUrl": "/pages/movie1", "imgUrl": "", "desc": ""}]},
    ],
}

# CNZZ slots by advertisement id: each is the member named by the id.
DEFAULT_CNZZ_SLOT = {
    "aid": "cnzz-aid", "ip": "127.0.0.1", "cc": "cnzz-cookie",
    "_html": [
        {"id": "m1", "src": "/pictures/png/D84040/ad1?w=690&h=82", "title": "广告一", "href": "/pages/ad1",
         "thirdcron_site": "/cnzz/site/1"},
        {"id": "m2", "src": "/pictures/png/40A050/ad2?w=690&h=82", "title": "广告二", "href": "/pages/ad2"},
    ],
}
# Text slots read a single object whose "content" is not empty.
DEFAULT_CNZZ_TEXT_SLOT = {
    "aid": "cnzz-aid", "ip": "127.0.0.1", "cc": "cnzz-cookie",
    "_html": {"content": "text", "id": "t1", "text": "新用户免费试用", "href": "/pages/text",
              "thirdcron_site": "/cnzz/site/t"},
}
DEFAULT_PL = {
    "code": 200,
    "v": [{"materials": [
        {"txt": "PL广告文字", "jumpUrl": "/pages/pl1", "imgUrl": "/pictures/png/3070D0/pl1?w=690&h=82",
         "desc": "new"},
        {"txt": "PL广告二", "jumpUrl": "/pages/pl2", "imgUrl": "/pictures/png/D84040/pl2?w=690&h=82", "desc": ""}]}],
}

# A smallest GIF: one transparent pixel.
PIXEL_GIF = bytes.fromhex(
    "47494638396101000100800000000000ffffff21f90401000000002c000000000100010000020144003b")


def absolute(value, base):
    """Addresses in replies that start with "/" made absolute on this server."""
    if isinstance(value, str) and value.startswith("/"):
        return base + value
    if isinstance(value, dict):
        return {k: absolute(v, base) for k, v in value.items()}
    if isinstance(value, list):
        return [absolute(v, base) for v in value]
    return value


class ScriptedService(Service):
    """A service whose replies the scenario section `name` can change."""

    def __init__(self, scenario=None):
        super().__init__(scenario)
        self._lock = threading.Lock()
        self._counts = {}

    def reply_for(self, kind):
        """The reply options of one request of `kind`: the section's defaults,
        then section[kind], then the next of section[kind]["replies"]."""
        section = self.scenario.get_path(self.name, default={}) or {}
        reply = {"http_status": 200, "delay_ms": 0, "drop": False, "malformed": False,
                 "body": None}
        reply.update({k: v for k, v in section.items() if k in REPLY_KEYS})
        own = section.get(kind, {}) if isinstance(section.get(kind), dict) else {}
        reply.update({k: v for k, v in own.items() if k in REPLY_KEYS})
        replies = own.get("replies", [])
        with self._lock:
            index = self._counts.get(kind, 0)
            self._counts[kind] = index + 1
        if replies:
            reply.update(replies[min(index, len(replies) - 1)])
        return reply, own

    @staticmethod
    def base(request):
        return "http://" + request.header("Host", "127.0.0.1")

    @staticmethod
    def answer(reply, text, content_type, malformed_text):
        if reply["drop"]:
            return Response(drop=True, delay_ms=int(reply["delay_ms"]))
        if reply["body"] is not None:
            text = reply["body"]
        elif reply["malformed"]:
            text = malformed_text
        body = text if isinstance(text, bytes) else text.encode("utf-8")
        return Response(int(reply["http_status"]), [("Content-Type", content_type)], body,
                        delay_ms=int(reply["delay_ms"]))


def xml_content(sections, base):
    parts = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>"]
    for name, items in sections.items():
        parts.append(f"<{name}>")
        for item in items:
            attrs = "".join(f" {k}={quoteattr(str(absolute(v, base)))}" for k, v in item.items())
            parts.append(f"<item{attrs}/>")
        parts.append(f"</{name}>")
    parts.append("</root>")
    return "".join(parts)


class ContentService(ScriptedService):
    """Scenario "content": "xml" {sections: {name: [items]}, reply keys},
    "json" {document: {...}, reply keys}."""
    name = "content"
    prefix = "/content/"

    def handle(self, request):
        base = self.base(request)
        if request.path == "/content/list.xml":
            reply, own = self.reply_for("xml")
            text = xml_content(own.get("sections", DEFAULT_XML_SECTIONS), base)
            return self.answer(reply, text, "text/xml; charset=utf-8", text[: len(text) // 2])
        if request.path == "/content/list.json":
            reply, own = self.reply_for("json")
            text = json.dumps(absolute(own.get("document", DEFAULT_JSON), base), ensure_ascii=False)
            return self.answer(reply, text, "application/json; charset=utf-8",
                               text[: len(text) // 2])
        return None


class CnzzService(ScriptedService):
    """Scenario "cnzz": "ad" {slots: {adId: member}, document: whole document,
    reply keys}, "stat" and "site" reply keys. Without slots, an id starting
    with "t" gets the text slot, any other id the picture slot."""
    name = "cnzz"
    prefix = "/cnzz/"

    def handle(self, request):
        base = self.base(request)
        if request.path == "/cnzz/ad":
            reply, own = self.reply_for("ad")
            ad_id = (request.query.get("id") or [""])[0]
            if "document" in own:
                document = own["document"]
            else:
                slots = own.get("slots")
                if slots is None:
                    slot = DEFAULT_CNZZ_TEXT_SLOT if ad_id.startswith("t") else DEFAULT_CNZZ_SLOT
                    document = {ad_id: slot}
                else:
                    document = {k: v for k, v in slots.items() if k == ad_id}
            text = "CNZZ_AD_RSLOT(" + json.dumps(absolute(document, base), ensure_ascii=False) + ");"
            return self.answer(reply, text, "text/javascript; charset=utf-8",
                               json.dumps(document, ensure_ascii=False))
        if request.path == "/cnzz/stat":
            reply, _ = self.reply_for("stat")
            return self.answer(reply, "ok", "text/plain; charset=utf-8", "o")
        if request.path.startswith("/cnzz/site/"):
            reply, _ = self.reply_for("site")
            return self.answer(reply, "ok", "text/plain; charset=utf-8", "o")
        return None


class PlService(ScriptedService):
    """Scenario "pl": "ad" {slots: {adId: document}, document, reply keys}."""
    name = "pl"
    prefix = "/pl/"

    def handle(self, request):
        if request.path != "/pl/ad":
            return None
        reply, own = self.reply_for("ad")
        ad_id = (request.query.get("id") or [""])[0]
        document = own.get("slots", {}).get(ad_id, own.get("document", DEFAULT_PL))
        text = json.dumps(absolute(document, self.base(request)), ensure_ascii=False)
        return self.answer(reply, text, "application/json; charset=utf-8", text[: len(text) // 2])


class BeaconService(ScriptedService):
    """Scenario "beacon": reply keys."""
    name = "beacon"
    prefix = "/beacon"

    def handle(self, request):
        reply, _ = self.reply_for("beacon")
        return self.answer(reply, PIXEL_GIF, "image/gif", PIXEL_GIF[:10])
