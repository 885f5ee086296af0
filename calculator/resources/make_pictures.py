#!/usr/bin/env python3
"""Regenerates every picture in this folder from scratch.

    python3 calculator/resources/make_pictures.py

Needs rsvg-convert (Debian package librsvg2-bin) and the Python standard
library. Vector art is written as SVG, rasterised by rsvg-convert and then
re-encoded here, so the outputs carry no timestamps or tool metadata and are
byte-identical from run to run. The icon container is written by hand because
the toggle icon needs one image per bit depth.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# One palette for all pictures, so the about window, the toggle and the
# application icon read as one product.
INK = "#24313f"
BODY_TOP = "#46576c"
BODY_BOTTOM = "#2c3847"
LCD_TOP = "#d9ecd9"
LCD_BOTTOM = "#b9d6bd"
LCD_INK = "#28402f"
KEY = "#edf1f5"
KEY_FN = "#b9c6d4"
KEY_OP = "#f0953a"
KEY_EQ = "#2f7fd0"


def read_png(path):
    """Decodes the 8-bit RGB or RGBA, non-interlaced PNGs that rsvg-convert writes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": expected 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(b"".join(idat))
    bpp = 4 if colour == 6 else 3
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            corner = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        if bpp == 4:
            rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        else:
            rows.append([tuple(line[x * 3:x * 3 + 3]) + (255,) for x in range(width)])
        prev = line
    return width, height, rows


def write_png(path, rows, alpha=True):
    """rows: list of rows of (r, g, b, a); drops alpha for opaque pictures."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a)) if alpha else bytes((r, g, b))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def render(svg, width, height):
    """Rasterises SVG text at the given size; returns rows of RGBA tuples."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.svg"), os.path.join(tmp, "out.png")
        with open(src, "w", encoding="utf-8") as f:
            f.write(svg)
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height),
                        "-o", dst, src], check=True)
        w, h, rows = read_png(dst)
    if (w, h) != (width, height):
        raise RuntimeError("rsvg-convert gave %dx%d" % (w, h))
    return rows


def svg_doc(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" '
            'viewBox="0 0 %g %g">\n%s\n</svg>\n' % (width, height, width, height, body))


def symbol(kind, cx, cy, size, stroke, colour, opacity):
    """An arithmetic sign drawn with strokes, so no font is involved."""
    h = size / 2.0
    style = ('stroke="%s" stroke-opacity="%g" stroke-width="%g" '
             'stroke-linecap="round" fill="none"' % (colour, opacity, stroke))
    dot = 'fill="%s" fill-opacity="%g"' % (colour, opacity)
    if kind == "+":
        return ('<path d="M%g %gH%g M%g %gV%g" %s/>'
                % (cx - h, cy, cx + h, cx, cy - h, cy + h, style))
    if kind == "-":
        return '<path d="M%g %gH%g" %s/>' % (cx - h, cy, cx + h, style)
    if kind == "x":
        d = h * 0.75
        return ('<path d="M%g %gL%g %g M%g %gL%g %g" %s/>'
                % (cx - d, cy - d, cx + d, cy + d, cx + d, cy - d, cx - d, cy + d, style))
    if kind == "/":
        r = stroke * 0.75
        return ('<path d="M%g %gH%g" %s/><circle cx="%g" cy="%g" r="%g" %s/>'
                '<circle cx="%g" cy="%g" r="%g" %s/>'
                % (cx - h, cy, cx + h, style, cx, cy - h * 0.62, r, dot,
                   cx, cy + h * 0.62, r, dot))
    if kind == "=":
        g = h * 0.36
        return ('<path d="M%g %gH%g M%g %gH%g" %s/>'
                % (cx - h, cy - g, cx + h, cx - h, cy + g, cx + h, style))
    raise ValueError(kind)


