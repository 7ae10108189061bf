"""Buttons: one raised round (or pill) shape shared by all, with a symbol.

The pressed picture is the same button a shade darker, its face pushed down.
"""

import math

from ui_svgkit import OUT, PAL, Svg, circle, poly, rrect, shade, star, tooth

PRESS = 0.86  # colour factor of the pressed picture


def _face_round(svg, S, color, pressed):
    sw = svg.sw
    depth = S * 0.075
    push = depth * 0.7 if pressed else 0.0
    c = color if not pressed else shade(color, PRESS)
    R = S / 2 - depth / 2 - sw
    cx = S / 2
    cy = S / 2 - depth / 2 + push
    # the lip under the face, showing the button's thickness
    svg.flat(circle(cx, S / 2 + depth / 2, R), shade(c, 0.7), sw)
    hl = svg.hl_blob(cx - R * 0.38, cy - R * 0.5, R * 0.38, R * 0.16, -35, 0.6)
    svg.part(circle(cx, cy, R), c, off=(0, R * 0.16), hl=hl, sw=sw)
    # a thin light ring inside the rim
    svg.line(
        "M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" % (cx - R * 0.78, cy, R * 0.78, R * 0.78, cx + R * 0.78, cy),
        "#FFFFFF", sw * 0.6, 0.35)
    return cx, cy, R


def _face_pill(svg, W, H, color, pressed):
    sw = svg.sw
    depth = H * 0.1
    push = depth * 0.7 if pressed else 0.0
    c = color if not pressed else shade(color, PRESS)
    x, w = sw, W - 2 * sw
    h = H - depth - 2 * sw
    y = sw + push
    svg.flat(rrect(x, sw + depth, w, h, h / 2), shade(c, 0.7), sw)
    hl = svg.hl_blob(x + w * 0.22, y + h * 0.26, w * 0.14, h * 0.1, -8, 0.6)
    svg.part(rrect(x, y, w, h, h / 2), c, off=(0, h * 0.14), hl=hl, sw=sw)
    return W / 2, y + h / 2, h / 2


def _sym(svg, d, fill="#FFFFFF", w=None):
    """A white symbol with a dark outline drawn under it."""
    w = svg.sw * 1.1 if w is None else w
    svg.add(
        '<path d="%s" fill="%s" stroke="%s" stroke-width="%.2f" stroke-linejoin="round" '
        'stroke-linecap="round" paint-order="stroke"/>' % (d, fill, OUT, w * 2)
    )


def _sym_shadow(svg, d, dy):
    svg.add('<path d="%s" fill="%s" opacity="0.22" transform="translate(0 %.1f)" stroke="%s" '
            'stroke-width="%.1f" stroke-linejoin="round"/>' % (d, OUT, dy, OUT, svg.sw * 2))


def _stroke_sym(svg, d, w, color="#FFFFFF"):
    svg.line(d, OUT, w + svg.sw * 2)
    svg.line(d, color, w)


# ---- symbols, drawn around (cx, cy) with face radius R -------------------


def sym_play(svg, cx, cy, R):
    r = R * 0.5
    pts = [(cx - r * 0.55, cy - r), (cx + r * 1.0, cy), (cx - r * 0.55, cy + r)]
    d = poly(pts)
    _sym_shadow(svg, d, R * 0.06)
    svg.add('<path d="%s" fill="#FFFFFF" stroke="%s" stroke-width="%.1f" stroke-linejoin="round"/>' % (
        d, OUT, svg.sw * 2.2 + R * 0.12))
    svg.add('<path d="%s" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="%.1f" stroke-linejoin="round"/>' % (
        d, R * 0.12))


def sym_apps(svg, cx, cy, R):
    s = R * 0.4
    g = R * 0.09
    cols = [PAL["sunny"], PAL["coral"], PAL["mint"], PAL["lilac"]]
    k = 0
    for j in (-1, 1):
        for i in (-1, 1):
            x = cx + (g / 2 if i > 0 else -g / 2 - s)
            y = cy + (g / 2 if j > 0 else -g / 2 - s)
            svg.part(rrect(x, y, s, s, s * 0.28), cols[k], off=(0, s * 0.14),
                     hl=svg.hl_blob(x + s * 0.32, y + s * 0.28, s * 0.18, s * 0.08, -30, 0.7), sw=svg.sw)
            k += 1


def gear_d(cx, cy, ro, ri, n=8):
    pts = []
    for i in range(n):
        a0 = 2 * math.pi * i / n
        for a, r in ((-0.36, ri), (-0.2, ro), (0.2, ro), (0.36, ri)):
            aa = a0 + a * 2 * math.pi / n * 1.2
            pts.append((cx + r * math.cos(aa), cy + r * math.sin(aa)))
    return poly(pts)


