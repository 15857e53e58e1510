"""Request recorder: every request the servers see, one JSON object per line."""

import base64
import json
import threading
from datetime import datetime, timezone


def _now():
    stamp = datetime.now(timezone.utc).isoformat(timespec="milliseconds")
    return stamp.replace("+00:00", "Z")


class Recorder:
    """Thread-safe recorder.

    Each record is written to `path` as one UTF-8 JSON line, flushed at once,
    and kept in memory for in-process tests. The file is truncated when the
    recorder opens it; with `path=None` the records are kept in memory only.
    """

    def __init__(self, path=None):
        self.path = path
        self._lock = threading.Lock()
        self._records = []
        self._file = None
        if path is not None:
            self._file = open(path, "w", encoding="utf-8", newline="\n")

    def record(self, request, service):
        """Records `request` as handled by the service named `service`
        (None when no service matched) and returns the record."""
        body = request.body
        with self._lock:
            line = json.dumps({
                "time": _now(),
                "method": request.method,
                "path": request.path,
                "query": request.query,
                "raw_query": request.raw_query,
                "headers": request.headers,
                "body": body.decode("latin-1"),
                "body_b64": base64.b64encode(body).decode("ascii"),
                "form": request.form,
                "service": service,
            }, ensure_ascii=False)
            # The in-memory copy is parsed back from the line, so it is exactly
            # what the file holds and shares nothing with the request.
            record = json.loads(line)
            self._records.append(record)
            if self._file is not None:
                self._file.write(line + "\n")
                self._file.flush()
        return record

    def records(self, service=None):
        """A copy of the records so far, optionally only those of one service."""
        with self._lock:
            return [r for r in self._records
                    if service is None or r["service"] == service]

    def clear(self):
        """Forgets the in-memory records; the file is left as it is."""
        with self._lock:
            self._records.clear()

    def close(self):
        with self._lock:
            if self._file is not None:
                self._file.close()
                self._file = None