# Seven-segment digits: segments a b c d e f g, clockwise from the top.
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg",
    "5": "acdfg", "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def seven_segment(text, right, top, w, h, t, colour):
    """Right-aligned seven-segment readout; w, h per digit, t segment width."""
    out, gap = [], w * 0.45
    x = right - w
    for ch in reversed(text):
        segs = SEGMENTS[ch]
        half = h / 2.0
        bars = {
            "a": (x, top, w, t), "g": (x, top + half - t / 2, w, t),
            "d": (x, top + h - t, w, t),
            "f": (x, top, t, half), "b": (x + w - t, top, t, half),
            "e": (x, top + half, t, half), "c": (x + w - t, top + half, t, half),
        }
        for s in segs:
            bx, by, bw, bh = bars[s]
            out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                       % (bx, by, bw, bh, t * 0.3, colour))
        x -= w + gap
    return "\n".join(out)


def about_background():
    w, h = 480, 360
    parts = ["""
<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0.35" y2="1">
    <stop offset="0" stop-color="#f3f6fa"/>
    <stop offset="0.55" stop-color="#dde7f1"/>
    <stop offset="1" stop-color="#b7cadf"/>
  </linearGradient>
  <radialGradient id="glow" cx="0.36" cy="0.26" r="0.62">
    <stop offset="0" stop-color="#ffffff" stop-opacity="0.85"/>
    <stop offset="0.55" stop-color="#ffffff" stop-opacity="0.35"/>
    <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="fade" x1="0" y1="0" x2="0.55" y2="1">
    <stop offset="0" stop-color="#fff" stop-opacity="0.15"/>
    <stop offset="0.45" stop-color="#fff" stop-opacity="0.35"/>
    <stop offset="1" stop-color="#fff" stop-opacity="1"/>
  </linearGradient>
  <mask id="quiet"><rect width="480" height="360" fill="url(#fade)"/></mask>
  <pattern id="grid" width="12" height="12" patternUnits="userSpaceOnUse">
    <path d="M12 0V12H0" fill="none" stroke="#5f7fa3" stroke-opacity="0.10" stroke-width="1"/>
  </pattern>
  <pattern id="grid4" width="48" height="48" patternUnits="userSpaceOnUse">
    <path d="M48 0V48H0" fill="none" stroke="#5f7fa3" stroke-opacity="0.14" stroke-width="1"/>
  </pattern>
  <linearGradient id="rule" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#6f8fb3" stop-opacity="0"/>
    <stop offset="0.2" stop-color="#6f8fb3" stop-opacity="0.55"/>
    <stop offset="0.8" stop-color="#6f8fb3" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#6f8fb3" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="keyfill" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#ffffff" stop-opacity="0.22"/>
  </linearGradient>
</defs>
<rect width="480" height="360" fill="url(#sky)"/>
<g mask="url(#quiet)">
  <rect width="480" height="360" fill="url(#grid)" transform="translate(0.5 0.5)"/>
  <rect width="480" height="360" fill="url(#grid4)" transform="translate(0.5 0.5)"/>
</g>
<rect width="480" height="360" fill="url(#glow)"/>
<rect x="40" y="206.5" width="400" height="1" fill="url(#rule)"/>
"""]

    # A keypad leaning into the lower right corner, cut off by the edge.
    keys = []
    pitch, size = 46, 38
    ops = {(3, 0): "/", (3, 1): "x", (3, 2): "-", (3, 3): "+"}
    for col in range(5):
        for row in range(4):
            x = 300 + col * pitch
            y = 222 + row * pitch
            op = ops.get((col, row))
            fill = "#ffad52" if op else "url(#keyfill)"
            fop = 0.55 if op else 1
            keys.append('<rect x="%g" y="%g" width="%d" height="%d" rx="7" fill="%s" '
                        'fill-opacity="%g" stroke="#ffffff" stroke-opacity="0.55"/>'
                        % (x + 0.5, y + 0.5, size, size, fill, fop))
            if op:
                keys.append(symbol(op, x + 19.5, y + 19.5, 14, 3, "#ffffff", 0.9))
    parts.append('<g transform="rotate(-12 400 300)">%s</g>' % "\n".join(keys))

    # Loose signs over the lower left, fainter towards the text above.
    scatter = [
        ("+", 44, 254, 22, 4, 0.55), ("x", 104, 300, 18, 3.5, 0.45),
        ("=", 168, 262, 20, 3.5, 0.45), ("/", 226, 318, 22, 3.5, 0.5),
        ("-", 60, 334, 16, 3.5, 0.4), ("+", 258, 242, 12, 2.5, 0.35),
        ("x", 150, 340, 12, 2.5, 0.35), ("=", 26, 296, 10, 2, 0.3),
        ("/", 196, 230, 11, 2, 0.3), ("+", 122, 236, 9, 2, 0.3),
    ]
    for kind, x, y, s, t, o in scatter:
        parts.append(symbol(kind, x, y, s, t, "#ffffff", o))
        parts.append(symbol(kind, x + 1, y + 1, s, t, "#5f7fa3", o * 0.35))

    # Thin frame: the window has a fixed border, this gives the picture an edge.
    parts.append('<rect x="0.5" y="0.5" width="479" height="359" fill="none" '
                 'stroke="#8fa6bf" stroke-opacity="0.6"/>')
    rows = render(svg_doc(w, h, "\n".join(parts)), w, h)
    write_png(os.path.join(HERE, "about_background.png"), rows, alpha=False)


