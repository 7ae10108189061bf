"""The braces close-up: the big face (760 x 1150) with its grin, the teeth
close-ups that sit on it (360 x 130), the glue targets and the glue dab."""

import people_portraits as pp
from people_kit import OUT, PAL, Doc, f, stroke, tooth_d

CW, CH = 760, 1150
MX, MY = 0.498 * CW, (1 - 0.33) * CH  # where the screen puts the mouth's centre
BW, BH = 360, 130
BX, BY = BW / 2, BH / 2
S = 1.45  # portrait drawing scaled up to the close-up: a big face around a wide grin
OX, OY = 380 - 300 * S, MY - 384 * S  # portrait's mouth lands on the close-up's mouth

# Tooth slots as (x of the close-up width from its centre, y of its height
# from its bottom); upper slots are measured from the picture, lower ones from
# the mouth centre.
UPPER = {0: (-0.165, 0.344), 1: (-0.14, 0.343), 2: (-0.098, 0.342), 3: (-0.025, 0.3425),
         4: (0.044, 0.3425), 5: (0.115, 0.3425), 16: (0.155, 0.341), 17: (0.185, 0.3425)}
LOWER = {6: (-0.165, -0.012), 7: (-0.13, -0.015), 8: (-0.095, -0.02), 9: (-0.06, -0.02),
         18: (-0.015, -0.02), 19: (0.038, -0.02), 20: (0.085, -0.017), 21: (0.135, -0.017),
         22: (0.178, -0.015)}


def slot_xy(n):
    """Slot n in the teeth close-up's pixels (y down)."""
    if n in UPPER:
        fx, fy = UPPER[n]
        return BX + (fx + 0.002) * CW, BY - (fy - 0.33) * CH
    fx, fy = LOWER[n]
    return BX + fx * CW, BY - fy * CH


GRIN = "M14,57 C60,18 300,18 346,57 C320,114 250,120 180,120 C110,120 40,114 14,57 Z"
CROOK = {1: 1.0, 2: 0.85, 3: 0.65, 4: 0.48, 5: 0.3, 6: 0.12}
UROT = [8, -7, 10, -6, 7, -10, 8, -6, 7]
UDY = [2, -2, 3, 1, -2, 3, -2, 2, 1]
LROT = [-9, 8, -6, 10, -8, 6, -9, 7, -8, 6]
LDY = [-2, 2, -3, 2, 3, -2, 2, -2, 2, 1]


def row(doc, slots, up, crook):
    xs = [slot_xy(n) for n in slots]
    bounds = [xs[0][0] - (xs[1][0] - xs[0][0]) * 0.55]
    bounds += [(a[0] + b[0]) / 2 for a, b in zip(xs, xs[1:])]
    bounds += [xs[-1][0] + (xs[-1][0] - xs[-2][0]) * 0.55]
    teeth = list(zip(bounds, bounds[1:], xs))
    # one more small back tooth on each side
    w0 = teeth[0][1] - teeth[0][0]
    teeth.insert(0, (teeth[0][0] - w0 * 0.8, teeth[0][0], (teeth[0][0] - w0 * 0.4, xs[0][1] + (3 if up else -3))))
    w1 = teeth[-1][1] - teeth[-1][0]
    teeth.append((teeth[-1][1], teeth[-1][1] + w1 * 0.8, (teeth[-1][1] + w1 * 0.4, xs[-1][1] + (3 if up else -3))))
    rot, dy = (UROT, UDY) if up else (LROT, LDY)
    out = ""
    for i, (x0, x1, (sx, sy)) in enumerate(teeth):
        if up:
            d = tooth_d(x0 + 0.8, x1 - 0.8, sy - 34, sy + 17, True)
        else:
            d = tooth_d(x0 + 0.8, x1 - 0.8, sy - 16, sy + 30, False)
        k = doc.clip(f'<path d="{d}"/>')
        t = (f'<path d="{d}" fill="#DDE7F2"/><g clip-path="url(#{k})"><path d="{d}" fill="#FFFFFF" '
             f'transform="translate(-4,{-4 if up else 4})"/></g>'
             f'<path d="{d}" fill="none" stroke="{OUT}" stroke-width="2.6" stroke-linejoin="round"/>')
        r, o = rot[i % len(rot)] * crook, dy[i % len(dy)] * crook
        out += f'<g transform="translate(0,{f(o)}) rotate({f(r)},{f(sx)},{f(sy)})">{t}</g>'
    return out


