"""The two patients: the 600 x 760 portraits with open eye holes, their
eyeballs, irises and closed lids, and the selection cards that show them."""

from people_kit import OUT, PAL, Doc, blob_d, circ, ell, f, path, shaded, stroke

PW, PH = 600, 760

# Eye hole centres in picture pixels (y down), from the pupil positions
# (fractions of the picture measured from its bottom left).
EYES = {
    1: ((0.394 * PW, (1 - 0.699) * PH), (0.6 * PW, (1 - 0.699) * PH)),
    2: ((0.4 * PW, (1 - 0.686) * PH), (0.585 * PW, (1 - 0.686) * PH)),
}
HOLE = {1: (34, 41), 2: (32, 39)}  # eye hole radii
RING = 7  # eye ring stroke
# Where the screens put the mouth picture's centre (mid of their range).
MOUTH = (0.503 * PW, (1 - 0.495) * PH)
# The front hair is drawn for a smaller face and scaled up about this point.
HAIR_SCALE = 1.1
HAIR_AT = {1: (300, 300), 2: (300, 100)}  # the curls keep their top inside the picture

LOOK = {
    1: dict(skin="skin1", hair="hair1", shirt="lilac", trim="sunny", iris=("#5CC29A", "#3E9D7A"),
            brow="#B5561F", face=(300, 302, 234, 230)),
    2: dict(skin="skin2", hair="hair2", shirt="sky", trim="mint", iris=("#9A6A4E", "#6E4634"),
            brow="#2A1C24", face=(300, 304, 232, 228)),
}


def body(doc, p):
    lk = LOOK[p]
    sk, sks, skh = PAL[lk["skin"]]
    sh, shs, shh = PAL[lk["shirt"]]
    tr = PAL[lk["trim"]]
    out = ""
    # neck
    out += shaded(doc, path("M246,470 L354,470 L360,590 L240,590 Z"), sks, None, None, 9)
    # shirt with a round collar
    shirt = "M30,770 C30,640 100,560 232,536 Q300,572 368,536 C500,560 570,640 570,770 Z"
    out += shaded(doc, path(shirt), sh, shs, shh, 9,
                  shade_el=f'<path d="{shirt}" fill="{{c}}" transform="translate(40,40)"/>',
                  hi_el='<ellipse cx="140" cy="600" rx="40" ry="16" fill="{c}" transform="rotate(-30,140,600)"/>')
    out += stroke("M232,536 Q300,596 368,536", tr[0], 16)
    out += stroke("M226,530 Q300,606 374,530", OUT, 4)
    if p == 1:
        # a little heart on the shirt
        out += shaded(doc, path("M430,668 C430,650 452,648 456,662 C460,648 482,650 482,668 C482,684 462,694 456,702 C450,694 430,684 430,668 Z"),
                      PAL["coral"][0], None, None, 5)
    else:
        # a star on the shirt
        out += '<polygon points="452,640 461,662 485,664 467,679 473,702 452,689 431,702 437,679 419,664 443,662" ' \
               f'fill="{PAL["sunny"][0]}" stroke="{OUT}" stroke-width="5" stroke-linejoin="round"/>'
    return out


def hair_back(doc, p):
    if p != 1:
        return ""
    h, hs, hh = PAL["hair1"]
    out = ""
    for tx, flip in ((121, 1), (479, -1)):
        # a pigtail hanging out and down from behind the head, curling at the end
        cx = 150 if flip > 0 else 450
        x = lambda v: cx - flip * v  # noqa: E731
        d = (f"M{x(0)},{200} C{x(60)},{180} {x(130)},{230} {x(140)},{320} C{x(150)},{400} {x(120)},{450} {x(80)},{470} "
             f"C{x(60)},{480} {x(40)},{470} {x(50)},{455} C{x(80)},{430} {x(86)},{380} {x(70)},{330} C{x(56)},{290} {x(20)},{262} {x(0)},{250} Z")
        tail = shaded(doc, path(d), h, hs, hh, 11.5,
                      shade_el=f'<path d="{d}" fill="{{c}}"/><path d="{d}" fill="{h}" transform="translate({-18 * flip},-10)"/>',
                      hi_el=f'<ellipse cx="{x(84)}" cy="250" rx="24" ry="12" fill="{{c}}" transform="rotate({30 * flip},{x(84)},250)"/>')
        tail += stroke(f"M{x(60)},{300} Q{x(110)},{350} {x(100)},{420}", hs, 8)
        out += f'<g transform="translate({tx},204) scale(0.72,0.92) translate({-cx},-200)">{tail}</g>'
    return out


