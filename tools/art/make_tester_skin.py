#!/usr/bin/env python3
"""Draws the pictures of the speed tester's skin (original artwork).

No words are drawn: every text of the window is a label of the skin, so the
pictures carry only shapes (the scale pictures carry their tick numbers,
which change with the picture). Buttons are strips of four frames side by
side: normal, hover, pressed, disabled. Files, relative to the output
directory:

| File | Size | Use |
|---|---|---|
| mainbg.png | 623 x 543 | window background; the top 95 px are the caption band |
| logo.png | 40 x 40 | the small logo in the caption band (transparent) |
| btn_close.png | 4 x 30 x 26 | caption close button (white cross, red under the mouse) |
| btn_min.png | 4 x 30 x 26 | caption minimise button |
| btn_start.png | 4 x 150 x 40 | the big start buttons (orange) |
| btn_normal.png | 4 x 100 x 30 | ordinary buttons (blue) |
| btn_return.png | 4 x 80 x 28 | return / close buttons of the sub-pages (light) |
| btn_closeprogram.png | 4 x 20 x 20 | close-program button of a program list item |
| option.png | 2 x 16 x 16 | option box: unchecked, checked |
| option_unchecked.png | 16 x 16 | the unchecked frame alone |
| option_checked.png | 16 x 16 | the checked frame alone |
| progress_back.png | 450 x 16 | testing page bar, track |
| progress_fore.png | 450 x 16 | testing page bar, filled part |
| result_back.png | 450 x 14 | result page bar (range 0-450), track |
| result_fore.png | 450 x 14 | result page bar, filled part |
| busy_back.png | 300 x 10 | server-busy countdown bar, track |
| busy_fore.png | 300 x 10 | server-busy countdown bar, filled part |
| speed_back.png | 150 x 15 | website timing item bar, track (the fill is the level colour) |
| ResultReference20.png | 450 x 30 | result scale up to 20M |
| ResultReference50.png | 450 x 30 | result scale, top relabelled 20M / 50M |
| ResultReference100.png | 450 x 30 | result scale, top relabelled 50M / 100M |
| waiting.gif | 80 x 80, 12 frames | waiting animation (page background composited) |
| Faild.png | 220 x 150 | network error picture (unplugged cable) |
| NoNorvixUser.png | 220 x 150 | out-of-range picture (pin outside the service area) |
| must_input.png | 16 x 16 | marker beside an edit box that must be filled in |
| icon_device.png | 32 x 32 | device list item icon |
| icon_program.png | 20 x 20 | program list item icon |
| level.png | 5 x 10 x 10 | level colour dots: excellent, good, fair, slow, failed |
| httpResult/site.png | 16 x 16 | website list item icon |
| httpResult/close.png | 4 x 16 x 16 | website item delete button |
| httpResult/xtb_01.gif | 12 x 12 | timing state: finished (green tick) |
| httpResult/xtb_02.gif | 12 x 12 | timing state: being timed (blue) |
| httpResult/xtb_03.gif | 12 x 12 | timing state: waiting (grey clock) |
| httpResult/xtb_04.gif | 12 x 12 | timing state: failed (red cross) |

The ticks of the three scale pictures lie where the result bar ends for the
bandwidths they name (x = the bar position, 0-450): 0 at 1, 0.5M at 26.5,
1M at 75.5, 2M at 126.5, 4M at 176.5, 6M at 226.5, 8M at 276.5, 10M at 326.5,
16M at 377.5 and 20M at 426.5; the 50 picture names 377.5 "20M" and 426.5
"50M", the 100 picture 377.5 "50M" and 426.5 "100M".

Standard library only (PNG and GIF writers of make_updater_skin.py); every
file is decoded again and compared with what was drawn. Run from the
repository root:
    python3 tools/art/make_tester_skin.py [OUTPUT_DIR]    (default tester/skin)
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_updater_skin import (Strokes, decode_gif, decode_png, encode_gif,  # noqa: E402
                               encode_png, over, rounded_box_dist, self_check_lzw)

WINDOW_W, WINDOW_H, CAPTION_H = 623, 543, 95

# One palette for the whole window.
HEADER_TOP = (36, 114, 204)
HEADER_BOTTOM = (20, 78, 156)
BODY = (246, 248, 251)
BORDER = (176, 190, 206)
ACCENT = (252, 103, 3)        # the orange of the labels' highlighted numbers
BLUE = (47, 125, 208)
BLUE_DARK = (28, 90, 166)
INK = (57, 82, 101)           # the dark text colour of the labels
GREY = (160, 170, 182)
TRACK = (226, 232, 239)
GREEN = (46, 160, 90)
RED = (214, 64, 48)
WHITE = (255, 255, 255)

CLEAR = (0.0, 0.0, 0.0, 0.0)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Picture:
    """RGBA pixels (colour 0..255, alpha 0..1) with anti-aliased shapes
    given by signed distance functions (negative inside)."""

    def __init__(self, width, height, fill=None):
        self.width, self.height = width, height
        if fill is None:
            self.px = [[CLEAR] * width for _ in range(height)]
        else:
            self.px = [[(*fill(x + 0.5, y + 0.5), 1.0) for x in range(width)]
                       for y in range(height)]

    def shape(self, dist, colour, alpha=1.0, box=None):
        """Paints where dist(x, y) < 0; colour is an RGB or a function of
        (x, y) giving one."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                px, py = x + 0.5, y + 0.5
                cover = max(0.0, min(1.0, 0.5 - dist(px, py)))
                if cover > 0:
                    c = colour(px, py) if callable(colour) else colour
                    row[x] = over(row[x], c, alpha * cover)

    def strokes(self, strokes, colour, alpha=1.0):
        def dist(x, y):
            return 0.5 - strokes.coverage(x, y)
        self.shape(dist, colour, alpha, strokes.box)

    def paste(self, other, left, top):
        for y in range(other.height):
            self.px[top + y][left:left + other.width] = other.px[y]

    def rgba_rows(self):
        return [bytes(max(0, min(255, int(round(c * 255 if i == 3 else c))))
                      for p in row for i, c in enumerate(p)) for row in self.px]


