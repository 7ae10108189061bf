"""The dentist's tools. Each tool's working end sits exactly at the point
where the game puts its hidden hit square (see TOOLS.md for the numbers).

Coordinates here are SVG ones (y down); a tip "at (fx W, fy H) from the
bottom-left" is drawn at (fx * W, (1 - fy) * H).
"""

import math

from ui_svgkit import OUT, PAL, Svg, circle, ellipse, face, poly, rrect, shade, star, tint, tooth

STEEL = PAL["steel"]


def tip_xy(W, H, fx, fy):
    return fx * W, (1 - fy) * H


def _rot(svg, ang, cx, cy):
    svg.add('<g transform="rotate(%.2f %.2f %.2f)">' % (ang, cx, cy))


def _end(svg):
    svg.add("</g>")


def black_container(out):
    svg = Svg(40, 40, 0)
    svg.add('<rect width="40" height="40" fill="#000000"/>')
    svg.save("black_container", out)


# ---- toothbrush ------------------------------------------------------------


def _bristles(svg, x0, x1, y_top, y_bot, n=5):
    w = (x1 - x0) / n
    for k in range(n):
        x = x0 + k * w
        svg.part(rrect(x + 1.5, y_top, w - 3, y_bot - y_top + 8, 5), "#FFFFFF", off=(3, 0), shade_f=0.87,
                 sw=svg.sw * 0.8)
        svg.add('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="4" fill="%s"/>' % (
            x + 1.5 + svg.sw * 0.4, y_top + svg.sw * 0.4, w - 3 - svg.sw * 0.8, (y_bot - y_top) * 0.35, PAL["mint"]))


def tray_brush(out):
    # 220 wide, so that it lies clear of the hose and the suction standing in the
    # tray beside it on every window shape.
    W, H = 220, 100
    svg = Svg(W, H, 4.5)
    _bristles(svg, 146, 206, 16, 50)
    svg.part(rrect(140, 44, 72, 24, 12), PAL["sky"], off=(0, 6), sw=4.5)
    svg.part("M10 62 C10 50 24 46 48 46 L140 50 L140 64 L48 84 C24 86 10 76 10 62 Z", PAL["sky"], off=(0, 8),
             hl=svg.highlight("M32 56 L96 53", 5, 0.7), sw=4.5)
    svg.part(rrect(24, 54, 48, 22, 11), PAL["coral"], off=(0, 5), sw=3.5)
    face(svg, 106, 58, 36, blush=True)
    svg.save("tray-brush", out)


def brush_character(out):
    # The game keeps the hidden tip where the tray picture (220 x 100) puts it,
    # (0.8, 0.6) of that size: 176 px from the left and 60 px from the bottom
    # of this 260 x 160 picture, that is SVG (176, 100). The bristle tops are
    # drawn there and the brush is tilted about that point, handle up to the left.
    W, H = 260, 160
    svg = Svg(W, H, 4.5)
    tx, ty = 0.8 * 220, H - 0.6 * 100  # (176, 100): the bristle tops
    _rot(svg, 20, tx, ty)
    _bristles(svg, tx - 32, tx + 32, ty, ty + 26)
    svg.part(rrect(tx - 38, ty + 22, 76, 24, 12), PAL["sky"], off=(0, 6), sw=4.5)
    svg.part("M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z" % (
        tx - 162, ty + 42, tx - 162, ty + 28, tx - 146, ty + 24, tx - 120, ty + 24, tx - 40, ty + 28,
        tx - 40, ty + 42, tx - 120, ty + 62, tx - 146, ty + 64, tx - 162, ty + 56, tx - 162, ty + 42),
        PAL["sky"], off=(0, 9), hl=svg.highlight("M%.1f %.1f L%.1f %.1f" % (tx - 140, ty + 34, tx - 80, ty + 32), 5, 0.7), sw=4.5)
    svg.part(rrect(tx - 150, ty + 32, 44, 20, 10), PAL["coral"], off=(0, 5), sw=3.5)
    face(svg, tx - 84, ty + 40, 42)
    _end(svg)
    svg.save("brush-character", out)


# ---- water hose ----------------------------------------------------------------


