"""Backgrounds, logo, tray, note pad, final table and promotion panel."""

import math
import random

from ui_svgkit import OUT, PAL, Svg, circle, ellipse, face, poly, rrect, shade, star, tint, tooth


# ---- logo ------------------------------------------------------------------


def logo(out):
    W, H = 560, 200
    svg = Svg(W, H, 6)
    base = 158  # baseline
    xh = 92  # top of the small letters
    cap = 44
    sw = 30  # letter stroke
    svg.add('<g transform="translate(22 0)">')
    letters = [
        ("M%d %d L%d %d L%d %d L%d %d L%d %d" % (26, base, 26, cap, 62, 104, 98, cap, 98, base), PAL["coral"]),
        ("M%d %d L%d %d" % (242, cap - 6, 242, base), PAL["sunny"]),
        ("M%d %d A24 30 0 1 0 %d %d A24 30 0 1 0 %d %d M%d %d L%d %d" % (
            320, base - 31, 272, base - 31, 320, base - 31, 320, xh - 2, 320, base), PAL["mint"]),
        ("M%d %d L%d %d M%d %d Q%d %d %d %d" % (356, xh - 2, 356, base, 356, 128, 362, xh - 4, 396, xh), PAL["lilac"]),
        ("M%d %d L%d %d" % (426, xh - 2, 426, base), PAL["sky"]),
        ("M%d %d L%d %d M%d %d L%d %d" % (458, xh - 2, 500, base, 500, xh - 2, 458, base), PAL["coral"]),
    ]
    # drop shadow, outline, shade, colour, shine
    for d, c in letters:
        svg.line(d, OUT, sw + 14)
        svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linecap="round" stroke-linejoin="round" transform="translate(0 7)"/>' % (d, OUT, sw + 14))
    for d, c in letters:
        svg.line(d, shade(c, 0.8), sw)
        svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linecap="round" stroke-linejoin="round" transform="translate(-2 -4)"/>' % (d, c, sw - 8))
    # the "i" dot: a little star
    svg.part(star(426, 46, 22, 10), PAL["sunny"], off=(0, 4), sw=6)
    # shines on the strokes
    for d in ("M26 70 L26 58", "M242 52 L242 68", "M356 112 L356 126", "M426 112 L426 124"):
        svg.line(d, "#FFFFFF", 7, 0.7)
    svg.line("M282 118 A16 16 0 0 1 290 106", "#FFFFFF", 6, 0.7)
    # the tooth as the "o"
    cx, top, w, h = 170.0, 78.0, 90.0, 84.0
    x0, x1, y1 = cx - w / 2, cx + w / 2, top + h
    td = ("M{cx} {a} C{b} {c} {x0} {top} {x0} {d} C{x0} {e} {f} {y1} {g} {y1} C{i} {y1} {i} {j} {cx} {j} "
          "C{k} {j} {k} {y1} {l} {y1} C{m} {y1} {x1} {e} {x1} {d} C{x1} {top} {n} {c} {cx} {a} Z").format(
        cx=cx, a=top + 0.1 * h, b=cx - 0.2 * w, c=top - 0.06 * h, x0=x0, top=top, d=top + 0.45 * h,
        e=top + 0.88 * h, f=cx - 0.3 * w, y1=y1, g=cx - 0.15 * w, i=cx - 0.05 * w, j=top + 0.9 * h,
        k=cx + 0.05 * w, l=cx + 0.15 * w, m=cx + 0.3 * w, x1=x1, n=cx + 0.2 * w)
    svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="14" stroke-linejoin="round" transform="translate(0 7)"/>' % (td, OUT, OUT))
    svg.part(td, "#FFFFFF", off=(6, 7), shade_f=0.87,
             hl=svg.hl_blob(146, 98, 14, 7, -30, 0.9), sw=7)
    face(svg, 170, 112, 58)
    svg.part(star(210, 76, 13, 5, 4), PAL["sunny"], off=(0, 2), sw=3.5)
    svg.add("</g>")
    svg.save("logo", out)


# ---- shared bits of the backgrounds -------------------------------------------