def ears(doc, p):
    if p != 2:
        return ""
    sk, sks, skh = PAL["skin2"]
    out = ""
    for cx, fl in ((74, 1), (526, -1)):
        out += shaded(doc, ell(cx, 310, 36, 44), sk, sks, skh, 9,
                      shade_el=f'<ellipse cx="{cx + 12 * fl}" cy="314" rx="20" ry="28" fill="{{c}}"/>')
    return out


def face(doc, p):
    lk = LOOK[p]
    sk, sks, skh = PAL[lk["skin"]]
    cx, cy, rx, ry = lk["face"]
    fshape = ell(cx, cy, rx, ry)
    out = shaded(doc, fshape, sk, sks, skh, 9,
                 shade_el=f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{{c}}"/>'
                 f'<ellipse cx="{cx - 22}" cy="{cy - 20}" rx="{rx}" ry="{ry}" fill="{sk}"/>',
                 hi_el='<ellipse cx="140" cy="212" rx="18" ry="10" fill="{c}" transform="rotate(-30,140,212)"/>')
    # cheeks (and freckles for patient 1)
    blush = 0.45 if p == 1 else 0.35
    for x in (136, 464):
        out += f'<ellipse cx="{x}" cy="292" rx="30" ry="18" fill="{PAL["coral"][0]}" opacity="{blush}"/>'
    if p == 1:
        for x0, s in ((140, 1), (460, -1)):
            for dx, dy, r in ((-14, -8, 4.5), (0, -14, 4), (14, -6, 4.5), (-2, 4, 3.5)):
                out += f'<circle cx="{x0 + dx * s}" cy="{282 + dy}" r="{r}" fill="#C9774A"/>'
    # a small button nose between the eyes, just above the big mouth
    out += f'<ellipse cx="300" cy="266" rx="14" ry="10" fill="{sks}"/>'
    out += stroke("M289,270 Q300,278 311,270", OUT, 5)
    out += f'<ellipse cx="295" cy="262" rx="4.5" ry="2.6" fill="{skh}"/>'
    return out


def hair_front(doc, p):
    h, hs, hh = PAL[LOOK[p]["hair"]]
    if p == 1:
        cap = ("M84,300 C70,150 170,58 300,58 C430,58 530,150 516,300 C506,250 492,214 470,186 "
               "Q440,178 420,150 Q392,178 352,164 Q330,140 302,126 Q276,160 236,158 Q200,150 184,126 "
               "Q158,176 128,188 C108,214 94,250 84,300 Z")
        out = shaded(doc, path(cap), h, hs, hh, 9,
                     shade_el=f'<path d="{cap}" fill="{{c}}" transform="translate(18,14)"/>'
                     f'<path d="{cap}" fill="{h}" transform="translate(-4,-12)"/>',
                     hi_el='<ellipse cx="226" cy="96" rx="50" ry="16" fill="{c}" transform="rotate(-14,226,96)"/>')
        out += stroke("M300,62 Q296,100 302,126", hs, 6)
        return out
    # curly hair: a cloud of curls over the head, outlined as one shape
    curls = [(96, 262, 40), (106, 200, 46), (140, 140, 50), (196, 100, 52), (262, 80, 54), (334, 80, 54),
             (400, 98, 52), (456, 138, 50), (494, 196, 46), (504, 258, 40),
             (168, 146, 30), (224, 128, 30), (282, 124, 30), (340, 126, 30), (396, 136, 30), (444, 156, 28),
             (130, 200, 30), (300, 110, 60), (230, 118, 50), (380, 118, 50)]
    circles = "".join(f'<circle cx="{x}" cy="{y}" r="{r}"/>' for x, y, r in curls)
    out = f'<g fill="none" stroke="{OUT}" stroke-width="18">{circles}</g><g fill="{h}">{circles}</g>'
    k = doc.clip(circles)
    shade = "".join(f'<circle cx="{x + 14}" cy="{y + 16}" r="{r * 0.8}"/>' for x, y, r in curls[:10])
    out += f'<g clip-path="url(#{k})"><g fill="{hs}">{shade}</g></g>'
    for x, y, r in curls:
        out += stroke(f"M{f(x - r * 0.5)},{f(y - r * 0.1)} A{f(r * 0.5)},{f(r * 0.5)} 0 0 1 {f(x + r * 0.35)},{f(y - r * 0.42)}", hh, 6)
    return out


