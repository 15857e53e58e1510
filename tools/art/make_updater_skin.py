#!/usr/bin/env python3
"""Draws the updater's skin pictures (original artwork) and writes its skin text.

Writes into updater/skin/:
    mainbg.png   600 x 300  the splash background
    running.gif  330 x 1    the running line, an animated highlight
    close.png    80 x 15    the close button: normal, hover, pressed and
                            disabled side by side, with transparency
    flash.png    600 x 300  the splash picture shipped beside the updater
    newui.xml               the skin text
Standard library only: PNG through zlib and struct, GIF through the LZW
encoder below. Every picture is decoded again and compared with what was
drawn before the script ends. Run from the repository root:
    python3 tools/art/make_updater_skin.py [OUTPUT_DIR]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 600, 300

# Where the skin puts its controls (see newui.xml below): the running line
# at y 265, x 135..464, and the white status text in y 270..289, x 150..449.
LINE_Y, LINE_X0, LINE_W = 265, 135, 330
BAND_TOP = 248
BAND = (9, 30, 52)  # the dark band behind the status text, in both pictures

SKIN_XML = """<?xml version="1.0" encoding="UTF-8"?>
<ROOT>
    <FONTS>
        <FONT NAME="微软雅黑" SIZE="12" BOLD="FALSE" UNDERLINE="FALSE" ITALIC="FALSE"/>
        <FONT NAME="微软雅黑" SIZE="14" BOLD="FALSE" UNDERLINE="FALSE" ITALIC="FALSE"/>
    </FONTS>
    <MAIN TYPE="APPWINDOW" APPNAME="Norvix自助宽带客户端升级" BGFILE="mainbg.png" BGCOLOR="#FFFFFFFF" SIZE="600,300" GRID="10,107,10,26" MOVE="TRUE" RESIZE="FALSE" ROUND="4,4" TITLE="" ICON_BGFILE="" VISIBLE="TRUE" REGION="CQN">
        <BUTTON_CLOSE TYPE="BUTTON" BGFILE="close.png" BGCOUNT="4" POSITION="0,3,8,0" SIZE="20,15" TITLE="" SELECT="FALSE" BGCOLOR="#00000000"/>
        <STATIC_MSG TYPE="STATIC" TITLE="检查新版本" POSITION="0,270,0,0" SIZE="300,20" TITLE_FONT="1" TITLE_COLOR="#FFFFFFFF" TITLE_ALIGN="CENTER" BGFILE="" BGCOLOR="#00000000"/>
        <STATIC_PROCESS TYPE="STATICGIF" BGFILE="running.gif" POSITION="0,265,0,0" SIZE="330,1" TITLE="" BGCOLOR="#00000000"/>
    </MAIN>