def cloud(svg, cx, cy, s, op=1.0, sw=5):
    d = ("M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f "
         "C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z") % (
        cx - s, cy + s * 0.35,
        cx - s * 1.25, cy + s * 0.35, cx - s * 1.2, cy - s * 0.3, cx - s * 0.6, cy - s * 0.2,
        cx - s * 0.5, cy - s * 0.8, cx + s * 0.4, cy - s * 0.85, cx + s * 0.5, cy - s * 0.25,
        cx + s * 1.2, cy - s * 0.4, cx + s * 1.35, cy + s * 0.35, cx + s * 0.9, cy + s * 0.35,
        cx + s * 0.3, cy + s * 0.36, cx - s * 0.3, cy + s * 0.36, cx - s, cy + s * 0.35)
    svg.part(d, "#FFFFFF", off=(0, s * 0.14), shade_f=0.93, sw=sw, opacity=op)


def sunburst(svg, cx, cy, n, r, color, op):
    rays = []
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = a0 + math.pi / n
        rays.append("M%.1f %.1f L%.1f %.1f L%.1f %.1f Z" % (
            cx, cy, cx + r * math.cos(a0), cy + r * math.sin(a0), cx + r * math.cos(a1), cy + r * math.sin(a1)))
    svg.add('<path d="%s" fill="%s" opacity="%.2f"/>' % (" ".join(rays), color, op))


def soft_glow(svg, cx, cy, r, op):
    """A white glow with no edge. Backgrounds are stretched to the window's shape
    (1.33 times taller on a 9:16 phone), so they have no hard-edged circles."""
    gid = svg.uid("glow")
    svg.defs.append(
        '<radialGradient id="%s" cx="%.1f" cy="%.1f" r="%.1f" gradientUnits="userSpaceOnUse">'
        '<stop offset="0" stop-color="#FFFFFF" stop-opacity="%.2f"/>'
        '<stop offset="0.5" stop-color="#FFFFFF" stop-opacity="%.2f"/>'
        '<stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></radialGradient>' % (gid, cx, cy, r, op, op * 0.55))
    svg.add('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="url(#%s)"/>' % (cx - r, cy - r, 2 * r, 2 * r, gid))


def sparkle(svg, cx, cy, r, color="#FFFFFF", sw=3.5):
    svg.part(star(cx, cy, r, r * 0.38, 4), color, off=(0, r * 0.15), sw=sw)


