#!/usr/bin/env python3
"""Draws the pictures of the skin gallery (original artwork) as small PNG and
GIF files in tools/skingallery/skin/. Standard library only. Run from the
repository root:
    python3 tools/art/make_gallery_skin.py
"""
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parents[1] / "skingallery" / "skin"


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    path.write_bytes(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def rounded(x, y, w, h, r):
    """True inside a w×h rectangle with corner radius r."""
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r


def panel(top, bottom, border, radius):
    def draw(x, y, w, h):
        if not rounded(x, y, w, h, radius):
            return (0, 0, 0, 0)
        if not rounded(x, y, w, h, radius) or x in (0, w - 1) or y in (0, h - 1) or \
                not rounded(x - 1, y - 1, w - 2, h - 2, max(radius - 1, 0)):
            return border + (255,)
        return mix(top, bottom, y / max(h - 1, 1)) + (255,)
    return draw


def strip(path, frame_w, h, painters):
    """Frames side by side, one painter per frame."""
    def pixel(x, y):
        return painters[x // frame_w](x % frame_w, y, frame_w, h)
    png(path, frame_w * len(painters), h, pixel)


def gif(path, w, h, frames, palette, delay):
    """An animated GIF: frames are lists of palette indices; LZW with a clear
    code every 254 pixels keeps every code 9 bits wide."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    pal = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    for rgb in pal:
        out += bytes(rgb)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        out += b"\x21\xF9\x04\x00" + struct.pack("<H", delay) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        out += b"\x08"
        codes = []
        for i, p in enumerate(pixels):
            if i % 254 == 0:
                codes.append(256)
            codes.append(p)
        codes.append(257)
        bits, nbits, data = 0, 0, bytearray()
        for c in codes:
            bits |= c << nbits
            nbits += 9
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
    out += b"\x3B"
    path.write_bytes(bytes(out))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    # Window backgrounds, nine-grid 10,10,10,10.
    png(OUT / "framebg.png", 48, 48,
        lambda x, y: panel((236, 243, 252), (206, 222, 242), (70, 110, 170), 9)(x, y, 48, 48))
    png(OUT / "dlgbg.png", 48, 48,
        lambda x, y: panel((255, 250, 235), (245, 226, 190), (170, 120, 50), 9)(x, y, 48, 48))
    png(OUT / "panebg.png", 24, 24,
        lambda x, y: panel((252, 252, 252), (240, 240, 240), (160, 170, 185), 4)(x, y, 24, 24))
    # Push button: normal, hover, pressed, disabled.
    blue = [((90, 150, 225), (40, 95, 180)), ((120, 180, 245), (60, 125, 210)),
            ((30, 80, 160), (60, 110, 190)), ((200, 200, 200), (170, 170, 170))]
    strip(OUT / "button.png", 32, 28,
          [panel(t, b, (30, 60, 120) if i < 3 else (140, 140, 140), 5) for i, (t, b) in enumerate(blue)])
    # Toggle: four unselected then four selected (green) frames.
    green = [((120, 200, 120), (60, 150, 60)), ((150, 225, 150), (80, 175, 80)),
             ((40, 120, 40), (70, 150, 70)), ((200, 215, 200), (170, 185, 170))]
    strip(OUT / "toggle.png", 32, 28,
          [panel(t, b, (30, 60, 120), 5) for t, b in blue] +
          [panel(t, b, (20, 90, 20), 5) for t, b in green])
    # Icon: a 16×16 round badge per state.
    def badge(color):
        def draw(x, y, w, h):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d > 56:
                return (0, 0, 0, 0)
            if abs(x - 7.5) < 1.5 and 3 <= y <= 12 or abs(y - 7.5) < 1.5 and 3 <= x <= 12:
                return (255, 255, 255, 255)
            return color + (255,)
        return draw
    strip(OUT / "icon.png", 16, 16, [badge(c) for c in
                                      [(230, 120, 30), (250, 160, 60), (180, 80, 10), (160, 160, 160)]])
    # Edit frame: eight states (normal, focus/hover, pressed, disabled, x2).
    edit_borders = [(150, 160, 175), (60, 130, 220), (60, 130, 220), (200, 200, 200)] * 2

    def edit_frame(border):
        def draw(x, y, w, h):
            if not rounded(x, y, w, h, 3):
                return (0, 0, 0, 0)
            if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
                return border + (255,)
            return (255, 255, 255, 255)
        return draw
    strip(OUT / "edit.png", 24, 24, [edit_frame(b) for b in edit_borders])
    # Progress bar background and foreground, nine-grid 4,4,4,4.
    png(OUT / "progbg.png", 24, 16,
        lambda x, y: panel((225, 228, 232), (245, 246, 248), (140, 150, 160), 4)(x, y, 24, 16))

    def fore(x, y):
        stripe = ((x + y) // 4) % 2
        base = (70, 180, 90) if stripe else (95, 205, 110)
        return mix(base, (40, 120, 60), y / 15) + (255,)
    png(OUT / "progfg.png", 24, 16, fore)
    png(OUT / "progfgv.png", 16, 24,
        lambda x, y: mix((250, 170, 60), (220, 90, 30), x / 15) + (255,))
    # Spinner: eight frames of a dot running round a ring, 80 ms each.
    import math
    size = 32
    frames = []
    for f in range(8):
        px = []
        for y in range(size):
            for x in range(size):
                dx, dy = x - 15.5, y - 15.5
                r = math.hypot(dx, dy)
                a = (math.degrees(math.atan2(dy, dx)) + 360) % 360
                idx = 0
                if 9 <= r <= 14:
                    lag = ((f * 45) - a) % 360
                    idx = 1 + min(int(lag // 45), 5)
                px.append(idx)
        frames.append(px)
    palette = [(255, 255, 255), (30, 90, 200), (70, 120, 210), (110, 150, 220),
               (150, 180, 230), (190, 210, 240), (225, 235, 248)]
    gif(OUT / "spinner.gif", size, size, frames, palette, 8)


if __name__ == "__main__":
    main()
