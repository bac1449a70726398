#!/usr/bin/python3
"""Draws every picture of lanxfer's main window and stores it where the program reads it.

Run from anywhere:  /usr/bin/python3 resources/tools/draw_pictures.py [--print] [--dfm PATH]

It writes
  resources/MAINICON.ico           the program icon (32 x 32, 256 colours)
  resources/lanxfer.manifest       the application manifest
  resources/pictures/*.bin         each binary value as it is stored in the form
  resources/pictures/preview/*.png magnified previews to look at
and replaces, in resources/uCodeMain.dfm, the Glyph.Data of SpeedButton1..10 and the
Bitmap of ImageList1 and ImageList2, leaving every other line as it is.
--print writes the form blocks to stdout instead of touching the form.

Standard library only: the BMP, ICO and PNG bytes are put together here.
"""

import argparse
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)

# ---------------------------------------------------------------------------
# Palette. Restrained: slate ink, a blue family, greys, folder yellow and one green,
# so that the pictures sit quietly on a light grey button bar.

INK = (44, 56, 74)
BLUE_D = (38, 86, 152)
BLUE = (62, 124, 198)
BLUE_M = (104, 158, 220)
BLUE_L = (152, 192, 238)
BLUE_XL = (214, 232, 251)
WHITE = (255, 255, 255)
GREY_D = (92, 100, 112)
GREY = (146, 154, 166)
GREY_L = (200, 205, 212)
GREY_XL = (230, 233, 237)
YEL_D = (178, 128, 36)
YEL = (234, 184, 70)
YEL_L = (250, 216, 126)
YEL_XL = (255, 238, 180)
GREEN_D = (30, 118, 50)
GREEN = (68, 168, 78)
GREEN_L = (146, 212, 136)

GLYPH_KEY = (255, 0, 255)      # transparent colour of the button glyphs
BTN_FACE = (240, 240, 240)     # what the bars are painted with; previews only
TREE_BACK = (255, 255, 255)    # what the trees are painted with; previews only


class Canvas:
    """A picture as rows of (r, g, b) tuples; None is background."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = [[None] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        n = max(1, y1 - y0)
        for y in range(y0, y1 + 1):
            t = (y - y0) / n
            c = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
            self.hline(x0, x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rows(self, x, y, spans, c):
        """Fills horizontal spans given as (left, right) offsets, one per row."""
        for i, (a, b) in enumerate(spans):
            self.hline(x + a, x + b, y + i, c)

    def blit(self, other, x, y):
        for yy in range(other.height):
            for xx in range(other.width):
                c = other.get(xx, yy)
                if c is not None:
                    self.set(x + xx, y + yy, c)

    def colours(self):
        return {c for row in self.px for c in row if c is not None}

    def shape(self, pixels, fill, outline=INK):
        """Paints a set of pixels with a one-pixel outline around it."""
        for x, y in pixels:
            for ox in (-1, 0, 1):
                for oy in (-1, 0, 1):
                    if (x + ox, y + oy) not in pixels:
                        self.set(x + ox, y + oy, outline)
        for x, y in pixels:
            self.set(x, y, fill(x, y) if callable(fill) else fill)


def polygon(points):
    """The pixels whose centres lie inside the polygon (even-odd rule)."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    inside = set()
    for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
        for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
            px, py = x + 0.5, y + 0.5
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            if hit:
                inside.add((x, y))
    return inside


def arrow(tail, tip, centre, shaft, head, head_len, vertical=False):
    """An arrow from tail to tip (x, or y when vertical) along centre, as pixels.
    shaft and head are full thicknesses; head_len is the head's length."""
    d = 1 if tip > tail else -1
    neck = tip - d * head_len
    pts = [(tail, centre - shaft / 2), (neck, centre - shaft / 2), (neck, centre - head / 2),
           (tip, centre), (neck, centre + head / 2), (neck, centre + shaft / 2),
           (tail, centre + shaft / 2)]
    if vertical:
        pts = [(b, a) for a, b in pts]
    return polygon(pts)