def water_hose(out):
    # 600 tall: the hose runs down out of the bottom of the window wherever the
    # nozzle works the foam, so no cut end shows; 160 wide to stand in the tray on
    # the tallest phones.
    W, H = 160, 600
    svg = Svg(W, H, 4.5)
    nx, ny = tip_xy(W, H, 0.8, 1.0)  # (128, 0): the nozzle's mouth on the top edge
    # the hose: from the grip down and out of the picture's bottom edge
    svg.stroke_shape("M78 250 C50 300 110 340 84 400 C60 456 104 500 86 560 L84 %d" % (H + 20),
                     PAL["mint"], 26, 4.5, shade_off=(3, 3))
    for y in (300, 380, 460, 540):
        svg.line("M%d %d h20" % (72 + (y % 3) * 2, y), shade(PAL["mint"], 0.75), 3.5, 0.8)
    # pistol grip under the body, where the finger holds it
    _rot(svg, 12, 80, 200)
    svg.part(rrect(56, 130, 50, 130, 24), shade(PAL["sky"], 0.92), off=(8, 0),
             hl=svg.highlight("M70 160 V226", 5, 0.6), sw=4.5)
    for y in (196, 214, 232):
        svg.line("M66 %d H96" % y, shade(PAL["sky"], 0.72), 4)
    _end(svg)
    # trigger
    svg.part("M112 146 C128 150 134 170 124 186 L114 180 C118 170 116 160 106 156 Z", PAL["sunny"], off=(3, 0), sw=4)
    # barrel up to the nozzle
    svg.part(rrect(nx - 18, 18, 36, 62, 14), PAL["sunny"], off=(5, 0),
             hl=svg.highlight("M%.1f 30 V62" % (nx - 8), 4, 0.6), sw=4.5)
    svg.part(rrect(nx - 22, 50, 44, 14, 7), shade(PAL["sunny"], 0.9), off=(0, 3), sw=4)
    svg.part(rrect(nx - 12, ny + 3, 24, 24, 8), STEEL, off=(4, 0), sw=4.5)
    svg.add('<ellipse cx="%.1f" cy="%.1f" rx="6" ry="3" fill="%s"/>' % (nx, ny + 6, OUT))
    # clear water dome on top of the tank, with bubbles
    dome = "M16 76 C16 42 32 28 54 28 C76 28 92 42 92 76 Z"
    svg.part(dome, "#DDEEFF", off=(4, 0), shade_f=0.95, sw=4.5)
    svg.add('<path d="M21 76 C22 62 28 55 34 53 Q54 60 74 53 C82 57 87 64 87 76 Z" fill="%s"/>' % PAL["sky"])
    svg.add('<path d="M34 53 Q54 60 74 53" fill="none" stroke="#FFFFFF" stroke-width="3.5" stroke-linecap="round"/>')
    for x, y, r in ((44, 66, 4.5), (64, 62, 3.2), (74, 70, 2.6)):
        svg.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF" opacity="0.85"/>' % (x, y, r))
    svg.line("M32 46 Q38 38 48 36", "#FFFFFF", 5, 0.9)
    # the tank body: a chunky, friendly water gun
    svg.part(rrect(6, 70, 148, 80, 34), PAL["sky"], off=(0, 9), hl=svg.hl_blob(34, 86, 14, 6, -10, 0.7), sw=4.5)
    svg.part(rrect(118, 88, 28, 44, 14), shade(PAL["sky"], 0.9), off=(0, -4), sw=3.5)
    # water drop badge and a smile
    svg.part("M32 90 C41 102 46 110 46 117 A14 14 0 0 1 18 117 C18 110 23 102 32 90 Z", "#FFFFFF",
             off=(3, 3), shade_f=0.9, sw=3.5)
    face(svg, 82, 106, 48)
    svg.save("water-hose", out)


# ---- suction -------------------------------------------------------------------------


def water_sucking(out):
    # Like the hose: 160 x 600, its tube runs down out of the window.
    W, H = 160, 600
    svg = Svg(W, H, 4.5)
    tx, ty = tip_xy(W, H, 0.15, 0.95)  # (24, 30): the open end of the tube
    # the tube from the grip down and out of the picture's bottom edge
    svg.stroke_shape("M112 286 C118 340 82 380 100 440 C116 494 80 530 94 580 L96 %d" % (H + 20),
                     PAL["lilac"], 24, 4.5, shade_off=(3, 3))
    for y in (340, 420, 500):
        svg.line("M%d %d h18" % (88 + (y % 4), y), shade(PAL["lilac"], 0.75), 3.5, 0.8)
    # the bent tube from the handle's head to the tip
    svg.stroke_shape("M86 84 C70 52 40 52 %.1f %.1f" % (tx + 4, ty + 26), "#FFFFFF", 22, 4.5, shade_off=(2, 2))
    for t in (0.35, 0.6):
        x = (1 - t) ** 3 * 86 + 3 * (1 - t) ** 2 * t * 70 + 3 * (1 - t) * t * t * 40 + t ** 3 * (tx + 4)
        y = (1 - t) ** 3 * 84 + 3 * (1 - t) ** 2 * t * 52 + 3 * (1 - t) * t * t * 52 + t ** 3 * (ty + 26)
        svg.add('<circle cx="%.1f" cy="%.1f" r="4" fill="%s"/>' % (x, y, PAL["sky"]))
    # tip cap, its opening exactly at the tip point
    _rot(svg, -18, tx, ty + 14)
    svg.part(rrect(tx - 14, ty, 28, 34, 10), PAL["mint"], off=(4, 0), sw=4.5)
    _end(svg)
    svg.add('<ellipse cx="%.1f" cy="%.1f" rx="8" ry="4.5" fill="%s" transform="rotate(-18 %.1f %.1f)"/>' % (
        tx, ty + 3, OUT, tx, ty + 3))
    # handle: a wide friendly head on top, the grip below it where the finger holds it
    svg.part(rrect(88, 150, 48, 150, 22), PAL["lilac"], off=(8, 0), hl=svg.highlight("M100 180 V250", 5, 0.6), sw=4.5)
    for y in (250, 266, 282):
        svg.line("M98 %d H126" % y, shade(PAL["lilac"], 0.75), 4)
    svg.part(rrect(56, 70, 98, 94, 36), PAL["lilac"], off=(0, 9), hl=svg.hl_blob(80, 86, 14, 6, -15, 0.7), sw=4.5)
    svg.part(rrect(66, 64, 78, 22, 11), PAL["sunny"], off=(0, 5), sw=4.5)
    face(svg, 105, 120, 52)
    svg.part(star(138, 146, 10, 4.5), PAL["sunny"], off=(0, 2), sw=3)
    svg.save("water-sucking", out)