def sym_gear(svg, cx, cy, R):
    d = gear_d(cx, cy, R * 0.62, R * 0.44, 8)
    _sym_shadow(svg, d, R * 0.06)
    _sym(svg, d)
    svg.flat(circle(cx, cy, R * 0.2), shade(PAL["lilac"], 0.95), svg.sw)


def _speaker_d(cx, cy, R):
    s = R * 0.5
    return poly([
        (cx - s * 0.95, cy - s * 0.38), (cx - s * 0.4, cy - s * 0.38), (cx + s * 0.25, cy - s * 0.95),
        (cx + s * 0.25, cy + s * 0.95), (cx - s * 0.4, cy + s * 0.38), (cx - s * 0.95, cy + s * 0.38)])


def sym_volume(svg, cx, cy, R):
    ox = -R * 0.14
    d = _speaker_d(cx + ox, cy, R)
    _sym_shadow(svg, d, R * 0.06)
    _sym(svg, d)
    x0 = cx + ox + R * 0.16
    for rr in (0.26, 0.48):
        r = R * rr
        a = math.radians(48)
        arc = "M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f" % (
            x0 + r * math.cos(a), cy - r * math.sin(a), r, r, x0 + r * math.cos(a), cy + r * math.sin(a))
        _stroke_sym(svg, arc, R * 0.11)


def sym_mute(svg, cx, cy, R):
    ox = -R * 0.2
    d = _speaker_d(cx + ox, cy, R)
    _sym_shadow(svg, d, R * 0.06)
    _sym(svg, d)
    x0, s = cx + R * 0.38, R * 0.2
    _stroke_sym(svg, "M%.1f %.1f L%.1f %.1f M%.1f %.1f L%.1f %.1f" % (
        x0 - s, cy - s, x0 + s, cy + s, x0 + s, cy - s, x0 - s, cy + s), R * 0.12, PAL["coral"])


def sym_home(svg, cx, cy, R):
    s = R * 0.55
    d = poly([(cx, cy - s * 1.0), (cx + s * 1.0, cy - s * 0.05), (cx + s * 0.72, cy - s * 0.05),
              (cx + s * 0.72, cy + s * 0.85), (cx - s * 0.72, cy + s * 0.85), (cx - s * 0.72, cy - s * 0.05),
              (cx - s * 1.0, cy - s * 0.05)])
    _sym_shadow(svg, d, R * 0.06)
    _sym(svg, d)
    svg.flat(rrect(cx - s * 0.22, cy + s * 0.25, s * 0.44, s * 0.6, s * 0.18), PAL["sunny"], svg.sw)


def sym_forward(svg, cx, cy, R):
    s = R * 0.55
    d = poly([(cx - s * 0.85, cy - s * 0.3), (cx + s * 0.05, cy - s * 0.3), (cx + s * 0.05, cy - s * 0.8),
              (cx + s * 0.95, cy), (cx + s * 0.05, cy + s * 0.8), (cx + s * 0.05, cy + s * 0.3),
              (cx - s * 0.85, cy + s * 0.3)])
    _sym_shadow(svg, d, R * 0.06)
    _sym(svg, d)


def sym_next_patient(svg, cx, cy, R):
    s = R * 0.55
    px = cx - s * 0.35
    # a little person: head and shoulders
    body = "M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z" % (
        px - s * 0.62, cy + s * 0.82, px - s * 0.62, cy + s * 0.05, px + s * 0.62, cy + s * 0.05, px + s * 0.62, cy + s * 0.82)
    svg.part(body, PAL["sky"], off=(0, s * 0.12), sw=svg.sw)
    svg.part(circle(px, cy - s * 0.35, s * 0.36), PAL["skin"], off=(s * 0.06, s * 0.08),
             hl=svg.hl_blob(px - s * 0.14, cy - s * 0.5, s * 0.1, s * 0.06, -30, 0.7), sw=svg.sw)
    # hair tuft
    svg.flat("M%.1f %.1f Q%.1f %.1f %.1f %.1f Q%.1f %.1f %.1f %.1f Z" % (
        px - s * 0.34, cy - s * 0.42, px - s * 0.2, cy - s * 0.85, px + s * 0.1, cy - s * 0.7,
        px + s * 0.36, cy - s * 0.62, px + s * 0.34, cy - s * 0.42), shade(PAL["brown"], 1.0), svg.sw)
    a = cx + s * 0.55
    d = poly([(a - s * 0.3, cy - s * 0.08), (a + s * 0.05, cy - s * 0.08), (a + s * 0.05, cy - s * 0.33),
              (a + s * 0.5, cy + s * 0.05), (a + s * 0.05, cy + s * 0.43), (a + s * 0.05, cy + s * 0.18),
              (a - s * 0.3, cy + s * 0.18)])
    _sym(svg, d)