</ROOT>
"""

# What the updater expects of its skin, element by element (the text above
# writes every other attribute with its default value).
SKIN_EXPECTED = {
    "FONT": [{"NAME": "微软雅黑", "SIZE": "12"}, {"NAME": "微软雅黑", "SIZE": "14"}],
    "MAIN": {"TYPE": "APPWINDOW", "APPNAME": "Norvix自助宽带客户端升级", "BGFILE": "mainbg.png",
             "BGCOLOR": "#FFFFFFFF", "SIZE": "600,300", "GRID": "10,107,10,26", "MOVE": "TRUE",
             "RESIZE": "FALSE", "ROUND": "4,4", "TITLE": "", "ICON_BGFILE": "",
             "VISIBLE": "TRUE"},
    "BUTTON_CLOSE": {"TYPE": "BUTTON", "BGFILE": "close.png", "BGCOUNT": "4",
                     "POSITION": "0,3,8,0", "SIZE": "20,15"},
    "STATIC_MSG": {"TYPE": "STATIC", "TITLE": "检查新版本", "POSITION": "0,270,0,0",
                   "SIZE": "300,20", "TITLE_FONT": "1", "TITLE_COLOR": "#FFFFFFFF",
                   "TITLE_ALIGN": "CENTER"},
    "STATIC_PROCESS": {"TYPE": "STATICGIF", "BGFILE": "running.gif", "POSITION": "0,265,0,0",
                       "SIZE": "330,1"},
}


def read_skin(text):
    """The element tree of a skin text as the engine's reader builds it
    (single pass; names end at a space, ">" or "/>"; the declaration stays
    open and its child becomes the root): (name, attributes, children)."""
    root, current, i = None, None, 0
    parents = {}
    while i < len(text):
        if text[i] != "<":
            i += 1
            continue
        if text[i + 1] == "/":
            i = text.index(">", i) + 1
            current = parents.get(id(current))
            continue
        j = i + 1
        while text[j] not in " >" and text[j:j + 2] != "/>":
            j += 1
        element = (text[i + 1:j], [], [])
        if current is not None:
            if current[0].lower() == "?xml":
                root = element
            else:
                current[2].append(element)
            parents[id(element)] = current
        elif root is None:
            root = element
        k = j
        while True:
            at, mark = min((text.find(m, k), m) for m in ("=", ">", "/>") if text.find(m, k) >= 0)
            if mark == "=":
                end = text.index('"', at + 2)
                value = text[at + 2:end].replace("\\n", "\n").replace("\\N", "\n")
                element[1].append((text[k:at].strip(), value))
                k = end + 1
                continue
            if mark == "/>":
                i, current = at + 2, parents.get(id(element))
            else:
                i, current = at + 1, element
            break
    return root


def check_skin(text):
    root = read_skin(text)
    assert root and root[0] == "ROOT", "the root must be ROOT"
    found = {}

    def walk(element, path):
        found.setdefault(element[0], []).append((path, dict(element[1])))
        for child in element[2]:
            walk(child, path + "/" + child[0])
    walk(root, "ROOT")
    fonts = [attrs for path, attrs in found["FONT"] if path == "ROOT/FONTS/FONT"]
    assert len(fonts) == 2
    for attrs, expected in zip(fonts, SKIN_EXPECTED["FONT"]):
        assert all(attrs.get(k) == v for k, v in expected.items()), attrs
        assert all(attrs.get(k) == "FALSE" for k in ("BOLD", "UNDERLINE", "ITALIC"))
    paths = {"MAIN": "ROOT/MAIN", "BUTTON_CLOSE": "ROOT/MAIN/BUTTON_CLOSE",
             "STATIC_MSG": "ROOT/MAIN/STATIC_MSG", "STATIC_PROCESS": "ROOT/MAIN/STATIC_PROCESS"}
    for name, path in paths.items():
        [(where, attrs)] = found[name]
        assert where == path, (name, where)
        for key, value in SKIN_EXPECTED[name].items():
            assert attrs.get(key) == value, (name, key, attrs.get(key))
        defaults = {"", "0", "FALSE", "#00000000", "0,0", "0,0,0,0"}
        for key, value in attrs.items():
            assert key in SKIN_EXPECTED[name] or key == "REGION" or value in defaults, (name, key)


# -- drawing ---------------------------------------------------------------

def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


class Canvas:
    """RGB floats, with anti-aliased shapes given by distance functions."""

    def __init__(self, width, height, paint):
        self.width, self.height = width, height
        self.px = [[paint(x, y) for x in range(width)] for y in range(height)]

    def shade(self, box, coverage_colour):
        """For each pixel of box (x0, y0, x1, y1), coverage_colour(x, y) gives
        (coverage 0..1, colour) or None."""
        x0, y0, x1, y1 = (int(max(0, box[0])), int(max(0, box[1])),
                          int(min(self.width, box[2])), int(min(self.height, box[3])))
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                hit = coverage_colour(x + 0.5, y + 0.5)
                if hit and hit[0] > 0:
                    row[x] = mix(row[x], hit[1], min(1.0, hit[0]))

    def rgb_rows(self):
        return [bytes(max(0, min(255, int(round(c)))) for p in row for c in p)
                for row in self.px]


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def arc_dist(px, py, cx, cy, r, a0, a1):
    """Distance to the arc of radius r around (cx, cy) from angle a0 to a1
    (degrees, counter-clockwise, y pointing up as on paper)."""
    ang = math.degrees(math.atan2(cy - py, px - cx))
    span = (a1 - a0) % 360 or 360
    if (ang - a0) % 360 <= span:
        return abs(math.hypot(px - cx, py - cy) - r)
    ends = []
    for a in (a0, a1):
        ex, ey = cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))
        ends.append(math.hypot(px - ex, py - ey))
    return min(ends)


class Strokes:
    """Round-capped strokes of one width: segments, arcs and dots."""

    def __init__(self, half_width):
        self.half = half_width
        self.items = []
        self.box = [1e9, 1e9, -1e9, -1e9]

    def _grow(self, x0, y0, x1, y1):
        pad = self.half + 2
        self.box = [min(self.box[0], x0 - pad), min(self.box[1], y0 - pad),
                    max(self.box[2], x1 + pad), max(self.box[3], y1 + pad)]

    def line(self, ax, ay, bx, by):
        self.items.append(("l", ax, ay, bx, by))
        self._grow(min(ax, bx), min(ay, by), max(ax, bx), max(ay, by))

    def arc(self, cx, cy, r, a0, a1):
        self.items.append(("a", cx, cy, r, a0, a1))
        self._grow(cx - r, cy - r, cx + r, cy + r)

    def dot(self, cx, cy, r):
        self.items.append(("d", cx, cy, r))
        self._grow(cx - r, cy - r, cx + r, cy + r)

    def coverage(self, x, y):
        best = 1e9
        for item in self.items:
            if item[0] == "l":
                d = seg_dist(x, y, *item[1:]) - self.half
            elif item[0] == "a":
                d = arc_dist(x, y, *item[1:]) - self.half
            else:
                d = math.hypot(x - item[1], y - item[2]) - item[3]
            best = min(best, d)
        return max(0.0, min(1.0, 0.5 - best))


def wordmark(left, baseline, cap, weight=0.15):
    """The name "Norvix" in a rounded geometric hand, cap height `cap`
    pixels, its baseline at `baseline`; returns the strokes and the width."""
    s = cap * weight / 2          # half the stroke width
    xh = cap * 0.70               # x-height
    gap = cap * 0.17              # space between letters
    strokes = Strokes(s)
    x = left + s

    def Y(v):                      # glyph units (up from the baseline) -> pixels
        return baseline - v

    # N
    w = cap * 0.74
    strokes.line(x, Y(0), x, Y(cap - s))
    strokes.line(x, Y(cap - s), x + w, Y(0))
    strokes.line(x + w, Y(0), x + w, Y(cap - s))
    x += w + 2 * s + gap
    # o
    r = xh / 2 - s
    strokes.arc(x + r, Y(xh / 2), r, 0, 360)
    x += 2 * r + 2 * s + gap
    # r
    rr = cap * 0.30
    strokes.line(x, Y(0), x, Y(xh - s - rr))
    strokes.arc(x + rr, Y(xh - s - rr), rr, 45, 180)
    x += rr * (1 + math.cos(math.radians(45))) + 2 * s + gap * 0.8
    # v
    w = cap * 0.62
    strokes.line(x, Y(xh - s), x + w / 2, Y(0))
    strokes.line(x + w / 2, Y(0), x + w, Y(xh - s))
    x += w + 2 * s + gap
    # i
    strokes.line(x, Y(0), x, Y(xh - s))
    strokes.dot(x, Y(xh + cap * 0.20), s * 1.2)
    x += 2 * s + gap
    # x
    w = cap * 0.60
    strokes.line(x, Y(0), x + w, Y(xh - s))
    strokes.line(x, Y(xh - s), x + w, Y(0))
    x += w + s
    return strokes, x - left


def draw_band(canvas, accent):
    """The dark band at the bottom with a groove for the running line."""
    def band(x, y):
        if y < BAND_TOP:
            return None
        colour = BAND
        if BAND_TOP <= y < BAND_TOP + 1:
            return 1.0, accent
        if int(y) == LINE_Y and LINE_X0 <= x < LINE_X0 + LINE_W:
            colour = mix(BAND, accent, 0.22)
        return 1.0, colour
    canvas.shade((0, BAND_TOP, WIDTH, HEIGHT), band)


def draw_mainbg():
    top, bottom, glow = hexrgb("#0e2c4e"), hexrgb("#0b4170"), hexrgb("#2a7cc0")

    def paint(x, y):
        colour = mix(top, bottom, y / HEIGHT)
        d = math.hypot((x - 470) / 1.4, y - 95) / 300
        return mix(colour, glow, max(0.0, 1.0 - d) ** 2 * 0.55)

    canvas = Canvas(WIDTH, HEIGHT, paint)

    # Flowing lines across the picture: the line to the customer's home.
    cyan = hexrgb("#5fd0ff")
    waves = [(205, 14, 0.011, 0.0, 0.30), (214, 18, 0.009, 1.3, 0.22),
             (224, 11, 0.014, 2.4, 0.16), (196, 22, 0.007, 3.1, 0.12)]
    tables = []
    for base, amp, k, phase, alpha in waves:
        ys = [base + amp * math.sin(k * x + phase) - 40 * (x / WIDTH) ** 2 for x in range(WIDTH)]
        slopes = [amp * k * math.cos(k * x + phase) - 80 * x / WIDTH ** 2 for x in range(WIDTH)]
        tables.append((ys, slopes, alpha))

    def wave(x, y):
        xi = int(x)
        best = 0.0
        for ys, slopes, alpha in tables:
            d = abs(y - ys[xi]) / math.sqrt(1 + slopes[xi] ** 2)
            fade = min(1.0, x / 120) * min(1.0, (WIDTH - x) / 60)
            best = max(best, max(0.0, min(1.0, 1.1 - d)) * alpha * fade)
        return best, cyan
    canvas.shade((0, 140, WIDTH, BAND_TOP), wave)

    # The mark, a speed gauge, and the name beside it, centred as a group.
    r, cap, gap = 46, 52, 26
    _, name_width = wordmark(0, 0, cap)
    cx, cy = (WIDTH - (2 * r + 12 + gap + name_width)) / 2 + r + 6, 118
    ring = Strokes(5.5)
    ring.arc(cx, cy, r, -30, 210)
    canvas.shade(ring.box, lambda x, y: (ring.coverage(x, y), hexrgb("#ffffff")))
    needle = Strokes(3.5)
    angle = math.radians(48)
    needle.line(cx, cy, cx + r * 0.78 * math.cos(angle), cy - r * 0.78 * math.sin(angle))
    needle.dot(cx, cy, 8)
    canvas.shade(needle.box, lambda x, y: (needle.coverage(x, y), hexrgb("#ffb238")))
    ticks = Strokes(1.2)
    for a in range(-10, 200, 30):
        ca, sa = math.cos(math.radians(a)), -math.sin(math.radians(a))
        ticks.line(cx + (r - 16) * ca, cy + (r - 16) * sa, cx + (r - 11) * ca, cy + (r - 11) * sa)
    canvas.shade(ticks.box, lambda x, y: (ticks.coverage(x, y) * 0.8, hexrgb("#bfe8ff")))

    left = cx + r + 6 + gap
    name, width = wordmark(left, 140, cap)
    canvas.shade(name.box, lambda x, y: (name.coverage(x, y), hexrgb("#ffffff")))
    rule = Strokes(1.0)
    rule.line(left + 2, 164, left + width, 164)
    canvas.shade(rule.box, lambda x, y: (rule.coverage(x, y) * 0.6, cyan))

    draw_band(canvas, mix(BAND, cyan, 0.5))
    return canvas


def draw_flash():
    sky_top, sky_bottom = hexrgb("#f4f9fe"), hexrgb("#cfe3f5")

    def paint(x, y):
        return mix(sky_top, sky_bottom, (y / HEIGHT) ** 1.3)

    canvas = Canvas(WIDTH, HEIGHT, paint)

    # Two tapered swooshes rising under the name, in two tones.
    orange, amber = hexrgb("#ff8a1f"), hexrgb("#ffc04a")
    swooshes = []
    for x0, x1, y0, y1, bow, half, colour in ((70, 560, 226, 184, 16, 4.5, orange),
                                              (150, 600, 236, 200, 10, 2.2, amber)):
        ys, slopes, widths = [], [], []
        for x in range(WIDTH):
            t = (x - x0) / (x1 - x0)
            ys.append(y0 + (y1 - y0) * t + bow * math.sin(math.pi * t))
            slopes.append((y1 - y0) / (x1 - x0) + bow * math.pi / (x1 - x0) * math.cos(math.pi * t))
            widths.append(half * math.sin(math.pi * t) if 0 <= t <= 1 else -1)
        swooshes.append((ys, slopes, widths, colour))

    def swoosh(x, y):
        xi, best = int(x), None
        for ys, slopes, widths, colour in swooshes:
            d = abs(y - ys[xi]) / math.sqrt(1 + slopes[xi] ** 2) - widths[xi]
            cover = max(0.0, min(1.0, 0.5 - d))
            if cover > 0 and (best is None or cover > best[0]):
                best = (cover, colour)
        return best
    canvas.shade((0, 150, WIDTH, BAND_TOP), swoosh)

    # Faint circles behind the name.
    def rings(x, y):
        d = math.hypot(x - 300, y - 104)
        if d > 190:
            return None
        wave = 0.5 + 0.5 * math.cos(d / 9.0)
        return wave * 0.07 * (1 - d / 190), hexrgb("#1d6fb8")
    canvas.shade((100, 0, 500, BAND_TOP), rings)

    # The name, centred, in deep blue fading to a lighter blue at its foot.
    navy, blue = hexrgb("#0d2f57"), hexrgb("#1f6fc0")
    _, width = wordmark(0, 0, 84)
    left = (WIDTH - (width + 26 + 36)) / 2  # the name and the bars after it
    name, _ = wordmark(left, 150, 84)
    canvas.shade(name.box, lambda x, y: (name.coverage(x, y),
                                         mix(navy, blue, max(0.0, min(1.0, (y - 72) / 80)))))
    # Orange dot of the i, drawn again over the blue one.
    dot = Strokes(0)
    item = next(i for i in name.items if i[0] == "d")
    dot.dot(item[1], item[2], item[3])
    canvas.shade(dot.box, lambda x, y: (dot.coverage(x, y), orange))

    # Three rising bars to the right of the name: a signal.
    bars = Strokes(4)
    bx = left + width + 26
    for i, h in enumerate((16, 30, 46)):
        bars.line(bx + i * 14, 150 - 4, bx + i * 14, 150 - h)
    canvas.shade(bars.box, lambda x, y: (bars.coverage(x, y), orange))

    draw_band(canvas, orange)
    return canvas


def running_frames(count=16):
    """Palette indices of the running line: a soft highlight that sweeps
    from left to right over a dim track, one list per frame."""
    levels = 64
    frames = []
    travel = LINE_W + 160
    for f in range(count):
        centre = -80 + travel * f / count
        row = []
        for x in range(LINE_W):
            t = math.exp(-((x - centre) / 34.0) ** 2)
            t = 0.12 + 0.88 * t
            row.append(min(levels - 1, int(round(t * (levels - 1)))))
        frames.append(row)
    base, glow, white = BAND, hexrgb("#36b8ff"), hexrgb("#ffffff")
    palette = []
    for i in range(levels):
        t = i / (levels - 1)
        if t <= 0.75:
            colour = mix(base, glow, t / 0.75)
        else:
            colour = mix(glow, white, (t - 0.75) / 0.25)
        palette.append(tuple(int(round(c)) for c in colour))
    return palette, frames


CLOSE_W, CLOSE_H, CLOSE_FRAMES = 20, 15, 4  # BUTTON_CLOSE: SIZE 20,15, BGCOUNT 4


def rounded_box_dist(x, y, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    qx = abs(x - cx) - ((x1 - x0) / 2 - r)
    qy = abs(y - cy) - ((y1 - y0) / 2 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def over(dst, colour, alpha):
    """`colour` with `alpha` composited over the RGBA pixel `dst`."""
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mixed = [(c * alpha + d * a * (1 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    return (*mixed, out_a)


def draw_close():
    """The close button's four frames side by side, RGBA rows. Each frame is
    a rounded plate behind a white cross: a dim plate that reads on the light
    splash picture and on the dark background alike, red under the mouse,
    deeper red pressed, and a faint grey cross without plate when disabled."""
    frames = [((13, 38, 66), 0.45, (255, 255, 255), 1.0),    # normal
              ((214, 64, 48), 1.0, (255, 255, 255), 1.0),    # hover
              ((160, 40, 28), 1.0, (235, 235, 235), 1.0),    # pressed
              (None, 0.0, (150, 160, 170), 0.6)]             # disabled
    cross = Strokes(1.0)
    cx, cy, arm = CLOSE_W / 2, CLOSE_H / 2, 3.6
    cross.line(cx - arm, cy - arm, cx + arm, cy + arm)
    cross.line(cx - arm, cy + arm, cx + arm, cy - arm)
    rows = []
    for y in range(CLOSE_H):
        row = []
        for frame in frames:
            plate, plate_alpha, ink, ink_alpha = frame
            for x in range(CLOSE_W):
                px, py = x + 0.5, y + 0.5
                pixel = (0.0, 0.0, 0.0, 0.0)
                if plate is not None:
                    d = rounded_box_dist(px, py, 1, 1, CLOSE_W - 1, CLOSE_H - 1, 3)
                    cover = max(0.0, min(1.0, 0.5 - d))
                    if cover > 0:
                        pixel = over(pixel, plate, plate_alpha * cover)
                cover = cross.coverage(px, py)
                if cover > 0:
                    pixel = over(pixel, ink, ink_alpha * cover)
                row.append(pixel)
        rows.append(bytes(max(0, min(255, int(round(c * 255 if i == 3 else c))))
                          for p in row for i, c in enumerate(p)))
    return rows


# -- PNG -------------------------------------------------------------------

def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def _filter_row(kind, row, prev, bpp):
    out = bytearray(len(row))
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]
        out[i] = (v - pred) & 0xFF
    return bytes(out)


def encode_png(width, height, rows, alpha=False):
    """An RGB PNG of `rows` (bytes, 3 per pixel; RGBA and 4 with `alpha`);
    each row gets the filter with the smallest sum of absolute differences."""
    bpp = 4 if alpha else 3
    prev = bytes(width * bpp)
    raw = bytearray()
    for row in rows:
        best = None
        for kind in range(5):
            filtered = _filter_row(kind, row, prev, bpp)
            score = sum(v if v < 128 else 256 - v for v in filtered)
            if best is None or score < best[0]:
                best = (score, kind, filtered)
        raw += bytes([best[1]]) + best[2]
        prev = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header)
            + _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b""))


def decode_png(data):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG as written above."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        assert struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0] == \
            zlib.crc32(kind + body), "bad chunk CRC"
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6)
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        out = bytearray(stride)
        for i in range(stride):
            a = out[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]
            out[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(out))
        prev = out
    return width, height, rows


# -- GIF -------------------------------------------------------------------

def lzw_encode(indices, min_size):
    """GIF LZW: variable-length codes, least significant bit first."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    bits = bytearray()
    acc = nacc = 0

    def emit(code, size):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += size
        while nacc >= 8:
            bits.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    def reset():
        return {(None, i): i for i in range(clear)}, eoi + 1, min_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = None
    for k in indices:
        if (prefix, k) in table:
            prefix = table[(prefix, k)]
            continue
        emit(prefix, size)
        # The decoder learns each code one step later, so the width grows
        # once the code about to be assigned no longer fits.
        if next_code >= (1 << size) and size < 12:
            size += 1
        if next_code < 4096:
            table[(prefix, k)] = next_code
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = table[(None, k)]
    if prefix is not None:
        emit(prefix, size)
    emit(eoi, size)
    if nacc:
        bits.append(acc & 0xFF)
    return bytes(bits)


