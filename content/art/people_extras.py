"""The title mascot (a cheerful tooth, eyes open and closed) and the X-ray
film of the diagnosis screen."""

from people_kit import OUT, PAL, Doc, f, star, stroke

BODY = ("M70,150 C66,70 140,48 190,88 C240,48 314,70 310,150 C314,230 300,300 284,350 "
        "C274,392 270,420 256,446 Q236,472 218,440 C208,414 206,392 190,392 C174,392 172,414 162,440 "
        "Q144,472 124,446 C110,420 106,392 96,350 C80,300 66,230 70,150 Z")


def mascot(eyes_open):
    doc = Doc(380, 480)
    # arms behind the body: one waving, one holding a toothbrush
    doc.add(stroke("M90,250 Q40,230 38,168", OUT, 26) + stroke("M90,250 Q40,230 38,168", "#F7FBFF", 14))
    doc.add(f'<circle cx="38" cy="158" r="19" fill="#F7FBFF" stroke="{OUT}" stroke-width="7"/>')
    doc.add(stroke("M290,262 Q326,262 332,228", OUT, 26) + stroke("M290,262 Q326,262 332,228", "#F7FBFF", 14))
    # toothbrush
    m, ms, mh = PAL["mint"]
    doc.add(f'<g transform="translate(-16,6) rotate(-22,344,170)"><rect x="334" y="120" width="20" height="120" rx="10" fill="{m}" stroke="{OUT}" stroke-width="6"/>'
            f'<rect x="339" y="130" width="5" height="90" rx="2.5" fill="{mh}"/>'
            f'<rect x="326" y="84" width="36" height="40" rx="8" fill="#FFFFFF" stroke="{OUT}" stroke-width="6"/>'
            f'<path d="M336,90 L336,118 M344,90 L344,118 M352,90 L352,118" stroke="{PAL["sky"][0]}" stroke-width="4" stroke-linecap="round"/></g>')
    doc.add(f'<circle cx="330" cy="220" r="19" fill="#F7FBFF" stroke="{OUT}" stroke-width="7"/>')
    # shoes on the roots
    c, cs, ch = PAL["coral"]
    for x in (140, 240):
        doc.add(f'<ellipse cx="{x}" cy="452" rx="34" ry="18" fill="{c}" stroke="{OUT}" stroke-width="7"/>')
        doc.add(f'<ellipse cx="{x - 10}" cy="446" rx="10" ry="5" fill="{ch}"/>')
    # body: shade on the right, gloss on the upper left
    k = doc.clip(f'<path d="{BODY}"/>')
    doc.add(f'<path d="{BODY}" fill="#DDE7F2"/>')
    doc.add(f'<g clip-path="url(#{k})"><path d="{BODY}" fill="#F7FBFF" transform="translate(-22,-10)"/>'
            f'<path d="M100,120 Q110,90 140,86" fill="none" stroke="#FFFFFF" stroke-width="14" stroke-linecap="round"/></g>')
    doc.add(f'<path d="{BODY}" fill="none" stroke="{OUT}" stroke-width="8" stroke-linejoin="round"/>')
    # face
    for x in (146, 234):
        if eyes_open:
            doc.add(f'<ellipse cx="{x}" cy="200" rx="26" ry="32" fill="#FFFFFF" stroke="{OUT}" stroke-width="6"/>')
            doc.add(f'<circle cx="{x + 3}" cy="206" r="15" fill="{PAL["sky"][1]}" stroke="{OUT}" stroke-width="3"/>')
            doc.add(f'<circle cx="{x + 3}" cy="206" r="7.5" fill="{OUT}"/><circle cx="{x - 3}" cy="199" r="5" fill="#FFFFFF"/>')
        else:
            doc.add(stroke(f"M{x - 22},{208} Q{x},{180} {x + 22},{208}", OUT, 7))
            doc.add(stroke(f"M{x - 20},{184} l-6,-8 M{x + 20},{184} l6,-8", OUT, 5))
        doc.add(f'<ellipse cx="{x + (-30 if x < 190 else 30)}" cy="256" rx="22" ry="13" fill="{c}" opacity="0.5"/>')
    grin = "M144,250 Q190,264 236,250 Q230,304 190,306 Q150,304 144,250 Z"
    kk = doc.clip(f'<path d="{grin}"/>')
    doc.add(f'<g clip-path="url(#{kk})"><path d="{grin}" fill="{PAL["inside"][0]}"/>'
            f'<ellipse cx="190" cy="306" rx="30" ry="20" fill="{PAL["tongue"][0]}"/></g>')
    doc.add(f'<path d="{grin}" fill="none" stroke="{OUT}" stroke-width="6" stroke-linejoin="round"/>')
    # sparkles
    s = PAL["sunny"][0]
    doc.add(star(318, 70, 22, s, 5) + star(56, 70, 14, s, 4) + star(330, 330, 12, "#FFFFFF", 4))
    return doc


