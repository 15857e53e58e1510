"""Pictures and small pages for the skin engine's picture rotator and browser.

Every picture is drawn when it is asked for; nothing is read from disk.

| Path | Answer |
| --- | --- |
| /pictures/png/RRGGBB[/LABEL]?w=W&h=H | a W x H PNG (default 120 x 60) in that colour, with a darker frame and a diagonal stripe so that position and cropping show |
| /pictures/anim.gif[?frames=N&delay=CS] | an animated GIF of N frames (default 3), CS hundredths of a second each (default 10) |
| /pictures/broken.png | a PNG signature followed by garbage (does not decode) |
| /pictures/status/CODE | that status with a short text body |
| /pictures/short.png | declares 1000 bytes, sends 300 of a PNG, closes |
| /pictures/huge.png | 9 MiB (more than a rotator accepts), with Content-Length |
| /pictures/slow.png | 100 bytes every 50 ms, chunked, for up to 60 s |
| /pictures/stall.png | headers and 10 bytes, then nothing for 60 s |
| /pages/NAME | a small HTML page titled NAME |

Every picture path takes `delay_ms=N` (wait before answering).
"""
import struct
import time
import zlib

from .server import Response, Service


def png(width, height, rgb):
    """A W x H RGB PNG: the colour, a frame of a darker shade and a stripe."""
    r, g, b = rgb
    dark = (r // 2, g // 2, b // 2)
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            edge = x < 3 or y < 3 or x >= width - 3 or y >= height - 3
            stripe = height > 0 and abs(x * height // max(width, 1) - y) < 2
            row += bytes(dark if edge or stripe else (r, g, b))
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def animated_gif(frames, delay_cs, width=16, height=16):
    """Each frame one flat colour of a four-colour palette; every code is
    preceded by a clear code, so the LZW stream needs no dictionary."""
    palette = bytes([255, 0, 0, 0, 160, 0, 0, 0, 255, 255, 200, 0])
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + palette)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for n in range(frames):
        out += b"\x21\xf9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
        codes = []
        for _ in range(width * height):
            codes += [4, n % 4]
        codes.append(5)
        bits, nbits, data = 0, 0, bytearray()
        for code in codes:
            bits |= code << nbits
            nbits += 3
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            data.append(bits & 0xFF)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out += b"\x00"
    out += b"\x3b"
    return bytes(out)


def _int(query, name, default, low, high):
    try:
        value = int(query.get(name, [default])[0])
    except ValueError:
        return None
    return value if low <= value <= high else None


class PictureService(Service):
    name = "pictures"
    prefix = "/pictures/"

    def handle(self, request):
        delay = _int(request.query, "delay_ms", 0, 0, 60000)
        if delay is None:
            return Response.text("bad delay_ms", 400)
        response = self._answer(request)
        if response is not None and delay:
            response.delay_ms = delay
        return response

    def _answer(self, request):
        parts = request.path[len(self.prefix):].split("/")
        kind = parts[0]
        if kind == "png" and len(parts) >= 2:
            colour = parts[1]
            if len(colour) != 6 or any(c not in "0123456789abcdefABCDEF" for c in colour):
                return Response.text("bad colour", 400)
            w = _int(request.query, "w", 120, 1, 2000)
            h = _int(request.query, "h", 60, 1, 2000)
            if w is None or h is None:
                return Response.text("bad size", 400)
            rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
            return Response(headers=[("Content-Type", "image/png")], body=png(w, h, rgb))
        if kind == "anim.gif":
            frames = _int(request.query, "frames", 3, 1, 50)
            delay = _int(request.query, "delay", 10, 0, 1000)
            if frames is None or delay is None:
                return Response.text("bad parameters", 400)
            return Response(headers=[("Content-Type", "image/gif")],
                            body=animated_gif(frames, delay))
        if kind == "broken.png":
            return Response(headers=[("Content-Type", "image/png")],
                            body=b"\x89PNG\r\n\x1a\n" + b"not a picture" * 20)
        if kind == "status" and len(parts) >= 2 and parts[1].isdigit():
            return Response.text(f"status {parts[1]}", int(parts[1]))
        if kind == "short.png":
            start = png(40, 20, (0, 128, 0))
            return Response(stream=iter([(start + bytes(300))[:300]]), content_length=1000)
        if kind == "huge.png":
            size = 9 * 1024 * 1024
            piece = b"\x00" * 65536
            return Response(stream=(piece for _ in range(size // len(piece))),
                            content_length=size)
        if kind == "slow.png":
            def trickle():
                for _ in range(1200):
                    yield b"s" * 100
                    time.sleep(0.05)
            return Response(stream=trickle(), chunked=True)
        if kind == "stall.png":
            def stall():
                yield b"\x89PNG\r\n\x1a\n.."
                time.sleep(60)
            return Response(stream=stall(), content_length=5000)
        return None


class PageService(Service):
    name = "pages"
    prefix = "/pages/"

    def handle(self, request):
        name = request.path[len(self.prefix):] or "index"
        safe = "".join(c for c in name if c.isalnum() or c in "-_.")
        body = (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{safe}</title></head>"
                f"<body><h1>{safe}</h1><p>Norvix test page.</p>"
                f"<button id=\"CallJs\">call</button></body></html>")
        return Response(headers=[("Content-Type", "text/html; charset=utf-8")],
                        body=body.encode("utf-8"))
