"""Test nodes: downloads for the throughput test, latency probe targets,
small web sites for the website timing, and answers with a chosen status."""

import struct
import threading
import time
import zlib
from urllib.parse import quote

from .server import Response, Service

MAX_CHUNK = 4 << 20
DEFAULT_CHUNK = 1 << 20
# Body byte i is i % 256: the pattern is known, so a reader can check what it
# got, and every piece is a zero-copy slice of this one buffer.
_PATTERN = bytes(range(256)) * ((MAX_CHUNK + 256) // 256)
_VIEW = memoryview(_PATTERN)


def _png_1x1():
    """A 1 x 1 transparent PNG, the logo of every test site."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"\x00\x00\x00\x00\x00")) + chunk(b"IEND", b""))


_PNG = _png_1x1()


class BadRequest(ValueError):
    pass


def pattern_bytes(start, count):
    """The body bytes start .. start + count - 1 of every download."""
    return bytes((start + i) % 256 for i in range(count))


def _int_param(query, name, default=None, minimum=0, maximum=None):
    values = query.get(name)
    if not values or values[0] == "":
        return default
    text = values[0].strip()
    try:
        value = int(text)
    except ValueError:
        raise BadRequest(f"{name}={text!r} is not a whole number") from None
    if value < minimum or (maximum is not None and value > maximum):
        raise BadRequest(f"{name}={value} is out of range")
    return value


def _stream(total, piece, rate, stall_after, stall_ms):
    """Pieces of the pattern, `total` bytes in all (None: until the reader
    goes away), at most `rate` bytes per second when rate is set, pausing
    `stall_ms` once `stall_after` bytes are out."""
    start = time.monotonic()
    sent = 0
    paused = 0.0
    while total is None or sent < total:
        n = piece if total is None else min(piece, total - sent)
        if stall_after is not None and sent <= stall_after < sent + n:
            if stall_after > sent:
                n = stall_after - sent
            else:
                time.sleep(stall_ms / 1000)
                paused += stall_ms / 1000
                stall_after = None
                continue
        if rate:
            wait = start + paused + sent / rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        offset = sent % 256
        yield _VIEW[offset:offset + n]
        sent += n


class _Counted:
    """A download's pieces, counting the bytes the server has handed to the
    socket: a piece counts once the server asks for the next one (its write
    returned) or the stream ends."""

    def __init__(self, pieces, entry, lock):
        self._pieces = pieces
        self._entry = entry
        self._lock = lock

    def __iter__(self):
        try:
            for piece in self._pieces:
                yield piece
                with self._lock:
                    self._entry["sent"] += len(piece)
            with self._lock:
                self._entry["complete"] = True
        finally:
            with self._lock:
                self._entry["finished"] = True


class TestNodeService(Service):
    """Everything under /testnode/; see the README for the URL scheme."""
    name = "testnode"
    prefix = "/testnode/"

    def __init__(self, scenario=None):
        super().__init__(scenario)
        self._lock = threading.Lock()
        self._downloads = []

    def downloads(self):
        """One entry per download asked for, in arrival order: its label,
        query, the bytes handed to the socket, whether the stream ended
        (`complete`) and whether it is over either way (`finished`)."""
        with self._lock:
            return [dict(d) for d in self._downloads]

    def handle(self, request):
        parts = request.path[len(self.prefix):].split("/")
        kind = parts[0]
        query = request.query
        if kind == "_downloads":
            return Response.json(self.downloads())
        try:
            delay_ms = _int_param(query, "delay_ms", 0)
            drop = query.get("drop", ["0"])[0] not in ("", "0")
            if kind == "download":
                response = self._download(request, query, "/".join(parts[1:]))
            elif kind == "status" and len(parts) >= 2:
                response = self._status(parts[1], query)
            elif kind == "probe":
                response = Response.text("ok\n")
            elif kind == "site" and len(parts) >= 2 and parts[1]:
                response = self._site(parts[1], query)
            elif kind == "logo":
                response = Response(headers=[("Content-Type", "image/png")], body=_PNG)
            else:
                return None
        except BadRequest as exc:
            return Response.text(f"bad test node request: {exc}\n", 400)
        response.delay_ms = delay_ms
        response.drop = drop
        return response

    def _download(self, request, query, label):
        size_text = query.get("size", [""])[0].strip()
        endless = size_text in ("endless", "inf", "-1")
        size = None if endless else _int_param(query, "size", 10 << 20)
        mode = query.get("mode", ["length"])[0]
        if mode not in ("length", "chunked", "close"):
            raise BadRequest(f"mode={mode!r}: use length, chunked or close")
        if endless and mode == "length":
            raise BadRequest("an endless download needs mode=chunked or mode=close")
        chunk = _int_param(query, "chunk", DEFAULT_CHUNK, 1, MAX_CHUNK)
        rate = _int_param(query, "rate", 0)
        declared = _int_param(query, "length", size)
        stall_after = _int_param(query, "stall_after")
        stall_ms = _int_param(query, "stall_ms", 10000)
        if rate:
            # About twenty writes a second keeps the pace even.
            chunk = max(1, min(chunk, rate // 20))
        headers = [("Content-Type", "application/octet-stream"),
                   ("Cache-Control", "no-store")]
        with self._lock:
            entry = {"seq": len(self._downloads) + 1, "label": label, "query": request.raw_query,
                     "sent": 0, "complete": False, "finished": False}
            self._downloads.append(entry)
        stream = _Counted(_stream(size, chunk, rate, stall_after, stall_ms), entry, self._lock)
        if mode == "chunked":
            return Response(headers=headers, stream=stream, chunked=True)
        if mode == "close":
            return Response(headers=headers, stream=stream, content_length=None)
        return Response(headers=headers, stream=stream, content_length=declared)

    def _status(self, code_text, query):
        if not (code_text.isdigit() and 100 <= int(code_text) <= 999):
            raise BadRequest(f"status {code_text!r} is not a status code")
        code = int(code_text)
        headers = []
        location = query.get("location", [""])[0]
        if location:
            headers.append(("Location", location))
        body = query.get("body", [f"status {code}\n"])[0]
        return Response.text(body, code, headers=headers)

    def _site(self, name, query):
        pad = _int_param(query, "size", 0, 0, 64 << 20)
        safe = quote(name)
        page = (f"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                f"<title>{safe}</title></head>\n<body><h1>{safe}</h1>"
                f"<img src=\"/testnode/logo/{safe}.png\">\n")
        page += "<p>" + "x" * pad + "</p>\n" if pad else ""
        page += "</body></html>\n"
        return Response(headers=[("Content-Type", "text/html; charset=utf-8")],
                        body=page.encode("utf-8"))