def brows_lashes(p):
    lk = LOOK[p]
    (lx, ly), (rx, ry) = EYES[p]
    hx, hy = HOLE[p]
    out = ""
    for x, s in ((lx, -1), (rx, 1)):
        y = ly - hy - 26
        w = 9 if p == 1 else 13
        out += stroke(f"M{f(x - 26)},{f(y + 6 + 3 * s)} Q{f(x)},{f(y - 8)} {f(x + 26)},{f(y + 6 - 3 * s)}", lk["brow"], w)
        if p == 1:
            # lashes at the outer top of each eye
            ox = x + s * hx * 0.78
            oy = ly - hy * 0.62
            for i, (dx, dy) in enumerate(((10, -8), (14, 2), (6, -16))):
                out += stroke(f"M{f(ox + s * i * 2 - s * 4)},{f(oy + i * 8 - 6)} l{f(s * dx)},{f(dy)}", OUT, 5)
    return out


def eye_rings(p):
    hx, hy = HOLE[p]
    return "".join(
        f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{hx}" ry="{hy}" fill="none" stroke="{OUT}" stroke-width="{RING}"/>'
        for x, y in EYES[p]
    )


def portrait_parts(doc, p):
    hx, hy = HAIR_AT[p]
    front = (f'<g transform="translate({hx},{hy}) scale({HAIR_SCALE}) translate({-hx},{-hy})">'
             f"{hair_front(doc, p)}</g>")
    return body(doc, p) + hair_back(doc, p) + ears(doc, p) + face(doc, p) + front


