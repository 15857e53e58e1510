"""Services that answer one XML document per request from a reply
description the scenario can change: the section named like the service
holds the default reply's fields, and "replies" a list of per-request
replies (each a dict of the same fields over the defaults), used in order,
the last one repeated."""

import threading

from .server import Response, Service


class ScriptedReplyService(Service):
    """Subclasses set `name`, `prefix`, `defaults` (every field a reply may
    have, with http_status, delay_ms, drop and, when the body is not UTF-8,
    encoding among them) and `reply_body(reply)`, the document as text."""
    defaults = {}

    def __init__(self, scenario=None):
        super().__init__(scenario)
        self._lock = threading.Lock()
        self._count = 0

    def next_reply(self):
        reply = dict(self.defaults)
        section = self.scenario.get_path(self.name, default={}) or {}
        reply.update({k: v for k, v in section.items() if k in self.defaults})
        replies = section.get("replies", [])
        with self._lock:
            index = self._count
            self._count += 1
        if replies:
            reply.update(replies[min(index, len(replies) - 1)])
        return reply

    def reply_body(self, reply):
        raise NotImplementedError

    def handle(self, request):
        if not request.path.startswith(self.prefix):
            return None
        reply = self.next_reply()
        if reply["drop"]:
            return Response(drop=True, delay_ms=int(reply["delay_ms"]))
        encoding = reply.get("encoding", "utf-8")
        body = self.reply_body(reply).encode(encoding, "replace")
        headers = [("Content-Type", f"text/xml; charset={encoding}")]
        return Response(int(reply["http_status"]), headers, body,
                        delay_ms=int(reply["delay_ms"]))