# ---- dirt remover (scaler) --------------------------------------------------------------


def dirt_remover(out):
    W, H = 180, 180
    svg = Svg(W, H, 4.5)
    tx, ty = tip_xy(W, H, 0.9, 0.95)  # (162, 9): the point of the scraper blade
    # steel neck and hooked blade
    svg.stroke_shape("M118 64 L%.1f %.1f Q%.1f %.1f %.1f %.1f" % (tx - 12, ty + 26, tx - 6, ty + 6, tx, ty),
                     STEEL, 10, 4.5)
    svg.part("M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z" % (
        tx, ty, tx + 12, ty + 4, tx + 8, ty + 22, tx - 4, ty + 26, tx - 12, ty + 20, tx - 8, ty + 6, tx, ty),
        PAL["green"], off=(2, 3), sw=4)
    # handle with grip rings
    _rot(svg, -45, 80, 102)
    svg.part(rrect(14, 84, 132, 36, 18), PAL["mint"], off=(0, 7), hl=svg.highlight("M34 93 H110", 5, 0.7), sw=4.5)
    for x in (38, 56, 74):
        svg.part(rrect(x, 82, 10, 40, 5), PAL["sunny"], off=(0, 4), sw=3.5)
    svg.part(rrect(132, 90, 30, 24, 10), shade(PAL["mint"], 0.9), off=(0, 4), sw=4)
    _end(svg)
    face(svg, 108, 76, 30, blush=False)
    svg.save("green-dirt-remover", out)


# ---- bleaching lamp ----------------------------------------------------------------------