def gradient(svg, gid, top, bottom, y0=0, y1=None):
    y1 = svg.h if y1 is None else y1
    svg.defs.append(
        '<linearGradient id="%s" x1="0" y1="%d" x2="0" y2="%d" gradientUnits="userSpaceOnUse">'
        '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (gid, y0, y1, top, bottom))
    return "url(#%s)" % gid


# Backgrounds are stretched to the window's shape. Drawn at 768 x 1306 (between the
# 3:4 tablet and the 19.5:9 phone), they are squashed to 0.78 of their height on a
# tablet and stretched 1.27 times on the tallest phone, and nearly unchanged on a 9:16
# phone: every prop is drawn to read at either, and nothing is a hard-edged circle.
BG_W, BG_H = 768, 1306


# ---- title screen ----------------------------------------------------------


def splash_bg(out):
    W, H = BG_W, BG_H
    k = H / 1024.0  # places drawn for 1024 high move down with the height; sizes stay
    hill = 209  # the hills keep their share of the height
    svg = Svg(W, H, 6)
    svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, gradient(svg, "sky", "#7DB8FA", "#D4ECFF")))
    sunburst(svg, 384, 205 * k, 22, 1300, "#FFFFFF", 0.16)
    soft_glow(svg, 384, 205 * k, 300, 0.45)
    cloud(svg, 110, 390 * k, 62, 1.0)
    cloud(svg, 660, 330 * k, 48, 1.0)
    cloud(svg, 600, 440 * k, 30, 0.9, 4)
    # rolling hills
    svg.add('<g transform="translate(0 %d)">' % hill)
    svg.part("M-20 760 C120 690 260 700 400 760 C520 810 640 720 800 700 L800 1120 L-20 1120 Z",
             "#A8E3CF", off=(0, 14), sw=6)
    svg.part("M-20 850 C140 800 300 810 420 860 C560 915 680 840 800 830 L800 1120 L-20 1120 Z",
             PAL["mint"], off=(0, 14), sw=6)
    # little flowers and grass tufts on the hills
    rnd = random.Random(7)
    for x, y, c in ((70, 800, PAL["coral"]), (520, 880, PAL["sunny"]), (700, 860, PAL["lilac"]),
                    (330, 905, PAL["sunny"]), (610, 960, PAL["coral"]), (150, 930, PAL["lilac"])):
        for k in range(5):
            a = 2 * math.pi * k / 5
            svg.flat(circle(x + 9 * math.cos(a), y + 9 * math.sin(a), 7), c, 3)
        svg.flat(circle(x, y, 6), PAL["sunny"] if c != PAL["sunny"] else PAL["coral"], 3)
    for x, y in ((240, 790), (450, 840), (690, 780), (60, 990), (420, 990)):
        svg.line("M%d %d q-4 -16 -10 -20 M%d %d q0 -18 2 -24 M%d %d q4 -14 12 -18" % (x, y, x + 4, y, x + 8, y),
                 shade(PAL["mint"], 0.7), 4)
    svg.add("</g>")
    # floating bubbles and sparkles
    for x, y, r in ((60, 560, 26), (720, 560, 22), (690, 120, 24), (80, 150, 20), (200, 600, 16), (740, 700, 16)):
        soft_glow(svg, x, y * k, r, 0.7)
    for x, y, r, c in ((120, 60, 16, PAL["sunny"]), (650, 40, 12, "#FFFFFF"), (40, 300, 11, "#FFFFFF"),
                       (730, 250, 15, PAL["sunny"]), (500, 640, 10, "#FFFFFF"), (320, 470, 9, PAL["sunny"])):
        sparkle(svg, x, y * k, r, c, 3)
    svg.save("splash-bg", out)


# ---- the dentist's room -----------------------------------------------------


