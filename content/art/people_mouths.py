"""The open mouth of the portrait (372 x 196) in its seven stages, the dirty
open and closed mouths, the foam and water overlays and the small spots that
the treatment screens put on the teeth."""

from people_kit import OUT, PAL, Doc, blob_d, ell, f, path, shaded, star, stroke, tooth_d

MW, MH = 372, 196
CX = MW / 2

# The centre line of the lips: a wide grin, flattish on top and round below. Its
# inner edge (13 px inside) bounds the opening: top at y 27, bottom at y 171,
# corners at x 27 and 345.
OPEN = ("M14,86 C14,30 92,14 186,14 C280,14 358,30 358,86 "
        "C358,150 280,184 186,184 C92,184 14,150 14,86 Z")
LIP = 17  # lip width on the centre line, outlined 5 px on each side
LINE = 3.2  # outline of the teeth and gums

# Upper row: 8 teeth between these x edges (from the centre), biting edges.
UP_EDGES = [-146, -113, -81, -45, 0, 45, 81, 113, 146]
UP_BOTTOM = [71, 75, 78, 82, 82, 78, 75, 71]
UP_GUM = 45  # gum line between teeth; 38 over each tooth's middle
LO_EDGES = [-126, -97, -68, -36, 0, 36, 68, 97, 126]
LO_TOP = [118, 115, 113, 111, 111, 113, 115, 118]
LO_GUM = 135  # gum line between teeth; 142 under each tooth's middle

# How each tooth leans out of line when the teeth are fully crooked.
UP_ROT = [7, -9, 11, -6, 8, -13, 9, -7]
UP_DY = [3, -4, 4, 1, -3, 5, -4, 3]
UP_DX = [1, -3, 3, 0, -3, 4, -1, 1]
LO_ROT = [-10, 8, -6, 12, -9, 7, -11, 8]
LO_DY = [-3, 4, -4, 3, 4, -3, 4, -3]
LO_DX = [1, -1, 3, -3, 1, -3, 1, -1]

# Stage -> (crookedness 0..1, braces shown, stained). Stage 1 is what the
# bleaching leaves: the teeth are white but still crooked; the stains belong to the
# dirty mouth that comes before it.
STAGES = {
    1: (1.0, False, False),
    2: (0.85, True, False),
    3: (0.65, True, False),
    4: (0.48, True, False),
    5: (0.3, True, False),
    6: (0.12, True, False),
    7: (0.0, False, False),
}
# Which teeth of a stained row carry a yellow band at the gum line, and which of
# those also a small darker spot.
STAINS = {"up": ((1, 3, 6), (3,)), "lo": ((2, 5), ()), "band": "#E6C565", "spot": "#D9B04E"}
# The mouth before the cleaning: duller teeth, stained all along both rows.
DULL_STAINS = {"up": ((0, 1, 2, 3, 4, 5, 6, 7), (1, 3, 4, 6)), "lo": ((0, 1, 2, 3, 4, 5, 6, 7), (2, 5)),
               "band": "#D9AE45", "spot": "#C3922F"}
DULL_TINT = ("#F1E2AE", "#D6BF80")
# In the mouth before the cleaning the lower row stands this much higher, so the
# dirt spots placed 0.4-0.45 up of the mouth sit on the lower teeth's biting edges.
DIRT_LOWER_LIFT = 8

BAND = ["#FF8A80", "#8EC5FF", "#FFD166", "#7FD1B9", "#C3A6FF"]


def gum_upper_d():
    d = f"M-5,-5 L{MW + 5},-5 L{MW + 5},{UP_GUM} L{f(CX + UP_EDGES[-1])},{UP_GUM}"
    for i in range(len(UP_EDGES) - 1, 0, -1):
        a, b = CX + UP_EDGES[i], CX + UP_EDGES[i - 1]
        d += f" Q{f((a + b) / 2)},{UP_GUM - 14} {f(b)},{UP_GUM}"
    return d + f" L-5,{UP_GUM} Z"


def gum_lower_d():
    d = f"M-5,{MH + 5} L{MW + 5},{MH + 5} L{MW + 5},{LO_GUM} L{f(CX + LO_EDGES[-1])},{LO_GUM}"
    for i in range(len(LO_EDGES) - 1, 0, -1):
        a, b = CX + LO_EDGES[i], CX + LO_EDGES[i - 1]
        d += f" Q{f((a + b) / 2)},{LO_GUM + 14} {f(b)},{LO_GUM}"
    return d + f" L-5,{LO_GUM} Z"