def bleaching(out):
    W, H = 200, 260
    cx, cy, R = W / 2, H / 2, 40  # the lamp head is centred on the picture
    ring = 12  # the head is a ring around a clear lens (inner radius R - ring)
    states = {
        "bleaching-machine-tray": ("#E6ECF5", None),
        "bleaching-machine-red": ("#FF5E5E", "#FF8A80"),
        "bleaching-machine-green": ("#56CC7A", PAL["mint"]),
    }
    # Over the mouth the lamp's centre sits on the lower teeth: nothing is drawn
    # above the head (it would cover the nose) and the lens is see-through, so the
    # teeth show while they whiten. The indicator light sits on the handle.
    for name, (bulb, glow) in states.items():
        svg = Svg(W, H, 4.5)
        # neck and handle
        svg.part(rrect(cx - 14, cy + R - 6, 28, 24, 8), STEEL, off=(4, 0), sw=4.5)
        svg.part(rrect(cx - 24, cy + R + 14, 48, 100, 20), PAL["lilac"], off=(7, 0),
                 hl=svg.highlight("M%.1f %.1f V%.1f" % (cx - 12, cy + R + 56, cy + R + 96), 5, 0.6), sw=4.5)
        for y in (cy + R + 84, cy + R + 98):
            svg.line("M%.1f %.1f H%.1f" % (cx - 14, y, cx + 14), shade(PAL["lilac"], 0.75), 4)
        by = cy + R + 40
        if glow:
            svg.add('<circle cx="%.1f" cy="%.1f" r="21" fill="%s" opacity="0.5"/>' % (cx, by, glow))
        svg.part(circle(cx, by, 13), bulb, off=(3, 4), hl=svg.hl_blob(cx - 4, by - 5, 4.5, 2.6, -30, 0.8), sw=4.5)
        # the clear lens: a faint tint, a shine, the teeth show through
        svg.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#EAF4FF" opacity="0.18"/>' % (cx, cy, R - ring / 2))
        svg.add('<path d="M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" fill="none" stroke="#FFFFFF" stroke-width="4" '
                'stroke-linecap="round" opacity="0.85"/>' % (cx - 18, cy - 2, 18, 18, cx - 2, cy - 18))
        # the head: a chunky ring with an outline inside and out
        rd = circle(cx, cy, R - ring / 2)
        svg.line(rd, OUT, ring + 9)
        svg.line(rd, shade(PAL["sky"], 0.85), ring)
        svg.add('<path d="M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" fill="none" stroke="%s" stroke-width="%.1f" stroke-linecap="round"/>' % (
            cx - (R - ring / 2), cy + 4, R - ring / 2, R - ring / 2, cx + (R - ring / 2) - 4, cy - 10, PAL["sky"], ring - 3))
        svg.line("M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" % (cx - 26, cy - 16, R - ring / 2, R - ring / 2, cx - 12, cy - 29), "#FFFFFF", 4, 0.8)
        for k in range(6):
            a = 2 * math.pi * (k + 0.5) / 6
            svg.add('<circle cx="%.1f" cy="%.1f" r="2.6" fill="%s"/>' % (
                cx + (R - ring / 2) * math.cos(a), cy + (R - ring / 2) * math.sin(a), OUT))
        svg.save(name, out)
    # the light: a soft halo around the lamp head, clear in the middle so the
    # teeth stay visible through the lens
    S = 160
    svg = Svg(S, S, 0)
    svg.defs.append(
        '<radialGradient id="g" cx="0.5" cy="0.5" r="0.5">'
        '<stop offset="0" stop-color="#FFFFFF" stop-opacity="0.12"/>'
        '<stop offset="0.36" stop-color="#FFFFFF" stop-opacity="0.2"/>'
        '<stop offset="0.55" stop-color="#D9CCFF" stop-opacity="0.65"/>'
        '<stop offset="0.75" stop-color="#A8D4FF" stop-opacity="0.35"/>'
        '<stop offset="1" stop-color="#A8D4FF" stop-opacity="0"/></radialGradient>')
    svg.add('<circle cx="80" cy="80" r="80" fill="url(#g)"/>')
    rays = " ".join("M%.1f %.1f L%.1f %.1f" % (80 + 54 * math.cos(a), 80 + 54 * math.sin(a), 80 + 74 * math.cos(a), 80 + 74 * math.sin(a))
                    for a in [2 * math.pi * k / 12 for k in range(12)])
    svg.line(rays, "#FFFFFF", 5, 0.8)
    svg.save("bleaching-machine-lite", out)


# ---- drill -----------------------------------------------------------------------------------


def drill(out):
    # 176 wide, to stand in the tray's left place on the tallest phones.
    W, H = 176, 130
    tx, ty = tip_xy(W, H, 0.98, 0.8)  # (172.5, 26): the end of the bur
    for name, spin in (("drill", False), ("drill-2", True)):
        svg = Svg(W, H, 4.5)
        # the bur: a steel shank with a sunny ball, ending at the tip point
        svg.stroke_shape("M%.1f %.1f H%.1f" % (tx - 34, ty, tx - 8), STEEL, 8, 4)
        svg.part(circle(tx - 7, ty, 7), PAL["sunny"], off=(2, 2), sw=3.5)
        if spin:
            for k in range(3):
                x = tx - 30 + k * 7
                svg.line("M%.1f %.1f L%.1f %.1f" % (x, ty - 4, x + 5, ty + 4), OUT, 2.5)
            for r, op in ((14, 0.8), (21, 0.5)):
                svg.line("M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" % (tx - 7 - r * 0.5, ty - r * 0.87, r, r, tx - 7 + r * 0.5, ty - r * 0.87), "#FFFFFF", 4, op)
                svg.line("M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" % (tx - 7 + r * 0.5, ty + r * 0.87, r, r, tx - 7 - r * 0.5, ty + r * 0.87), OUT, 3, op)
        else:
            svg.line("M%.1f %.1f h18" % (tx - 30, ty - 1), "#FFFFFF", 2.5, 0.8)
        # body, rising from the lower left to the head
        _rot(svg, -24, 76, 82)
        svg.part(rrect(6, 60, 142, 44, 22), PAL["coral"], off=(0, 8), hl=svg.highlight("M28 70 H110", 5, 0.6), sw=4.5)
        for x in (34, 50):
            svg.part(rrect(x, 58, 10, 48, 5), PAL["sunny"], off=(0, 4), sw=3.5)
        svg.part(rrect(76, 70, 40, 24, 12), "#FFFFFF", off=(0, 4), shade_f=0.9, sw=3.5)
        svg.part(star(96, 82, 8, 3.6), PAL["sunny"], off=(0, 1), sw=2.5)
        _end(svg)
        # head
        svg.part(rrect(tx - 70, 6, 40, 40, 16), PAL["coral"], off=(5, 5), hl=svg.hl_blob(tx - 58, 16, 7, 4, -20, 0.7), sw=4.5)
        if spin:
            for x, y in ((tx - 48, 9), (tx - 16, 52)):
                svg.line("M%.1f %d l5 -5 M%.1f %d l-5 -5" % (x, y, x, y), "#FFFFFF", 3)
        svg.save(name, out)