def rbox(x0, y0, x1, y1, r):
    return lambda x, y: rounded_box_dist(x, y, x0, y0, x1, y1, r)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, half):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half


def vgrad(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / max(1e-9, y1 - y0))))


# -- tick numbers: a small stroke hand for 0-9, "." and "M" -----------------

def glyph(strokes, ch, x, base, h):
    """Adds the strokes of ch with its left at x and baseline at base,
    height h pixels; returns the advance."""
    def P(gx, gy):
        return x + gx * h, base - gy * h
    def L(a, b, c, d):
        strokes.line(*P(a, b), *P(c, d))
    def A(cx, cy, r, a0, a1):
        px, py = P(cx, cy)
        strokes.arc(px, py, r * h, a0, a1)
    if ch == "0":
        L(0.02, 0.27, 0.02, 0.73)
        L(0.48, 0.27, 0.48, 0.73)
        A(0.25, 0.73, 0.23, 0, 180)
        A(0.25, 0.27, 0.23, 180, 360)
        width = 0.5
    elif ch == "1":
        L(0.22, 0, 0.22, 1)
        L(0.0, 0.78, 0.22, 1)
        width = 0.3
    elif ch == "2":
        A(0.25, 0.74, 0.23, -40, 165)
        L(0.25 + 0.23 * math.cos(math.radians(-40)), 0.74 + 0.23 * math.sin(math.radians(-40)),
          0.02, 0.0)
        L(0.02, 0.0, 0.5, 0.0)
        width = 0.52
    elif ch == "4":
        L(0.38, 0, 0.38, 1)
        L(0.38, 1, 0.0, 0.3)
        L(0.0, 0.3, 0.52, 0.3)
        width = 0.52
    elif ch == "5":
        L(0.46, 1, 0.08, 1)
        L(0.08, 1, 0.05, 0.55)
        A(0.25, 0.31, 0.25, 210, 130)
        width = 0.5
    elif ch == "6":
        A(0.25, 0.26, 0.24, 0, 360)
        L(0.015, 0.28, 0.34, 1)
        width = 0.5
    elif ch == "8":
        A(0.25, 0.76, 0.2, 0, 360)
        A(0.25, 0.27, 0.25, 0, 360)
        width = 0.5
    elif ch == ".":
        px, py = P(0.06, 0.06)
        strokes.dot(px, py, strokes.half * 1.3)
        width = 0.12
    elif ch == "M":
        L(0, 0, 0, 1)
        L(0, 1, 0.31, 0.3)
        L(0.31, 0.3, 0.62, 1)
        L(0.62, 1, 0.62, 0)
        width = 0.62
    else:
        raise ValueError(ch)
    return width * h