def tooth(doc, d, fill, shade, up, stain=None, w=LINE):
    """One shaded tooth: shade along its right side and biting end, a gloss
    stroke on its left."""
    k = doc.clip(f'<path d="{d}"/>')
    out = f'<path d="{d}" fill="{shade}"/>'
    out += f'<g clip-path="url(#{k})"><path d="{d}" fill="{fill}" transform="translate(-5,{-5 if up else 5})"/>'
    if stain:
        out += stain
    out += "</g>"
    out += f'<path d="{d}" fill="none" stroke="{OUT}" stroke-width="{w}" stroke-linejoin="round"/>'
    return out


def teeth_row(doc, crook, up, stained, braces, tint, stains=None):
    fill, shade = tint
    stains = stains or STAINS
    edges = UP_EDGES if up else LO_EDGES
    rot, dy, dx = (UP_ROT, UP_DY, UP_DX) if up else (LO_ROT, LO_DY, LO_DX)
    parts, centres = [], []
    for i in range(len(edges) - 1):
        x0, x1 = CX + edges[i] + 0.8, CX + edges[i + 1] - 0.8
        if up:
            y0, y1 = 26, UP_BOTTOM[i]
            mid = (UP_GUM - 4 + y1) / 2
        else:
            y0, y1 = LO_TOP[i], 165
            mid = (y0 + LO_GUM + 4) / 2
        d = tooth_d(x0, x1, y0, y1, up)
        cx = (x0 + x1) / 2
        stain = None
        marked, spotted = stains["up" if up else "lo"]
        if stained and i in marked:
            sy = UP_GUM + 4 if up else LO_GUM - 4
            stain = f'<ellipse cx="{f(cx + 3)}" cy="{sy}" rx="{f((x1 - x0) * 0.45)}" ry="8" fill="{stains["band"]}" opacity="0.8"/>'
            if i in spotted:
                stain += f'<ellipse cx="{f(cx - 4)}" cy="{f(mid + (8 if up else -5))}" rx="5.5" ry="4" fill="{stains["spot"]}" opacity="0.75"/>'
        t = tooth(doc, d, fill, shade, up, stain)
        # a shine on the upper left of each tooth
        hx, hy = x0 + (x1 - x0) * 0.3, (mid - 6) if up else (mid - 2)
        t += f'<ellipse cx="{f(hx)}" cy="{f(hy)}" rx="{f((x1 - x0) * 0.09)}" ry="5" fill="#FFFFFF" opacity="0.9"/>' if not stained else ""
        ox, oy, r = dx[i] * crook, dy[i] * crook, rot[i] * crook
        parts.append(f'<g transform="translate({f(ox)},{f(oy)}) rotate({f(r)},{f(cx)},{f(mid)})">{t}</g>')
        centres.append((cx + ox, mid + oy, r))
    out = "".join(parts)
    if braces:
        # colourful elastic ties and metal brackets, then the wire through them
        br = ""
        for j, (x, y, r) in enumerate(centres):
            band = BAND[(j + (0 if up else 2)) % len(BAND)]
            br += (
                f'<g transform="rotate({f(r)},{f(x)},{f(y)})">'
                f'<rect x="{f(x - 8.5)}" y="{f(y - 8)}" width="17" height="16" rx="4.5" fill="{band}" stroke="{OUT}" stroke-width="2"/>'
                f'<rect x="{f(x - 5.5)}" y="{f(y - 5)}" width="11" height="10" rx="2" fill="#D5DEE8" stroke="{OUT}" stroke-width="1.6"/>'
                f'<rect x="{f(x - 4)}" y="{f(y - 3.8)}" width="4" height="2.8" rx="1" fill="#FFFFFF"/></g>'
            )
        pts = " ".join(f"{f(x)},{f(y)}" for x, y, _ in centres)
        first, last = centres[0], centres[-1]
        pts = f"{f(first[0] - 22)},{f(first[1] + (6 if up else -6))} " + pts + f" {f(last[0] + 22)},{f(last[1] + (6 if up else -6))}"
        wire = (
            f'<polyline points="{pts}" fill="none" stroke="{OUT}" stroke-width="5" stroke-linejoin="round" stroke-linecap="round"/>'
            f'<polyline points="{pts}" fill="none" stroke="#C4CEDA" stroke-width="2.2" stroke-linejoin="round" stroke-linecap="round"/>'
        )
        out += br + wire
    return out