# ---- syringe -------------------------------------------------------------------------------------


def injection(out):
    W, H = 90, 240
    tx, ty = tip_xy(W, H, 0.5, 0.95)  # (45, 12): the needle's point
    frames = (("injection1", 144), ("injection15", 111), ("injection2", 80))  # plunger head y
    for name, py in frames:
        svg = Svg(W, H, 4)
        # plunger rod and thumb rest, moving with the plunger
        svg.part(rrect(38, py, 14, 86, 5), tint(PAL["lilac"], 0.4), off=(3, 0), sw=4)
        svg.part(rrect(18, py + 82, 54, 12, 6), PAL["lilac"], off=(0, 3), sw=4)
        # needle and hub
        svg.stroke_shape("M%.1f %.1f V62" % (tx, ty + 1), STEEL, 4, 3.5)
        svg.part(rrect(33, 52, 24, 18, 6), PAL["sky"], off=(0, 3), sw=4)
        # barrel with the medicine, level set by the plunger
        svg.part(rrect(18, 66, 54, 88, 14), "#FFFFFF", off=(4, 0), shade_f=0.92, sw=0)
        med_top, med_bot = 70, py
        if med_bot - med_top > 4:
            svg.add('<rect x="22" y="%d" width="46" height="%d" rx="10" fill="%s"/>' % (med_top, med_bot - med_top, PAL["mint"]))
            svg.add('<rect x="24" y="%d" width="8" height="%d" rx="4" fill="#FFFFFF" opacity="0.6"/>' % (med_top + 4, max(1, med_bot - med_top - 10)))
        svg.part(rrect(22, py, 46, 10, 4), shade(PAL["lilac"], 0.8), off=(0, 2), sw=3)
        for k in range(4):
            y = 80 + k * 18
            svg.line("M58 %d h8" % y, OUT, 2.5)
        svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="4"/>' % (rrect(18, 66, 54, 88, 14), OUT))
        face(svg, 40, 108, 30, blush=True)
        # finger flange
        svg.part(rrect(6, 150, 78, 12, 6), PAL["sky"], off=(0, 3), sw=4)
        svg.save(name, out)


# ---- laser pen -----------------------------------------------------------------------------------------


def laser(out):
    W, H = 210, 170  # 210 wide: clear of the syringe beside it in the tray
    tx, ty = tip_xy(W, H, 0.99, 0.87)  # (207.9, 22.1): the emitter
    ax, ay = 18.0, 150.0
    L = math.hypot(tx - ax, ty - ay)
    ang = math.degrees(math.atan2(ty - ay, tx - ax))
    for name, on in (("lazer", False), ("lazer-2", True)):
        svg = Svg(W, H, 4.5)
        if on:
            svg.add('<circle cx="%.1f" cy="%.1f" r="14" fill="%s" opacity="0.55"/>' % (tx - 16, ty + 8, PAL["mint"]))
        svg.add('<g transform="translate(%.2f %.2f) rotate(%.2f)">' % (ax, ay, ang))
        svg.part(rrect(4, -22, L * 0.78, 44, 22), PAL["lilac"], off=(0, 8), hl=svg.highlight("M26 -12 H%.1f" % (L * 0.6), 5, 0.6), sw=4.5)
        svg.part(rrect(L * 0.3, -26, 14, 52, 7), PAL["sunny"], off=(0, 4), sw=3.5)
        svg.part(rrect(L * 0.46, -10, 34, 20, 10), PAL["mint"] if on else shade(PAL["mint"], 0.75), off=(0, 3), sw=3.5)
        svg.part(poly([(L * 0.78 - 4, -16), (L - 3, -4), (L - 3, 4), (L * 0.78 - 4, 16)]), STEEL, off=(0, 4), sw=4.5)
        svg.add('<circle cx="%.1f" cy="0" r="3.5" fill="%s"/>' % (L - 4, "#FFFFFF" if on else OUT))
        svg.add("</g>")
        if on:
            svg.part(star(tx - 5, ty + 3, 11, 4, 4), "#FFFFFF", off=(0, 2), sw=2.5)
        svg.save(name, out)


# ---- braces tools ---------------------------------------------------------------------------------------------


