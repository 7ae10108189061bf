"""The open mouth of the portrait (230 x 150) in its seven stages, the dirty
open and closed mouths, the foam and water overlays and the small spots that
the treatment screens put on the teeth."""

from people_kit import OUT, PAL, Doc, blob_d, ell, f, path, shaded, star, stroke, tooth_d

MW, MH = 230, 150
CX = 115

# The centre line of the lips; their inner edge (10.5 px inside) bounds the
# opening: top at y 24.5, bottom at y 127.5, corners at x 24.5 and 205.5.
OPEN = "M14,68 C14,24 62,14 115,14 C168,14 216,24 216,68 C216,116 168,138 115,138 C62,138 14,116 14,68 Z"

# Upper row: 8 teeth between these x edges (relative to the centre), biting edges.
UP_EDGES = [-90, -70, -50, -28, 0, 28, 50, 70, 90]
UP_BOTTOM = [54, 57, 59, 62, 62, 59, 57, 54]
UP_GUM = 34  # gum line between teeth; 29 over each tooth's middle
LO_EDGES = [-78, -60, -42, -22, 0, 22, 42, 60, 78]
LO_TOP = [90, 88, 87, 86, 86, 87, 88, 90]
LO_GUM = 103  # gum line between teeth; 108 under each tooth's middle

# How each tooth leans out of line when the teeth are fully crooked.
UP_ROT = [7, -9, 11, -6, 8, -13, 9, -7]
UP_DY = [2, -3, 3, 1, -2, 4, -3, 2]
UP_DX = [1, -2, 2, 0, -2, 3, -1, 1]
LO_ROT = [-10, 8, -6, 12, -9, 7, -11, 8]
LO_DY = [-2, 3, -3, 2, 3, -2, 3, -2]
LO_DX = [1, -1, 2, -2, 1, -2, 1, -1]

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
               "band": "#DDB54F", "spot": "#C99A3A"}
DULL_TINT = ("#F3E7BD", "#D8C58E")
# In the mouth before the cleaning the lower row stands this much higher, so the
# dirt spots placed 0.4-0.45 up of the mouth sit on the lower teeth's biting edges.
DIRT_LOWER_LIFT = 6

BAND = ["#FF8A80", "#8EC5FF", "#FFD166", "#7FD1B9", "#C3A6FF"]


def gum_upper_d():
    d = f"M-5,-5 L235,-5 L235,{UP_GUM} L{CX + UP_EDGES[-1]},{UP_GUM}"
    for i in range(len(UP_EDGES) - 1, 0, -1):
        a, b = CX + UP_EDGES[i], CX + UP_EDGES[i - 1]
        d += f" Q{f((a + b) / 2)},{UP_GUM - 10} {f(b)},{UP_GUM}"
    return d + f" L-5,{UP_GUM} Z"


def gum_lower_d():
    d = f"M-5,155 L235,155 L235,{LO_GUM} L{CX + LO_EDGES[-1]},{LO_GUM}"
    for i in range(len(LO_EDGES) - 1, 0, -1):
        a, b = CX + LO_EDGES[i], CX + LO_EDGES[i - 1]
        d += f" Q{f((a + b) / 2)},{LO_GUM + 10} {f(b)},{LO_GUM}"
    return d + f" L-5,{LO_GUM} Z"