def lzw_decode(data, min_size, count):
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    pos = acc = nacc = 0
    out = []
    table = size = next_code = None
    prev = None
    while True:
        if table is None:
            table = [[i] for i in range(clear)] + [[], []]
            size, next_code, prev = min_size + 1, eoi + 1, None
        while nacc < size:
            if pos >= len(data):
                raise ValueError("LZW data ends without the end code")
            acc |= data[pos] << nacc
            pos += 1
            nacc += 8
        code = acc & ((1 << size) - 1)
        acc >>= size
        nacc -= size
        if code == clear:
            table = None
            continue
        if code == eoi:
            break
        if prev is None:
            entry = table[code]
        else:
            if code < next_code:
                entry = table[code]
                new = table[prev] + entry[:1]
            elif code == next_code:
                entry = new = table[prev] + table[prev][:1]
            else:
                raise ValueError(f"LZW code {code} out of sequence")
            if next_code < 4096:
                if next_code < len(table):
                    table[next_code] = new
                else:
                    table.append(new)
                next_code += 1
                if next_code >= (1 << size) and size < 12:
                    size += 1
        out.extend(entry)
        prev = code
    if len(out) != count:
        raise ValueError(f"{len(out)} pixels decoded, {count} expected")
    return out


def _sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                    for i in range(0, len(data), 255)) + b"\x00"


