#!/usr/bin/env python3
"""Draws the skin engine's test pictures and packs the test skin archive.

Usage: make_fixtures.py OUTPUT_DIR
Writes alpha.png (4x2 RGBA with translucent pixels), anim.gif (two frames),
broken.png (a PNG signature followed by garbage) and skin.zip (the archive
embedded as the "SKINZIP" resource of the Windows tests).
"""
import os
import struct
import sys
import zipfile
import zlib

# (r, g, b, a) rows; the tests read these pixels back.
ALPHA_PIXELS = [
    [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0), (255, 255, 255, 255)],
    [(10, 20, 30, 255), (200, 100, 50, 64), (0, 0, 0, 255), (128, 128, 128, 255)],
]


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def gif(frames, width, height, delay_cs):
    """Frames are lists of palette indices (0..3); each code follows a clear
    code, so the LZW stream needs no dictionary."""
    palette = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + palette)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        out += b"\x21\xf9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        codes = []
        for index in frame:
            codes += [4, index]  # clear, pixel
        codes.append(5)  # end of information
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
        out += b"\x02" + bytes([len(data)]) + data + b"\x00"
    out += b"\x3b"
    return bytes(out)


SKIN = """<?xml version="1.0" encoding="utf-8"?>
<ROOT>
  <FONTS>
    <FONT NAME="宋体" SIZE="12"/>
    <FONT NAME="微软雅黑" SIZE="14" BOLD="true"/>
  </FONTS>
  <MAIN TYPE="APPWINDOW" SIZE="400,300" TITLE="软件更新" BGFILE="mainbg.png">
    <BUTTON_CLOSE TYPE="button" SIZE="20,15" POSITION="0,3,8,0"/>
  </MAIN>
</ROOT>
"""


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    alpha = png(ALPHA_PIXELS)
    anim = gif([[1, 2, 3, 1], [3, 1, 2, 3]], 2, 2, 10)
    broken = b"\x89PNG\r\n\x1a\n" + b"not really a picture" * 4
    files = {"alpha.png": alpha, "anim.gif": anim, "broken.png": broken}
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    fixed_time = (2021, 5, 8, 13, 33, 0)
    with zipfile.ZipFile(os.path.join(out, "skin.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in [("UpdateSkin/NewUI.xml", SKIN.encode("utf-8")),
                           ("updateskin/MAINBG.PNG", alpha),
                           ("updateskin/anim.gif", anim),
                           ("updateskin/broken.png", broken)]:
            info = zipfile.ZipInfo(name, fixed_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


if __name__ == "__main__":
    main()