def xray():
    doc = Doc(420, 300)
    doc.add(f'<rect x="5" y="5" width="410" height="290" rx="26" fill="#1E3358" stroke="{OUT}" stroke-width="7"/>')
    doc.add('<rect x="22" y="22" width="376" height="256" rx="14" fill="#243F6B"/>')
    doc.add('<ellipse cx="210" cy="150" rx="170" ry="110" fill="#2E5286" opacity="0.7"/>')
    doc.add('<rect x="340" y="30" width="44" height="20" rx="6" fill="#3A6299"/>')
    teeth = ""
    xs = [70, 106, 142, 180, 220, 258, 296, 334]
    for i, x in enumerate(xs):
        w = 30 if i in (0, 7) else 32
        arch = abs(i - 3.5) * 3
        # upper tooth: crown at the bottom, roots up
        cy = 138 - arch
        teeth += (f'<path d="M{x - w / 2},{cy - 34} Q{x - w / 2},{cy} {x},{cy + 4} Q{x + w / 2},{cy} {x + w / 2},{cy - 34} '
                  f'Q{x + w / 4},{cy - 40} {x + 4},{cy - 86 + arch} Q{x},{cy - 90 + arch} {x - 4},{cy - 86 + arch} Q{x - w / 4},{cy - 40} {x - w / 2},{cy - 34} Z"/>')
        cy2 = 162 + arch
        teeth += (f'<path d="M{x - w / 2},{cy2 + 34} Q{x - w / 2},{cy2} {x},{cy2 - 4} Q{x + w / 2},{cy2} {x + w / 2},{cy2 + 34} '
                  f'Q{x + w / 4},{cy2 + 40} {x + 4},{cy2 + 86 - arch} Q{x},{cy2 + 90 - arch} {x - 4},{cy2 + 86 - arch} Q{x - w / 4},{cy2 + 40} {x - w / 2},{cy2 + 34} Z"/>')
    doc.add(f'<g fill="#BFE0FF" fill-opacity="0.85" stroke="#E9F5FF" stroke-width="2.5">{teeth}</g>')
    # pulp lines and crowns brighter
    for i, x in enumerate(xs):
        arch = abs(i - 3.5) * 3
        doc.add(f'<ellipse cx="{x}" cy="{126 - arch}" rx="11" ry="10" fill="#FFFFFF" opacity="0.8"/>')
        doc.add(f'<ellipse cx="{x}" cy="{174 + arch}" rx="11" ry="10" fill="#FFFFFF" opacity="0.8"/>')
        doc.add(stroke(f"M{x},{110 - arch} L{x},{72}", "#6F9AD0", 3))
        doc.add(stroke(f"M{x},{190 + arch} L{x},{228}", "#6F9AD0", 3))
    # cavities to treat
    for x, y, r in ((142, 128, 7), (258, 176, 6), (334, 122, 5)):
        doc.add(f'<circle cx="{x + 4}" cy="{y}" r="{r}" fill="#2A3F66"/>')
    doc.add('<path d="M40,40 L40,28 L52,28 M380,260 L380,272 L368,272" stroke="#6F9AD0" stroke-width="4" fill="none" stroke-linecap="round"/>')
    return doc


def build(outdir):
    out = {"main_char_1": mascot(True), "main_char_2": mascot(False), "xray": xray()}
    for name, doc in out.items():
        doc.save(f"{outdir}/{name}.svg")
    return list(out)