def game_bg(out):
    W, H = BG_W, BG_H
    svg = Svg(W, H, 6)
    svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, gradient(svg, "wall", "#E3F6EF", "#C9EBDF")))
    # wallpaper: soft dots and little pluses all over the wall, so no part of it looks
    # empty when a tall phone shows more wall above the patient
    pat = []
    for j in range(0, 22):
        for i in range(0, 14):
            x = i * 60 + (30 if j % 2 else 0)
            y = j * 52 + 20
            if (i + j) % 3 == 0:
                pat.append("M%d %d h12 M%d %d v12" % (x - 6, y, x, y - 6))
            else:
                pat.append(circle(x, y, 3.5))
    svg.add('<path d="%s" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="3.5" stroke-linecap="round" opacity="0.55"/>' % " ".join(pat))
    # soft wide stripes behind the patient's head, reaching down the wall
    for x, c in ((250, PAL["mint"]), (384, PAL["sky"]), (518, PAL["lilac"])):
        svg.add('<rect x="%d" y="60" width="70" height="960" rx="35" fill="%s" opacity="0.12"/>' % (x - 35, c))
    # ceiling border with little bunting
    svg.part(rrect(-20, -30, 808, 78, 20), PAL["sky"], off=(0, 10), sw=6)
    svg.line("M0 54 Q96 96 192 54 Q288 96 384 54 Q480 96 576 54 Q672 96 768 54", OUT, 4)
    cols = [PAL["coral"], PAL["sunny"], PAL["lilac"], PAL["mint"]]
    for k in range(8):
        x = 48 + k * 96
        y = 54 + 21
        svg.part(poly([(x - 20, y - 12), (x + 20, y - 12), (x, y + 26)]), cols[k % 4], off=(0, 5), sw=4)
    # a tall window on the left
    # (it ends above where the selection screen's logo starts on a tablet)
    wx, wy, ww, wh = 104, 150, 190, 176
    svg.part(rrect(wx - 14, wy - 14, ww + 28, wh + 28, 24), "#FFFFFF", off=(0, 8), shade_f=0.9, sw=6)
    svg.add('<rect x="%d" y="%d" width="%d" height="%d" rx="14" fill="%s"/>' % (wx, wy, ww, wh, gradient(svg, "win", "#8EC5FF", "#CFE7FF", wy, wy + wh)))
    svg.add('<g clip-path="url(#wclip)">')
    svg.defs.append('<clipPath id="wclip"><rect x="%d" y="%d" width="%d" height="%d" rx="14"/></clipPath>' % (wx, wy, ww, wh))
    # the sun peeks in at the top right corner, cut by the frame
    svg.part(circle(wx + ww - 6, wy - 4, 34), PAL["sunny"], off=(0, 4), sw=4)
    cloud(svg, wx + 56, wy + 48, 22, 1, 4)
    cloud(svg, wx + 146, wy + 92, 15, 1, 4)
    svg.part("M%d %d C%d %d %d %d %d %d L%d %d L%d %d Z" % (wx - 10, wy + wh - 40, wx + 60, wy + wh - 70, wx + 130, wy + wh - 52, wx + ww + 10, wy + wh - 62, wx + ww + 10, wy + wh + 10, wx - 10, wy + wh + 10), PAL["mint"], off=(0, 6), sw=4)
    svg.add('</g>')
    svg.add('<rect x="%d" y="%d" width="%d" height="%d" rx="14" fill="none" stroke="%s" stroke-width="6"/>' % (wx, wy, ww, wh, OUT))
    svg.line("M%d %d V%d M%d %d H%d" % (wx + ww / 2, wy, wy + wh, wx, wy + wh / 2, wx + ww), "#FFFFFF", 10)
    svg.line("M%d %d V%d M%d %d H%d" % (wx + ww / 2, wy, wy + wh, wx, wy + wh / 2, wx + ww), OUT, 3)
    # curtains, tied back
    for side in (-1, 1):
        x = wx - 18 if side < 0 else wx + ww + 18
        top, bot = wy - 22, wy + wh + 20
        d = "M%d %d C%d %d %d %d %d %d L%d %d C%d %d %d %d %d %d Z" % (
            x, top, x - 8 * side, top + 60, x + 20 * side, top + 150, x + 8 * side, bot,
            x - 26 * side, bot, x - 42 * side, top + 140, x - 26 * side, top + 50, x - 32 * side, top)
        svg.part(d, PAL["coral"], off=(6 * side, 0), sw=5)
    svg.part(rrect(wx - 56, wy - 34, ww + 112, 22, 11), PAL["sunny"], off=(0, 5), sw=5)
    # a framed happy-tooth poster, a little smaller than life, between where the
    # opened settings buttons end (x 412 on the tallest phone) and where the drilling
    # screen's forward button comes up (x 566); nothing else stands in that row
    px, py = 484, 180
    svg.add('<g transform="translate(%d %d) scale(0.86) translate(%d %d)">' % (px, py, -px, -py))
    svg.part(rrect(px - 62, py - 60, 140, 150, 16), PAL["sunny"], off=(0, 8), sw=6)
    svg.part(rrect(px - 48, py - 46, 112, 122, 10), "#FFFFFF", off=(0, 0), shade_f=0.95, sw=4)
    svg.part(tooth(px + 8, py - 28, 70, 70), "#FFFFFF", off=(5, 5), shade_f=0.87, sw=4)
    face(svg, px + 8, py, 46)
    sparkle(svg, px + 50, py - 26, 10, PAL["sunny"], 3)
    svg.add('</g>')
    # a growth chart on the right wall, seen above the patient's pigtail on the tall
    # phones; slim and at the very right, it stays clear of the selection screen's logo on
    # every shape but the tallest, where the logo spans the whole width
    gx, gy0, gy1 = 726, 420, 800
    svg.part(rrect(gx - 22, gy0, 44, gy1 - gy0, 16), "#FFFFFF", off=(5, 0), shade_f=0.92, sw=5)
    bands = [PAL["coral"], PAL["sunny"], PAL["mint"], PAL["sky"], PAL["lilac"]]
    n = 5
    step = (gy1 - gy0 - 24) / n
    for k in range(n):
        y = gy0 + 12 + k * step
        svg.add('<rect x="%d" y="%.1f" width="26" height="%.1f" rx="7" fill="%s"/>' % (gx - 13, y, step - 6, bands[k]))
        svg.line("M%d %.1f h12" % (gx - 13, y + step / 2), OUT, 3.5)
    sparkle(svg, gx, gy0 - 22, 13, PAL["sunny"], 3.5)
    # a shelf with jars low on the right wall
    sx, sy = 560, 870
    svg.part(rrect(sx, sy, 230, 20, 8), shade("#F2C79B", 1.0), off=(0, 6), sw=5)
    for x, c, h in ((600, PAL["lilac"], 62), (652, PAL["sky"], 46), (706, PAL["coral"], 70), (752, PAL["mint"], 54)):
        svg.part(rrect(x - 20, sy - h, 40, h, 10), c, off=(6, 0),
                 hl=svg.hl_blob(x - 9, sy - h + 14, 4, 10, 0, 0.6), sw=5)
        svg.part(rrect(x - 24, sy - h - 12, 48, 15, 6), "#FFFFFF", off=(0, 4), shade_f=0.9, sw=5)
    # a potted plant at the left wall
    svg.add('<g transform="translate(0 230)">')
    svg.part("M40 640 C0 560 20 520 60 560 C40 500 90 480 100 540 C120 490 160 520 130 580 C170 560 170 620 120 640 Z",
             PAL["mint"], off=(4, 6), sw=5)
    svg.part("M50 630 L130 630 L120 700 L60 700 Z", PAL["coral"], off=(6, 0), sw=5)
    svg.add('</g>')
    # wainscot panel and floor
    top = 950
    svg.part("M-20 %d H788 V%d H-20 Z" % (top, H + 20), "#BFE0FF", off=(0, 0), sw=6)
    svg.part(rrect(-20, top - 14, 808, 30, 10), "#FFFFFF", off=(0, 6), shade_f=0.9, sw=6)
    for x in range(40, 768, 120):
        svg.add('<rect x="%d" y="%d" width="80" height="110" rx="12" fill="#FFFFFF" opacity="0.35"/>' % (x, top + 40))
    fy = 1130
    svg.part("M-20 %d H788 V%d H-20 Z" % (fy, H + 20), "#F5D5A8", off=(0, -10), sw=6)
    for x in range(-40, 800, 96):
        svg.line("M%d %d L%d %d" % (x, fy, x - 60, H), shade("#F5D5A8", 0.85), 4)
    sparkle(svg, 626, 322, 12, "#FFFFFF", 3)
    sparkle(svg, 60, 420, 9, "#FFFFFF", 3)
    sparkle(svg, 330, 400, 8, "#FFFFFF", 3)
    svg.save("game-bg", out)