def sym_check(svg, cx, cy, R):
    s = R * 0.75
    _stroke_sym(svg, "M%.1f %.1f L%.1f %.1f L%.1f %.1f" % (
        cx - s * 0.55, cy, cx - s * 0.12, cy + s * 0.42, cx + s * 0.6, cy - s * 0.45), R * 0.28)


def sym_cross(svg, cx, cy, R):
    s = R * 0.42
    _stroke_sym(svg, "M%.1f %.1f L%.1f %.1f M%.1f %.1f L%.1f %.1f" % (
        cx - s, cy - s, cx + s, cy + s, cx + s, cy - s, cx - s, cy + s), R * 0.26)


def sym_shield(svg, cx, cy, R):
    s = R * 0.8
    d = "M%.1f %.1f L%.1f %.1f L%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z" % (
        cx, cy - s, cx + s * 0.8, cy - s * 0.62, cx + s * 0.8, cy - s * 0.05,
        cx + s * 0.8, cy + s * 0.5, cx + s * 0.3, cy + s * 0.85, cx, cy + s,
        cx - s * 0.3, cy + s * 0.85, cx - s * 0.8, cy + s * 0.5, cx - s * 0.8, cy - s * 0.05)
    d = d.replace(" Z", " L%.1f %.1f Z" % (cx - s * 0.8, cy - s * 0.62))
    _sym(svg, d)
    # the lock inside the shield
    svg.line("M%.1f %.1f V%.1f A%.1f %.1f 0 0 1 %.1f %.1f V%.1f" % (
        cx - s * 0.24, cy + s * 0.02, cy - s * 0.2, s * 0.24, s * 0.24, cx + s * 0.24, cy - s * 0.2, cy + s * 0.02),
        OUT, svg.sw * 1.2)
    svg.flat(rrect(cx - s * 0.36, cy - s * 0.02, s * 0.72, s * 0.55, s * 0.12), PAL["sunny"], svg.sw)
    svg.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>' % (cx, cy + s * 0.24, s * 0.08, OUT))


# ---- button pictures -------------------------------------------------------


def round_button(name, S, color, sym, out, sw=None):
    for pressed, suffix in ((False, ""), (True, "-hover")):
        svg = Svg(S, S, sw if sw else max(3.5, S / 26.0))
        cx, cy, R = _face_round(svg, S, color, pressed)
        sym(svg, cx, cy, R)
        svg.save(name + suffix, out)


def pill_button(name, W, H, color, sym, out, hover_name=None, with_hover=True):
    for pressed in ((False, True) if with_hover else (False,)):
        svg = Svg(W, H, max(3.5, H / 18.0))
        cx, cy, r = _face_pill(svg, W, H, color, pressed)
        sym(svg, cx, cy, r)
        svg.save(hover_name if pressed else name, out)


def privacy_button(out):
    W, H = 200, 70
    svg = Svg(W, H, 3.8)
    cx, cy, r = _face_pill(svg, W, H, PAL["sky"], False)
    sym_shield(svg, cx - 46, cy, r * 0.85)
    # three dots of "text lines" read as a document, no letters
    for k, ww in enumerate((60, 48)):
        y = cy - 7 + k * 14
        svg.line("M%.1f %.1f h%.1f" % (cx - 8, y, ww), OUT, 11)
        svg.line("M%.1f %.1f h%.1f" % (cx - 8, y, ww), "#FFFFFF", 5.5)
    svg.save("privacy_policy_button", out)


def make_all(out):
    round_button("play", 176, PAL["mint"], sym_play, out, 5.0)
    round_button("more-apps", 176, PAL["sky"], sym_apps, out, 5.0)
    round_button("setting", 100, PAL["lilac"], sym_gear, out)
    round_button("volume", 100, PAL["sky"], sym_volume, out)
    # mute has no own pressed picture: the sound button keeps "volume-hover"
    svg = Svg(100, 100, max(3.5, 100 / 26.0))
    cx, cy, R = _face_round(svg, 100, PAL["sky"], False)
    sym_mute(svg, cx, cy, R)
    svg.save("mute", out)
    round_button("home", 100, PAL["coral"], sym_home, out)
    round_button("forward", 130, PAL["mint"], sym_forward, out, 4.5)
    round_button("next-patient", 160, PAL["sunny"], sym_next_patient, out, 5.0)
    pill_button("cp_ok_button", 220, 80, PAL["mint"], sym_check, out, "cp_ok_button_hover")
    pill_button("cp_notnow_button", 220, 80, PAL["coral"], sym_cross, out, "cp_notnow_button_hover")
    privacy_button(out)
