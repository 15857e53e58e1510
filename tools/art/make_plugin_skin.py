#!/usr/bin/env python3
"""Draws the pictures of the plug-in's skin (original artwork) as small PNG
files in plugin/skin/. Standard library only; the drawing helpers are the
gallery's. Run from the repository root:
    python3 tools/art/make_plugin_skin.py
"""
import importlib.util
from pathlib import Path

HERE = Path(__file__).resolve().parent
OUT = HERE.parents[1] / "plugin" / "skin"

_spec = importlib.util.spec_from_file_location("gallery_art", HERE / "make_gallery_skin.py")
art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(art)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    png, panel, strip, mix = art.png, art.panel, art.strip, art.mix
    # Column backgrounds, nine-grid 8,8,8,8.
    png(OUT / "leftbg.png", 40, 40,
        lambda x, y: panel((250, 252, 255), (226, 236, 250), (150, 175, 215), 6)(x, y, 40, 40))
    png(OUT / "rightbg.png", 40, 40,
        lambda x, y: panel((255, 249, 240), (247, 232, 210), (215, 175, 120), 6)(x, y, 40, 40))
    png(OUT / "stripbg.png", 24, 24,
        lambda x, y: panel((245, 245, 245), (232, 232, 232), (190, 190, 190), 4)(x, y, 24, 24))
    png(OUT / "dlgbg.png", 48, 48,
        lambda x, y: panel((255, 255, 255), (232, 240, 252), (70, 110, 170), 8)(x, y, 48, 48))
    # Push buttons (normal, hover, pressed, disabled): orange for the boost,
    # blue for everything else.
    orange = [((255, 160, 60), (235, 105, 20)), ((255, 190, 100), (245, 130, 40)),
              ((205, 85, 10), (235, 120, 30)), ((205, 205, 205), (175, 175, 175))]
    blue = [((90, 150, 225), (40, 95, 180)), ((120, 180, 245), (60, 125, 210)),
            ((30, 80, 160), (60, 110, 190)), ((205, 205, 205), (175, 175, 175))]
    strip(OUT / "boost.png", 32, 36,
          [panel(t, b, (170, 70, 10) if i < 3 else (140, 140, 140), 6)
           for i, (t, b) in enumerate(orange)])
    strip(OUT / "button.png", 32, 28,
          [panel(t, b, (30, 60, 120) if i < 3 else (140, 140, 140), 5)
           for i, (t, b) in enumerate(blue)])
    # Product buttons: the chosen one shows the normal frames (orange), the
    # others are toggle buttons marked selected and show the last four (white).
    white = [((255, 255, 255), (240, 240, 240)), ((255, 250, 240), (250, 235, 215)),
             ((235, 235, 235), (250, 250, 250)), ((220, 220, 220), (205, 205, 205))]
    strip(OUT / "product.png", 32, 40,
          [panel(t, b, (170, 70, 10), 5) for t, b in orange] +
          [panel(t, b, (215, 175, 120), 5) for t, b in white])
    # Edit frame, eight states.
    def edit_frame(border):
        def draw(x, y, w, h):
            if not art.rounded(x, y, w, h, 3):
                return (0, 0, 0, 0)
            if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
                return border + (255,)
            return (255, 255, 255, 255)
        return draw
    strip(OUT / "edit.png", 24, 24,
          [edit_frame(b) for b in [(150, 160, 175), (60, 130, 220), (60, 130, 220),
                                   (200, 200, 200)] * 2])
    # Overlay progress bar, nine-grid 4,4,4,4.
    png(OUT / "progbg.png", 24, 16,
        lambda x, y: panel((225, 228, 232), (245, 246, 248), (140, 150, 160), 4)(x, y, 24, 16))

    def fore(x, y):
        stripe = ((x + y) // 4) % 2
        base = (255, 150, 50) if stripe else (255, 175, 80)
        return mix(base, (220, 100, 20), y / 15) + (255,)
    png(OUT / "progfg.png", 24, 16, fore)
    # The overlay's three step marks: a ring per step, filled for the current one.
    def step(fill):
        def draw(x, y):
            d = (x - 11.5) ** 2 + (y - 11.5) ** 2
            if d > 121:
                return (0, 0, 0, 0)
            if d > 81:
                return (235, 105, 20, 255)
            return fill + (255,)
        return draw
    png(OUT / "step.png", 24, 24, step((255, 190, 100)))
    # Content and advertising: the rotator's switch buttons (other picture,
    # current picture), its loading picture, the "new" badge, the strip's
    # collapse button (chevron down; selected: up) and the page buttons of the
    # alternative strip (selected: the page shown).
    def dot(fill, ring):
        def draw(x, y, _w=12, _h=12):
            d = (x - 5.5) ** 2 + (y - 5.5) ** 2
            if d > 30:
                return (0, 0, 0, 0)
            return (ring if d > 16 else fill) + (255,)
        return draw
    strip(OUT / "switch.png", 12, 12, [dot((210, 210, 210), (150, 150, 150)),
                                       dot((255, 160, 60), (205, 85, 10))])
    strip(OUT / "pagebtn.png", 12, 12,
          [dot((210, 210, 210), (150, 150, 150)), dot((235, 235, 235), (120, 120, 120)),
           dot((190, 190, 190), (120, 120, 120)), dot((230, 230, 230), (200, 200, 200))] +
          [dot((255, 160, 60), (205, 85, 10))] * 3 + [dot((230, 230, 230), (200, 200, 200))])

    def loading(x, y):
        # Three soft bars, the middle one brighter: a waiting strip.
        base = mix((246, 247, 250), (232, 236, 244), y / 39) + (255,)
        for i, shade in enumerate(((200, 210, 230), (150, 175, 215), (200, 210, 230))):
            if 34 + i * 20 <= x < 48 + i * 20 and 14 <= y < 26:
                return shade + (255,)
        return base
    png(OUT / "adload.png", 120, 40, loading)

    def badge(x, y):
        if not art.rounded(x, y, 20, 12, 5):
            return (0, 0, 0, 0)
        if (x - 9.5) ** 2 + (y - 5.5) ** 2 <= 5:
            return (255, 255, 255, 255)
        return mix((240, 70, 50), (200, 40, 30), y / 11) + (255,)
    png(OUT / "newicon.png", 20, 12, badge)

    def chevron(up, colour):
        def draw(x, y, _w=50, _h=15):
            base = panel((250, 250, 250), (228, 228, 228), (170, 170, 170), 4)(x, y, 50, 15)
            t = y - 4 if not up else 10 - y
            if 0 <= t < 7 and abs(x - 24.5) <= 7 - t and abs(x - 24.5) >= 5 - t:
                return colour + (255,)
            return base
        return draw
    strip(OUT / "opbtn.png", 50, 15,
          [chevron(False, c) for c in ((120, 120, 120), (235, 105, 20), (205, 85, 10), (200, 200, 200))] +
          [chevron(True, c) for c in ((120, 120, 120), (235, 105, 20), (205, 85, 10), (200, 200, 200))])


if __name__ == "__main__":
    main()