# ---- final screen -------------------------------------------------------------


def final_bg(out):
    W, H = BG_W, BG_H
    ky = H / 1024.0  # places drawn for 1024 high move down with the height
    svg = Svg(W, H, 6)
    svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, gradient(svg, "fin", "#E6DAFF", "#FFE9C4")))
    sunburst(svg, 384, 520 * ky, 24, 1400, "#FFFFFF", 0.3)
    soft_glow(svg, 384, 520 * ky, 420, 0.5)
    # bunting: a row across the top, and a second swag hung from it between the two
    # buttons (the settings button and the next-patient one stand clear of its flags)
    cols = [PAL["coral"], PAL["sunny"], PAL["mint"], PAL["sky"], PAL["lilac"]]
    y0, sag = 22, 40

    def on_top_row(x):
        t = (x + 10) / 788.0
        return (1 - t) ** 2 * y0 + 2 * (1 - t) * t * (y0 + 2 * sag) + t * t * y0

    # the swag first, hung between two of the top row's flags and behind them
    rows = ((165, 603, 4, 2 * 80, 1.0), (-10, 778, 9, 2 * sag, 0.5))
    for row, (xa, xb, n, dip, first) in enumerate(rows):
        ya, yb = on_top_row(xa), on_top_row(xb)
        xc, yc = (xa + xb) / 2, (ya + yb) / 2 + dip
        svg.line("M%.1f %.1f Q%.1f %.1f %.1f %.1f" % (xa, ya, xc, yc, xb, yb), OUT, 4)
        for k in range(n):
            t = (k + first) / (n - 1 + 2 * first)
            x = (1 - t) ** 2 * xa + 2 * (1 - t) * t * xc + t * t * xb
            y = (1 - t) ** 2 * ya + 2 * (1 - t) * t * yc + t * t * yb
            svg.part(poly([(x - 22, y - 4), (x + 22, y - 4), (x, y + 40)]), cols[(k + row * 2) % 5], off=(0, 6), sw=4)
    # confetti
    rnd = random.Random(3)
    for k in range(46):
        x, y = rnd.uniform(10, 758), rnd.uniform(180, 1000) * ky
        c = cols[k % 5]
        if 200 < x < 570 and 300 * ky < y:
            continue  # keep the patient's place calm
        if (x < 150 or x > 540) and y < 320:
            continue  # and the two buttons' corners clear
        if k % 3 == 0:
            svg.part(star(x, y, 13, 6), c, off=(0, 2), sw=3)
        elif k % 3 == 1:
            svg.add('<rect x="%.1f" y="%.1f" width="10" height="22" rx="4" fill="%s" stroke="%s" stroke-width="3" transform="rotate(%d %.1f %.1f)"/>' % (
                x, y, c, OUT, rnd.randint(0, 180), x, y))
        else:
            svg.flat(circle(x, y, 7), c, 3)
    # balloons at the sides
    for x, y, c in ((80, 330 * ky, PAL["coral"]), (140, 420 * ky, PAL["sky"]), (690, 340 * ky, PAL["mint"]), (630, 440 * ky, PAL["sunny"])):
        svg.line("M%d %d q-14 60 6 120 q14 50 -4 100" % (x, y + 58), OUT, 3)
        svg.part(ellipse(x, y, 44, 56), c, off=(8, 8), hl=svg.hl_blob(x - 16, y - 22, 9, 16, 20, 0.7), sw=5)
        svg.part(poly([(x - 8, y + 64), (x + 8, y + 64), (x, y + 54)]), c, off=(0, 0), sw=3)
    svg.part("M-20 %d H788 V%d H-20 Z" % (880 * ky, H + 20), "#FFD9A0", off=(0, -8), sw=6)
    sparkle(svg, 384, 190 * ky, 18, PAL["sunny"], 4)
    sparkle(svg, 250, 250 * ky, 11, "#FFFFFF", 3)
    sparkle(svg, 520, 240 * ky, 13, "#FFFFFF", 3)
    svg.save("final-bg", out)