# ---------------------------------------------------------------------------
# Shared motifs


def tile(cv, x0, y0, x1, y1):
    """A blue tile, what an item reads as in the view-style glyphs; rounded when large."""
    cv.vgradient(x0 + 1, y0 + 1, x1 - 1, y1 - 1, BLUE_L, BLUE)
    if x1 - x0 >= 7:
        cv.hline(x0 + 1, x1 - 1, y0, BLUE_D)
        cv.hline(x0 + 1, x1 - 1, y1, BLUE_D)
        cv.vline(x0, y0 + 1, y1 - 1, BLUE_D)
        cv.vline(x1, y0 + 1, y1 - 1, BLUE_D)
    else:
        cv.frame(x0, y0, x1, y1, BLUE_D)
    if x1 - x0 >= 7:
        cv.hline(x0 + 1, x1 - 2, y0 + 1, BLUE_XL)
        cv.vline(x0 + 1, y0 + 1, y1 - 2, BLUE_XL)


def folder(cv, x0, y0, x1, y1, tab=5):
    """A manila folder with its tab at the top left; y0 is the tab's top row."""
    # back with tab
    cv.rect(x0 + 1, y0 + 1, x0 + tab, y0 + 2, YEL_D)
    cv.hline(x0 + 1, x0 + tab - 1, y0, INK)
    cv.set(x0, y0 + 1, INK)
    cv.set(x0 + tab, y0 + 1, INK)
    cv.set(x0 + 1, y0 + 1, YEL)
    cv.hline(x0 + 2, x0 + tab - 1, y0 + 1, YEL_L)
    cv.hline(x0 + tab + 1, x1 - 1, y0 + 2, INK)
    cv.rect(x0 + 1, y0 + 2, x0 + tab, y0 + 2, YEL)
    top = y0 + 3
    cv.rect(x0, top - 1, x0, y1, INK)
    cv.rect(x1, top - 1, x1, y1, INK)
    cv.hline(x0, x1, y1, INK)
    # the front, with a bright top edge
    cv.vgradient(x0 + 1, top + 1, x1 - 1, y1 - 1, YEL_L, YEL)
    cv.hline(x0 + 1, x1 - 1, top, YEL_XL)