def mouth_open(doc, crook, braces, stained, dull=False, sparkle=False):
    """The whole open mouth drawn into doc at its natural place. dull is the
    mouth before the cleaning: cream-yellow teeth stained along both rows,
    the lower row a little higher (no dirt: the screen puts the spots on)."""
    k = doc.clip(f'<path d="{OPEN}"/>')
    inside, inside_sh = PAL["inside"]
    tint = ("#FFF5DA", "#E8D9B4") if stained else PAL["tooth"]
    stains = STAINS
    if dull:
        tint, stains = DULL_TINT, DULL_STAINS
    g = [f'<path d="{OPEN}" fill="{inside}"/>', f'<ellipse cx="{CX}" cy="70" rx="180" ry="40" fill="{inside_sh}"/>']
    # tongue
    t, ts, th = PAL["tongue"]
    g.append(
        shaded(doc, ell(CX, 134, 104, 40), t, ts, th, LINE,
               shade_el=f'<ellipse cx="{CX + 16}" cy="150" rx="104" ry="32" fill="{{c}}"/>',
               hi_el=f'<ellipse cx="{CX - 32}" cy="108" rx="28" ry="7" fill="{{c}}"/>')
    )
    g.append(stroke(f"M{CX},100 L{CX},124", ts, 3.5))
    lower = teeth_row(doc, crook, False, stained, braces, tint, stains)
    if dull:
        lower = f'<g transform="translate(0,{-DIRT_LOWER_LIFT})">{lower}</g>'
    g.append(lower)
    gl, gls, glh = PAL["gum"]
    g.append(f'<path d="{gum_lower_d()}" fill="{gl}" stroke="{OUT}" stroke-width="{LINE}" stroke-linejoin="round"/>')
    g.append(f'<ellipse cx="{CX}" cy="168" rx="150" ry="12" fill="{gls}"/>')
    g.append(teeth_row(doc, crook, True, stained, braces, tint, stains))
    g.append(f'<path d="{gum_upper_d()}" fill="{gl}" stroke="{OUT}" stroke-width="{LINE}" stroke-linejoin="round"/>')
    g.append(f'<ellipse cx="{CX - 24}" cy="32" rx="80" ry="4.5" fill="{glh}"/>')
    doc.add(f'<g clip-path="url(#{k})">{"".join(g)}</g>')
    lips(doc, OPEN, LIP, 156)
    if sparkle:
        doc.add(star(292, 58, 14, sw=2.6))
        doc.add(star(96, 150, 8, sw=2))


def lips(doc, d, lw, shade_y, hl=("M150,190 Q186,194 226,190", "M52,32 Q70,20 94,16"), w=MW):
    l, ls, lh = PAL["lip"]
    doc.add(f'<path d="{d}" fill="none" stroke="{OUT}" stroke-width="{lw + 10}" stroke-linejoin="round"/>')
    doc.add(f'<path d="{d}" fill="none" stroke="{l}" stroke-width="{lw}" stroke-linejoin="round"/>')
    k = doc.clip(f'<rect x="0" y="{shade_y}" width="{w}" height="60"/>')
    doc.add(f'<g clip-path="url(#{k})"><path d="{d}" fill="none" stroke="{ls}" stroke-width="{lw}" transform="translate(0,4)"/></g>')
    for h in hl:
        doc.add(stroke(h, lh, 4.5))


def make_mouth(stage):
    crook, braces, stained = STAGES[stage]
    doc = Doc(MW, MH)
    mouth_open(doc, crook, braces, stained, sparkle=(stage == 7))
    return doc


def make_dirt_open():
    doc = Doc(MW, MH)
    mouth_open(doc, 1.0, False, True, dull=True)
    return doc


# The closed grin of the diagnosis screen: smaller than the open mouth, so the X-ray
# film covers it.
GW, GH = 300, 160
GCX = GW / 2
GRIN = "M18,58 C70,44 230,44 282,58 C276,118 214,146 150,146 C86,146 24,118 18,58 Z"