def make_teeth_closeup(stage):
    doc = Doc(BW, BH)
    k = doc.clip(f'<path d="{GRIN}"/>')
    crook = CROOK[stage]
    g = f'<path d="{GRIN}" fill="{PAL["inside"][0]}"/>'
    g += f'<ellipse cx="180" cy="112" rx="110" ry="22" fill="{PAL["tongue"][0]}"/>'
    g += row(doc, [6, 7, 8, 9, 18, 19, 20, 21, 22], False, crook)
    g += f'<path d="M-5,105 Q180,130 365,105 L365,140 L-5,140 Z" fill="{PAL["gum"][0]}" stroke="{OUT}" stroke-width="2.4"/>'
    g += row(doc, [0, 1, 2, 3, 4, 5, 16, 17], True, crook)
    g += f'<path d="M-5,26 Q180,16 365,26 L365,-5 L-5,-5 Z" fill="{PAL["gum"][0]}" stroke="{OUT}" stroke-width="2.4"/>'
    doc.add(f'<g clip-path="url(#{k})">{g}</g>')
    lip, lsh, lhi = PAL["lip"]
    doc.add(f'<path d="{GRIN}" fill="none" stroke="{OUT}" stroke-width="22" stroke-linejoin="round"/>')
    doc.add(f'<path d="{GRIN}" fill="none" stroke="{lip}" stroke-width="14" stroke-linejoin="round"/>')
    kk = doc.clip('<rect x="0" y="104" width="360" height="40"/>')
    doc.add(f'<g clip-path="url(#{kk})"><path d="{GRIN}" fill="none" stroke="{lsh}" stroke-width="14" transform="translate(0,3)"/></g>')
    doc.add(stroke("M140,125 Q180,129 222,125", lhi, 4) + stroke("M60,28 Q90,18 120,16", lhi, 4))
    return doc


def make_face(p):
    doc = Doc(CW, CH)
    hx, hy = pp.HOLE[p]
    col, sh = pp.LOOK[p]["iris"]
    inner = f'<g transform="translate({f(OX)},{f(OY)}) scale({S})">'
    for x, y in pp.EYES[p]:
        inner += f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{hx + 3}" ry="{hy + 3}" fill="#FFFFFF"/>'
        inner += f'<ellipse cx="{f(x)}" cy="{f(y - hy)}" rx="{hx * 1.2}" ry="{hy * 0.3}" fill="#DDE7F2"/>'
        inner += f'<circle cx="{f(x)}" cy="{f(y + 3)}" r="20" fill="{col}" stroke="{OUT}" stroke-width="3"/>'
        inner += f'<circle cx="{f(x)}" cy="{f(y + 3)}" r="9.5" fill="{OUT}"/><circle cx="{f(x - 7)}" cy="{f(y - 4)}" r="5.5" fill="#FFF"/>'
        inner += f'<circle cx="{f(x + 6)}" cy="{f(y + 9)}" r="2.2" fill="#FFF"/>'
    holes = "".join(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{hx}" ry="{hy}" fill="#000"/>' for x, y in pp.EYES[p])
    m = doc.uid("m")
    doc.defs.append(f'<mask id="{m}" maskUnits="userSpaceOnUse" x="-200" y="-200" width="1000" height="1200">'
                    f'<rect x="-200" y="-200" width="1000" height="1200" fill="#FFF"/>{holes}</mask>')
    inner += f'<g mask="url(#{m})">{pp.portrait_parts(doc, p)}</g>'
    inner += pp.eye_rings(p) + pp.brows_lashes(p)
    # smile creases at the mouth corners, just outside the teeth close-up
    inner += stroke("M166,370 Q157,386 166,404 M438,370 Q447,386 438,404", OUT, 5)
    inner += "</g>"
    doc.add(inner)
    return doc


def make_glue_targets(slots):
    """Where the glue goes: a soft dashed target on each tooth to glue."""
    doc = Doc(BW, BH)
    for n in slots:
        x, y = slot_xy(n)
        doc.add(f'<circle cx="{f(x)}" cy="{f(y)}" r="9" fill="#BCDDFF" fill-opacity="0.55" stroke="#4F8FD6" '
                f'stroke-width="2.4" stroke-dasharray="4 3.2" stroke-linecap="round"/>')
    return doc


def make_glue_dab():
    doc = Doc(26, 22)
    d = "M4,12 C3,5 9,3 13,4 C18,2 24,6 22,12 C23,18 16,20 13,19 C8,21 3,18 4,12 Z"
    k = doc.clip(f'<path d="{d}"/>')
    doc.add(f'<path d="{d}" fill="#CDEBFF"/><g clip-path="url(#{k})"><ellipse cx="16" cy="17" rx="10" ry="6" fill="#9CCBF2"/></g>')
    doc.add(f'<path d="{d}" fill="none" stroke="{OUT}" stroke-width="2" stroke-linejoin="round"/>')
    doc.add('<ellipse cx="9.5" cy="8.5" rx="3.2" ry="2" fill="#FFFFFF"/>')
    return doc


REQ = list(range(0, 10))
GLUE = {"glue1": REQ, "glue2": REQ, "glue4": REQ + [16, 17, 18], "glue6": REQ + [16, 17, 18, 19, 20]}


def build(outdir):
    out = {}
    for p in (1, 2):
        out[f"character-{p}-braces"] = make_face(p)
    for s in range(1, 7):
        out[f"mouth-braces-{s}"] = make_teeth_closeup(s)
    for name, slots in GLUE.items():
        out[name] = make_glue_targets(slots)
    out["glue-teeth"] = make_glue_dab()
    for name, doc in out.items():
        doc.save(f"{outdir}/{name}.svg")
    return list(out)