def glue(out):
    W, H = 110, 220
    tx, ty = tip_xy(W, H, 0.6, 0.95)  # (66, 11): the nozzle's end
    svg = Svg(W, H, 4)
    svg.part(poly([(tx - 3, ty), (tx + 3, ty), (tx + 9, 58), (tx - 13, 58)]), "#FFFFFF", off=(3, 0), shade_f=0.88, sw=4)
    svg.part(rrect(40, 54, 40, 18, 6), PAL["sunny"], off=(0, 3), sw=4)
    svg.part("M24 90 C24 72 40 68 60 68 C80 68 96 72 96 90 L96 190 L24 190 Z", PAL["sky"], off=(8, 0),
             hl=svg.highlight("M36 96 V170", 5, 0.6), sw=4)
    svg.part("M20 188 H100 L96 208 L88 202 L80 210 L72 202 L64 210 L56 202 L48 210 L40 202 L32 210 L24 202 Z",
             shade(PAL["sky"], 0.9), off=(0, 3), sw=4)
    svg.part(tooth(60, 112, 44, 48), "#FFFFFF", off=(3, 3), shade_f=0.87, sw=3.5)
    face(svg, 60, 128, 28, blush=False)
    svg.save("glue", out)


def hooks_tool(out):
    W, H = 110, 230
    tx, ty = tip_xy(W, H, 0.5, 0.84)  # (55, 36.8): the bracket held in the tweezers
    svg = Svg(W, H, 4)
    svg.stroke_shape("M40 140 L%.1f %.1f" % (tx - 5, ty + 6), STEEL, 7, 3.5)
    svg.stroke_shape("M70 140 L%.1f %.1f" % (tx + 5, ty + 6), STEEL, 7, 3.5)
    svg.part(rrect(tx - 10, ty - 10, 20, 18, 4), "#E8EEF7", off=(2, 2), sw=3.5)
    svg.line("M%.1f %.1f h12" % (tx - 6, ty - 1), OUT, 2.5)
    svg.line("M%.1f %.1f q8 -6 2 -14" % (tx + 6, ty - 8), OUT, 3)
    svg.part(rrect(30, 128, 50, 96, 20), PAL["lilac"], off=(7, 0), hl=svg.highlight("M42 142 V200", 5, 0.6), sw=4)
    for y in (176, 192, 208):
        svg.line("M38 %d H72" % y, shade(PAL["lilac"], 0.75), 4)
    svg.part(star(55, 152, 11, 5), PAL["sunny"], off=(0, 2), sw=3)
    svg.save("hooks", out)


def weld_tool(out):
    W, H = 110, 230
    tx, ty = tip_xy(W, H, 0.5, 0.86)  # (55, 32.2): the weld point
    svg = Svg(W, H, 4)
    svg.add('<circle cx="%.1f" cy="%.1f" r="18" fill="%s" opacity="0.5"/>' % (tx, ty - 4, PAL["sunny"]))
    svg.part(star(tx, ty - 8, 15, 6, 4), "#FFFFFF", off=(0, 2), sw=3)
    svg.stroke_shape("M%.1f %.1f V70" % (tx, ty + 2), STEEL, 6, 3.5)
    svg.part(poly([(tx - 8, 52), (tx + 8, 52), (tx + 20, 96), (tx - 20, 96)]), PAL["coral"], off=(4, 0), sw=4)
    svg.part(rrect(31, 92, 48, 132, 20), PAL["sunny"], off=(8, 0), hl=svg.highlight("M43 106 V200", 5, 0.6), sw=4)
    svg.part(rrect(45, 118, 20, 28, 9), PAL["coral"], off=(0, 3), sw=3.5)
    svg.part(star(55, 180, 11, 5), "#FFFFFF", off=(0, 2), sw=3)
    svg.save("weld", out)


def braces_small_parts(out):
    svg = Svg(30, 30, 2.5)
    svg.part(rrect(5, 6, 20, 18, 5), "#E8EEF7", off=(2, 2), hl=svg.hl_blob(11, 10, 3, 1.6, -20, 0.9), sw=2.5)
    svg.line("M8 15 H22", OUT, 2.2)
    svg.line("M15 6 V3", OUT, 2.5)
    svg.save("teeth-hook", out)
    svg = Svg(22, 22, 2.5)
    svg.part(circle(11, 11, 8), PAL["coral"], off=(1.5, 1.5), hl=svg.hl_blob(8, 7.5, 2.5, 1.4, -30, 0.9), sw=2.5)
    svg.flat(circle(11, 11, 2.6), "#FFFFFF", 2)
    svg.save("teeth-hook-holder", out)
    svg = Svg(20, 20, 2)
    svg.part(circle(10, 10, 7), "#F3F8FF", off=(1.5, 1.5), shade_f=0.9, hl=svg.hl_blob(7.5, 7.5, 2.2, 1.3, -30, 0.9), sw=2)
    svg.save("small_circle", out)


def wires(out, closeup_w=760):
    """Wire lengths follow the braces close-up's width (0.417 and 0.35 of it)."""
    # The wire is thin; clear rows above and below it give a finger room to grab it
    # in the tray, and keep the wire on the picture's centre line.
    for name, frac in (("teeth-uper-wire", 0.417), ("teeth-wire-lower", 0.35)):
        W = int(round(closeup_w * frac))
        H = 64
        y = 18  # the clear band above the wire
        svg = Svg(W, H, 2.5)
        d = "M8 %d Q%.1f %d %.1f %d" % (y + 10, W / 2, y + 24, W - 8, y + 10)
        svg.line(d, OUT, 10)
        svg.line(d, STEEL, 5)
        svg.line("M%.1f %d Q%.1f %d %.1f %d" % (W * 0.2, y + 14, W / 2, y + 20, W * 0.4, y + 14),
                 "#FFFFFF", 2, 0.9)
        for x in (8, W - 8):
            svg.flat(circle(x, y + 10, 5), PAL["sky"], 2.5)
        svg.save(name, out)