def make_dirt_close():
    """Closed, dirty smile: the teeth bite together behind the lips."""
    doc = Doc(GW, GH)
    k = doc.clip(f'<path d="{GRIN}"/>')
    g = [f'<path d="{GRIN}" fill="{PAL["inside"][0]}"/>']
    fill, shade = DULL_TINT
    band = DULL_STAINS["band"]
    ups = [-128, -96, -66, -35, 0, 35, 66, 96, 128]
    rot = [6, -7, 9, -5, 6, -10, 7, -6]
    for i in range(8):
        x0, x1 = GCX + ups[i] + 0.8, GCX + ups[i + 1] - 0.8
        bite = 100 - 5 * (1 - abs((x0 + x1) / 2 - GCX) / 130)
        d = tooth_d(x0, x1, 40, bite, True)
        st = f'<ellipse cx="{f((x0 + x1) / 2 + 3)}" cy="62" rx="{f((x1 - x0) * 0.45)}" ry="8" fill="{band}" opacity="0.8"/>'
        g.append(f'<g transform="rotate({rot[i]},{f((x0 + x1) / 2)},{f(bite - 18)})">{tooth(doc, d, fill, shade, True, st)}</g>')
    los = [-112, -85, -58, -29, 0, 29, 58, 85, 112]
    rot = [-8, 6, -5, 9, -7, 5, -9, 6]
    for i in range(8):
        x0, x1 = GCX + los[i] + 0.8, GCX + los[i + 1] - 0.8
        top = 98 - 5 * (1 - abs((x0 + x1) / 2 - GCX) / 130)
        d = tooth_d(x0, x1, top, 165, False)
        st = f'<ellipse cx="{f((x0 + x1) / 2 + 3)}" cy="130" rx="{f((x1 - x0) * 0.45)}" ry="8" fill="{band}" opacity="0.8"/>'
        g.append(f'<g transform="rotate({rot[i]},{f((x0 + x1) / 2)},{f(top + 16)})">{tooth(doc, d, fill, shade, False, st)}</g>')
    dd, ds, dh = PAL["dirt"]
    # a little dirt left on the bite
    for x, y, r, s in ((90, 96, 10, 2), (196, 98, 11, 4), (146, 104, 8, 6)):
        g.append(f'<path d="{blob_d(x, y, r, 7, 0.25, s, 1.3, 0.7)}" fill="{dd}" stroke="{OUT}" stroke-width="2.6"/>')
        g.append(f'<ellipse cx="{x - r * 0.4}" cy="{y - 3}" rx="{r * 0.35}" ry="{r * 0.17}" fill="{dh}"/>')
    doc.add(f'<g clip-path="url(#{k})">{"".join(g)}</g>')
    lips(doc, GRIN, 15, 128, ("M118,152 Q150,156 182,152", "M46,50 Q62,44 82,43"), GW)
    return doc


# Where the mouth's centre sits in the overlays placed at the portrait's centre: the
# foam goes 0.012 portrait heights below that centre, the water 0.015, both 0.004 to
# the right, and the mouth sits at (0.508, 0.498) of the portrait (600 x 760).
def overlay_shift(below):
    return 0.508 * 600 - (300 + 0.004 * 760), (1 - 0.498) * 760 - (0.5 + below) * 760