def encode_gif(width, height, palette, frames, delay_cs):
    """An animated GIF that loops for ever; every frame is a full picture."""
    depth = max(1, (len(palette) - 1).bit_length())
    table = b"".join(bytes(c) for c in palette) + bytes(3 * ((1 << depth) - len(palette)))
    min_size = max(2, depth)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | (depth - 1) << 4 | (depth - 1), 0, 0)
    out += table
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        out += b"\x21\xf9\x04" + struct.pack("<BHB", 1 << 2, delay_cs, 0) + b"\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += bytes([min_size]) + _sub_blocks(lzw_encode(frame, min_size))
    out += b"\x3b"
    return bytes(out)


def decode_gif(data):
    """(width, height, palette, frames, delays, loops) of a GIF with a global
    colour table, as written above."""
    assert data[:6] in (b"GIF89a", b"GIF87a"), "not a GIF"
    width, height, flags = struct.unpack("<HHB", data[6:11])
    pos = 13
    palette = []
    if flags & 0x80:
        n = 2 << (flags & 7)
        palette = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(n)]
        pos += 3 * n
    frames, delays, loops, delay = [], [], False, 0

    def blocks(at):
        chunks = []
        while data[at]:
            chunks.append(data[at + 1:at + 1 + data[at]])
            at += 1 + data[at]
        return b"".join(chunks), at + 1

    while True:
        kind = data[pos]
        if kind == 0x3B:
            break
        if kind == 0x21:
            label = data[pos + 1]
            body, pos = blocks(pos + 2)
            if label == 0xF9:
                delay = struct.unpack("<H", body[1:3])[0]
            elif label == 0xFF and body.startswith(b"NETSCAPE2.0"):
                loops = True
        elif kind == 0x2C:
            x, y, w, h, f = struct.unpack("<HHHHB", data[pos + 1:pos + 10])
            assert (x, y, w, h) == (0, 0, width, height) and not f & 0x80
            min_size = data[pos + 10]
            body, pos = blocks(pos + 11)
            frames.append(lzw_decode(body, min_size, w * h))
            delays.append(delay)
        else:
            raise ValueError(f"unexpected GIF block 0x{kind:02x}")
    return width, height, palette, frames, delays, loops


