#!/usr/bin/env python3
"""Draws the program's icon: TVicon.svg and the same picture as TVicon-48.png and
TVicon-256.png (4x4 supersampled), with nothing beyond the standard library.

usage: make_icons.py [folder]
"""
import math
import os
import struct
import sys
import zlib

BACKGROUND = (35, 64, 122)
NOTE = (245, 196, 66)
SIZE = 256  # the drawing's own units


def in_rounded_square(x, y):
    r, lo, hi = 40, 8, 248
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_head(x, y, cx, cy):
    a = math.radians(-25)
    dx, dy = x - cx, y - cy
    u = dx * math.cos(a) - dy * math.sin(a)
    v = dx * math.sin(a) + dy * math.cos(a)
    return (u / 30) ** 2 + (v / 21) ** 2 <= 1


def in_note(x, y):
    heads = in_head(x, y, 88, 186) or in_head(x, y, 172, 166)
    stems = (104 <= x <= 116 and 70 <= y <= 184) or (188 <= x <= 200 and 50 <= y <= 164)
    # The beam: a band from (104, 70) to (200, 50), 24 units thick.
    beam = 104 <= x <= 200 and 0 <= y - (70 - (x - 104) * 20 / 96) <= 24
    return heads or stems or beam


def svg():
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <rect x="8" y="8" width="240" height="240" rx="40" fill="rgb{BACKGROUND}"/>
  <g fill="rgb{NOTE}">
    <ellipse cx="88" cy="186" rx="30" ry="21" transform="rotate(-25 88 186)"/>
    <ellipse cx="172" cy="166" rx="30" ry="21" transform="rotate(-25 172 166)"/>
    <rect x="104" y="70" width="12" height="114"/>
    <rect x="188" y="50" width="12" height="114"/>
    <polygon points="104,70 200,50 200,74 104,94"/>
  </g>
</svg>
"""


def png(size):
    rows = []
    step = SIZE / size
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    x = (px + (sx + 0.5) / 4) * step
                    y = (py + (sy + 0.5) / 4) * step
                    colour = NOTE if in_note(x, y) else BACKGROUND if in_rounded_square(x, y) else None
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            covered = acc[3] // 255
            if covered:
                row += bytes([acc[0] // covered, acc[1] // covered, acc[2] // covered, acc[3] // 16])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "TVicon.svg"), "w") as f:
        f.write(svg())
    for size in (48, 256):
        with open(os.path.join(folder, f"TVicon-{size}.png"), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