def make_portrait(p):
    doc = Doc(PW, PH)
    hx, hy = HOLE[p]
    holes = "".join(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{hx}" ry="{hy}" fill="#000"/>' for x, y in EYES[p])
    m = doc.mask(f'<rect width="{PW}" height="{PH}" fill="#FFF"/>{holes}')
    doc.add(f'<g mask="url(#{m})">{portrait_parts(doc, p)}</g>')
    doc.add(eye_rings(p) + brows_lashes(p))
    return doc


def eyeball(w, h):
    doc = Doc(w, h)
    cx, cy = w / 2, h / 2
    doc.add(shaded(doc, ell(cx, cy, cx - 1, cy - 1), "#FFFFFF", "#DDE7F2", None, 0,
                   shade_el=f'<ellipse cx="{f(cx)}" cy="{f(cy - h * 0.5)}" rx="{f(w * 0.6)}" ry="{f(h * 0.22)}" fill="{{c}}"/>'))
    return doc


def iris(p, size=46):
    doc = Doc(size, size)
    c = size / 2
    r = c - 3
    col, sh = LOOK[p]["iris"]
    doc.add(shaded(doc, circ(c, c, r), col, sh, None, 2.8,
                   shade_el=f'<circle cx="{f(c)}" cy="{f(c + r * 0.9)}" r="{f(r)}" fill="{{c}}"/>'))
    doc.add(f'<circle cx="{f(c)}" cy="{f(c)}" r="{f(r * 0.48)}" fill="{OUT}"/>')
    doc.add(f'<circle cx="{f(c - r * 0.38)}" cy="{f(c - r * 0.38)}" r="{f(r * 0.28)}" fill="#FFFFFF"/>')
    doc.add(f'<circle cx="{f(c + r * 0.35)}" cy="{f(c + r * 0.3)}" r="{f(r * 0.12)}" fill="#FFFFFF"/>')
    return doc


def lids(doc, p):
    sk, sks, skh = PAL[LOOK[p]["skin"]]
    hx, hy = HOLE[p]
    out = ""
    for i, (x, y) in enumerate(EYES[p]):
        s = -1 if i == 0 else 1
        lid = ell(x, y, hx + 2, hy + 2)
        out += shaded(doc, lid, sk, sks, None, RING,
                      shade_el=f'<ellipse cx="{f(x)}" cy="{f(y - hy * 0.9)}" rx="{hx * 1.3}" ry="{f(hy * 0.7)}" fill="{{c}}"/>')
        out += stroke(f"M{f(x - hx * 0.8)},{f(y + 2)} Q{f(x)},{f(y + hy * 0.55)} {f(x + hx * 0.8)},{f(y + 2)}", OUT, 6)
        if p == 1:
            for t in (0.25, 0.5, 0.75):
                bx = x - hx * 0.8 + t * hx * 1.6
                by = y + 2 + 2 * t * (1 - t) * hy * 0.55 * 2
                out += stroke(f"M{f(bx)},{f(by)} l{f((t - 0.5) * 10 + s * 2)},{f(9)}", OUT, 4.5)
    return out


def make_eye_close(p):
    doc = Doc(PW, PH)
    doc.add(lids(doc, p))
    return doc


def smile(doc):
    """A closed happy grin for the cards, in portrait coordinates."""
    grin = "M222,356 C260,372 344,372 382,356 C372,420 334,446 302,446 C270,446 232,420 222,356 Z"
    k = doc.clip(f'<path d="{grin}"/>')
    g = f'<path d="{grin}" fill="{PAL["inside"][0]}"/>'
    g += f'<ellipse cx="302" cy="444" rx="56" ry="34" fill="{PAL["tongue"][0]}"/>'
    g += f'<path d="M210,340 L394,340 L394,384 Q302,404 210,384 Z" fill="#FFFFFF" stroke="{OUT}" stroke-width="5"/>'
    g += stroke("M262,368 L262,396 M302,372 L302,400 M342,368 L342,396", "#DDE7F2", 5)
    out = f'<g clip-path="url(#{k})">{g}</g>'
    out += f'<path d="{grin}" fill="none" stroke="{OUT}" stroke-width="9" stroke-linejoin="round"/>'
    out += stroke("M206,352 Q212,346 222,352 M382,352 Q392,346 398,352", OUT, 7)
    return out


def make_card(p, name):
    w, h = 260, 300
    doc = Doc(w, h)
    bg, bgs, bgh = PAL["sunny" if p == 1 else "mint"]
    card = f'<rect x="6" y="6" width="{w - 12}" height="{h - 12}" rx="36" {{a}}/>'
    doc.add(shaded(doc, card, bg, bgs, bgh, 0,
                   shade_el=f'<rect x="6" y="{h - 60}" width="{w}" height="60" fill="{{c}}"/>',
                   hi_el='<circle cx="52" cy="52" r="60" fill="{c}" opacity="0.6"/>'))
    k = doc.clip(card.format(a=""))
    s = 0.4
    (lx, ly), (rx, ry) = EYES[p]
    hx, hy = HOLE[p]
    # the boy's curls stand taller than the girl's hair: he sits lower, so that they
    # stay clear of the frame's top edge
    top = 2 if p == 1 else 11
    inner = f'<g transform="translate({f(w / 2 - 300 * s)},{top}) scale({s})">'
    # eyes drawn under the portrait so they show through its holes
    for x, y in EYES[p]:
        inner += f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{hx + 3}" ry="{hy + 3}" fill="#FFFFFF"/>'
        col, sh = LOOK[p]["iris"]
        inner += f'<circle cx="{f(x + 3)}" cy="{f(y + 4)}" r="19" fill="{col}" stroke="{OUT}" stroke-width="3"/>'
        inner += f'<circle cx="{f(x + 3)}" cy="{f(y + 4)}" r="9" fill="{OUT}"/><circle cx="{f(x - 3)}" cy="{f(y - 2)}" r="5.5" fill="#FFF"/>'
    holes = "".join(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{hx}" ry="{hy}" fill="#000"/>' for x, y in EYES[p])
    m = doc.uid("m")
    doc.defs.append(f'<mask id="{m}" maskUnits="userSpaceOnUse" x="-100" y="-100" width="800" height="1000">'
                    f'<rect x="-100" y="-100" width="800" height="1000" fill="#FFF"/>{holes}</mask>')
    inner += f'<g mask="url(#{m})">{portrait_parts(doc, p)}</g>'
    inner += eye_rings(p) + brows_lashes(p) + smile(doc) + "</g>"
    doc.add(f'<g clip-path="url(#{k})">{inner}</g>')
    doc.add(card.format(a=f'fill="none" stroke="{OUT}" stroke-width="7"'))
    doc.add(f'<rect x="16" y="16" width="{w - 32}" height="{h - 32}" rx="28" fill="none" stroke="#FFFFFF" stroke-width="3" opacity="0.6"/>')
    return doc


def build(outdir):
    out = {}
    for p in (1, 2):
        out[f"character-{p}"] = make_portrait(p)
        hx, hy = HOLE[p]
        ew, eh = 2 * hx + 12, 2 * hy + 12
        out[f"character-{p}-puple-left"] = eyeball(ew, eh)
        out[f"character-{p}-puple-rite"] = eyeball(ew, eh)
        out[f"character-{p}-iras-left"] = iris(p)
        out[f"character-{p}-iras-rite"] = iris(p)
        out[f"character-{p}-eye-close"] = make_eye_close(p)
    out["Dadezu"] = make_card(1, "Dadezu")
    out["Ziza"] = make_card(2, "Ziza")
    for name, doc in out.items():
        doc.save(f"{outdir}/{name}.svg")
    return list(out)