def calculator_art(x, y, w, h, digits):
    """A calculator body with a display and a 4 x 5 keypad."""
    r = w * 0.11
    pad = w * 0.1
    lcd_h = h * 0.2
    out = ["""
<defs>
  <linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(bt)s"/><stop offset="1" stop-color="%(bb)s"/>
  </linearGradient>
  <linearGradient id="lcd" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(lt)s"/><stop offset="1" stop-color="%(lb)s"/>
  </linearGradient>
  <linearGradient id="shine" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#ffffff" stop-opacity="0.22"/>
    <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
  </linearGradient>
  <filter id="shadow" x="-20%%" y="-20%%" width="140%%" height="140%%">
    <feGaussianBlur stdDeviation="%(blur)g"/>
  </filter>
</defs>""" % dict(bt=BODY_TOP, bb=BODY_BOTTOM, lt=LCD_TOP, lb=LCD_BOTTOM, blur=w * 0.03)]
    out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="#102030" '
               'fill-opacity="0.35" filter="url(#shadow)"/>'
               % (x + w * 0.03, y + h * 0.04, w, h, r))
    out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#body)"/>'
               % (x, y, w, h, r))
    out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="none" '
               'stroke="#ffffff" stroke-opacity="0.18"/>'
               % (x + 0.5, y + 0.5, w - 1, h - 1, r - 0.5))
    lx, ly, lw = x + pad, y + pad, w - 2 * pad
    out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#lcd)" '
               'stroke="#1a232d" stroke-opacity="0.6"/>' % (lx, ly, lw, lcd_h, r * 0.35))
    out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#shine)"/>'
               % (lx + 1, ly + 1, lw - 2, lcd_h * 0.45, r * 0.3))
    dh = lcd_h * 0.56
    out.append(seven_segment(digits, lx + lw - lcd_h * 0.25, ly + (lcd_h - dh) / 2,
                             dh * 0.52, dh, dh * 0.14, LCD_INK))

    top = ly + lcd_h + pad * 0.9
    bottom = y + h - pad
    gap = w * 0.045
    kw = (lw - 3 * gap) / 4
    kh = (bottom - top - 4 * gap) / 5
    ops = {(3, 1): "/", (3, 2): "x", (3, 3): "-", (3, 4): "+"}
    for row in range(5):
        for col in range(4):
            kx = lx + col * (kw + gap)
            ky = top + row * (kh + gap)
            op = ops.get((col, row))
            if row == 0:
                fill = KEY_FN
            elif op:
                fill = KEY_OP
            elif (col, row) == (2, 4):
                fill = KEY_EQ
            else:
                fill = KEY
            out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="#0d1620" '
                       'fill-opacity="0.45"/>' % (kx, ky + 1, kw, kh, kh * 0.22))
            out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                       % (kx, ky, kw, kh, kh * 0.22, fill))
            s = min(kw, kh) * 0.5
            if op:
                out.append(symbol(op, kx + kw / 2, ky + kh / 2, s, max(1.0, s * 0.26),
                                  "#ffffff", 0.95))
            elif (col, row) == (2, 4):
                out.append(symbol("=", kx + kw / 2, ky + kh / 2, s, max(1.0, s * 0.26),
                                  "#ffffff", 0.95))
    return "\n".join(out)