def final_table(out):
    W, H = 768, 240
    svg = Svg(W, H, 6)
    svg.add('<g transform="translate(0 34)">')
    # table top and front
    svg.part(rrect(6, 40, 756, 46, 18), "#F7B267", off=(0, 10), hl=svg.highlight("M40 54 H300", 6, 0.6), sw=6)
    svg.part("M30 80 H738 V260 H30 Z", PAL["coral"], off=(10, 0), sw=6)
    # front panel: a big smile made of teeth
    svg.part(rrect(90, 106, 588, 96, 30), tint(PAL["coral"], 0.35), off=(0, -8), sw=5)
    for k in range(6):
        x = 180 + k * 82
        svg.part(tooth(x, 124, 52, 56), "#FFFFFF", off=(4, 4), shade_f=0.87, sw=4)
        if k in (1, 4):
            face(svg, x, 146, 34)
    for x in (130, 638):
        sparkle(svg, x, 154, 16, PAL["sunny"], 4)
    # items on the table, only at the sides so the smile stays in view, and within the
    # 573 middle columns that the tallest phone shows (x 97 to 671)
    # a toothbrush cup on the left
    svg.add('<g transform="translate(62 0)">')
    for k, (x, c) in enumerate(((84, PAL["mint"]), (112, PAL["lilac"]))):
        svg.line("M%d 30 L%d -22" % (x, x - 8 + k * 16), OUT, 16)
        svg.line("M%d 30 L%d -22" % (x, x - 8 + k * 16), c, 8)
        svg.part(rrect(x - 14 + k * 16 - 8, -30, 16, 20, 6), "#FFFFFF", off=(0, 3), shade_f=0.9, sw=4)
    svg.part("M60 44 L68 4 L132 4 L140 44 Z", PAL["sky"], off=(6, 0), sw=5)
    svg.add('</g>')
    # a gift box on the right
    svg.add('<g transform="translate(-62 0)">')
    svg.part(rrect(628, 0, 84, 44, 6), PAL["lilac"], off=(6, 0), sw=5)
    svg.part(rrect(620, -12, 100, 18, 5), tint(PAL["lilac"], 0.3), off=(0, 4), sw=5)
    svg.part("M662 -12 H678 V44 H662 Z", PAL["sunny"], off=(3, 0), sw=4)
    for side in (-1, 1):
        svg.part(ellipse(670 + side * 14, -20, 14, 8), PAL["sunny"], off=(0, 2), sw=4)
    svg.add('</g>')
    svg.add('</g>')
    svg.save("final-screen-table", out)