def monitor(cv, x0, y0, w, h, stand=True):
    """A monitor whose case is w x h (outline included); the stand goes below."""
    x1, y1 = x0 + w - 1, y0 + h - 1
    cv.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, GREY_XL)
    cv.hline(x0 + 1, x1 - 1, y0, INK)
    cv.hline(x0 + 1, x1 - 1, y1, INK)
    cv.vline(x0, y0 + 1, y1 - 1, INK)
    cv.vline(x1, y0 + 1, y1 - 1, INK)
    # screen
    inset = 2 if w >= 12 else 1
    sx0, sy0, sx1, sy1 = x0 + inset, y0 + inset, x1 - inset, y1 - inset - (1 if h >= 10 else 0)
    cv.vgradient(sx0, sy0, sx1, sy1, BLUE_M, BLUE_D)
    cv.hline(sx0, sx1, sy0, BLUE_L)
    if h >= 10:
        cv.set(x1 - inset, y1 - 1, GREEN)  # power light
    if stand:
        mid = (x0 + x1) // 2
        neck_w = 1 if w < 12 else 2
        cv.rect(mid - neck_w + 1, y1 + 1, mid + neck_w, y1 + 1, GREY_D)
        base_half = max(2, w // 3)
        cv.hline(mid - base_half + 1, mid + base_half, y1 + 2, INK)
        if w >= 12:
            cv.hline(mid - base_half + 2, mid + base_half - 1, y1 + 2, GREY)
            cv.hline(mid - base_half + 1, mid + base_half, y1 + 3, INK)


def check_mark(cv, x, y):
    """A green tick, 7 x 6, its top left corner at (x, y)."""
    pattern = ["......#",
               ".....##",
               "#...##.",
               "##.##..",
               ".###...",
               "..#...."]
    cv.shape({(x + i, y + j) for j, row in enumerate(pattern) for i, ch in enumerate(row) if ch == "#"},
             GREEN, GREEN_D)


# ---------------------------------------------------------------------------
# Button glyphs: 27 x 25, transparent where None


GLYPH_W, GLYPH_H = 27, 25


def glyph_large_icons():
    cv = Canvas(GLYPH_W, GLYPH_H)
    for x in (3, 15):
        for y in (2, 14):
            tile(cv, x, y, x + 8, y + 8)
    return cv


def glyph_list():
    cv = Canvas(GLYPH_W, GLYPH_H)
    for col in (3, 15):
        for y in (2, 8, 14, 20):
            tile(cv, col, y, col + 3, y + 3)
            cv.rect(col + 5, y + 1, col + 8, y + 2, GREY)
    return cv


def glyph_report():
    cv = Canvas(GLYPH_W, GLYPH_H)
    x0, y0, x1, y1 = 3, 3, 23, 21
    cv.rect(x0, y0, x1, y1, WHITE)
    cv.frame(x0, y0, x1, y1, GREY_D)
    # header row with column dividers
    cv.vgradient(x0 + 1, y0 + 1, x1 - 1, y0 + 3, BLUE_XL, BLUE_L)
    cv.hline(x0 + 1, x1 - 1, y0 + 4, BLUE_D)
    for x in (12, 18):
        cv.vline(x, y0 + 1, y0 + 3, BLUE_D)
    for y in (y0 + 6, y0 + 9, y0 + 12, y0 + 15):
        cv.rect(x0 + 2, y, x0 + 3, y + 1, BLUE)
        cv.hline(x0 + 5, 10, y + 1, GREY_D)
        cv.hline(14, 16, y + 1, GREY)
        cv.hline(20, x1 - 2, y + 1, GREY)
    return cv


def glyph_small_icons():
    cv = Canvas(GLYPH_W, GLYPH_H)
    for x in (4, 11, 18):
        for y in (3, 10, 17):
            tile(cv, x, y, x + 4, y + 4)
    return cv


def glyph_up():
    cv = Canvas(GLYPH_W, GLYPH_H)
    folder(cv, 2, 7, 20, 21, tab=7)
    # an arrow pointing up out of the folder, outlined so it reads on yellow
    cv.shape(arrow(19, 2, 18.5, 5, 11, 6, vertical=True),
             lambda x, y: GREEN_L if x < 18 else GREEN)
    return cv


GLYPHS = [
    ("large_icons", glyph_large_icons),
    ("list", glyph_list),
    ("report", glyph_report),
    ("small_icons", glyph_small_icons),
    ("up", glyph_up),
]

# ---------------------------------------------------------------------------
# Tree images: 16 x 16, None is masked out


def img_selected():
    """A globe with a tick: the node that is chosen now."""
    cv = Canvas(16, 16)
    cx, cy, r = 7.0, 7.0, 6.6
    for y in range(16):
        for x in range(16):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r:
                cv.set(x, y, BLUE_D if d > r - 1.1 else BLUE)
    # meridians and parallels
    for y in range(1, 14):
        for x in range(1, 14):
            if cv.get(x, y) == BLUE:
                dx = x - cx
                if x == 7 or y == 7 or (abs(abs(dx) - 3.6 * (1 - ((y - cy) / 7.2) ** 2) ** 0.5) < 0.5):
                    cv.set(x, y, BLUE_L)
                elif y in (4, 10):
                    cv.set(x, y, BLUE_M)
    # light from the upper left
    for x, y in ((4, 3), (3, 4), (5, 2), (3, 5)):
        cv.set(x, y, BLUE_XL)
    check_mark(cv, 8, 9)
    return cv


def img_workgroup():
    """Two computers joined by a cable."""
    cv = Canvas(16, 16)
    monitor(cv, 6, 0, 10, 7, stand=False)
    cv.rect(10, 7, 11, 7, GREY_D)
    cv.hline(8, 13, 8, INK)
    monitor(cv, 0, 5, 10, 7, stand=False)
    cv.rect(4, 12, 5, 12, GREY_D)
    cv.hline(2, 7, 13, INK)
    # the cable between them
    cv.vline(11, 9, 14, GREY_D)
    cv.hline(1, 14, 15, GREY_D)
    cv.vline(4, 14, 15, GREY_D)
    cv.set(11, 15, GREEN)
    cv.set(4, 15, GREEN)
    return cv


def img_computer():
    cv = Canvas(16, 16)
    monitor(cv, 1, 1, 14, 11)
    return cv


def img_printer():
    cv = Canvas(16, 16)
    # paper going in
    cv.rect(4, 0, 11, 5, WHITE)
    cv.frame(4, 0, 11, 5, GREY_D)
    cv.hline(6, 9, 2, GREY)
    # body
    cv.hline(1, 14, 5, INK)
    cv.vline(0, 6, 11, INK)
    cv.vline(15, 6, 11, INK)
    cv.hline(1, 14, 12, INK)
    cv.vgradient(1, 6, 14, 11, GREY_XL, GREY)
    cv.hline(1, 14, 6, WHITE)
    cv.set(12, 8, GREEN)
    cv.set(13, 8, GREEN_D)
    cv.hline(3, 12, 10, GREY_D)
    # paper coming out
    cv.rect(3, 11, 12, 14, WHITE)
    cv.vline(3, 11, 14, GREY_D)
    cv.vline(12, 11, 14, GREY_D)
    cv.hline(3, 12, 15, GREY_D)
    cv.hline(5, 10, 13, BLUE_M)
    return cv


def img_server():
    cv = Canvas(16, 16)
    x0, x1 = 4, 11
    cv.vgradient(x0 + 1, 1, x1 - 1, 14, GREY_XL, GREY_L)
    cv.hline(x0 + 1, x1 - 1, 0, INK)
    cv.hline(x0 + 1, x1 - 1, 15, INK)
    cv.vline(x0, 1, 14, INK)
    cv.vline(x1, 1, 14, INK)
    cv.vline(x1 - 1, 1, 14, GREY)
    for y in (2, 5):  # drive bays
        cv.hline(x0 + 2, x1 - 2, y, GREY_D)
        cv.hline(x0 + 2, x1 - 2, y + 1, WHITE)
        cv.set(x1 - 2, y, GREEN)
    for y in (9, 11):  # vents
        cv.hline(x0 + 2, x1 - 2, y, GREY)
    cv.set(x0 + 2, 13, GREEN)
    return cv


def img_folder():
    cv = Canvas(16, 16)
    folder(cv, 0, 1, 15, 14)
    return cv


def img_closed_share():
    """A folder that is locked."""
    cv = Canvas(16, 16)
    folder(cv, 0, 1, 13, 12)
    # padlock: shackle, then the body over its feet
    cv.hline(10, 13, 6, INK)
    cv.vline(9, 7, 10, INK)
    cv.vline(14, 7, 10, INK)
    cv.hline(10, 13, 7, GREY_L)
    cv.rect(8, 10, 15, 15, INK)
    cv.vgradient(9, 11, 14, 14, GREY_XL, GREY)
    cv.rect(11, 12, 12, 12, INK)
    cv.set(11, 13, INK)
    return cv


def img_share():
    """A folder over a network connection."""
    cv = Canvas(16, 16)
    folder(cv, 0, 0, 15, 10)
    cv.rect(7, 11, 8, 12, GREY_D)
    cv.hline(0, 15, 14, GREY_D)
    cv.rect(5, 12, 10, 15, INK)
    cv.rect(6, 13, 9, 14, GREEN)
    cv.hline(6, 9, 13, GREEN_L)
    return cv


IMAGELIST1 = [img_selected, img_workgroup, img_computer, img_printer,
              img_server, img_folder, img_closed_share]
IMAGELIST2 = [img_share]

# ---------------------------------------------------------------------------
# Program icon: 32 x 32


def main_icon():
    """Two computers with files going both ways between them."""
    cv = Canvas(32, 32)
    monitor(cv, 0, 0, 15, 11)
    monitor(cv, 17, 0, 15, 11)
    # a small folder on each screen: the files that travel
    for x in (4, 21):
        cv.rect(x, 3, x + 2, 3, YEL_D)
        cv.rect(x, 4, x + 6, 7, YEL)
        cv.hline(x, x + 6, 4, YEL_XL)
    cv.shape(arrow(3, 29, 18.5, 3, 9, 5), lambda x, y: GREEN_L if y < 18 else GREEN)
    cv.shape(arrow(29, 3, 26.5, 3, 9, 5), lambda x, y: BLUE_L if y < 26 else BLUE)
    return cv


# ---------------------------------------------------------------------------
# File formats


def bmp_file(width, height, bpp, rows_bottom_up, palette=None):
    """A complete BMP file. rows_bottom_up: raw row bytes, unpadded, last row first."""
    stride = (width * bpp + 31) // 32 * 4
    pixels = b"".join(r + b"\0" * (stride - len(r)) for r in rows_bottom_up)
    assert len(pixels) == stride * height
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in (palette or []))
    off = 14 + 40 + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(pixels),
                       3780, 3780, len(palette or []), 0)
    head = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    return head + info + pal + pixels