def about_picture():
    w, h = 107, 98
    body = calculator_art(22.5, 3.5, 62, 88, "42")
    rows = render(svg_doc(w, h, body), w, h)
    write_png(os.path.join(HERE, "about_picture.png"), rows)


def app_icon_svg():
    # A bold glyph on a 16-unit grid (one unit is one pixel of the 16 px icon),
    # so every edge falls on whole pixels at 16, 32, 48 and up.
    u = 16
    out = ["""
<defs>
  <linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(bt)s"/><stop offset="1" stop-color="%(bb)s"/>
  </linearGradient>
  <linearGradient id="lcd" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(lt)s"/><stop offset="1" stop-color="%(lb)s"/>
  </linearGradient>
  <filter id="shadow" x="-10%%" y="-10%%" width="120%%" height="120%%">
    <feGaussianBlur stdDeviation="4"/>
  </filter>
</defs>""" % dict(bt=BODY_TOP, bb=BODY_BOTTOM, lt=LCD_TOP, lb=LCD_BOTTOM)]
    out.append('<rect x="%d" y="%d" width="%d" height="%d" rx="28" fill="#0d1620" '
               'fill-opacity="0.3" filter="url(#shadow)"/>' % (3 * u, 1 * u + 6, 10 * u, 14 * u))
    out.append('<rect x="%d" y="%d" width="%d" height="%d" rx="28" fill="url(#body)"/>'
               % (3 * u, 1 * u, 10 * u, 14 * u))
    out.append('<rect x="%g" y="%g" width="%d" height="%d" rx="26" fill="none" '
               'stroke="#ffffff" stroke-opacity="0.16" stroke-width="3"/>'
               % (3 * u + 1.5, 1 * u + 1.5, 10 * u - 3, 14 * u - 3))
    out.append('<rect x="%d" y="%d" width="%d" height="%d" rx="8" fill="url(#lcd)"/>'
               % (4 * u, 2 * u, 8 * u, 3 * u))
    out.append(seven_segment("123", 12 * u - 12, 2 * u + 10, 17, 28, 5, LCD_INK))
    right = {0: ("-", KEY_OP), 1: ("+", KEY_OP), 2: ("=", KEY_EQ)}
    for row in range(3):
        for col in range(3):
            x, y = (4 + 3 * col) * u, (6 + 3 * row) * u
            op, fill = right[row] if col == 2 else (None, KEY)
            out.append('<rect x="%d" y="%d" width="%d" height="%d" rx="6" fill="%s"/>'
                       % (x, y, 2 * u, 2 * u, fill))
            if op:
                out.append(symbol(op, x + u, y + u, 14, 4.5, "#ffffff", 1))
    return svg_doc(256, 256, "\n".join(out))


def app_icons():
    svg = app_icon_svg()
    with open(os.path.join(HERE, "tessel.svg"), "w", encoding="utf-8") as f:
        f.write(svg)
    for size in (16, 32, 48, 64, 128, 256):
        rows = render(svg, size, size)
        write_png(os.path.join(HERE, "tessel-%d.png" % size), rows)