def text_width(text, h, gap):
    probe = Strokes(1)
    return sum(glyph(probe, ch, 0, 0, h) for ch in text) + gap * (len(text) - 1)


def number_strokes(text, centre, base, h, half, lo, hi):
    """Strokes of text centred on x = centre, kept inside [lo, hi]."""
    gap = h * 0.22
    width = text_width(text, h, gap)
    x = min(max(centre - width / 2, lo + half + 0.5), hi - width - half - 0.5)
    strokes = Strokes(half)
    for ch in text:
        x += glyph(strokes, ch, x, base, h) + gap
    return strokes


# -- window background, logo and caption buttons ----------------------------

def draw_mainbg():
    def fill(x, y):
        if y < CAPTION_H:
            colour = mix(HEADER_TOP, HEADER_BOTTOM, y / CAPTION_H)
            glow = max(0.0, 1.0 - math.hypot((x - 520) / 1.6, y + 20) / 260)
            return mix(colour, (92, 170, 240), glow ** 2 * 0.5)
        return mix(BODY, (236, 241, 247), (y - CAPTION_H) / (WINDOW_H - CAPTION_H))
    pic = Picture(WINDOW_W, WINDOW_H, fill)
    # Sweeping speed lines across the right of the caption band.
    for i, (r, alpha) in enumerate(((330, 0.10), (360, 0.07), (395, 0.05), (300, 0.06))):
        pic.shape(ring(470 + 30 * i, 390, r, 1.0), WHITE, alpha, (260, 0, WINDOW_W, CAPTION_H))
    # An orange line under the caption band and a soft shadow below it.
    pic.shape(lambda x, y: abs(y - (CAPTION_H - 1)) - 1.0, ACCENT, 0.9,
              (0, CAPTION_H - 3, WINDOW_W, CAPTION_H + 1))
    for d in range(1, 6):
        y = CAPTION_H + d
        for x in range(WINDOW_W):
            pic.px[y][x] = over(pic.px[y][x], INK, 0.06 * (6 - d) / 5)
    # A thin frame inside the rounded window region.
    pic.shape(lambda x, y: abs(rounded_box_dist(x, y, 0.5, 0.5, WINDOW_W - 0.5, WINDOW_H - 0.5, 5))
              - 0.5, BORDER, 1.0)
    return pic