# ---- tray -----------------------------------------------------------------------


def tray(out):
    # 560 wide: on the tallest phone (1170 x 2532) the tray's scale puts 573 picture
    # pixels across the window, and the tray with its ends must stay inside it.
    W, H = 560, 250
    svg = Svg(W, H, 6)
    # back rim of the tray (the lip that tools lie on)
    svg.part(rrect(8, 18, 544, 58, 28), "#E9F1FB", off=(0, 12), shade_f=0.88,
             hl=svg.highlight("M46 34 H260", 7, 0.8), sw=6)
    # cabinet front, standing on the bottom edge
    svg.part("M20 58 H540 V270 H20 Z", PAL["mint"], off=(14, 0), sw=6)
    svg.part(rrect(46, 92, 468, 140, 26), tint(PAL["mint"], 0.3), off=(0, -10), sw=5)
    # a friendly tooth badge between two knobs on each side
    svg.part(rrect(210, 112, 140, 100, 30), "#FFFFFF", off=(0, 8), shade_f=0.9, sw=5)
    svg.part(tooth(280, 126, 62, 64), "#FFFFFF", off=(4, 4), shade_f=0.87, sw=4)
    face(svg, 280, 150, 40)
    for x in (96, 160, 400, 464):
        svg.part(rrect(x - 24, 128, 48, 62, 16), shade(PAL["mint"], 0.92), off=(0, -6), sw=4)
        svg.add('<circle cx="%d" cy="%d" r="7" fill="#FFFFFF" stroke="%s" stroke-width="4"/>' % (x, 158, OUT))
    # front lip of the tray top
    svg.part(rrect(4, 50, 552, 26, 13), "#FFFFFF", off=(0, 6), shade_f=0.88, sw=6)
    svg.save("tray", out)


# ---- note pad ----------------------------------------------------------------------