def glyph_bmp(cv):
    assert GLYPH_KEY not in cv.colours(), "a glyph uses its own transparent colour"
    rows = []
    for y in reversed(range(cv.height)):
        row = bytearray()
        for x in range(cv.width):
            r, g, b = cv.get(x, y) or GLYPH_KEY
            row += bytes((b, g, r))
        rows.append(bytes(row))
    return bmp_file(cv.width, cv.height, 24, rows)


def glyph_data(cv):
    bmp = glyph_bmp(cv)
    return struct.pack("<I", len(bmp)) + bmp


def mask_row(bits):
    out = bytearray((len(bits) + 7) // 8)
    for i, bit in enumerate(bits):
        if bit:
            out[i // 8] |= 0x80 >> (i % 8)
    return bytes(out)


def imagelist_stream(images, sheet_w, sheet_h, cx=16, cy=16):
    count = len(images)
    per_row = sheet_w // cx
    sheet = Canvas(sheet_w, sheet_h)
    for i, cv in enumerate(images):
        assert (cv.width, cv.height) == (cx, cy)
        sheet.blit(cv, (i % per_row) * cx, (i // per_row) * cy)
    colour_rows, mask_rows = [], []
    for y in reversed(range(sheet_h)):
        row = bytearray()
        bits = []
        for x in range(sheet_w):
            c = sheet.get(x, y)
            # masked-out pixels are black in the colour bitmap, as masks are drawn;
            # alpha stays 0 so that the mask alone decides
            r, g, b = c or (0, 0, 0)
            row += bytes((b, g, r, 0))
            bits.append(c is None)
        colour_rows.append(bytes(row))
        mask_rows.append(mask_row(bits))
    head = struct.pack("<HHHHHHHIH4h", 0x4C49, 0x0101, count, count, 4, cx, cy,
                       0xFFFFFFFF, 0x0021, -1, -1, -1, -1)
    assert len(head) == 28
    return (head + bmp_file(sheet_w, sheet_h, 32, colour_rows)
            + bmp_file(sheet_w, sheet_h, 1, mask_rows, [(0, 0, 0), (255, 255, 255)]))


def ico_file(cv):
    """One 8-bit image with a 256-entry palette and an AND mask."""
    colours = sorted(cv.colours())
    assert len(colours) <= 255
    palette = [(0, 0, 0)] + colours
    palette += [(0, 0, 0)] * (256 - len(palette))
    index = {c: i + 1 for i, c in enumerate(colours)}
    w, h = cv.width, cv.height
    xor = bytearray()
    and_mask = bytearray()
    for y in reversed(range(h)):
        xor += bytes(index[cv.get(x, y)] if cv.get(x, y) else 0 for x in range(w))
        row = mask_row([cv.get(x, y) is None for x in range(w)])
        and_mask += row + b"\0" * ((4 - len(row) % 4) % 4)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 8, 0, len(xor) + len(and_mask),
                       0, 0, 256, 0)
    image = info + pal + bytes(xor) + bytes(and_mask)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 8, len(image), 6 + 16)
    return head + entry + image


def png_file(rows):
    """rows: list of lists of (r, g, b); 8-bit RGB, no time stamp."""
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in r for v in p) for r in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


MANIFEST = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity
    type="win32"
    name="lanxfer.lanxfer"
    version="1.0.0.0"
    processorArchitecture="*"/>
  <description>lanxfer: copies files between this machine and the shares of the LAN</description>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity
        type="win32"
        name="Microsoft.Windows.Common-Controls"
        version="6.0.0.0"
        processorArchitecture="*"
        publicKeyToken="6595b64144ccf1df"
        language="*"/>
    </dependentAssembly>
  </dependency>
</assembly>
"""

# ---------------------------------------------------------------------------
# Previews


def preview_sheet(pictures, back, scale=8, gap=2):
    """The pictures side by side, magnified, on the colour they are drawn on;
    below them the same at actual size, for a feel of how they read."""
    h = max(p.height for p in pictures)
    w_big = sum(p.width * scale for p in pictures) + gap * scale * (len(pictures) + 1)
    w_small = sum(p.width for p in pictures) + 4 * (len(pictures) + 1)
    width = max(w_big, w_small)
    height = h * scale + 2 * gap * scale + h + 8
    rows = [[back] * width for _ in range(height)]
    x = gap * scale
    for p in pictures:
        for y in range(p.height):
            for xx in range(p.width):
                c = p.get(xx, y)
                if c is None:
                    continue
                for sy in range(scale):
                    rows[gap * scale + y * scale + sy][x + xx * scale:x + (xx + 1) * scale] = [c] * scale
        x += (p.width + gap) * scale
    x = 4
    top = h * scale + 2 * gap * scale + 4
    for p in pictures:
        for y in range(p.height):
            for xx in range(p.width):
                c = p.get(xx, y)
                if c is not None:
                    rows[top + y][x + xx] = c
        x += p.width + 4
    return png_file(rows)


# ---------------------------------------------------------------------------
# The form resource


def hex_block(data, indent):
    """A binary value as the form stores it: '{', hex lines, '}' on the last one."""
    if not data:
        return ["{}"]
    text = data.hex().upper()
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    out = ["{"] + [" " * (indent + 2) + ln for ln in lines]
    out[-1] += "}"
    return out


def form_values():
    """(object name, property, data) for every value the script owns."""
    glyphs = [glyph_data(f()) for _, f in GLYPHS]
    values = []
    for n in range(1, 11):
        values.append((f"SpeedButton{n}", "Glyph.Data", glyphs[(n - 1) % 5]))
    values.append(("ImageList1", "Bitmap", imagelist_stream([f() for f in IMAGELIST1], 64, 48)))
    values.append(("ImageList2", "Bitmap", imagelist_stream([f() for f in IMAGELIST2], 64, 16)))
    return values


def update_form(text, values):
    """Replaces (or adds) each value inside its object; every other line is kept.
    text is the form decoded as Latin-1, so that any byte survives unchanged."""
    eol = "\r\n" if "\r\n" in text else "\n"
    lines = text.split(eol)
    wanted = {(obj, prop): data for obj, prop, data in values}
    done = set()
    out = []
    stack = []  # open objects: [name, indent, property seen]
    i = 0
    while i < len(lines):
        line = lines[i]
        s = line.strip()
        indent = len(line) - len(line.lstrip(" "))
        head = s.split()
        word = head[0] if head else ""
        if word in ("object", "inherited", "inline"):
            name = s.split(None, 1)[1].split(":")[0].strip()
            if stack:
                _flush_missing(stack[-1], wanted, done, out)
            stack.append([name, indent])
            out.append(line)
            i += 1
            continue
        if word == "item":
            stack.append([None, indent])
            out.append(line)
            i += 1
            continue
        if s == "end" or s.startswith("end>"):
            if stack:
                _flush_missing(stack[-1], wanted, done, out)
                stack.pop()
            out.append(line)
            i += 1
            continue
        if stack and stack[-1][0] and "=" in s:
            prop = s.split("=", 1)[0].strip()
            key = (stack[-1][0], prop)
            if key in wanted:
                # find the end of the old value
                j = i
                if "{" in s:
                    while "}" not in lines[j]:
                        j += 1
                        if j >= len(lines):
                            raise SystemExit(f"{key[0]}.{prop}: binary value never ends")
                block = hex_block(wanted[key], indent)
                out.append(line[:indent] + prop + " = " + block[0])
                out.extend(block[1:])
                done.add(key)
                i = j + 1
                continue
        out.append(line)
        i += 1
    missing = [f"{o}.{p}" for o, p in wanted if (o, p) not in done]
    return eol.join(out), missing


def _flush_missing(entry, wanted, done, out):
    """Adds an object's missing values as its last properties, before its first
    child or its end, whichever comes first."""
    name, indent = entry[0], entry[1]
    if name is None or len(entry) > 2:
        return
    entry.append(True)  # properties of this object are over
    for (obj, prop), data in wanted.items():
        if obj == name and (obj, prop) not in done:
            block = hex_block(data, indent + 2)
            out.append(" " * (indent + 2) + prop + " = " + block[0])
            out.extend(block[1:])
            done.add((obj, prop))


# ---------------------------------------------------------------------------


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--print", action="store_true", dest="print_only",
                    help="print the form blocks to stdout; leave the form alone")
    ap.add_argument("--dfm", default=os.path.join(RESOURCES, "uCodeMain.dfm"),
                    help="the form resource to update (default: %(default)s)")
    args = ap.parse_args()

    glyphs = [(name, f()) for name, f in GLYPHS]
    il1 = [f() for f in IMAGELIST1]
    il2 = [f() for f in IMAGELIST2]
    icon = main_icon()
    values = form_values()
    stored = {obj: data for obj, _, data in values}

    pictures = os.path.join(RESOURCES, "pictures")
    for n, (name, cv) in enumerate(glyphs):
        write(os.path.join(pictures, f"glyph{n}_{name}.bin"), glyph_data(cv))
    write(os.path.join(pictures, "imagelist1.bin"), stored["ImageList1"])
    write(os.path.join(pictures, "imagelist2.bin"), stored["ImageList2"])
    write(os.path.join(RESOURCES, "MAINICON.ico"), ico_file(icon))
    write(os.path.join(RESOURCES, "lanxfer.manifest"), MANIFEST.encode("utf-8"))

    preview = os.path.join(pictures, "preview")
    write(os.path.join(preview, "glyphs.png"), preview_sheet([cv for _, cv in glyphs], BTN_FACE))
    write(os.path.join(preview, "imagelist1.png"), preview_sheet(il1, TREE_BACK))
    write(os.path.join(preview, "imagelist2.png"), preview_sheet(il2, TREE_BACK))
    write(os.path.join(preview, "mainicon.png"), preview_sheet([icon], BTN_FACE))

    if args.print_only:
        for obj, prop, data in values:
            print(f"// {obj}")
            block = hex_block(data, 0)
            print(f"{prop} = {block[0]}")
            print("\n".join(block[1:]))
        return 0

    if not os.path.exists(args.dfm):
        print(f"{args.dfm} does not exist yet; pictures written, form left alone",
              file=sys.stderr)
        return 0
    with open(args.dfm, "rb") as f:
        text = f.read().decode("latin-1")
    updated, missing = update_form(text, values)
    if missing:
        print("not in the form: " + ", ".join(missing), file=sys.stderr)
    if updated != text:
        write(args.dfm, updated.encode("latin-1"))
        print(f"updated {args.dfm}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
