#!/usr/bin/env python3
"""Draws the library icons and the mouse cursors that the built-in presets and the cursor table name.

Run from the repository root: python3 tools/make_icons.py. The outputs are committed under
resources/png, resources/svg and resources/mouse; run it again only after changing a drawing here.
Pure Python (zlib for PNG), so it runs on a bare machine.

Style shared by every picture: transparent background, a dark outline colour, the "first picture"
blue and the "second picture" orange for transitions, rounded frames for anything that stands for a
video frame.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

INK = "#2d3440"
A = "#4a90d9"   # the outgoing picture
B = "#f5a623"   # the incoming picture
PAPER = "#ffffff"


# ---------------------------------------------------------------- PNG writing

def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) floats 0..1, straight alpha."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, int(round(v * 255)))) for v in (r, g, b, a))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def hex_rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


# ---------------------------------------------------------------- a tiny vector rasteriser for cursors

def inside_polygon(x, y, pts):
    inside = False
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            if x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                inside = not inside
    return inside


def near_polyline(x, y, pts, half_width, closed=True):
    n = len(pts)
    segments = n if closed else n - 1
    for i in range(segments):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx - x, y1 + t * dy - y
        if px * px + py * py <= half_width * half_width:
            return True
    return False


def render_shapes(width, height, scale, shapes, samples=4):
    """shapes: list of (polygon points in 1x pixels, fill colour, outline colour or None, outline width)."""
    rows = []
    step = 1.0 / samples
    for py in range(int(round(height * scale))):
        row = []
        for px in range(int(round(width * scale))):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) * step) / scale
                    y = (py + (sy + 0.5) * step) / scale
                    colour = None
                    for pts, fill, line, line_width in shapes:
                        if line and near_polyline(x, y, pts, line_width / 2):
                            colour = line
                        elif fill and inside_polygon(x, y, pts):
                            colour = fill
                    if colour:
                        r, g, b = hex_rgb(colour)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += 1
            n = samples * samples
            a = acc[3] / n
            row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a) if acc[3] else (0, 0, 0, 0))
        rows.append(row)
    return rows


def mirror(pts, width):
    return [(width - x, y) for x, y in pts]


def arrow_shaft(x1, y1, x2, y2, shaft, head, head_len):
    """A double-headed arrow from (x1, y1) to (x2, y2) as one polygon."""
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy, ux

    def p(t, s):
        return (x1 + ux * t + nx * s, y1 + uy * t + ny * s)

    return [p(0, 0), p(head_len, head), p(head_len, shaft), p(length - head_len, shaft), p(length - head_len, head),
            p(length, 0), p(length - head_len, -head), p(length - head_len, -shaft), p(head_len, -shaft),
            p(head_len, -head)]


def cursors():
    white, black = PAPER, "#000000"
    hand_open = [(4.5, 15.5), (1.5, 10), (1.5, 8), (3, 7.5), (4.5, 9), (4.5, 3), (6, 2), (7, 3), (7, 7), (7.2, 1.5),
                 (8.6, 0.8), (9.8, 1.5), (10, 7), (10.4, 2.5), (11.8, 2), (12.8, 3), (12.8, 7.5), (13.2, 5),
                 (14.3, 4.8), (15, 5.8), (14.6, 11), (12.5, 15.5)]
    hand_closed = [(4.5, 15.5), (2.5, 11), (2.5, 8.5), (3.5, 7), (5, 6.3), (6.5, 5.5), (8.3, 5.4), (9.5, 5.8),
                   (11, 5.6), (12.6, 6.2), (13.8, 7.2), (14.2, 9), (13.8, 12), (12.5, 15.5)]
    # Knuckle lines drawn as thin closed slivers so they read as creases.
    closed_creases = [[(6.5, 5.8), (6.6, 8.2), (6.6, 8.2)], [(9.4, 6), (9.5, 8.2), (9.5, 8.2)],
                      [(12, 6.2), (12, 8.4), (12, 8.4)]]
    open_creases = [[(7, 7), (7, 9.5), (7, 9.5)], [(10, 7), (10, 9.5), (10, 9.5)], [(12.8, 7.5), (12.8, 9.5), (12.8, 9.5)]]

    crop = [(9.5, 1.5), (12.5, 1.5), (12.5, 18.5), (9.5, 18.5)]
    crop_arrow = arrow_shaft(14, 10, 24.5, 10, 1.2, 4, 4.5)
    corner = [(10, 1.5), (22, 1.5), (22, 15.5), (18.5, 15.5), (18.5, 5), (10, 5)]
    corner_arrow = arrow_shaft(2, 10.5, 13, 10.5, 1.2, 3.8, 4.2)
    stretch = arrow_shaft(3, 2, 23, 25, 1.5, 4.8, 6)

    table = {
        "closedHand": (16, 16, [(hand_closed, white, black, 1)] + [(c, None, black, 0.8) for c in closed_creases]),
        "openHand": (16, 16, [(hand_open, white, black, 1)] + [(c, None, black, 0.8) for c in open_creases]),
        "cropLeft": (26, 20, [(crop, white, black, 1), (crop_arrow, white, black, 1)]),
        "cropRight": (26, 20, [(mirror(crop, 26), white, black, 1), (mirror(crop_arrow, 26), white, black, 1)]),
        "cornerRight": (26, 17, [(corner, white, black, 1), (corner_arrow, white, black, 1)]),
        "cornerLeft": (26, 17, [(mirror(corner, 26), white, black, 1), (mirror(corner_arrow, 26), white, black, 1)]),
        "stretchLeft": (26, 27, [(stretch, white, black, 1)]),
        "stretchRight": (26, 27, [(mirror(stretch, 26), white, black, 1)]),
    }
    for name, (w, h, shapes) in table.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            write_png(os.path.join(ROOT, "mouse", name + suffix + ".png"), w * scale, h * scale,
                      render_shapes(w, h, scale, shapes))


# ---------------------------------------------------------------- the application's icon (PNG)

def rounded_square(x0, y0, size, radius, segments=6):
    pts = []
    corners = [(x0 + size - radius, y0 + radius, -90), (x0 + size - radius, y0 + size - radius, 0),
               (x0 + radius, y0 + size - radius, 90), (x0 + radius, y0 + radius, 180)]
    for cx, cy, start in corners:
        for i in range(segments + 1):
            a = math.radians(start + 90.0 * i / segments)
            pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return pts


def app_icon():
    """The window's icon (":/appicon.png"): a play sign on a film frame in the theme's accent, 20 pixels for
    the title bar, with pictures for screens of ratio 1.5 and 2 (the icon loader picks the one that fits)."""
    size = 20
    frame_pts = rounded_square(1, 1, 18, 4)
    holes = []
    for i in range(4):
        y = 3.6 + i * 3.5
        holes.append(rounded_square(2.6, y, 2, 0.5, 2))
        holes.append(rounded_square(15.4, y, 2, 0.5, 2))
    play = [(7.8, 6), (13.6, 10), (7.8, 14)]
    shapes = [(frame_pts, "#ffaf01", "#c98700", 0.8)] + [(h, "#2c2b30", None, 0) for h in holes] + \
             [(play, PAPER, None, 0)]
    for scale, suffix in ((1, ""), (1.5, "@150"), (2, "@2x")):
        pixels = int(size * scale)
        write_png(os.path.join(ROOT, "appicon" + suffix + ".png"), pixels, pixels,
                  render_shapes(size, size, scale, shapes))


# ---------------------------------------------------------------- filter thumbnails (PNG)

SIZE = 96


def hsv_to_rgb(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]


def rgb_to_hsv(r, g, b):
    mx, mn = max(r, g, b), min(r, g, b)
    d = mx - mn
    if d == 0:
        h = 0.0
    elif mx == r:
        h = ((g - b) / d) % 6 / 6
    elif mx == g:
        h = ((b - r) / d + 2) / 6
    else:
        h = ((r - g) / d + 4) / 6
    return h, (0 if mx == 0 else d / mx), mx


def scene(u, v):
    """The shared picture every filter icon shows: sky, sun, two hills, a red house, a lake."""
    sky = (0.36 + 0.3 * v, 0.62 + 0.25 * v, 0.95)
    colour = sky
    if math.hypot(u - 0.72, v - 0.25) < 0.12:
        colour = (1.0, 0.85, 0.25)
    if v > 0.55 + 0.12 * math.sin(u * 5.0 + 1.0):
        colour = (0.30, 0.62, 0.25)
    if v > 0.62 + 0.08 * math.cos(u * 7.0):
        colour = (0.20, 0.50, 0.20)
    if 0.18 < u < 0.38 and 0.5 < v < 0.68:
        colour = (0.85, 0.2, 0.18)
    if 0.18 < u < 0.38 and 0.40 < v <= 0.5 and abs(u - 0.28) < (v - 0.40):
        colour = (0.45, 0.22, 0.15)
    if v > 0.80:
        ripple = 0.05 * math.sin(u * 40.0 + v * 20.0)
        colour = (0.20 + ripple, 0.45 + ripple, 0.80)
    return colour


def grey(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def isolate(hue):
    def f(u, v):
        c = scene(u, v)
        h, s, _ = rgb_to_hsv(*c)
        distance = min(abs(h - hue), 1 - abs(h - hue))
        if distance < 0.09 and s > 0.3:
            return c
        y = grey(c)
        return (y, y, y)
    return f


def blurred(u, v, radius, taps=3):
    acc = [0.0, 0.0, 0.0]
    n = 0
    for i in range(-taps, taps + 1):
        for j in range(-taps, taps + 1):
            c = scene(u + i * radius / taps, v + j * radius / taps)
            acc = [a + b for a, b in zip(acc, c)]
            n += 1
    return tuple(a / n for a in acc)


def fisheye(strength):
    def f(u, v):
        x, y = u - 0.5, v - 0.5
        r = math.hypot(x, y) * 2
        k = 1 + strength * (r * r - 0.5)
        c = scene(0.5 + x * k, 0.5 + y * k)
        # The bulging lens shows as a round picture in a dark surround.
        return c if strength < 0 or r < 0.98 else tuple(0.25 * v for v in c)
    return f


def pixelate(u, v):
    cells = 8
    return scene((int(u * cells) + 0.5) / cells, (int(v * cells) + 0.5) / cells)


def sepia(u, v):
    r, g, b = scene(u, v)
    return (min(1, 0.393 * r + 0.769 * g + 0.189 * b), min(1, 0.349 * r + 0.686 * g + 0.168 * b),
            min(1, 0.272 * r + 0.534 * g + 0.131 * b))


def oldmovie(u, v):
    y = grey(scene(u, v))
    scratch = 0.35 if abs(u - 0.31) < 0.008 or abs(u - 0.77) < 0.005 else 0
    vignette = 1 - 0.9 * max(0, math.hypot(u - 0.5, v - 0.5) - 0.3)
    y = min(1, y * vignette + scratch)
    return (y, y * 0.95, y * 0.85)


def vintage(u, v):
    r, g, b = scene(u, v)
    vignette = 1 - 0.8 * max(0, math.hypot(u - 0.5, v - 0.5) - 0.35)
    return ((0.9 * r + 0.1) * vignette, (0.8 * g + 0.1) * vignette, (0.6 * b + 0.15) * vignette)


def popart(u, v):
    c = scene((u * 2) % 1, (v * 2) % 1)
    y = grey(c)
    palettes = [((1, 0.2, 0.6), (1, 0.9, 0.1)), ((0.1, 0.8, 1), (1, 0.3, 0.1)),
                ((0.5, 1, 0.2), (0.4, 0.1, 0.8)), ((1, 0.6, 0), (0.1, 0.3, 1))]
    dark, light = palettes[(1 if u >= 0.5 else 0) + (2 if v >= 0.5 else 0)]
    return light if y > 0.5 else dark


def vhs(u, v):
    line = int(v * 24)
    shift = 0.03 * math.sin(line * 12.9898) if line % 5 == 0 else 0
    r = scene(u + shift + 0.02, v)[0]
    g = scene(u + shift, v)[1]
    b = scene(u + shift - 0.02, v)[2]
    stripe = 0.85 if line % 2 else 1
    return (r * stripe, g * stripe, b * stripe)


def telescope(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    return scene(u, v) if d < 0.22 else blurred(u, v, min(0.06, (d - 0.22) * 0.3 + 0.01), 2)


def tiltshift(u, v):
    d = abs(v - 0.6)
    return scene(u, v) if d < 0.1 else blurred(u, v, min(0.05, (d - 0.1) * 0.25 + 0.005), 2)


def painting(u, v):
    # Posterise over a wobbled coordinate, so colours pool like wet paint.
    wu = u + 0.015 * math.sin(v * 30)
    wv = v + 0.015 * math.cos(u * 30)
    return tuple(round(x * 4) / 4 for x in scene(wu, wv))


def bokeh(u, v):
    c = blurred(u, v, 0.04, 2)
    spots = [(0.2, 0.2, (1, 0.4, 0.6)), (0.5, 0.35, (0.4, 0.8, 1)), (0.8, 0.6, (1, 0.9, 0.4)),
             (0.35, 0.75, (0.6, 1, 0.5)), (0.75, 0.15, (0.9, 0.5, 1))]
    for x, y, col in spots:
        if math.hypot(u - x, v - y) < 0.09:
            c = tuple(0.4 * a + 0.6 * b for a, b in zip(c, col))
    return c


def snowflakes(u, v):
    c = tuple(0.75 * x for x in scene(u, v))
    for i in range(18):
        x = (math.sin(i * 12.9898) * 43758.5453) % 1
        y = (math.sin(i * 78.233) * 12345.6789) % 1
        if math.hypot(u - x, v - y) < 0.018 + 0.01 * (i % 3):
            return (1, 1, 1)
    return c


def splitscreen(u, v):
    return tuple(x * (0.55 if abs(u - 0.5) < 0.012 or abs(v - 0.5) < 0.012 else 1)
                 for x in scene((u * 2) % 1, (v * 2) % 1))


def hueshift(u, v):
    h, s, val = rgb_to_hsv(*scene(u, v))
    return hsv_to_rgb((h + 0.5) % 1, s, val)


def fashion(u, v):
    r, g, b = scene(u, v)
    return (min(1, r * 1.1 + 0.1), g * 0.8, min(1, b * 1.1 + 0.15))


FILTERS = {
    "antifisheye": fisheye(-0.5),
    "fisheye": fisheye(0.8),
    "grayscale": lambda u, v: (grey(scene(u, v)),) * 3,
    "blueisolation": isolate(0.6),
    "greenisolation": isolate(0.33),
    "redisolation": isolate(0.0),
    "blur": lambda u, v: blurred(u, v, 0.04, 2),
    "colorbokeh": bokeh,
    "fashion": fashion,
    "hueshift": hueshift,
    "oldmovie": oldmovie,
    "pixelate": pixelate,
    "popart": popart,
    "sepia": sepia,
    "snowflakes": snowflakes,
    "splitscreen": splitscreen,
    "telescopeblur": telescope,
    "tiltshift": tiltshift,
    "vhsrnd": vhs,
    "vintage": vintage,
    "painting": painting,
}


def filter_icon(fn):
    rows = []
    radius = 8  # rounded corners in pixels
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx = max(0, radius - x - 0.5, x + 0.5 - (SIZE - radius))
            dy = max(0, radius - y - 0.5, y + 0.5 - (SIZE - radius))
            alpha = max(0.0, min(1.0, radius - math.hypot(dx, dy) + 0.5)) if dx and dy else 1.0
            # 2x2 samples per pixel keep the edges of the scene smooth.
            r, g, b = [sum(c) / 4 for c in zip(*(fn((x + sx) / SIZE, (y + sy) / SIZE)
                                                 for sx in (0.25, 0.75) for sy in (0.25, 0.75)))]
            row.append((max(0, min(1, r)), max(0, min(1, g)), max(0, min(1, b)), alpha))
        rows.append(row)
    return rows


def filters():
    for name, fn in FILTERS.items():
        write_png(os.path.join(ROOT, "png", "filter-%s.png" % name), SIZE, SIZE, filter_icon(fn))


# ---------------------------------------------------------------- SVG icons

def svg(body, w=48, h=48, defs=""):
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' % (w, h, w, h)
    if defs:
        head += "<defs>%s</defs>\n" % defs
    return head + body + "</svg>\n"


def save_svg(name, text):
    os.makedirs(os.path.join(ROOT, "svg"), exist_ok=True)
    with open(os.path.join(ROOT, "svg", name), "w", encoding="utf-8") as f:
        f.write(text)


def frame(x, y, w, h, fill, extra=""):
    return ('<rect x="%g" y="%g" width="%g" height="%g" rx="3" fill="%s" stroke="%s" stroke-width="1.5"%s/>\n'
            % (x, y, w, h, fill, INK, extra))


def arrow(x1, y1, x2, y2, colour=INK, width=2.5):
    """A line with an arrow head at (x2, y2)."""
    angle = math.atan2(y2 - y1, x2 - x1)
    head = 6
    left = (x2 - head * math.cos(angle - 0.5), y2 - head * math.sin(angle - 0.5))
    right = (x2 - head * math.cos(angle + 0.5), y2 - head * math.sin(angle + 0.5))
    return ('<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="%g" stroke-linecap="round"/>\n'
            '<polygon points="%.2f,%.2f %.2f,%.2f %.2f,%.2f" fill="%s"/>\n'
            % (x1, y1, x2 - 3 * math.cos(angle), y2 - 3 * math.sin(angle), colour, width, x2, y2, *left, *right,
               colour))


def inside_frame(dx, dy, fill):
    """The part of a frame moved by (dx, dy) that lies on the standard frame (Qt's SVG renderer has no
    clip paths, so the cut is computed here)."""
    x1, y1 = max(6, 6 + dx), max(10, 10 + dy)
    x2, y2 = min(42, 42 + dx), min(38, 38 + dy)
    return frame(x1, y1, x2 - x1, y2 - y1, fill)


def transitions():
    full = frame(6, 10, 36, 28, A)
    outline = frame(6, 10, 36, 28, "none")
    icons = {}
    icons["none"] = svg(frame(6, 10, 36, 28, PAPER) +
                        '<line x1="12" y1="34" x2="36" y2="14" stroke="%s" stroke-width="2.5" '
                        'stroke-linecap="round"/>\n' % INK)
    icons["random"] = svg(frame(6, 10, 36, 28, PAPER) + "".join(
        '<circle cx="%g" cy="%g" r="2.6" fill="%s"/>\n' % (x, y, INK)
        for x, y in ((14, 17), (34, 17), (24, 24), (14, 31), (34, 31))))
    icons["dissolve"] = svg(full + frame(6, 10, 36, 28, B, ' fill-opacity="0.5"') + "".join(
        '<rect x="%g" y="%g" width="4" height="4" fill="%s"/>\n' % (x, y, B)
        for x, y in ((10, 14), (22, 18), (30, 26), (14, 28), (34, 14))))
    for name, colour in (("fadetoblack", "#000000"), ("fadetowhite", PAPER)):
        icons[name] = svg(
            frame(6, 10, 36, 28, "url(#g)"),
            defs='<linearGradient id="g" x1="0" x2="1"><stop offset="0" stop-color="%s"/>'
                 '<stop offset="0.5" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                 % (A, colour, B))
    icons["crosszoom"] = svg(full + frame(14, 16, 20, 16, B) + arrow(24, 24, 8, 12) + arrow(24, 24, 40, 36))
    icons["spin-180"] = svg(frame(10, 12, 28, 24, B, ' transform="rotate(-25 24 24)"') +
                            '<path d="M8 30 A17 17 0 0 1 34 8" fill="none" stroke="%s" stroke-width="2.5"/>\n' % INK +
                            arrow(30, 6, 36, 10))
    icons["elastic-fall"] = svg(full + frame(12, 4, 24, 18, B) +
                                '<path d="M24 24 q-4 4 0 6 q4 2 0 6" fill="none" stroke="%s" stroke-width="2"/>\n'
                                % INK + arrow(24, 36, 24, 44))
    icons["elastic-zoom"] = svg(full + frame(16, 18, 16, 12, B) +
                                '<path d="M6 6 l4 3 l-2 3 l4 3" fill="none" stroke="%s" stroke-width="2"/>\n'
                                '<path d="M42 42 l-4 -3 l2 -3 l-4 -3" fill="none" stroke="%s" stroke-width="2"/>\n'
                                % (INK, INK))
    icons["edge-bounce"] = svg(full + inside_frame(20, 0, B) +
                               '<path d="M20 24 q-6 -8 -12 0" fill="none" stroke="%s" stroke-width="2"/>\n' % INK +
                               arrow(14, 26, 22, 24))
    icons["edge-simple"] = svg(full + inside_frame(18, 0, B) + arrow(36, 24, 16, 24))
    icons["wrap-simple"] = svg(full + '<path d="M24 10 q8 14 0 28 h15 a3 3 0 0 0 3 -3 v-22 a3 3 0 0 0 -3 -3 z" '
                               'fill="%s"/>\n' % B + outline + arrow(34, 24, 14, 24))
    icons["split-layout"] = svg(frame(4, 10, 19, 28, A) + frame(25, 10, 19, 28, B))
    icons["zoomin"] = svg(full + frame(16, 17, 16, 14, B) + arrow(17, 18, 9, 12) + arrow(31, 30, 39, 36))
    icons["zoomout"] = svg(full + frame(16, 17, 16, 14, B) + arrow(9, 12, 16, 17) + arrow(39, 36, 32, 31))
    slides = {"slidefromright": (20, 0, 40, 24, 28, 24), "slidefromleft": (-20, 0, 8, 24, 20, 24),
              "slidefromtop": (0, -14, 24, 6, 24, 18), "slidefrombottom": (0, 14, 24, 42, 24, 30),
              "slidefromtopleft": (-18, -14, 8, 10, 20, 20)}
    for name, (dx, dy, ax, ay, bx, by) in slides.items():
        icons[name] = svg(full + inside_frame(dx, dy, B) + arrow(ax, ay, bx, by))
    icons["slides"] = svg(frame(4, 8, 30, 22, A) + frame(14, 18, 30, 22, B) + arrow(40, 12, 30, 12))
    cells = "".join('<rect x="%g" y="%g" width="9" height="7" fill="%s"/>\n' % (6 + 9 * i, 10 + 7 * j, B)
                    for i in range(4) for j in range(4) if (i + j) % 2 == 0)
    icons["checkerboard"] = svg(full + cells + outline)
    blocks = "".join('<rect x="%g" y="%g" width="6" height="7" fill="%s"/>\n' % (6 + 6 * i, 10 + 7 * j,
                                                                            B if (i * 3 + j * 5) % 4 < 2 else A)
                     for i in range(6) for j in range(4))
    icons["pixelate"] = svg(blocks + outline)
    icons["wipe"] = svg(full + '<polygon points="6,10 30,10 18,38 6,38" fill="%s"/>\n' % B + outline +
                        arrow(26, 24, 38, 24))
    for name, text in icons.items():
        save_svg("transition-icon-%s.svg" % name, text)


def motions():
    for name in ("pan-left", "pan-right", "tilt-down", "tilt-up", "zoom-in-centre", "zoom-in-left", "zoom-in-right",
                 "zoom-out-centre", "zoom-out-left", "zoom-out-right"):
        body = frame(6, 10, 36, 28, PAPER)
        if name.startswith("pan") or name.startswith("tilt"):
            ends = {"pan-left": (34, 24, 14, 24), "pan-right": (14, 24, 34, 24),
                    "tilt-down": (24, 15, 24, 33), "tilt-up": (24, 33, 24, 15)}[name]
            body += ('<rect x="13" y="16" width="22" height="16" rx="2" fill="%s" fill-opacity="0.35"/>\n' % A +
                     arrow(*ends, colour=A, width=3))
        else:
            anchor = {"centre": 24, "left": 13, "right": 35}[name.rsplit("-", 1)[1]]
            small_w, small_h = 14, 10
            sx = min(max(anchor - small_w / 2, 8), 40 - small_w)
            body += ('<rect x="%g" y="%g" width="%g" height="%g" rx="2" fill="%s" fill-opacity="0.35" stroke="%s" '
                     'stroke-width="1.5" stroke-dasharray="2 1.5"/>\n' % (sx, 19, small_w, small_h, A, A))
            cx, cy = sx + small_w / 2, 24
            targets = ((9, 13), (39, 13), (9, 35), (39, 35))
            for tx, ty in targets:
                if name.startswith("zoom-in"):
                    body += arrow(cx + (tx - cx) * 0.35, cy + (ty - cy) * 0.35, tx, ty, colour=A, width=2)
                else:
                    body += arrow(tx, ty, cx + (tx - cx) * 0.35, cy + (ty - cy) * 0.35, colour=A, width=2)
        save_svg("motion-icon-%s.svg" % name, svg(body))


TEXT_STYLES = {
    # name: (tile colour top, tile colour bottom, letter colour, motif)
    "adventure": ("#3b2a1a", "#8a5a2b", "#ffd27a", "rays"),
    "archive": ("#d9cfbf", "#a8997f", "#4a3b2a", "lines"),
    "barcode": ("#1a1a1a", "#333333", "#ffffff", "bars"),
    "berry": ("#5b1b4a", "#b0306e", "#ffd0e6", "dots"),
    "blockbuster": ("#0b1230", "#23306b", "#f5c542", "rays"),
    "bloom": ("#ffe7f0", "#ffb3cf", "#c2185b", "petals"),
    "blur": ("#20324a", "#3e6a99", "#ffffff", "blur"),
    "book": ("#f3ead7", "#d9c7a0", "#3d2b1f", "lines"),
    "classic": ("#222222", "#444444", "#ffffff", "none"),
    "cowboy": ("#7a4a22", "#c4843f", "#fff1d6", "rays"),
    "earthquake": ("#2a1f1a", "#5a4030", "#ff7043", "zigzag"),
    "glass": ("#bfe6ff", "#7fc4f0", "#ffffff", "shine"),
    "magic": ("#2b145c", "#6a35c2", "#ffe57a", "stars"),
    "massacre": ("#1a0000", "#5c0a0a", "#ff2a2a", "drips"),
    "mist": ("#c9d3da", "#8d9ba6", "#ffffff", "blur"),
    "nightking": ("#0a1a2a", "#1f4a6e", "#bfe9ff", "stars"),
    "stone": ("#6d6d6d", "#9a9a9a", "#2b2b2b", "cracks"),
    "strobe": ("#000000", "#2b2b2b", "#ffffff", "flash"),
    "summer": ("#ffcf40", "#ff8a3d", "#ffffff", "sun"),
    "vacation": ("#40c4ff", "#00897b", "#ffffff", "sun"),
    "verda": ("#1b5e20", "#66bb6a", "#f1ffe8", "petals"),
    "vertigo": ("#212121", "#5e35b1", "#ffffff", "spiral"),
    "wild": ("#33691e", "#9ccc65", "#fff59d", "zigzag"),
    "wildwest": ("#8d5524", "#e0a96d", "#3e2212", "dots"),
    "empty": ("#ffffff", "#e6e8eb", INK, "none"),
}


def motif(kind, ink):
    if kind == "rays":
        return "".join('<line x1="24" y1="24" x2="%.1f" y2="%.1f" stroke="%s" stroke-opacity="0.35" stroke-width="2"/>\n'
                       % (24 + 26 * math.cos(a), 24 + 26 * math.sin(a), ink)
                       for a in (i * math.pi / 6 for i in range(12)))
    if kind == "lines":
        return "".join('<line x1="8" y1="%d" x2="40" y2="%d" stroke="%s" stroke-opacity="0.3"/>\n' % (y, y, ink)
                       for y in (10, 14, 36, 40))
    if kind == "bars":
        return "".join('<rect x="%d" y="34" width="%d" height="8" fill="%s"/>\n' % (x, 1 + x % 3, ink)
                       for x in range(8, 40, 3))
    if kind == "dots":
        return "".join('<circle cx="%d" cy="%d" r="2" fill="%s" fill-opacity="0.5"/>\n' % (x, y, ink)
                       for x, y in ((9, 9), (39, 9), (9, 39), (39, 39), (24, 6)))
    if kind == "petals":
        return "".join('<ellipse cx="%d" cy="%d" rx="4" ry="2" fill="%s" fill-opacity="0.5"/>\n' % (x, y, ink)
                       for x, y in ((10, 9), (38, 10), (9, 38), (38, 39)))
    if kind == "blur":
        return '<rect x="9" y="13" width="30" height="22" rx="8" fill="%s" fill-opacity="0.2"/>\n' % ink
    if kind == "zigzag":
        return '<polyline points="6,40 12,36 18,41 24,35 30,41 36,36 42,40" fill="none" stroke="%s" ' \
               'stroke-width="2"/>\n' % ink
    if kind == "shine":
        return '<path d="M6 18 L18 6 L24 6 L6 24 Z" fill="#ffffff" fill-opacity="0.45"/>\n'
    if kind == "stars":
        return "".join('<path d="M%d %d l1.2 2.8 l2.8 1.2 l-2.8 1.2 l-1.2 2.8 l-1.2 -2.8 l-2.8 -1.2 l2.8 -1.2 z" '
                       'fill="%s"/>\n' % (x, y, ink) for x, y in ((10, 6), (36, 8), (38, 34)))
    if kind == "drips":
        return "".join('<path d="M%d 6 v%d a2 2 0 0 0 4 0 v-%d z" fill="%s"/>\n' % (x, h, h, ink)
                       for x, h in ((10, 6), (30, 9), (38, 4)))
    if kind == "cracks":
        return '<polyline points="8,8 14,14 12,20 18,26" fill="none" stroke="%s" stroke-width="1.2"/>\n' % ink
    if kind == "flash":
        return '<polygon points="36,4 30,16 35,16 28,28 40,13 35,13 40,4" fill="%s"/>\n' % ink
    if kind == "sun":
        return '<circle cx="38" cy="10" r="5" fill="#fff59d"/>\n'
    if kind == "spiral":
        return '<path d="M24 24 m0 -3 a3 3 0 1 1 -3 3 a6 6 0 1 1 6 6 a9 9 0 1 1 -9 -9" fill="none" stroke="%s" ' \
               'stroke-opacity="0.4" stroke-width="1.5"/>\n' % ink
    return ""


def text_presets():
    # The letter T as a path, so the icon does not depend on the fonts of the machine.
    letter = '<path d="M14 14 h20 v5 h-7.5 v16 h-5 v-16 h-7.5 z" fill="%s" stroke="%s" stroke-width="0.8"/>\n'
    for name, (top, bottom, ink, kind) in TEXT_STYLES.items():
        defs = ('<linearGradient id="t" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                '<stop offset="1" stop-color="%s"/></linearGradient>' % (top, bottom))
        body = '<rect x="2" y="2" width="44" height="44" rx="6" fill="url(#t)" stroke="%s" stroke-width="1"/>\n' % INK
        body += motif(kind, ink) + letter % (ink, top)
        if name == "empty":
            body = ('<rect x="2" y="2" width="44" height="44" rx="6" fill="url(#t)" stroke="%s" stroke-width="1" '
                    'stroke-dasharray="3 2"/>\n' % INK) + letter % (ink, ink)
        save_svg("text-preset-%s.svg" % name, svg(body, defs=defs))


if __name__ == "__main__":
    import sys
    # Names draw only those parts, e.g. "python3 tools/make_icons.py app_icon"; none draws everything.
    parts = {f.__name__: f for f in (transitions, motions, text_presets, filters, cursors, app_icon)}
    for name in sys.argv[1:] or list(parts):
        parts[name]()