def tooth(doc, d, fill, shade, up, stain=None):
    """One shaded tooth: shade along its right side and biting end, a gloss
    stroke on its left."""
    w = 2.2
    k = doc.clip(f'<path d="{d}"/>')
    out = f'<path d="{d}" fill="{shade}"/>'
    out += f'<g clip-path="url(#{k})"><path d="{d}" fill="{fill}" transform="translate(-3.5,{-3.5 if up else 3.5})"/>'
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
        x0, x1 = CX + edges[i] + 0.6, CX + edges[i + 1] - 0.6
        if up:
            y0, y1 = 20, UP_BOTTOM[i]
            mid = (UP_GUM - 3 + y1) / 2
        else:
            y0, y1 = LO_TOP[i], 125
            mid = (y0 + LO_GUM + 3) / 2
        d = tooth_d(x0, x1, y0, y1, up)
        cx = (x0 + x1) / 2
        stain = None
        marked, spotted = stains["up" if up else "lo"]
        if stained and i in marked:
            sy = UP_GUM + 3 if up else LO_GUM - 3
            stain = f'<ellipse cx="{f(cx + 2)}" cy="{sy}" rx="{f((x1 - x0) * 0.45)}" ry="6" fill="{stains["band"]}" opacity="0.75"/>'
            if i in spotted:
                stain += f'<ellipse cx="{f(cx - 3)}" cy="{f(mid + (6 if up else -4))}" rx="4" ry="3" fill="{stains["spot"]}" opacity="0.7"/>'
        t = tooth(doc, d, fill, shade, up, stain)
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
                f'<rect x="{f(x - 6)}" y="{f(y - 5.5)}" width="12" height="11" rx="3" fill="{band}" stroke="{OUT}" stroke-width="1.4"/>'
                f'<rect x="{f(x - 4)}" y="{f(y - 3.5)}" width="8" height="7" rx="1.5" fill="#D5DEE8" stroke="{OUT}" stroke-width="1.2"/>'
                f'<rect x="{f(x - 3)}" y="{f(y - 2.7)}" width="3" height="2" rx="0.8" fill="#FFFFFF"/></g>'
            )
        pts = " ".join(f"{f(x)},{f(y)}" for x, y, _ in centres)
        first, last = centres[0], centres[-1]
        pts = f"{f(first[0] - 16)},{f(first[1] + (4 if up else -4))} " + pts + f" {f(last[0] + 16)},{f(last[1] + (4 if up else -4))}"
        wire = (
            f'<polyline points="{pts}" fill="none" stroke="{OUT}" stroke-width="3.6" stroke-linejoin="round" stroke-linecap="round"/>'
            f'<polyline points="{pts}" fill="none" stroke="#C4CEDA" stroke-width="1.6" stroke-linejoin="round" stroke-linecap="round"/>'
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
    g = [f'<path d="{OPEN}" fill="{inside}"/>', f'<ellipse cx="115" cy="52" rx="110" ry="30" fill="{inside_sh}"/>']
    # tongue
    t, ts, th = PAL["tongue"]
    g.append(
        shaded(doc, ell(115, 100, 64, 30), t, ts, th, 2.2,
               shade_el='<ellipse cx="125" cy="112" rx="64" ry="24" fill="{c}"/>',
               hi_el='<ellipse cx="95" cy="80" rx="18" ry="5" fill="{c}"/>')
    )
    g.append(stroke("M115,74 L115,92", ts, 2.5))
    lower = teeth_row(doc, crook, False, stained, braces, tint, stains)
    if dull:
        lower = f'<g transform="translate(0,{-DIRT_LOWER_LIFT})">{lower}</g>'
    g.append(lower)
    gl, gls, glh = PAL["gum"]
    g.append(f'<path d="{gum_lower_d()}" fill="{gl}" stroke="{OUT}" stroke-width="2.2" stroke-linejoin="round"/>')
    g.append(f'<ellipse cx="115" cy="128" rx="90" ry="10" fill="{gls}"/>')
    g.append(teeth_row(doc, crook, True, stained, braces, tint, stains))
    g.append(f'<path d="{gum_upper_d()}" fill="{gl}" stroke="{OUT}" stroke-width="2.2" stroke-linejoin="round"/>')
    g.append(f'<ellipse cx="100" cy="25" rx="45" ry="3.5" fill="{glh}"/>')
    doc.add(f'<g clip-path="url(#{k})">{"".join(g)}</g>')
    lips(doc, OPEN, 13, 124)
    if sparkle:
        doc.add(star(176, 40, 9))


def lips(doc, d, lw, shade_y=118, hl=("M86,143 Q115,148 146,143", "M38,19 Q50,11 66,8")):
    l, ls, lh = PAL["lip"]
    doc.add(f'<path d="{d}" fill="none" stroke="{OUT}" stroke-width="{lw + 8}" stroke-linejoin="round"/>')
    doc.add(f'<path d="{d}" fill="none" stroke="{l}" stroke-width="{lw}" stroke-linejoin="round"/>')
    k = doc.clip(f'<rect x="0" y="{shade_y}" width="230" height="40"/>')
    doc.add(f'<g clip-path="url(#{k})"><path d="{d}" fill="none" stroke="{ls}" stroke-width="{lw}" transform="translate(0,3)"/></g>')
    for h in hl:
        doc.add(stroke(h, lh, 3.5))


def make_mouth(stage):
    crook, braces, stained = STAGES[stage]
    doc = Doc(MW, MH)
    mouth_open(doc, crook, braces, stained, sparkle=(stage == 7))
    return doc


def make_dirt_open():
    doc = Doc(MW, MH)
    mouth_open(doc, 1.0, False, True, dull=True)
    return doc


GRIN = "M18,60 C60,50 170,50 212,60 C206,104 160,122 115,122 C70,122 24,104 18,60 Z"


def make_dirt_close():
    """Closed, dirty smile: the teeth bite together behind the lips."""
    doc = Doc(MW, MH)
    k = doc.clip(f'<path d="{GRIN}"/>')
    g = [f'<path d="{GRIN}" fill="{PAL["inside"][0]}"/>']
    fill, shade = DULL_TINT
    band = DULL_STAINS["band"]
    ups = [-96, -72, -50, -27, 0, 27, 50, 72, 96]
    rot = [6, -7, 9, -5, 6, -10, 7, -6]
    for i in range(8):
        x0, x1 = CX + ups[i] + 0.6, CX + ups[i + 1] - 0.6
        bite = 88 - 4 * (1 - abs((x0 + x1) / 2 - CX) / 100)
        d = tooth_d(x0, x1, 40, bite, True)
        st = f'<ellipse cx="{f((x0 + x1) / 2 + 2)}" cy="62" rx="{f((x1 - x0) * 0.45)}" ry="6" fill="{band}" opacity="0.75"/>'
        g.append(f'<g transform="rotate({rot[i]},{f((x0 + x1) / 2)},{f(bite - 14)})">{tooth(doc, d, fill, shade, True, st)}</g>')
    los = [-84, -64, -44, -22, 0, 22, 44, 64, 84]
    rot = [-8, 6, -5, 9, -7, 5, -9, 6]
    for i in range(8):
        x0, x1 = CX + los[i] + 0.6, CX + los[i + 1] - 0.6
        top = 86 - 4 * (1 - abs((x0 + x1) / 2 - CX) / 100)
        d = tooth_d(x0, x1, top, 135, False)
        st = f'<ellipse cx="{f((x0 + x1) / 2 + 2)}" cy="110" rx="{f((x1 - x0) * 0.45)}" ry="6" fill="{band}" opacity="0.75"/>'
        g.append(f'<g transform="rotate({rot[i]},{f((x0 + x1) / 2)},{f(top + 12)})">{tooth(doc, d, fill, shade, False, st)}</g>')
    dd, ds, dh = PAL["dirt"]
    # a little dirt left on the bite
    for x, y, r, s in ((72, 84, 8, 2), (150, 86, 9, 4), (112, 90, 6, 6)):
        g.append(f'<path d="{blob_d(x, y, r, 7, 0.25, s, 1.3, 0.7)}" fill="{dd}" stroke="{OUT}" stroke-width="2"/>')
        g.append(f'<ellipse cx="{x - r * 0.4}" cy="{y - 2}" rx="{r * 0.35}" ry="{r * 0.17}" fill="{dh}"/>')
    doc.add(f'<g clip-path="url(#{k})">{"".join(g)}</g>')
    lips(doc, GRIN, 12, 110, ("M90,129 Q115,132 140,129", "M40,52 Q52,48 66,47"))
    return doc


def make_foam():
    """White foam over both teeth rows; the mouth's centre sits 7.6 px above
    and 1.8 px right of the picture's centre, where the screens put it."""
    doc = Doc(MW, MH)
    ox, oy = 1.8, -7.6
    circles = []
    for i, x in enumerate(range(30, 205, 19)):
        circles.append((x, 40 + (i % 2) * 5, 15 + (i % 3) * 3))
        circles.append((x + 9, 98 - (i % 2) * 4, 14 + ((i + 1) % 3) * 3))
        circles.append((x + 4, 70 + (i % 3) * 3, 16))
    circles = [(x + ox, y + oy, r) for x, y, r in circles]
    body = "".join(f'<circle cx="{f(x)}" cy="{f(y)}" r="{r}"/>' for x, y, r in circles)
    doc.add(f'<g fill="none" stroke="{OUT}" stroke-width="6">{body}</g>')
    doc.add(f'<g fill="#FFFFFF">{body}<rect x="{f(34 + ox)}" y="{f(38 + oy)}" width="170" height="62" rx="20"/></g>')
    k = doc.clip(f"<g>{body}</g>")
    shade = "".join(f'<circle cx="{f(x + 4)}" cy="{f(y + 5)}" r="{r}"/>' for x, y, r in circles if y > 80)
    inner = "".join(f'<circle cx="{f(x)}" cy="{f(y)}" r="{r - 4}"/>' for x, y, r in circles if y > 80)
    doc.add(f'<g clip-path="url(#{k})"><g fill="#DDE7F2">{shade}</g><g fill="#FFFFFF">{inner}</g></g>')
    for x, y, r in ((60, 55, 6), (104, 78, 5), (150, 50, 7), (182, 84, 5), (84, 100, 4), (132, 104, 6), (46, 86, 4)):
        doc.add(f'<circle cx="{x + ox}" cy="{y + oy}" r="{r}" fill="#EAF4FF" stroke="#8FB4D9" stroke-width="1.6"/>')
        doc.add(f'<circle cx="{x + ox - r * 0.35}" cy="{y + oy - r * 0.35}" r="{r * 0.28}" fill="#FFFFFF"/>')
    return doc


def make_drool():
    """Water standing in the open mouth up to the upper teeth, with a drop
    running over the lower lip. The mouth's centre sits 9.9 px above and
    1.8 px right of the picture's centre, where the screens put it."""
    doc = Doc(MW, MH)
    tr = "translate(1.8,-9.9)"
    k = doc.clip(f'<path d="{OPEN}" transform="{tr}"/>')
    s, ss, sh = PAL["sky"]
    wave = "M0,60 Q20,52 40,60 T80,60 T120,60 T160,60 T200,60 T240,60 L240,160 L0,160 Z"
    doc.add(
        f'<g clip-path="url(#{k})"><g transform="{tr}">'
        f'<path d="{wave}" fill="{s}" opacity="0.85"/>'
        f'<path d="M0,104 Q60,140 115,132 Q170,140 235,104 L235,160 L0,160 Z" fill="{ss}" opacity="0.7"/>'
        f'<path d="M0,60 Q20,52 40,60 T80,60 T120,60 T160,60 T200,60 T240,60" fill="none" stroke="{OUT}" stroke-width="2.4"/>'
        f'<path d="M22,66 Q40,60 58,66 M100,66 Q118,60 136,66" fill="none" stroke="#FFFFFF" stroke-width="3.4" stroke-linecap="round"/>'
        f'<circle cx="160" cy="86" r="5" fill="#EAF4FF" stroke="{OUT}" stroke-width="1.4"/>'
        f'<circle cx="74" cy="96" r="3.5" fill="#EAF4FF" stroke="{OUT}" stroke-width="1.4"/>'
        f"</g></g>"
    )
    # a drop running over the lower lip at the left corner
    doc.add(
        f'<g transform="{tr}"><path d="M38,112 Q32,128 36,140 Q40,150 46,142 Q50,130 46,114 Z" fill="{s}" '
        f'stroke="{OUT}" stroke-width="2.2" stroke-linejoin="round"/>'
        f'<ellipse cx="39" cy="134" rx="1.6" ry="4" fill="#FFFFFF"/></g>'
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
        return shaded(doc, path(main), d, ds, dh, 2.4,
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
        return shaded(doc, path(outer), b, bd, bh, 2,
                      hi_el=f'<ellipse cx="{f(cx - r * 0.45)}" cy="{f(cy - r * 0.45)}" rx="{f(r * 0.3)}" ry="{f(r * 0.17)}" fill="{{c}}"/>') + \
            f'<path d="{hole}" fill="{bd}" stroke="{OUT}" stroke-width="1.4"/>'
    return spot(w, h, body)


def laser_green(w):
    def body(doc):
        d, ds, dh = PAL["dirt"]
        out = ""
        for x, y, r, s in ((w * 0.38, w * 0.42, w * 0.26, 1), (w * 0.66, w * 0.6, w * 0.2, 2), (w * 0.36, w * 0.74, w * 0.15, 3)):
            out += shaded(doc, path(blob_d(x, y, r, 6, 0.15, s)), "#9FD14E", ds, "#D2F08F", 2,
                          shade_el=f'<circle cx="{f(x + r * 0.35)}" cy="{f(y + r * 0.4)}" r="{f(r * 0.8)}" fill="{{c}}"/>',
                          hi_el=f'<circle cx="{f(x - r * 0.35)}" cy="{f(y - r * 0.35)}" r="{f(r * 0.28)}" fill="{{c}}"/>')
        return out
    return spot(w, w, body)


def gum_mark(w, h, seed):
    def body(doc):
        cx, cy = w / 2, h / 2
        r = (min(w, h) / 2 - 2) / 1.14
        return shaded(doc, path(blob_d(cx, cy, r, 6, 0.12, seed, w / min(w, h), 1)), "#F2687E", "#D94F63", "#FFA8B6", 2,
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
    out["green-drit"] = green_dirt(40, 40, 3, 7)
    out["green-dirt-2"] = green_dirt(44, 36, 8, 8)
    out["drill-infection"] = cavity(30, 30, 1)
    out["drill-infection-2"] = cavity(30, 26, 4)
    out["drill-infection-3"] = cavity(32, 28, 6)
    out["laser-green-infection"] = laser_green(30)
    out["injection-dirt1"] = gum_mark(28, 24, 2)
    out["injection-dirt-2"] = gum_mark(26, 26, 5)
    for name, doc in out.items():
        doc.save(f"{outdir}/{name}.svg")
    return list(out)
