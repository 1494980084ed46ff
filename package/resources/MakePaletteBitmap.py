#!/usr/bin/env python3
"""Draws the palette bitmap of TLumaroPrintSys3: a globe with a printer in front of it.

Writes TLUMAROPRINTSYS3.bmp: 24x24, 8 bits per pixel with a 256-entry colour table, a
BITMAPINFOHEADER and bottom-up rows, as the IDE's palette expects. Run it again only to change
the picture; the build embeds the committed file.

    python3 MakePaletteBitmap.py [OUTPUT.bmp]
"""
import math
import os
import struct
import sys

SIZE = 24
GROUND = (212, 208, 200)

# Land on the globe as (latitude, longitude, radius) blobs, in degrees.
LAND = [(40, -100, 28), (15, -80, 14), (-15, -60, 22), (50, 15, 18), (10, 20, 24), (-20, 25, 16), (45, 80, 30)]
VIEW_LONGITUDE = -40  # the meridian facing the viewer


def clamp(v):
    return max(0, min(255, int(round(v))))


def shade(colour, factor):
    return tuple(clamp(c * factor) for c in colour)


CX, CY, R = 9.5, 9.5, 8.6


def sphere(x, y):
    """(latitude, longitude, dx, dy, dz) of screen point (x, y) on the globe, or None off it."""
    dx, dy = (x - CX) / R, (y - CY) / R
    d2 = dx * dx + dy * dy
    if d2 > 1.0:
        return None
    dz = math.sqrt(1.0 - d2)
    return math.degrees(math.asin(-dy)), math.degrees(math.atan2(dx, dz)) + VIEW_LONGITUDE, dx, dy, dz


def crosses_grid(x, y):
    """Whether a parallel (every 30 degrees) or a meridian (every 45) runs through pixel (x, y)."""
    cells = set()
    for sx, sy in ((0.15, 0.15), (0.85, 0.15), (0.15, 0.85), (0.85, 0.85)):
        p = sphere(x + sx, y + sy)
        if p is None:
            continue
        cells.add(("lat", math.floor(p[0] / 30)))
        cells.add(("lon", math.floor(p[1] / 45)))
    lats = {c for c in cells if c[0] == "lat"}
    lons = {c for c in cells if c[0] == "lon"}
    return len(lats) > 1 or len(lons) > 1


def globe_pixel(x, y):
    """Colour of the globe at pixel (x, y) (top-down), or None outside it."""
    p = sphere(x + 0.5, y + 0.5)
    if p is None:
        return None
    lat, lon, dx, dy, dz = p
    # Light from the upper left; a few steps so the table stays small.
    light = max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * dz)
    factor = 0.55 + 0.15 * round(light * 4)
    land = False
    for blat, blon, brad in LAND:
        dlon = (lon - blon + 180) % 360 - 180
        if math.hypot(lat - blat, dlon * math.cos(math.radians(lat))) < brad:
            land = True
    colour = (40, 150, 50) if land else (40, 95, 205)
    if crosses_grid(x, y):
        colour = (150, 215, 140) if land else (150, 195, 250)
    if dx * dx + dy * dy > 0.82:  # rim
        colour, factor = (20, 45, 120), 1.0
    return shade(colour, factor)


def draw():
    px = [[GROUND for _ in range(SIZE)] for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            c = globe_pixel(x, y)
            if c:
                px[y][x] = c

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = colour

    outline, body, top, dark = (60, 60, 60), (150, 150, 154), (196, 196, 200), (96, 96, 100)
    white, ink = (255, 255, 255), (150, 150, 150)
    # Paper sheet coming out of the top of the printer.
    rect(12, 8, 19, 14, outline)
    rect(13, 9, 18, 14, white)
    for y in (10, 12):
        rect(14, y, 17, y, ink)
    # Printer body with a lighter top face, a paper slot and a green lamp.
    rect(9, 14, 22, 21, outline)
    rect(10, 15, 21, 16, top)
    rect(10, 17, 21, 20, body)
    rect(12, 15, 19, 15, dark)  # the slot the sheet leaves through
    rect(10, 20, 21, 20, dark)
    rect(19, 18, 20, 18, (40, 200, 60))
    # Shadow on the ground.
    rect(10, 22, 23, 22, (160, 156, 150))
    rect(23, 15, 23, 22, (160, 156, 150))
    return px


def write_bmp(path, px):
    colours = []
    for row in px:
        for c in row:
            if c not in colours:
                colours.append(c)
    if len(colours) > 256:
        raise SystemExit(f"{len(colours)} colours do not fit a 256-entry table")
    table = colours + [(0, 0, 0)] * (256 - len(colours))
    index = {c: i for i, c in enumerate(colours)}
    stride = (SIZE + 3) // 4 * 4
    rows = b""
    for row in reversed(px):  # bottom-up
        line = bytes(index[c] for c in row)
        rows += line + b"\0" * (stride - len(line))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in table)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "TLUMAROPRINTSYS3.bmp")
    write_bmp(out, draw())