def clips(out):
    # one corner piece, mirrored for each corner; the fitted one is the same, smaller
    names = {
        "uper-left": "",
        "uper-rite": "translate(100 0) scale(-1 1)",
        "lower-left": "translate(0 100) scale(1 -1)",
        "lower-rite": "translate(100 100) scale(-1 -1)",
    }
    for corner, tr in names.items():
        for suffix, size in (("", 100), ("-Small", 56)):
            svg = Svg(size, size, 4)
            svg.add('<svg viewBox="0 0 100 100" width="%d" height="%d"><g transform="%s">' % (size, size, tr))
            d = "M18 90 A72 72 0 0 1 90 18"
            svg.line(d, OUT, 30)
            svg.line(d, PAL["sky"], 22)
            svg.line("M26 86 A64 64 0 0 1 86 26", shade(PAL["sky"], 0.85), 8, 0.8)
            svg.line("M16 74 A70 70 0 0 1 40 34", "#FFFFFF", 5, 0.7)
            for x, y in ((18, 90), (90, 18)):
                svg.part(circle(x, y, 9), PAL["sunny"], off=(1.5, 1.5), sw=4)
            svg.add("</g></svg>")
            svg.save("teeth-clip-%s%s" % (corner, suffix), out)


# ---- hints ---------------------------------------------------------------------------------------------------------


def _hand(svg):
    """A pointing hand, finger up-left to (60, 60) of a 150 x 150 picture."""
    svg.add('<g transform="translate(98 98) rotate(-45)">')
    svg.part(rrect(-9, -56, 19, 62, 9.5), PAL["skin"], off=(3, 0), hl=svg.highlight("M-3 -48 V-30", 3.5, 0.7), sw=4)
    svg.part(rrect(-26, -10, 52, 50, 16), PAL["skin"], off=(4, 5), sw=4)
    for x in (-10, 6):
        svg.line("M%d -4 V8" % (x + 4), shade(PAL["skin_dark"], 1.0), 3)
    svg.part(rrect(-36, 0, 22, 16, 8), PAL["skin"], off=(2, 2), sw=4)
    svg.part(rrect(-30, 36, 60, 20, 8), PAL["sky"], off=(0, 4), sw=4)
    svg.add("</g>")


def _target(svg, cx, cy):
    svg.add('<circle cx="%.1f" cy="%.1f" r="30" fill="%s" opacity="0.35"/>' % (cx, cy, PAL["sunny"]))
    svg.add('<circle cx="%.1f" cy="%.1f" r="30" fill="none" stroke="%s" stroke-width="5" opacity="0.9" stroke-dasharray="10 8"/>' % (cx, cy, PAL["sky"]))
    svg.add('<circle cx="%.1f" cy="%.1f" r="16" fill="none" stroke="%s" stroke-width="4"/>' % (cx, cy, PAL["sunny"]))


def _badge(svg, icon):
    cx, cy = 120, 32
    svg.part(circle(cx, cy, 24), "#FFFFFF", off=(2, 3), shade_f=0.9, sw=4)
    if icon == "drill":
        svg.line("M%d %d A10 10 0 1 1 %d %d" % (cx - 10, cy, cx + 6, cy + 8), PAL["coral"], 5)
        svg.flat(poly([(cx + 2, cy + 14), (cx + 10, cy + 2), (cx + 13, cy + 13)]), PAL["coral"], 2.5)
    elif icon in ("drop", "glue"):
        c = PAL["mint"] if icon == "drop" else PAL["sky"]
        svg.part("M%d %d C%d %d %d %d %d %d A11 11 0 0 1 %d %d C%d %d %d %d %d %d Z" % (
            cx, cy - 16, cx + 8, cy - 6, cx + 11, cy, cx + 11, cy + 5, cx - 11, cy + 5, cx - 11, cy, cx - 8, cy - 6, cx, cy - 16),
            c, off=(2, 2), sw=3)
    elif icon == "bolt":
        svg.part(poly([(cx + 4, cy - 17), (cx - 9, cy + 2), (cx, cy + 2), (cx - 4, cy + 17), (cx + 9, cy - 3), (cx, cy - 3)]),
                 PAL["mint"], off=(1, 2), sw=3)
    elif icon == "hook":
        svg.part(rrect(cx - 10, cy - 8, 20, 18, 4), "#E8EEF7", off=(2, 2), sw=3)
        svg.line("M%d %d q8 -6 2 -14" % (cx + 6, cy - 6), OUT, 3)
    elif icon == "spark":
        svg.part(star(cx, cy, 15, 6, 4), PAL["sunny"], off=(1, 2), sw=3)


