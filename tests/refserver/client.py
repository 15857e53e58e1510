"""HTTP client helpers shared by the reference server's tests."""
import http.client

TIMEOUT = 10


class HttpClientMixin:
    """For test cases whose self.server is a started RefServer on loopback."""

    def connect(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=TIMEOUT)
        self.addCleanup(conn.close)
        return conn

    def request(self, method, path, body=None, headers=None):
        conn = self.connect()
        conn.request(method, path, body=body, headers=headers or {})
        response = conn.getresponse()
        return response, response.read()