# -- main ------------------------------------------------------------------

def self_check_lzw():
    import random
    rng = random.Random(7)
    cases = [[0], [1, 1, 1, 1], list(range(64)) * 3,
             [rng.randrange(64) for _ in range(20000)],        # table full: clears
             [rng.randrange(4) for _ in range(5000)]]
    for data in cases:
        for min_size in (2, 6):
            if max(data) < (1 << min_size):
                assert lzw_decode(lzw_encode(data, min_size), min_size, len(data)) == data


def main(argv):
    root = Path(__file__).resolve().parents[2]
    out_dir = Path(argv[1]) if len(argv) > 1 else root / "updater" / "skin"
    out_dir.mkdir(parents=True, exist_ok=True)
    self_check_lzw()

    for name, draw in (("mainbg.png", draw_mainbg), ("flash.png", draw_flash)):
        rows = draw().rgb_rows()
        data = encode_png(WIDTH, HEIGHT, rows)
        assert decode_png(data) == (WIDTH, HEIGHT, rows), name
        (out_dir / name).write_bytes(data)
        print(f"{name}: {WIDTH} x {HEIGHT}, {len(data)} bytes")

    rows = draw_close()
    data = encode_png(CLOSE_W * CLOSE_FRAMES, CLOSE_H, rows, alpha=True)
    assert decode_png(data) == (CLOSE_W * CLOSE_FRAMES, CLOSE_H, rows), "close.png"
    (out_dir / "close.png").write_bytes(data)
    print(f"close.png: {CLOSE_W * CLOSE_FRAMES} x {CLOSE_H}, {len(data)} bytes")

    palette, frames = running_frames()
    data = encode_gif(LINE_W, 1, palette, frames, 7)
    width, height, decoded_palette, decoded, delays, loops = decode_gif(data)
    assert (width, height, loops) == (LINE_W, 1, True)
    assert decoded == frames and delays == [7] * len(frames)
    assert decoded_palette[:len(palette)] == palette
    (out_dir / "running.gif").write_bytes(data)
    print(f"running.gif: {LINE_W} x 1, {len(frames)} frames, {len(data)} bytes")

    check_skin(SKIN_XML.encode("utf-8").decode("utf-8"))
    (out_dir / "newui.xml").write_bytes(SKIN_XML.encode("utf-8"))
    print("newui.xml written")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