# 16 x 16 drawn by hand so the palette images stay crisp: a window collapsed to
# its top strip, the dashed outline of its former size, an arrow pushing up.
TOGGLE_16 = [
    "................",
    "KKKKKKKKKKKKKKKK",
    "KLLLLLLLLLLLLLLK",
    "KBBBBBBBBBBBBBBK",
    "KWWWWWWWWWWWWWWK",
    "KWWWWWWWWWWWWWWK",
    "KKKKKKKKKKKKKKKK",
    ".......AA.......",
    "......AAAA......",
    "G....AAAAAA....G",
    "....AAAAAAAA....",
    "G......AA......G",
    ".......AA.......",
    "G......AA......G",
    ".......AA.......",
    "G.G.G..AA..G.G.G",
]

# Each letter in full colour, in the 16-colour system palette and in two tones.
TOGGLE_COLOURS = {
    "K": ((0x24, 0x31, 0x3f), (0x00, 0x00, 0x00), 0),
    "L": ((0x6a, 0xa5, 0xf0), (0x00, 0x00, 0xff), 0),
    "B": ((0x2f, 0x7f, 0xd0), (0x00, 0x00, 0x80), 0),
    "W": ((0xff, 0xff, 0xff), (0xff, 0xff, 0xff), 1),
    "A": ((0x2e, 0x9e, 0x4f), (0x00, 0x80, 0x00), 0),
    "G": ((0x7d, 0x8a, 0x99), (0x80, 0x80, 0x80), 0),
}

VGA16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xc0, 0xc0, 0xc0),
    (0x80, 0x80, 0x80), (0xff, 0x00, 0x00), (0x00, 0xff, 0x00), (0xff, 0xff, 0x00),
    (0x00, 0x00, 0xff), (0xff, 0x00, 0xff), (0x00, 0xff, 0xff), (0xff, 0xff, 0xff),
]