def make_foam():
    """Thick white foam filling the open mouth, with a few bubbles; kept inside the
    lips. The screens show it at up to 200/255 opacity, so it is drawn pure white
    with dark outlines to read as foam even then."""
    doc = Doc(MW, MH)
    ox, oy = overlay_shift(0.012)
    tr = f"translate({f(ox)},{f(oy)})"
    k = doc.clip(f'<path d="{OPEN}" transform="{tr}"/>')
    puffs = []
    for i, x in enumerate(range(40, 340, 26)):
        puffs.append((x, 50 + (i % 2) * 7, 22 + (i % 3) * 4))
        puffs.append((x + 12, 140 - (i % 2) * 6, 22 + ((i + 1) % 3) * 4))
        puffs.append((x + 6, 96 + (i % 3) * 4, 24))
    body = "".join(f'<circle cx="{x}" cy="{y}" r="{r}"/>' for x, y, r in puffs)
    shade = "".join(f'<circle cx="{x + 5}" cy="{y + 7}" r="{r}"/>' for x, y, r in puffs)
    inner = "".join(f'<circle cx="{x - 1}" cy="{y - 1}" r="{r - 6}"/>' for x, y, r in puffs)
    g = (f'<rect x="0" y="0" width="{MW}" height="{MH}" fill="#FFFFFF"/>'
         f'<g fill="none" stroke="#9DB9D6" stroke-width="4">{body}</g>'
         f'<g fill="#E4EEF8">{shade}</g><g fill="#FFFFFF">{inner}</g>')
    for x, y, r in ((70, 70, 9), (150, 108, 7), (236, 64, 10), (292, 118, 8), (112, 146, 6), (206, 150, 9), (58, 124, 6), (318, 76, 6)):
        g += f'<circle cx="{x}" cy="{y}" r="{r}" fill="#EAF6FF" stroke="#5B8DC4" stroke-width="2.4"/>'
        g += f'<circle cx="{f(x - r * 0.35)}" cy="{f(y - r * 0.35)}" r="{f(r * 0.3)}" fill="#FFFFFF"/>'
    doc.add(f'<g clip-path="url(#{k})"><g transform="{tr}">{g}</g></g>')
    # the lips again, exactly over the mouth's own: the foam stays inside them
    doc.add(f'<g transform="{tr}">')
    lips(doc, OPEN, LIP, 156)
    doc.add("</g>")
    return doc


def make_drool():
    """Water standing in the open mouth up to the upper teeth, with a drop
    running over the lower lip."""
    doc = Doc(MW, MH)
    ox, oy = overlay_shift(0.015)
    tr = f"translate({f(ox)},{f(oy)})"
    k = doc.clip(f'<path d="{OPEN}" transform="{tr}"/>')
    s, ss, sh = PAL["sky"]
    wave = "M0,78 Q26,66 52,78 T104,78 T156,78 T208,78 T260,78 T312,78 T364,78 T416,78"
    doc.add(
        f'<g clip-path="url(#{k})"><g transform="{tr}">'
        f'<path d="{wave} L416,220 L0,220 Z" fill="{s}"/>'
        f'<path d="M0,138 Q96,186 186,172 Q276,186 372,138 L372,220 L0,220 Z" fill="{ss}"/>'
        f'<path d="{wave}" fill="none" stroke="{OUT}" stroke-width="3.2"/>'
        f'<path d="M30,88 Q54,80 78,88 M150,88 Q174,80 198,88 M262,88 Q286,80 310,88" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round"/>'
        f'<circle cx="258" cy="118" r="8" fill="#EAF4FF" stroke="{OUT}" stroke-width="2"/>'
        f'<circle cx="118" cy="132" r="5.5" fill="#EAF4FF" stroke="{OUT}" stroke-width="2"/>'
        f'<circle cx="196" cy="146" r="4" fill="#EAF4FF" stroke="{OUT}" stroke-width="2"/>'
        f"</g></g>"
    )
    doc.add(f'<g transform="{tr}">')
    lips(doc, OPEN, LIP, 156)
    doc.add("</g>")
    # a drop running over the lower lip at the left corner
    doc.add(
        f'<g transform="{tr}"><path d="M60,150 Q52,170 56,184 Q61,196 69,186 Q74,170 70,152 Z" fill="{s}" '
        f'stroke="{OUT}" stroke-width="3" stroke-linejoin="round"/>'
        f'<ellipse cx="60" cy="176" rx="2" ry="5" fill="#FFFFFF"/></g>'
    )
    return doc


# --- spots -----------------------------------------------------------------


def spot(w, h, body):
    doc = Doc(w, h)
    doc.add(body(doc))
    return doc


def green_dirt(w, h, seed, n):
    def body(doc):
        d, ds, dh = PAL["dirt"]
        cx, cy = w / 2, h / 2
        r = (min(w, h) / 2 - 2.5) / 1.25
        main = blob_d(cx, cy, r, n, 0.22, seed, w / min(w, h), 1.0)
        return shaded(doc, path(main), d, ds, dh, 3.4,
                      shade_el=f'<path d="{blob_d(cx + 4, cy + 5, r * 0.85, n, 0.2, seed)}" fill="{{c}}"/>',
                      hi_el=f'<ellipse cx="{f(cx - r * 0.35)}" cy="{f(cy - r * 0.4)}" rx="{f(r * 0.32)}" ry="{f(r * 0.18)}" fill="{{c}}"/>') + \
            f'<circle cx="{f(cx + r * 0.3)}" cy="{f(cy - r * 0.1)}" r="{f(r * 0.14)}" fill="{ds}"/>' \
            f'<circle cx="{f(cx - r * 0.2)}" cy="{f(cy + r * 0.35)}" r="{f(r * 0.1)}" fill="{ds}"/>'
    return spot(w, h, body)


