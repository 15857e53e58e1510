"""HTTP core: reads each request, records it, and hands it to a service."""

from __future__ import annotations

import codecs
import json
import re
import socketserver
import threading
import time
import traceback
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Iterable
from urllib.parse import parse_qs, unquote_to_bytes, urlsplit

from .recorder import Recorder
from .scenario import Scenario

HOST = "127.0.0.1"
AUTO = "auto"  # Response.content_length: the length of the whole body
FORM_TYPE = "application/x-www-form-urlencoded"

# Bytes a urlencoded body may hold; raw non-ASCII is let through because some
# clients put UTF-8 or GBK text into forms without percent-encoding it.
_FORM_BYTES = re.compile(rb"[A-Za-z0-9\-._~%+&=*!'(),;:/?@\[\]\x80-\xff]*")


def _charset(content_type: str | None) -> str:
    """The charset parameter of a Content-Type, UTF-8 when none or unknown."""
    for param in (content_type or "").split(";")[1:]:
        name, _, value = param.partition("=")
        if name.strip().lower() == "charset":
            value = value.strip().strip('"')
            try:
                codecs.lookup(value)
                return value
            except LookupError:
                break
    return "utf-8"


def decode_form(body: bytes, charset: str = "utf-8") -> dict[str, list[str]]:
    """Fields of a urlencoded body read as a servlet container reads them:
    split at "&", name and value at the first "=", "+" is a blank, "%XX" is
    a byte, and the bytes (raw ones too) are text in `charset` (bad bytes
    replaced). A name without "=" has an empty value; empty pairs are
    skipped."""
    def text(part):
        return unquote_to_bytes(part.replace(b"+", b" ")).decode(charset, "replace")

    form: dict[str, list[str]] = {}
    for pair in body.split(b"&"):
        if pair:
            name, _, value = pair.partition(b"=")
            form.setdefault(text(name), []).append(text(value))
    return form


def parse_form(body: bytes, content_type: str | None) -> dict | None:
    """Form fields (name -> list of values) of a body declared as urlencoded
    or, whatever its Content-Type, one that reads as such; None otherwise."""
    declared = (content_type or "").split(";")[0].strip().lower() == FORM_TYPE
    if declared:
        return decode_form(body, _charset(content_type))
    text = body.rstrip(b"\r\n")
    if b"=" not in text or not _FORM_BYTES.fullmatch(text):
        return None
    try:
        parse_qs(text.decode("utf-8", "replace"), keep_blank_values=True, strict_parsing=True)
    except ValueError:
        return None
    return decode_form(text)


@dataclass
class Request:
    method: str
    path: str  # as received, without the query
    query: dict[str, list[str]] = field(default_factory=dict)
    headers: dict[str, str] = field(default_factory=dict)  # names as received
    body: bytes = b""
    form: dict[str, list[str]] | None = None
    raw_query: str = ""

    def header(self, name, default=None):
        """A header's value, whatever the case of its name."""
        name = name.lower()
        for key, value in self.headers.items():
            if key.lower() == name:
                return value
        return default


@dataclass
class Response:
    """What a service answers.

    The body is `body`, or the chunks of `stream` sent as they come. It is
    framed by Transfer-Encoding: chunked when `chunked` is set; otherwise by
    Content-Length: `content_length` (AUTO: the body's length, a stream being
    read whole first), or, with `content_length=None`, by closing the
    connection. `delay_ms` waits before anything is sent; `drop` closes the
    connection with no reply at all.
    """
    status: int = 200
    headers: list[tuple[str, str]] = field(default_factory=list)
    body: bytes = b""
    stream: Iterable[bytes] | None = None
    chunked: bool = False
    content_length: int | str | None = AUTO
    delay_ms: int = 0
    drop: bool = False

    @classmethod
    def text(cls, text: str, status: int = 200, **kwargs) -> Response:
        headers = [("Content-Type", "text/plain; charset=utf-8"), *kwargs.pop("headers", [])]
        return cls(status, headers, text.encode("utf-8"), **kwargs)

    @classmethod
    def json(cls, value, status: int = 200, **kwargs) -> Response:
        headers = [("Content-Type", "application/json; charset=utf-8"), *kwargs.pop("headers", [])]
        body = json.dumps(value, ensure_ascii=False).encode("utf-8")
        return cls(status, headers, body, **kwargs)


class Service:
    """Answers the requests whose path starts with `prefix`.

    `handle` returns a Response, or None for a 404. Services read how to
    answer from the scenario they are built with.
    """
    name = "service"
    prefix = "/"

    def __init__(self, scenario: Scenario | None = None):
        self.scenario = scenario if scenario is not None else Scenario()

    def handle(self, request: Request) -> Response | None:
        raise NotImplementedError


class HealthService(Service):
    """GET /_health answers "ok"; always enabled."""
    name = "health"
    prefix = "/_health"

    def handle(self, request):
        return Response.text("ok") if request.path == self.prefix else None