def draw_logo():
    """A white gauge with an orange needle."""
    pic = Picture(40, 40)
    pic.shape(circle(20, 20, 19), WHITE, 0.18)
    dial = Strokes(1.6)
    dial.arc(20, 22, 13, -30, 210)
    pic.strokes(dial, WHITE)
    ticks = Strokes(0.8)
    for a in (210, 150, 90, 30, -30):
        c, s = math.cos(math.radians(a)), -math.sin(math.radians(a))
        ticks.line(20 + 8.5 * c, 22 + 8.5 * s, 20 + 10.5 * c, 22 + 10.5 * s)
    pic.strokes(ticks, WHITE, 0.9)
    needle = Strokes(1.3)
    a = math.radians(40)
    needle.line(20, 22, 20 + 11 * math.cos(a), 22 - 11 * math.sin(a))
    pic.strokes(needle, ACCENT)
    pic.shape(circle(20, 22, 2.6), ACCENT)
    pic.shape(circle(20, 22, 1.1), WHITE)
    return pic


def strip(frames):
    """Pictures of equal size side by side."""
    w, h = frames[0].width, frames[0].height
    out = Picture(w * len(frames), h)
    for i, frame in enumerate(frames):
        out.paste(frame, i * w, 0)
    return out


def caption_button(w, h, mark):
    """Caption buttons: no plate at rest, a light plate under the mouse (red
    for close), darker pressed, a faint mark disabled."""
    looks = [(None, 0, WHITE, 1.0), ("hover", 0.25, WHITE, 1.0),
             ("pressed", 0.4, (235, 235, 235), 1.0), (None, 0, WHITE, 0.4)]
    frames = []
    for state, plate_alpha, ink, ink_alpha in looks:
        pic = Picture(w, h)
        if state:
            plate = RED if mark == "close" and state == "hover" else \
                (170, 40, 28) if mark == "close" else WHITE
            pic.shape(rbox(1, 1, w - 1, h - 1, 3), plate,
                      1.0 if mark == "close" else plate_alpha)
        s = Strokes(1.0)
        cx, cy = w / 2, h / 2
        if mark == "close":
            s.line(cx - 4.5, cy - 4.5, cx + 4.5, cy + 4.5)
            s.line(cx - 4.5, cy + 4.5, cx + 4.5, cy - 4.5)
        else:
            s.line(cx - 5, cy + 3, cx + 5, cy + 3)
        pic.strokes(s, ink, ink_alpha)
        frames.append(pic)
    return strip(frames)


def plate_button(w, h, radius, top, bottom, border):
    """Filled buttons: a gradient plate with a light top edge; lighter under
    the mouse, darker pressed, grey disabled. No text: the skin gives it."""
    looks = [(top, bottom, border),
             (mix(top, WHITE, 0.18), mix(bottom, WHITE, 0.14), border),
             (mix(bottom, INK, 0.2), mix(top, INK, 0.12), mix(border, INK, 0.3)),
             ((222, 226, 231), (205, 210, 216), (186, 192, 200))]
    frames = []
    for t, b, edge in looks:
        pic = Picture(w, h)
        pic.shape(rbox(0.5, 0.5, w - 0.5, h - 0.5, radius), edge)
        pic.shape(rbox(1.5, 1.5, w - 1.5, h - 1.5, radius - 1), vgrad(t, b, 1.5, h - 1.5))
        pic.shape(lambda x, y: max(abs(y - 2.0) - 0.5,
                                   rounded_box_dist(x, y, 1.5, 1.5, w - 1.5, h - 1.5, radius - 1)),
                  WHITE, 0.25)
        frames.append(pic)
    return strip(frames)


def cross_button(size, plate, plate_hover):
    """Round delete buttons with a white cross."""
    looks = [(plate, 0.85), (plate_hover, 1.0), (mix(plate_hover, INK, 0.3), 1.0), (GREY, 0.6)]
    frames = []
    for colour, alpha in looks:
        pic = Picture(size, size)
        c = size / 2
        pic.shape(circle(c, c, c - 0.8), colour, alpha)
        arm = size * 0.2
        s = Strokes(max(0.7, size / 18))
        s.line(c - arm, c - arm, c + arm, c + arm)
        s.line(c - arm, c + arm, c + arm, c - arm)
        pic.strokes(s, WHITE)
        frames.append(pic)
    return strip(frames)