def cavity(w, h, seed):
    def body(doc):
        b, bd, bh = PAL["brown"]
        cx, cy = w / 2, h / 2
        r = (min(w, h) / 2 - 2) / 1.22
        outer = blob_d(cx, cy, r, 6, 0.2, seed, w / min(w, h), h / min(w, h))
        hole = blob_d(cx + 1, cy + 1, r * 0.5, 6, 0.25, seed + 2, w / min(w, h), h / min(w, h))
        return shaded(doc, path(outer), b, bd, bh, 3,
                      hi_el=f'<ellipse cx="{f(cx - r * 0.45)}" cy="{f(cy - r * 0.45)}" rx="{f(r * 0.3)}" ry="{f(r * 0.17)}" fill="{{c}}"/>') + \
            f'<path d="{hole}" fill="{bd}" stroke="{OUT}" stroke-width="2.2"/>'
    return spot(w, h, body)


def laser_green(w):
    def body(doc):
        d, ds, dh = PAL["dirt"]
        out = ""
        for x, y, r, s in ((w * 0.38, w * 0.42, w * 0.26, 1), (w * 0.66, w * 0.6, w * 0.2, 2), (w * 0.36, w * 0.74, w * 0.15, 3)):
            out += shaded(doc, path(blob_d(x, y, r, 6, 0.15, s)), "#9FD14E", ds, "#D2F08F", 2.8,
                          shade_el=f'<circle cx="{f(x + r * 0.35)}" cy="{f(y + r * 0.4)}" r="{f(r * 0.8)}" fill="{{c}}"/>',
                          hi_el=f'<circle cx="{f(x - r * 0.35)}" cy="{f(y - r * 0.35)}" r="{f(r * 0.28)}" fill="{{c}}"/>')
        return out
    return spot(w, w, body)


def gum_mark(w, h, seed):
    def body(doc):
        cx, cy = w / 2, h / 2
        r = (min(w, h) / 2 - 2) / 1.14
        return shaded(doc, path(blob_d(cx, cy, r, 6, 0.12, seed, w / min(w, h), 1)), "#F2687E", "#D94F63", "#FFA8B6", 2.8,
                      shade_el=f'<ellipse cx="{f(cx + 3)}" cy="{f(cy + 4)}" rx="{f(r * w / min(w, h))}" ry="{f(r * 0.8)}" fill="{{c}}"/>',
                      hi_el=f'<ellipse cx="{f(cx - r * 0.35)}" cy="{f(cy - r * 0.4)}" rx="{f(r * 0.35)}" ry="{f(r * 0.2)}" fill="{{c}}"/>') + \
            f'<ellipse cx="{f(cx + r * 0.1)}" cy="{f(cy + r * 0.05)}" rx="{f(r * 0.28)}" ry="{f(r * 0.2)}" fill="#FFD3DA" opacity="0.85"/>'
    return spot(w, h, body)


def build(outdir):
    out = {}
    for s in range(1, 8):
        out[f"mouth-{s}"] = make_mouth(s)
    out["mouth-dirt-open"] = make_dirt_open()
    out["mouth-dirt-close"] = make_dirt_close()
    out["brush-foam"] = make_foam()
    out["water-drool"] = make_drool()
    out["green-drit"] = green_dirt(60, 60, 3, 7)
    out["green-dirt-2"] = green_dirt(66, 54, 8, 8)
    out["drill-infection"] = cavity(44, 44, 1)
    out["drill-infection-2"] = cavity(44, 38, 4)
    out["drill-infection-3"] = cavity(46, 40, 6)
    out["laser-green-infection"] = laser_green(46)
    out["injection-dirt1"] = gum_mark(42, 36, 2)
    out["injection-dirt-2"] = gum_mark(40, 40, 5)
    for name, doc in out.items():
        doc.save(f"{outdir}/{name}.svg")
    return list(out)
