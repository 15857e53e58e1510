"""The operator's line-expiry service: when the broadband line of an account
runs out, for the plug-in's renewal row.

    GET /lanexpire/...?lan=ACCOUNT@vudadi   (any path below the prefix)
        <?xml version="1.0" encoding="UTF-8"?><ResponseMsg><respCode>4</respCode>
        <respContent>&lt;BSSUserInfo&gt;&lt;productType&gt;1&lt;/productType&gt;...
        </respContent></ResponseMsg>

respContent holds the BSSUserInfo document escaped as text. It answers from
the scenario (section "lineexpiry"); see the README.
"""

from xml.sax.saxutils import escape

from .scripted import ScriptedReplyService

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


class LineExpiryService(ScriptedReplyService):
    """Scenario keys under "lineexpiry": the default reply's fields
    (respCode, productType, payType, toEndDays, escape, http_status,
    delay_ms, malformed, drop, body),
    and "replies", per-request replies used in order, the last one repeated."""
    name = "lineexpiry"
    prefix = PREFIX
    defaults = DEFAULT_REPLY

    def reply_body(self, reply):
        return reply_body(reply)