def option_frames():
    unchecked = Picture(16, 16)
    unchecked.shape(rbox(1.5, 1.5, 14.5, 14.5, 3), (150, 162, 176))
    unchecked.shape(rbox(2.5, 2.5, 13.5, 13.5, 2), vgrad(WHITE, (238, 242, 246), 2, 14))
    checked = Picture(16, 16)
    checked.shape(rbox(1.5, 1.5, 14.5, 14.5, 3), BLUE_DARK)
    checked.shape(rbox(2.5, 2.5, 13.5, 13.5, 2), vgrad((70, 146, 226), BLUE, 2, 14))
    tick = Strokes(1.0)
    tick.line(4.6, 8.2, 7.0, 10.6)
    tick.line(7.0, 10.6, 11.6, 5.4)
    checked.strokes(tick, WHITE)
    return unchecked, checked


# -- progress bars ------------------------------------------------------------

def bar_back(w, h):
    pic = Picture(w, h)
    r = h / 2
    pic.shape(rbox(0.5, 0.5, w - 0.5, h - 0.5, r - 0.5), (200, 210, 222))
    pic.shape(rbox(1.5, 1.5, w - 1.5, h - 1.5, r - 1.5), vgrad((214, 222, 231), TRACK, 1.5, h / 2))
    return pic


def bar_fore(w, h, start, end):
    """Filled part: a gradient along the bar with a gloss on its upper half."""
    pic = Picture(w, h)
    r = h / 2

    def colour(x, y):
        c = mix(start, end, x / w)
        return mix(c, WHITE, 0.28 * max(0.0, 1.0 - y / (h * 0.55)))
    pic.shape(rbox(0.5, 0.5, w - 0.5, h - 0.5, r - 0.5), colour)
    return pic


# -- reference scales ----------------------------------------------------------

TICKS = [(1, "0"), (26.5, "0.5M"), (75.5, "1M"), (126.5, "2M"), (176.5, "4M"),
         (226.5, "6M"), (276.5, "8M"), (326.5, "10M"), (377.5, "16M"), (426.5, "20M")]
TOP_LABELS = {20: ("16M", "20M"), 50: ("20M", "50M"), 100: ("50M", "100M")}
SCALE_W, SCALE_H = 450, 30


def draw_scale(top):
    pic = Picture(SCALE_W, SCALE_H)
    ticks = TICKS[:-2] + [(377.5, TOP_LABELS[top][0]), (426.5, TOP_LABELS[top][1])]
    pic.shape(lambda x, y: abs(y - 1.5) - 0.5, GREY, 1.0, (0, 0, SCALE_W, 3))
    minor = Strokes(0.45)
    for (a, _), (b, _) in zip(ticks, ticks[1:]):
        minor.line((a + b) / 2, 1.5, (a + b) / 2, 4.5)
    pic.strokes(minor, GREY, 0.8)
    for x, label in ticks:
        major = Strokes(0.55)
        major.line(x, 1.0, x, 8.0)
        highlighted = label in TOP_LABELS[top][1:]
        pic.strokes(major, ACCENT if highlighted else INK)
        pic.strokes(number_strokes(label, x, 24.5, 11, 0.62, 0, SCALE_W),
                    ACCENT if highlighted else INK)
    return pic


# -- pictures of the pages -------------------------------------------------------

