"""Tests of the picture and page services of tools/refserver (127.0.0.1 only)."""

import http.client
import struct
import sys
import time
import unittest
import zlib
from pathlib import Path

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
sys.path.insert(0, str(REFSERVER_DIR))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from client import HttpClientMixin  # noqa: E402
from refserver import Recorder, RefServer  # noqa: E402
from refserver.pictures import PageService, PictureService  # noqa: E402


def png_pixels(data):
    """(width, height, first row of RGB pixels) of an 8-bit RGB PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", payload[:8])
        elif kind == b"IDAT":
            idat += payload
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    return width, height, [raw[stride * (height // 2) + 1 + 3 * x:][:3] for x in range(width)]


class PictureServiceTest(HttpClientMixin, unittest.TestCase):
    def setUp(self):
        self.server = RefServer([PictureService(), PageService()], Recorder())
        self.server.start()
        self.addCleanup(self.server.stop)

    def test_pictures_and_failures(self):
        cases = [
            ("/pictures/png/ff0000?w=40&h=20", 200, "image/png"),
            ("/pictures/anim.gif?frames=4&delay=20", 200, "image/gif"),
            ("/pictures/broken.png", 200, "image/png"),
            ("/pictures/status/404", 404, None),
            ("/pictures/png/zz0000", 400, None),
            ("/pictures/png/ff0000?w=0", 400, None),
            ("/pictures/nothing", 404, None),
            ("/pages/hello", 200, "text/html; charset=utf-8"),
        ]
        for path, status, kind in cases:
            with self.subTest(path):
                response, body = self.request("GET", path)
                self.assertEqual(response.status, status)
                if kind:
                    self.assertEqual(response.getheader("Content-Type"), kind)
        self.assertEqual([r["path"] for r in self.server.recorder.records()],
                         [p.split("?")[0] for p, _, _ in cases])

    def test_png_has_the_colour_inside_its_frame(self):
        _, body = self.request("GET", "/pictures/png/10a0f0/x?w=40&h=20")
        width, height, row = png_pixels(body)
        self.assertEqual((width, height), (40, 20))
        self.assertEqual(bytes(row[0]), bytes([8, 80, 120]))   # the darker frame
        self.assertEqual(bytes(row[30]), bytes([16, 160, 240]))

    def test_gif_frames_and_delay(self):
        _, body = self.request("GET", "/pictures/anim.gif?frames=4&delay=20")
        self.assertTrue(body.startswith(b"GIF89a"))
        self.assertEqual(body.count(b"\x21\xf9\x04\x00\x14\x00"), 4)

    def test_short_and_huge_bodies(self):
        response, body = self.connect_and_read("/pictures/short.png")
        self.assertEqual(response.getheader("Content-Length"), "1000")
        self.assertEqual(len(body), 300)
        response, _ = self.connect_and_read("/pictures/huge.png", read=False)
        self.assertEqual(int(response.getheader("Content-Length")), 9 * 1024 * 1024)

    def test_slow_body_trickles(self):
        conn = self.connect()
        conn.request("GET", "/pictures/slow.png")
        response = conn.getresponse()
        start = time.monotonic()
        piece = response.read1(100)
        self.assertEqual(response.status, 200)
        self.assertTrue(piece)
        self.assertLess(time.monotonic() - start, 5)

    def test_delay(self):
        start = time.monotonic()
        response, _ = self.request("GET", "/pictures/png/00ff00?delay_ms=300")
        self.assertEqual(response.status, 200)
        self.assertGreaterEqual(time.monotonic() - start, 0.3)

    def connect_and_read(self, path, read=True):
        conn = self.connect()
        conn.request("GET", path)
        response = conn.getresponse()
        body = b""
        if read:
            try:
                body = response.read()
            except http.client.IncompleteRead as cut:
                body = cut.partial
        return response, body


if __name__ == "__main__":
    unittest.main()
