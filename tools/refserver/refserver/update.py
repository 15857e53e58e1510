"""The update server: the version reply the updater asks for, and the
update packages it downloads.

    GET /client2.0/update/newversion.aspx?mv=...&lan=...&cid=...
        <ROOT><CQN><MAIN VER=".." FILEURL=".." PATH=".."/><SERVER URL=".."/></CQN></ROOT>
    GET /client2.0/update/packages/NAME
        the package NAME of the scenario (a ZIP archive, or whatever it says)

Both answer from the scenario (section "update"); see the README.
"""

import copy
import hashlib
import os
import re
import subprocess
import tempfile
import threading
import time
from xml.sax.saxutils import quoteattr

from .packages import PackageError, package_from_setup
from .server import Response, Service
from .speedtest import expand

PREFIX = "/client2.0/update/"
VERSION_PATH = PREFIX + "newversion.aspx"
PACKAGE_PREFIX = PREFIX + "packages/"
QUERY = "mv=[APPVER]&lan=[LAN]&cid=[CID]"

# The version one above the updater's built-in local version.
DEFAULT_VERSION = "2014000002"

DEFAULT_REPLY = {
    "root": "ROOT",
    "region": "CQN",
    "VER": DEFAULT_VERSION,
    "FILEURL": "{packages}/{package}",
    "PATH": "[APP_PATH]update.zip",
    "URL": "{origin}" + VERSION_PATH + "?" + QUERY,
    "package": "main.zip",
}

# The package served when the scenario names none: two small files, one in
# a subdirectory, as an ordinary client update would carry.
DEFAULT_PACKAGES = {
    "main.zip": {"entries": [
        {"name": "update-note.txt", "text": "Norvix client update\r\n"},
        {"name": "data/version.txt", "text": DEFAULT_VERSION + "\r\n"},
    ]},
}

_MAIN_ATTRIBUTES = ("VER", "FILEURL", "PATH")


def _paced(pieces, rate):
    """The pieces, at most `rate` bytes per second."""
    start, sent = time.monotonic(), 0
    for piece in pieces:
        wait = start + sent / rate - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        yield piece
        sent += len(piece)


def _attrs(pairs):
    return "".join(f" {name}={quoteattr(value)}" for name, value in pairs)