def draw_failed():
    """An unplugged cable: plug and socket apart, a red spark of a gap."""
    pic = Picture(220, 150)
    pic.shape(circle(110, 75, 66), (232, 238, 245))
    cable = Strokes(3.0)
    cable.line(8, 104, 40, 104)
    cable.arc(40, 84, 20, -90, 0)
    cable.line(60, 84, 60, 80)
    cable.line(212, 46, 180, 46)
    cable.arc(180, 66, 20, 90, 180)
    cable.line(160, 66, 160, 70)
    pic.strokes(cable, GREY)
    # The plug (left) and the socket (right).
    pic.shape(rbox(44, 50, 76, 80, 5), BLUE)
    prongs = Strokes(2.0)
    prongs.line(82, 58, 92, 58)
    prongs.line(82, 72, 92, 72)
    pic.strokes(prongs, BLUE_DARK)
    pic.shape(rbox(144, 70, 176, 100, 5), BLUE)
    pic.shape(rbox(128, 74, 146, 96, 3), BLUE_DARK)
    holes = Strokes(1.6)
    holes.line(129, 80, 137, 80)
    holes.line(129, 90, 137, 90)
    pic.strokes(holes, (210, 224, 240))
    spark = Strokes(1.6)
    spark.line(104, 52, 112, 66)
    spark.line(112, 66, 104, 78)
    spark.line(104, 78, 114, 96)
    pic.strokes(spark, RED)
    return pic


def draw_out_of_range():
    """A location pin standing outside a dashed service area."""
    pic = Picture(220, 150)
    pic.shape(circle(110, 75, 66), (232, 238, 245))
    dash = Strokes(1.3)
    for i in range(24):
        a0 = i * 15
        dash.arc(92, 84, 46, a0, a0 + 8)
    pic.strokes(dash, GREY)
    houses = Strokes(1.5)
    for hx, hy in ((74, 92), (102, 80), (98, 106)):
        houses.line(hx - 7, hy, hx, hy - 7)
        houses.line(hx, hy - 7, hx + 7, hy)
        houses.line(hx - 5, hy - 2, hx - 5, hy + 7)
        houses.line(hx + 5, hy - 2, hx + 5, hy + 7)
        houses.line(hx - 5, hy + 7, hx + 5, hy + 7)
    pic.strokes(houses, (120, 140, 162))

    def pin(x, y):
        # A round head over a point that narrows down to y = 86.
        head = math.hypot(x - 160, y - 44) - 17
        t = (y - 44) / 42
        point = abs(x - 160) - 15 * (1 - t) if 0 <= t <= 1 else 1e9
        return min(head, point)
    pic.shape(pin, ACCENT)
    pic.shape(circle(160, 44, 6.5), WHITE)
    pic.shape(lambda x, y: math.hypot((x - 160) / 3, y - 90) - 3, INK, 0.25)
    return pic


def draw_must_input():
    pic = Picture(16, 16)
    pic.shape(circle(8, 8, 7.2), RED)
    mark = Strokes(0.95)
    mark.line(8, 4.2, 8, 9.0)
    pic.strokes(mark, WHITE)
    pic.shape(circle(8, 11.6, 1.05), WHITE)
    return pic


def draw_device_icon():
    """A monitor with a phone in front of it."""
    pic = Picture(32, 32)
    pic.shape(rbox(2, 5, 26, 22, 2), BLUE)
    pic.shape(rbox(4, 7, 24, 20, 1), (214, 232, 250))
    pic.shape(rbox(11, 22, 17, 26, 0.5), BLUE_DARK)
    pic.shape(rbox(8, 25.5, 20, 27.5, 1), BLUE_DARK)
    pic.shape(rbox(20, 12, 30, 30, 2), WHITE)
    pic.shape(rbox(21, 13, 29, 29, 1.6), INK)
    pic.shape(rbox(22.2, 15, 27.8, 26, 0.6), (150, 200, 245))
    pic.shape(circle(25, 27.5, 0.7), WHITE)
    return pic


def draw_program_icon():
    """A program window with a signal arc."""
    pic = Picture(20, 20)
    pic.shape(rbox(1.5, 3.5, 18.5, 16.5, 2), BLUE)
    pic.shape(rbox(2.8, 6.5, 17.2, 15.2, 1), WHITE)
    waves = Strokes(0.8)
    waves.arc(10, 14, 3.0, 45, 135)
    waves.arc(10, 14, 5.5, 45, 135)
    pic.strokes(waves, ACCENT)
    pic.shape(circle(10, 13.2, 0.9), ACCENT)
    return pic


