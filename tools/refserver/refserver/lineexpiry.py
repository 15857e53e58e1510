"""The operator's line-expiry service: when the broadband line of an account
runs out, for the plug-in's renewal row.

    GET /lanexpire/...?lan=ACCOUNT@vudadi   (any path below the prefix)
        <?xml version="1.0" encoding="UTF-8"?><ResponseMsg><respCode>4</respCode>
        <respContent>&lt;BSSUserInfo&gt;&lt;productType&gt;1&lt;/productType&gt;...
        </respContent></ResponseMsg>

respContent holds the BSSUserInfo document escaped as text. It answers from
the scenario (section "lineexpiry"); see the README.
"""

import threading
from xml.sax.saxutils import escape

from .server import Response, Service

PREFIX = "/lanexpire/"

DEFAULT_REPLY = {
    "respCode": 4,
    "productType": 1,
    "payType": 4,
    "toEndDays": 9,
    "escape": "single",   # "single": &lt; once; "double": &amp;lt; (escaped twice)
    "http_status": 200,
    "delay_ms": 0,
    "malformed": False,
    "drop": False,
    "body": None,
}

# A reply cut off inside its document: it does not parse.
MALFORMED_BODY = ('<?xml version="1.0" encoding="UTF-8"?><ResponseMsg><respCode>4</respCode>'
                  '<respContent>&lt;BSSUserInfo&gt;&lt;toEnd')


def reply_body(reply):
    """The reply document of a reply description, as text."""
    if reply.get("body") is not None:
        return reply["body"]
    if reply.get("malformed"):
        return MALFORMED_BODY
    info = ("<BSSUserInfo>"
            f"<productType>{escape(str(reply['productType']))}</productType>"
            f"<payType>{escape(str(reply['payType']))}</payType>"
            f"<toEndDays>{escape(str(reply['toEndDays']))}</toEndDays>"
            "</BSSUserInfo>")
    content = escape(info)
    if reply.get("escape") == "double":
        content = escape(content)
    return ('<?xml version="1.0" encoding="UTF-8"?><ResponseMsg>'
            f"<respCode>{escape(str(reply['respCode']))}</respCode>"
            f"<respContent>{content}</respContent></ResponseMsg>")


class LineExpiryService(Service):
    """Scenario keys under "lineexpiry": the default reply's fields
    (respCode, productType, payType, toEndDays, escape, http_status,
    delay_ms, malformed, drop, body), and "replies", a list of per-request
    replies (each a dict of the same fields over the defaults), used in
    order, the last one repeated."""
    name = "lineexpiry"
    prefix = PREFIX

    def __init__(self, scenario=None):
        super().__init__(scenario)
        self._lock = threading.Lock()
        self._count = 0

    def next_reply(self):
        base = dict(DEFAULT_REPLY)
        base.update({k: v for k, v in self.scenario.get_path("lineexpiry", default={}).items()
                     if k in DEFAULT_REPLY})
        replies = self.scenario.get_path("lineexpiry", "replies", default=[])
        with self._lock:
            index = self._count
            self._count += 1
        if replies:
            base.update(replies[min(index, len(replies) - 1)])
        return base

    def handle(self, request):
        if not request.path.startswith(PREFIX):
            return None
        reply = self.next_reply()
        if reply["drop"]:
            return Response(drop=True, delay_ms=int(reply["delay_ms"]))
        body = reply_body(reply).encode("utf-8")
        headers = [("Content-Type", "text/xml; charset=utf-8")]
        return Response(int(reply["http_status"]), headers, body,
                        delay_ms=int(reply["delay_ms"]))