def note_pad(out):
    W, H = BG_W, BG_H
    low = H - 1024  # what sits at the bottom of the sheet moves down with it
    svg = Svg(W, H, 6)
    svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, gradient(svg, "desk", "#BFE0FF", "#9FCFFF")))
    dots = " ".join(circle(x + (20 if (y // 40) % 2 else 0), y, 4) for y in range(20, H, 40) for x in range(0, 800, 40))
    svg.add('<path d="%s" fill="#FFFFFF" opacity="0.3"/>' % dots)
    # the sheet, slightly tilted, with a second sheet behind
    svg.add('<g transform="rotate(-1.5 384 650)">')
    svg.part(rrect(44, 96, 690, 880 + low, 30), tint(PAL["lilac"], 0.55), off=(0, 0), sw=6)
    svg.add('</g>')
    sx, sy, sw_, sh = 36, 84, 696, 890 + low
    svg.part(rrect(sx, sy, sw_, sh, 30), "#FFFDF4", off=(10, 12), shade_f=0.95, sw=6)
    # top band with rings
    svg.part("M%d %d H%d V%d H%d Z" % (sx + 3, sy + 3, sx + sw_ - 3, sy + 92, sx + 3), PAL["coral"], off=(0, 10), sw=0)
    svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="6"/>' % (rrect(sx, sy, sw_, sh, 30), OUT))
    svg.line("M%d %d H%d" % (sx, sy + 92, sx + sw_), OUT, 6)
    # the rings and the top rules end short of the top right corner, where the forward
    # button comes up (from x 566 on the tallest phone)
    free = 548
    for k in range(8):
        x = sx + 70 + k * 62
        svg.part(rrect(x - 12, sy - 34, 24, 76, 12), "#E6ECF5", off=(4, 0), shade_f=0.85, sw=5)
        svg.flat(circle(x, sy + 50, 9), OUT, 0)
    # faint ruling only above and below the text area
    rules = []
    for y in range(sy + 150, 300, 46):
        rules.append("M%d %d H%d" % (sx + 40, y, free))
    for y in range(720 + low // 2, sy + sh - 40, 46):
        rules.append("M%d %d H%d" % (sx + 40, y, sx + sw_ - 40))
    svg.line(" ".join(rules), "#B9D7F5", 3)
    svg.line("M%d %d V%d" % (sx + 80, sy + 100, sy + sh - 10), "#FFB3AB", 4)
    # a little tooth doodle and a pencil at the bottom
    tx, ty = 610, 820 + low
    svg.part(tooth(tx, ty, 90, 92), "#FFFFFF", off=(5, 5), shade_f=0.87, sw=5)
    face(svg, tx, ty + 36, 58)
    sparkle(svg, tx + 60, ty - 6, 13, PAL["sunny"], 3.5)
    svg.add('<g transform="translate(0 %d) rotate(-28 190 870)">' % low)
    svg.part(rrect(90, 852, 190, 36, 8), PAL["sunny"], off=(0, 6), sw=5)
    svg.part(rrect(70, 852, 34, 36, 8), PAL["coral"], off=(0, 6), sw=5)
    svg.part(poly([(280, 852), (324, 870), (280, 888)]), "#F5D5A8", off=(0, 4), sw=5)
    svg.flat(poly([(308, 864), (324, 870), (308, 876)]), OUT, 3)
    svg.add('</g>')
    svg.save("note-pad", out)


# ---- promotion popup -----------------------------------------------------------------


def promo(out):
    svg = Svg(768, 1024, 0)
    svg.add('<rect width="768" height="1024" fill="%s" opacity="0.6"/>' % OUT)
    svg.save("cp_transparent_bg", out)
    W, H = 600, 500
    svg = Svg(W, H, 7)
    svg.part(rrect(8, 16, 584, 476, 44), shade(PAL["sky"], 0.85), off=(0, 0), sw=7)
    svg.part(rrect(8, 8, 584, 468, 44), "#FFFDF4", off=(0, 12), shade_f=0.93, sw=7)
    # soft header band behind the picture and the title (kept light for dark text)
    svg.part(rrect(26, 26, 548, 110, 30), tint(PAL["sunny"], 0.45), off=(0, 8), sw=5)
    # a picture frame where the app's icon goes (0.1 W, 0.82 H from below)
    svg.part(rrect(26, 56, 68, 68, 18), "#FFFFFF", off=(0, 5), shade_f=0.9, sw=5)
    # sparkles in the corners, clear of the text
    sparkle(svg, 560, 170, 14, PAL["sunny"], 4)
    sparkle(svg, 40, 250, 10, PAL["lilac"], 3.5)
    # the button shelf
    svg.part(rrect(26, 340, 548, 120, 30), tint(PAL["sky"], 0.6), off=(0, -8), sw=5)
    svg.save("cp_popup_bg", out)


def make_all(out):
    logo(out)
    splash_bg(out)
    game_bg(out)
    final_bg(out)
    final_table(out)
    tray(out)
    note_pad(out)
    promo(out)