def toggle_svg(n):
    """The same picture as TOGGLE_16, redrawn for an n x n pixel grid."""
    u = n // 16
    line = 2
    top, strip_bottom, title_bottom = u, 7 * u, 4 * u
    out = ["""
<defs>
  <linearGradient id="title" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#6aa5f0"/><stop offset="1" stop-color="#2f7fd0"/>
  </linearGradient>
  <linearGradient id="arrow" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#3cb863"/><stop offset="1" stop-color="#23863f"/>
  </linearGradient>
  <clipPath id="inside">
    <rect x="%(line)d" y="%(y)d" width="%(w)d" height="%(h)d" rx="%(r)d"/>
  </clipPath>
</defs>""" % dict(line=line, y=top + line, w=n - 2 * line, h=strip_bottom - top - 2 * line,
                  r=u - line if u - line > 1 else 0)]
    # The strip the window shrinks to: an outline, a title bar over a slim body.
    out.append('<rect x="0" y="%d" width="%d" height="%d" rx="%d" fill="%s"/>'
               % (top, n, strip_bottom - top, u, INK))
    out.append('<g clip-path="url(#inside)">'
               '<rect x="0" y="0" width="%d" height="%d" fill="#ffffff"/>'
               '<rect x="0" y="0" width="%d" height="%d" fill="url(#title)"/>'
               '<rect x="0" y="%d" width="%d" height="%d" fill="#ffffff" fill-opacity="0.35"/>'
               '</g>' % (n, n, n, title_bottom, top + line, n, u // 2))
    # Dashes where the full-size window's edges were, as in the 16 px image.
    dashes = []
    for k in (9, 11, 13):
        dashes += [(0, k * u, line, u), (n - line, k * u, line, u)]
    for k in (0, 2, 4):
        dashes += [(k * u, n - line, u, line), (n - (k + 1) * u, n - line, u, line)]
    dashes += [(0, n - u, line, u), (n - line, n - u, line, u)]
    for x, y, w, h in dashes:
        out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#7d8a99"/>' % (x, y, w, h))
    # The arrow: a 45-degree head from the strip's edge, a shaft from the old bottom.
    c = n // 2
    tip, base = strip_bottom + u // 2, 11 * u
    wing = base - tip
    out.append('<path d="M%d %dL%d %dH%dV%dH%dV%dH%dZ" fill="url(#arrow)"/>'
               % (c, tip, c + wing, base, c + u, n, c - u, base, c - wing))
    return svg_doc(n, n, "\n".join(out))


def dib(rows, bpp, palette=None):
    """One icon image as a bottom-up DIB: header, palette, colour bits, mask."""
    h, w = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bpp, 0, 0, 0, 0,
                         len(palette) if palette else 0, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in (palette or []))
    colour = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bpp <= 8:
            per = 8 // bpp
            for x in range(0, w, per):
                byte = 0
                for i in range(per):
                    idx = row[x + i][4] if x + i < w else 0
                    byte |= idx << (8 - bpp * (i + 1))
                line.append(byte)
        elif bpp == 24:
            for r, g, b, a, _ in row:
                line += bytes((b, g, r) if a else (0, 0, 0))
        else:
            for r, g, b, a, _ in row:
                line += bytes((b, g, r, a))
        line += bytes(-len(line) % 4)
        colour += line
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray((w + 7) // 8)
        for x, px in enumerate(row):
            if px[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        line += bytes(-len(line) % 4)
        mask += line
    return header + pal + bytes(colour) + bytes(mask)


def indexed(palette_of, palette):
    """TOGGLE_16 as (r, g, b, a, index) with the colours a palette allows."""
    rows = []
    for line in TOGGLE_16:
        row = []
        for ch in line:
            if ch == ".":
                row.append((0, 0, 0, 0, 0))
            else:
                rgb = palette_of(ch)
                row.append(rgb + (255, palette.index(rgb)))
        rows.append(row)
    return rows


def compact_toggle():
    images = []  # (width, bpp, palette size, bytes)

    mono = [(0, 0, 0), (255, 255, 255)]
    images.append((16, 1, 2, dib(indexed(
        lambda ch: mono[TOGGLE_COLOURS[ch][2]], mono), 1, mono)))

    images.append((16, 4, 16, dib(indexed(
        lambda ch: TOGGLE_COLOURS[ch][1], VGA16), 4, VGA16)))

    # Background black first so transparent pixels point at it.
    full = [(0, 0, 0)] + sorted({c[0] for c in TOGGLE_COLOURS.values()})
    full += [(0, 0, 0)] * (256 - len(full))
    images.append((16, 8, 0, dib(indexed(lambda ch: TOGGLE_COLOURS[ch][0], full), 8, full)))

    truecolour = indexed(lambda ch: TOGGLE_COLOURS[ch][0], full)
    images.append((16, 24, 0, dib(truecolour, 24)))
    images.append((16, 32, 0, dib(truecolour, 32)))

    for n in (32, 48):
        rows = render(toggle_svg(n), n, n)
        rows = [[px + (0,) for px in row] for row in rows]
        images.append((n, 32, 0, dib(rows, 32)))

    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, bpp, colours, blob in images:
        out += struct.pack("<BBBBHHII", n % 256, n % 256, colours, 0, 1, bpp,
                           len(blob), offset)
        offset += len(blob)
    out += b"".join(blob for _, _, _, blob in images)
    with open(os.path.join(HERE, "compact_toggle.ico"), "wb") as f:
        f.write(out)


def describe_ico(path):
    """Lists each image as stored, read back from the file's own headers."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack("<HHH", data[:6])
    assert kind == 1
    for i in range(count):
        w, h, colours, _, planes, bpp, size, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        hdr = struct.unpack("<IiiHH", data[offset:offset + 16])
        assert hdr[0] == 40 and hdr[4] == bpp and hdr[1] == (w or 256)
        print("  %2dx%-2d %2d bpp  %3s colours  %5d bytes"
              % (w or 256, h or 256, bpp, colours or "-", size))


def main():
    about_background()
    about_picture()
    app_icons()
    compact_toggle()
    print("compact_toggle.ico:")
    describe_ico(os.path.join(HERE, "compact_toggle.ico"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
