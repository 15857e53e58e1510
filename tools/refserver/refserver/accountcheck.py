"""The operator's account-check service: which broadband account is on the
line the request comes from.

    GET /accountcheck/...   (any path below the prefix, any query)
        <?xml version="1.0" encoding="UTF-8"?><root><status>true</status><lan>ad01</lan></root>

It answers from the scenario (section "accountcheck"); see the README.
"""

from xml.sax.saxutils import escape

from .scripted import ScriptedReplyService

PREFIX = "/accountcheck/"

DEFAULT_REPLY = {
    "status": "true",
    "lan": "ad01",
    "http_status": 200,
    "delay_ms": 0,
    "encoding": "utf-8",
    "malformed": False,
    "drop": False,
    "body": None,
}

# A reply cut off inside its document: it does not parse.
MALFORMED_BODY = '<?xml version="1.0" encoding="UTF-8"?><root><status>true</status><lan>'


def reply_body(reply):
    """The XML document of a reply description, as text."""
    if reply.get("body") is not None:
        return reply["body"]
    if reply.get("malformed"):
        return MALFORMED_BODY
    encoding = reply["encoding"].upper()
    return (f'<?xml version="1.0" encoding="{encoding}"?>'
            f"<root><status>{escape(str(reply['status']))}</status>"
            f"<lan>{escape(str(reply['lan']))}</lan></root>")


class AccountCheckService(ScriptedReplyService):
    """Scenario keys under "accountcheck": the default reply's fields
    (status, lan, http_status, delay_ms, encoding, malformed, drop, body),
    and "replies", per-request replies used in order, the last one repeated."""
    name = "accountcheck"
    prefix = PREFIX
    defaults = DEFAULT_REPLY

    def reply_body(self, reply):
        return reply_body(reply)