LEVEL_COLOURS = [(46, 160, 90), (120, 186, 60), (240, 170, 30), (252, 103, 3), RED]


def draw_levels():
    frames = []
    for colour in LEVEL_COLOURS:
        pic = Picture(10, 10)
        pic.shape(circle(5, 5, 4.3), colour)
        pic.shape(circle(4.2, 3.9, 1.6), WHITE, 0.35)
        frames.append(pic)
    return strip(frames)


def draw_site_icon():
    """A globe."""
    pic = Picture(16, 16)
    pic.shape(circle(8, 8, 7), BLUE)
    lines = Strokes(0.5)
    lines.arc(8, 8, 6.6, 0, 360)
    lines.line(1.5, 8, 14.5, 8)
    lines.line(8, 1.5, 8, 14.5)
    lines.arc(8, 4.5, 9, 245, 295)
    lines.arc(8, 11.5, 9, 65, 115)
    for rx in (3.2,):
        lines.arc(8 - 6.5 + rx, 8, 6.8, -70, 70)
        lines.arc(8 + 6.5 - rx, 8, 6.8, 110, 250)
    pic.strokes(lines, (214, 232, 250))
    return pic


def state_icon(kind):
    pic = Picture(12, 12)
    colour = {"ok": GREEN, "busy": BLUE, "wait": GREY, "failed": RED}[kind]
    pic.shape(circle(6, 6, 5.6), colour)
    s = Strokes(0.7)
    if kind == "ok":
        s.line(3.3, 6.2, 5.2, 8.1)
        s.line(5.2, 8.1, 8.8, 4.2)
    elif kind == "failed":
        s.line(4, 4, 8, 8)
        s.line(4, 8, 8, 4)
    elif kind == "wait":
        s.line(6, 6, 6, 3.2)
        s.line(6, 6, 8.2, 7.2)
    else:
        s.arc(6, 6, 2.8, 30, 300)
        s.line(6 + 2.8 * math.cos(math.radians(30)), 6 - 2.8 * math.sin(math.radians(30)),
               8.9, 2.9)
    pic.strokes(s, WHITE)
    return pic


# -- GIF helpers -------------------------------------------------------------------

def gif_of(pic, background):
    """One-frame GIF of pic composited over background, fully transparent
    pixels left out of the palette order (the item draws on white anyway)."""
    colours, palette, frame = {}, [], []
    for row in pic.px:
        for p in row:
            c = over((*background, 1.0), p[:3], p[3])[:3]
            c = tuple(int(round(v)) for v in c)
            if c not in colours:
                colours[c] = len(palette)
                palette.append(c)
            frame.append(colours[c])
    assert len(palette) <= 256
    return palette, [frame]


def waiting_frames(size=80, count=12, levels=48):
    """Twelve dots on a ring; the bright one runs round with a fading tail."""
    c = size / 2
    frames = []
    for f in range(count):
        frame = []
        for y in range(size):
            for x in range(size):
                px, py = x + 0.5, y + 0.5
                t = 0.0
                for i in range(count):
                    a = math.radians(90 - i * 360 / count)
                    dx, dy = c + 26 * math.cos(a), c - 26 * math.sin(a)
                    cover = max(0.0, min(1.0, 5.5 - math.hypot(px - dx, py - dy)))
                    if cover:
                        age = (f - i) % count
                        strength = 0.15 + 0.85 * max(0.0, 1 - age / 7)
                        t = max(t, cover * strength)
                frame.append(int(round(t * (levels - 1))))
        frames.append(frame)
    palette = [tuple(int(round(v)) for v in mix(BODY, BLUE, i / (levels - 1)))
               for i in range(levels)]
    return palette, frames


# -- main ------------------------------------------------------------------------------

