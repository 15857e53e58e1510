#!/usr/bin/env python3
"""Draws the project's program icons (original artwork) as .ico files.

Each icon holds 16, 32 and 48 pixel images as 32-bit DIBs, which every
Windows version and Wine load. Run from the repository root:
    python3 tools/art/make_icons.py
"""
import math
import struct
import sys
from pathlib import Path


def _rounded_square(size, bg, mark):
    """Rows of RGBA: a rounded square of colour bg, with mark(x, y, c)
    giving the colour of a pixel inside it (None keeps bg)."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    r_corner = size * 0.22
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            dx = max(abs(x - c) - (c - r_corner), 0)
            dy = max(abs(y - c) - (c - r_corner), 0)
            if dx * dx + dy * dy > r_corner * r_corner:
                continue
            px[y][x] = mark(x, y, c) or bg
    return px


def _gauge(size, bg, fg, needle):
    """A round speed gauge on a rounded square: the speed tester."""
    def mark(x, y, c):
        colour = None
        d = math.hypot(x - c, y - c * 1.1)
        ang = math.degrees(math.atan2(c * 1.1 - y, x - c))
        ring_out, ring_in = size * 0.40, size * 0.30
        if ring_in <= d <= ring_out and -20 <= ang <= 200:
            colour = fg
        # needle pointing up-right
        nx, ny = math.cos(math.radians(50)), -math.sin(math.radians(50))
        t = (x - c) * nx + (y - c * 1.1) * ny
        perp = abs((x - c) * ny - (y - c * 1.1) * nx)
        if 0 <= t <= size * 0.36 and perp <= max(size * 0.05, 0.8):
            colour = needle
        if d <= size * 0.08:
            colour = needle
        return colour
    return _rounded_square(size, bg, mark)


def _arrow(size, bg, fg):
    """A downward arrow into a tray on a rounded square: the updater."""
    def mark(x, y, c):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        shaft = abs(u - 0.5) <= 0.09 and 0.16 <= v <= 0.52
        head = 0.46 <= v <= 0.70 and abs(u - 0.5) <= (0.70 - v) * 1.05
        tray = (0.76 <= v <= 0.84 and 0.20 <= u <= 0.80) or \
               (0.62 <= v <= 0.84 and (0.20 <= u <= 0.28 or 0.72 <= u <= 0.80))
        return fg if shaft or head or tray else None
    return _rounded_square(size, bg, mark)


def _dib(px):
    size = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b""
    for row in reversed(px):  # bottom-up
        rows += b"".join(struct.pack("BBBB", b, g, r, a) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_stride * size)  # alpha channel decides
    return header + rows + mask


def write_ico(path, draw):
    images = [(s, _dib(draw(s))) for s in (16, 32, 48)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    Path(path).write_bytes(out)


def main():
    root = Path(__file__).resolve().parents[2]
    blue, white, orange = (31, 111, 197, 255), (255, 255, 255, 255), (255, 160, 40, 255)
    green = (40, 150, 90, 255)
    write_ico(root / "tester/res/TarvoTest.ico", lambda s: _gauge(s, blue, white, orange))
    write_ico(root / "tools/hoststub/Tarvo.ico", lambda s: _gauge(s, green, white, white))
    teal = (20, 130, 150, 255)
    write_ico(root / "updater/res/update.ico", lambda s: _arrow(s, teal, white))
    return 0


if __name__ == "__main__":
    sys.exit(main())