def hints(out):
    for name, icon in (("drillHInt", "drill"), ("injectionHint", "drop"), ("lazerHint", "bolt"),
                       ("glueHint", "glue"), ("punchHint", "hook"), ("wirepPunchHint", "spark")):
        svg = Svg(150, 150, 4)
        # a white tile behind it, so that the skin-coloured hand reads on the patient's face
        svg.part(rrect(4, 4, 142, 138, 34), "#FFFFFF", off=(0, 5), shade_f=0.92, sw=4)
        svg.add('<g transform="translate(75 73) scale(0.84) translate(-75 -75)">')
        _target(svg, 38, 38)
        _hand(svg)
        _badge(svg, icon)
        svg.add("</g>")
        svg.save(name, out)


# ---- X-ray machine --------------------------------------------------------------------------------------------------


def xray(out):
    # fixed arm: the swing joint is at 0.2 of its width from the left
    W, H = 486, 80
    svg = Svg(W, H, 5)
    jx = 0.2 * W
    svg.part(rrect(jx - 24, 18, W + 30, 44, 22), "#F4F7FB", off=(0, 8), shade_f=0.88, hl=svg.highlight("M%.1f 28 H%d" % (jx + 30, W - 40), 5, 0.8), sw=5)
    for x in (200, 300, 400):
        svg.part(rrect(x, 16, 14, 48, 7), PAL["sky"], off=(0, 4), sw=4)
    svg.part(circle(jx, 40, 30), PAL["sky"], off=(4, 5), hl=svg.hl_blob(jx - 10, 28, 8, 4, -30, 0.7), sw=5)
    svg.part(circle(jx, 40, 11), "#FFFFFF", off=(2, 2), shade_f=0.85, sw=4)
    svg.save("uper-arm", out)
    # swinging arm: hangs from its top centre; the head hangs near its lower end
    W, H = 56, 200
    svg = Svg(W, H, 4.5)
    svg.part(rrect(12, -20, 32, 216, 16), "#F4F7FB", off=(6, 0), shade_f=0.88, hl=svg.highlight("M21 10 V170", 4, 0.8), sw=4.5)
    for y in (60, 120):
        svg.part(rrect(8, y, 40, 12, 6), PAL["sky"], off=(0, 3), sw=3.5)
    svg.save("middel-arm", out)
    # head: its mount (0.5 W, 0.9 H from below) is on the top edge
    W, H = 220, 120
    svg = Svg(W, H, 4.5)
    mx, my = 0.5 * W, 0.1 * H
    svg.part(rrect(mx - 14, my + 2, 28, 24, 6), "#E6ECF5", off=(3, 0), sw=4.5)
    svg.part(circle(mx, my, 10), PAL["sky"], off=(2, 2), sw=4.5)
    svg.part(rrect(12, 26, 196, 88, 28), "#F4F7FB", off=(0, 9), shade_f=0.88, hl=svg.highlight("M40 38 H120", 5, 0.8), sw=4.5)
    svg.part(rrect(46, 42, 128, 58, 16), PAL["lilac"], off=(0, -6), sw=4)
    svg.part(tooth(110, 52, 36, 38), "#FFFFFF", off=(3, 3), shade_f=0.87, sw=3.5)
    for x, c in ((28, PAL["mint"]), (192, PAL["coral"])):
        svg.part(circle(x, 60, 7), c, off=(1, 2), sw=3.5)
    svg.save("xray-machine", out)
    # scanning light
    W, H = 340, 50
    svg = Svg(W, H, 0)
    svg.defs.append('<radialGradient id="u" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#E9DFFF" stop-opacity="0.9"/>'
                    '<stop offset="0.6" stop-color="#B08CFF" stop-opacity="0.45"/><stop offset="1" stop-color="#B08CFF" stop-opacity="0"/></radialGradient>')
    svg.add('<ellipse cx="170" cy="25" rx="170" ry="25" fill="url(#u)"/>')
    svg.add('<rect x="14" y="21" width="312" height="8" rx="4" fill="#FFFFFF" opacity="0.95"/>')
    svg.add('<rect x="14" y="21" width="312" height="8" rx="4" fill="none" stroke="#9A6BFF" stroke-width="2"/>')
    svg.save("uv-lite", out)


def make_all(out):
    black_container(out)
    tray_brush(out)
    brush_character(out)
    water_hose(out)
    water_sucking(out)
    dirt_remover(out)
    bleaching(out)
    drill(out)
    injection(out)
    laser(out)
    glue(out)
    hooks_tool(out)
    weld_tool(out)
    braces_small_parts(out)
    wires(out)
    clips(out)
    hints(out)
    xray(out)