def write_png(out_dir, name, pic):
    rows = pic.rgba_rows()
    data = encode_png(pic.width, pic.height, rows, alpha=True)
    assert decode_png(data) == (pic.width, pic.height, rows), name
    path = out_dir / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    print(f"{name}: {pic.width} x {pic.height}, {len(data)} bytes")


def write_gif(out_dir, name, width, height, palette, frames, delay):
    data = encode_gif(width, height, palette, frames, delay)
    w, h, decoded_palette, decoded, delays, _ = decode_gif(data)
    assert (w, h) == (width, height) and decoded == frames, name
    assert decoded_palette[:len(palette)] == palette, name
    path = out_dir / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    print(f"{name}: {width} x {height}, {len(frames)} frame(s), {len(data)} bytes")


def main(argv):
    root = Path(__file__).resolve().parents[2]
    out_dir = Path(argv[1]) if len(argv) > 1 else root / "tester" / "skin"
    out_dir.mkdir(parents=True, exist_ok=True)
    self_check_lzw()

    write_png(out_dir, "mainbg.png", draw_mainbg())
    write_png(out_dir, "logo.png", draw_logo())
    write_png(out_dir, "btn_close.png", caption_button(30, 26, "close"))
    write_png(out_dir, "btn_min.png", caption_button(30, 26, "min"))
    write_png(out_dir, "btn_start.png",
              plate_button(150, 40, 6, (255, 139, 48), (236, 92, 0), (196, 78, 6)))
    write_png(out_dir, "btn_normal.png",
              plate_button(100, 30, 4, (76, 150, 228), BLUE, BLUE_DARK))
    write_png(out_dir, "btn_return.png",
              plate_button(80, 28, 4, WHITE, (232, 237, 243), (178, 190, 204)))
    write_png(out_dir, "btn_closeprogram.png", cross_button(20, (226, 110, 96), RED))
    unchecked, checked = option_frames()
    write_png(out_dir, "option.png", strip([unchecked, checked]))
    write_png(out_dir, "option_unchecked.png", unchecked)
    write_png(out_dir, "option_checked.png", checked)
    write_png(out_dir, "progress_back.png", bar_back(450, 16))
    write_png(out_dir, "progress_fore.png", bar_fore(450, 16, (70, 146, 226), (36, 104, 196)))
    write_png(out_dir, "result_back.png", bar_back(450, 14))
    write_png(out_dir, "result_fore.png", bar_fore(450, 14, (255, 170, 60), ACCENT))
    write_png(out_dir, "busy_back.png", bar_back(300, 10))
    write_png(out_dir, "busy_fore.png", bar_fore(300, 10, (255, 170, 60), ACCENT))
    write_png(out_dir, "speed_back.png", bar_back(150, 15))
    for top in (20, 50, 100):
        write_png(out_dir, f"ResultReference{top}.png", draw_scale(top))
    palette, frames = waiting_frames()
    write_gif(out_dir, "waiting.gif", 80, 80, palette, frames, 8)
    write_png(out_dir, "Faild.png", draw_failed())
    write_png(out_dir, "NoNorvixUser.png", draw_out_of_range())
    write_png(out_dir, "must_input.png", draw_must_input())
    write_png(out_dir, "icon_device.png", draw_device_icon())
    write_png(out_dir, "icon_program.png", draw_program_icon())
    write_png(out_dir, "level.png", draw_levels())
    write_png(out_dir, "httpResult/site.png", draw_site_icon())
    write_png(out_dir, "httpResult/close.png", cross_button(16, (226, 110, 96), RED))
    for name, kind in (("xtb_01.gif", "ok"), ("xtb_02.gif", "busy"), ("xtb_03.gif", "wait"),
                       ("xtb_04.gif", "failed")):
        palette, frames = gif_of(state_icon(kind), WHITE)
        write_gif(out_dir, "httpResult/" + name, 12, 12, palette, frames, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
