"""The operator's account-check service: which broadband account is on the
line the request comes from.

    GET /accountcheck/...   (any path below the prefix, any query)
        <?xml version="1.0" encoding="UTF-8"?><root><status>true</status><lan>ad01</lan></root>

It answers from the scenario (section "accountcheck"); see the README.
"""

import threading
from xml.sax.saxutils import escape

from .server import Response, Service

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


class AccountCheckService(Service):
    """Scenario keys under "accountcheck": the default reply's fields
    (status, lan, http_status, delay_ms, encoding, malformed, drop, body),
    and "replies", a list of per-request replies (each a dict of the same
    fields over the defaults), used in order, the last one repeated."""
    name = "accountcheck"
    prefix = PREFIX

    def __init__(self, scenario=None):
        super().__init__(scenario)
        self._lock = threading.Lock()
        self._count = 0

    def next_reply(self):
        base = dict(DEFAULT_REPLY)
        base.update({k: v for k, v in self.scenario.get_path("accountcheck", default={}).items()
                     if k in DEFAULT_REPLY})
        replies = self.scenario.get_path("accountcheck", "replies", default=[])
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
        encoding = reply["encoding"]
        body = reply_body(reply).encode(encoding, "replace")
        headers = [("Content-Type", f"text/xml; charset={encoding}")]
        return Response(int(reply["http_status"]), headers, body,
                        delay_ms=int(reply["delay_ms"]))