class UpdateService(Service):
    """The version reply and the package downloads under /client2.0/update/."""
    name = "update"
    prefix = PREFIX

    def __init__(self, scenario=None, port=None):
        super().__init__(scenario)
        # The port the URLs point at; None takes it from the Host header.
        self.port = port
        self._lock = threading.Lock()
        self._calls = {}
        self._built = {}

    def calls(self, what):
        """How often "version" or the package `what` has been asked for."""
        with self._lock:
            return self._calls.get(what, 0)

    def _count(self, what):
        with self._lock:
            seq = self._calls[what] = self._calls.get(what, 0) + 1
        return seq

    def handle(self, request):
        if request.path == VERSION_PATH:
            return self._version(request)
        if request.path.startswith(PACKAGE_PREFIX):
            name = request.path[len(PACKAGE_PREFIX):]
            return self._download(name) if name else None
        return None

    # -- packages ---------------------------------------------------------

    def package_setup(self, name):
        """The scenario's description of package `name` (None: no such package)."""
        packages = self.scenario.get_path("update", "packages", default=None)
        if packages is None:
            packages = DEFAULT_PACKAGES
        setup = packages.get(name) if isinstance(packages, dict) else None
        return setup if isinstance(setup, dict) else None

    def package_bytes(self, name):
        """The bytes of package `name`, built once and then kept, so that the
        SHA256 in a reply matches every download."""
        with self._lock:
            if name in self._built:
                return self._built[name]
        setup = self.package_setup(name)
        if setup is None:
            return None
        data = package_from_setup(setup)
        with self._lock:
            return self._built.setdefault(name, data)

    def _download(self, name):
        setup = self.package_setup(name)
        if setup is None:
            return None
        self._count(name)
        status = int(setup.get("status", 200))
        if status != 200:
            response = Response.text(f"package {name}: status {status}\n", status)
        else:
            try:
                data = self.package_bytes(name)
            except PackageError as exc:
                return Response.text(f"package {name}: {exc}\n", 500)
            response = self._package_response(setup, data)
        response.delay_ms = int(setup.get("delay_ms", 0))
        response.drop = bool(setup.get("drop", False))
        return response

    @staticmethod
    def _package_response(setup, data):
        headers = [("Content-Type", setup.get("content_type", "application/zip")),
                   ("Cache-Control", "no-store")]
        framing = setup.get("framing", "length")
        chunk = max(1, int(setup.get("chunk", 65536)))
        sent = data
        if "truncate" in setup:
            sent = data[:max(0, int(setup["truncate"]))]
        rate = int(setup.get("rate", 0))
        if rate > 0:
            chunk = max(1, min(chunk, rate // 10))  # about ten writes a second
        pieces = [sent[i:i + chunk] for i in range(0, len(sent), chunk)]
        if rate > 0:
            pieces = _paced(pieces, rate)
        if framing == "close":
            return Response(headers=headers, stream=pieces, content_length=None)
        if framing == "chunked":
            return Response(headers=headers, stream=pieces, chunked=True)
        if framing != "length":
            return Response.text(f"framing {framing!r}: use length, close or chunked\n", 500)
        # The declared length is the whole package's, so a truncated body
        # ends with a closed connection before it is complete.
        return Response(headers=headers, stream=pieces,
                        content_length=int(setup.get("length", len(data))))

    # -- version reply ----------------------------------------------------

    def _reply_setup(self, seq):
        """Call `seq` (1-based) of the version reply: the scenario's "version"
        (an object, or a list whose last item repeats) over DEFAULT_REPLY."""
        entry = self.scenario.get_path("update", "version", default={})
        if isinstance(entry, list):
            entry = entry[min(seq, len(entry)) - 1] if entry else {}
        setup = copy.deepcopy(DEFAULT_REPLY)
        setup.update(entry or {})
        return setup

    def _origin_port(self, request):
        if self.port is not None:
            return self.port
        host = request.header("Host", "")
        match = re.fullmatch(r"(?:\[[^\]]*\]|[^:]*)(?::(\d+))?", host.strip())
        return int(match.group(1)) if match and match.group(1) else 80

    def _values(self, request, seq):
        port = self._origin_port(request)
        origin = f"http://127.0.0.1:{port}"
        values = {"host": "127.0.0.1", "port": port, "origin": origin,
                  "packages": origin + PACKAGE_PREFIX.rstrip("/"), "seq": seq}
        for key in ("mv", "lan", "cid"):
            values[key] = (request.query.get(key) or [""])[0]
        return values

    def _sha256(self, setup):
        wanted = setup.get("SHA256")
        if wanted != "auto":
            return wanted
        data = self.package_bytes(setup.get("package"))
        return hashlib.sha256(data).hexdigest() if data is not None else None

    def _signature(self, setup):
        """MAIN's SIGNATURE: the scenario's text as written, or with "auto"
        the package's signature made by signpkg (path in NORVIX_SIGNPKG)
        with the secret key file "signing_key"."""
        wanted = setup.get("SIGNATURE")
        if wanted != "auto":
            return wanted
        data = self.package_bytes(setup.get("package"))
        if data is None:
            return None
        signpkg = os.environ.get("NORVIX_SIGNPKG")
        key = setup.get("signing_key")
        if not signpkg or not key:
            raise PackageError('SIGNATURE "auto" needs NORVIX_SIGNPKG and "signing_key"')
        with tempfile.TemporaryDirectory(prefix="refserver-sign-") as tmp:
            package = os.path.join(tmp, "package")
            with open(package, "wb") as f:
                f.write(data)
            result = subprocess.run([signpkg, "sign", str(key), package], capture_output=True,
                                    text=True, timeout=60)
        if result.returncode != 0:
            raise PackageError("signpkg failed: " + result.stderr.strip())
        return result.stdout.strip()

    def _version(self, request):
        seq = self._count("version")
        setup = self._reply_setup(seq)
        values = self._values(request, seq)
        values["package"] = str(setup.get("package") or "")
        try:
            sha = self._sha256(setup)
            signature = self._signature(setup)
        except PackageError as exc:
            return Response.text(f"package {setup.get('package')}: {exc}\n", 500)

        def value(name):
            text = expand(str(setup[name]), values) if setup.get(name) is not None else None
            huge = (setup.get("huge") or {}).get(name)
            if text is not None and huge:
                fill = str(setup.get("huge_fill", "A")) or "A"
                text = (text + fill * int(huge))[:int(huge)]
            return text

        main = [(name, value(name)) for name in _MAIN_ATTRIBUTES]
        if sha is not None:
            setup["SHA256"] = sha
            main.append(("SHA256", value("SHA256")))
        if signature is not None:
            setup["SIGNATURE"] = signature
            main.append(("SIGNATURE", value("SIGNATURE")))
        main = [(n, v) for n, v in main if v is not None]
        main += [(str(k), expand(str(v), values))
                 for k, v in (setup.get("main_extra") or {}).items()]
        region, root = str(setup["region"]), str(setup["root"])
        lines = [f"<{root}>", f"  <{region}>"]
        if setup.get("main", True):
            lines.append(f"    <MAIN{_attrs(main)}/>")
        if setup.get("server", True):
            url = value("URL")
            lines.append(f"    <SERVER{_attrs([('URL', url)] if url is not None else [])}/>")
        lines.append(f"  </{region}>")
        pad = int(setup.get("pad", 0))
        if pad > 0:
            # A comment that makes the reply about `pad` bytes longer and
            # leaves it the same document.
            lines.append("<!--" + "p" * max(0, pad - 7) + "-->")
        lines.append(f"</{root}>")

        encoding = str(setup.get("encoding", "GB2312"))
        declaration = f'<?xml version="1.0" encoding="{encoding}"?>'
        text = "\n".join([declaration, *lines]) + "\n"
        if "body" in setup:
            text = expand(str(setup["body"]), values)
        elif setup.get("malformed"):
            text = text[:text.rindex("</")]  # the root's end tag is left out
        codec = "gbk" if encoding.lower() in ("gb2312", "gbk", "cp936") else encoding
        try:
            body = text.encode(codec, "replace")
        except LookupError:
            body = text.encode("utf-8")
        content_type = setup.get("content_type", f"text/xml; charset={encoding.lower()}")
        return Response(int(setup.get("status", 200)), [("Content-Type", content_type)], body,
                        delay_ms=int(setup.get("delay_ms", 0)), drop=bool(setup.get("drop", False)))