class EchoService(Service):
    """Answers any request under /_echo/ with a JSON description of it."""
    name = "echo"
    prefix = "/_echo/"

    def handle(self, request):
        return Response.json({
            "method": request.method,
            "path": request.path,
            "query": request.query,
            "headers": request.headers,
            "body": request.body.decode("latin-1"),
            "form": request.form,
        })


class RequestHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60  # an idle keep-alive connection is closed after this

    def version_string(self):
        return "refserver"

    def _serve(self):
        try:
            body = self._read_body()
        except ValueError as exc:
            self.send_error(400, str(exc))
            return
        target = self.path
        if not target.startswith("/"):  # absolute form, as sent to a proxy
            parts = urlsplit(target)
            target = (parts.path or "/") + (f"?{parts.query}" if parts.query else "")
        path, _, raw_query = target.partition("?")
        headers = {}
        for name, value in self.headers.items():
            headers[name] = f"{headers[name]}, {value}" if name in headers else value
        request = Request(self.command, path, parse_qs(raw_query, keep_blank_values=True),
                          headers, body, parse_form(body, self.headers.get("Content-Type")),
                          raw_query)

        service = self.server.find_service(path)
        self.server.recorder.record(request, service.name if service else None)
        response = None
        if service is not None:
            try:
                response = service.handle(request)
            except Exception:
                traceback.print_exc()
                response = Response.text(f"internal error in service {service.name}\n", 500)
        if response is None:
            response = Response.text(f"not found: {path}\n", 404)
        self._send(response, head_only=self.command == "HEAD")

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _serve

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            return self._read_chunked()
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        if not length.strip().isdigit():
            raise ValueError(f"bad Content-Length: {length!r}")
        data = self.rfile.read(int(length))
        if len(data) != int(length):
            raise ValueError("body shorter than its Content-Length")
        return data

    def _read_chunked(self):
        parts = []
        while True:
            line = self.rfile.readline(65537)
            size_text = line.split(b";", 1)[0].strip()
            if not re.fullmatch(rb"[0-9A-Fa-f]+", size_text):
                raise ValueError(f"bad chunk size line: {line!r}")
            size = int(size_text, 16)
            if size == 0:
                break
            chunk = self.rfile.read(size)
            if len(chunk) != size or self.rfile.readline(65537) not in (b"\r\n", b"\n"):
                raise ValueError("truncated chunk")
            parts.append(chunk)
        while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
            pass  # trailer fields are ignored
        return b"".join(parts)

    def _send(self, response, head_only):
        if response.delay_ms:
            time.sleep(response.delay_ms / 1000)
        if response.drop:
            self.close_connection = True
            return
        chunks = response.stream if response.stream is not None else [response.body]
        length = response.content_length
        if not response.chunked and length == AUTO:
            body = b"".join(chunks)
            chunks, length = [body], len(body)

        self.send_response(response.status)
        for name, value in response.headers:
            self.send_header(name, value)
        if response.chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif length is None:
            self.send_header("Connection", "close")  # also sets close_connection
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if head_only:
            return

        sent = 0
        try:
            for chunk in chunks:
                if not chunk:
                    continue  # an empty chunk would end a chunked body
                if response.chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                else:
                    self.wfile.write(chunk)
                sent += len(chunk)
            if response.chunked:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:  # the client went away
            self.close_connection = True
            return
        except Exception:  # the stream failed: cut the body where it stands
            traceback.print_exc()
            self.close_connection = True
            return
        if isinstance(length, int) and sent != length:
            self.close_connection = True  # the client can't tell where the body ends

    def log_request(self, code="-", size="-"):
        pass  # the recorder keeps the requests; errors still go to stderr


class RefServer(ThreadingHTTPServer):
    """The reference server on 127.0.0.1:`port` (0: any free port)."""
    daemon_threads = True

    def __init__(self, services: Iterable[Service] = (), recorder: Recorder | None = None,
                 port: int = 0):
        self.recorder = recorder if recorder is not None else Recorder()
        # Longest prefix first, so the most specific service wins.
        self.services = sorted([HealthService(), *services],
                               key=lambda s: len(s.prefix), reverse=True)
        self._thread = None
        super().__init__((HOST, port), RequestHandler)

    def server_bind(self):
        # HTTPServer.server_bind would look the host name up with getfqdn().
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    @property
    def port(self) -> int:
        return self.server_address[1]

    @property
    def url(self) -> str:
        return f"http://{HOST}:{self.port}/"

    def find_service(self, path: str) -> Service | None:
        return next((s for s in self.services if path.startswith(s.prefix)), None)

    def start(self):
        """Serves in a background thread."""
        self._thread = threading.Thread(target=self.serve_forever, args=(0.1,),
                                        name="refserver", daemon=True)
        self._thread.start()

    def stop(self):
        """Stops serving and closes the listening socket."""
        if self._thread is not None:
            self.shutdown()
            self._thread.join()
            self._thread = None
        self.server_close()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
