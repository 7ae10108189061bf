"""Helpers shared by the people and teeth picture generators: palette, an SVG
document that collects clip paths, and shape builders (shaded shapes,
rounded teeth, wobbly blobs)."""

import math

OUT = "#2B2D42"

PAL = {
    "tooth": ("#FFFFFF", "#DDE7F2"),
    "lip": ("#F26D7D", "#D94F63", "#FF9CA8"),
    "gum": ("#F7A1AC", "#EC8392", "#FFC4CB"),
    "inside": ("#7A2F45", "#5E2136"),
    "tongue": ("#FF8FA3", "#E8718A", "#FFB8C6"),
    "skin1": ("#F9D7B8", "#EDBB94", "#FFEBDA"),
    "skin2": ("#C98E63", "#AC7149", "#DDA985"),
    "hair1": ("#FF9F45", "#E5762B", "#FFC27A"),
    "hair2": ("#3B2A33", "#271A21", "#5E4652"),
    "mint": ("#7FD1B9", "#5FB59C", "#AEE8D6"),
    "sky": ("#8EC5FF", "#6AA6E8", "#BCDDFF"),
    "sunny": ("#FFD166", "#EDB23E", "#FFE6A6"),
    "coral": ("#FF8A80", "#E86B62", "#FFB4AC"),
    "lilac": ("#C3A6FF", "#A285E6", "#DDCBFF"),
    "dirt": ("#8DB84A", "#5E8C2A", "#B5D97A"),
    "brown": ("#8A5A44", "#5C3A2C", "#B07E62"),
    "metal": ("#D5DEE8", "#A9B6C5", "#F4F7FA"),
}


class Doc:
    """Collects the defs and body elements of one SVG picture."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self._n = 0

    def uid(self, p="c"):
        self._n += 1
        return f"{p}{self._n}"

    def add(self, s):
        self.body.append(s)

    def clip(self, inner):
        i = self.uid("k")
        self.defs.append(f'<clipPath id="{i}">{inner}</clipPath>')
        return i

    def mask(self, inner):
        i = self.uid("m")
        self.defs.append(
            f'<mask id="{i}" maskUnits="userSpaceOnUse" x="0" y="0" '
            f'width="{self.w}" height="{self.h}">{inner}</mask>'
        )
        return i

    def svg(self):
        d = "".join(self.defs)
        b = "\n".join(self.body)
        return (
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
            f'viewBox="0 0 {self.w} {self.h}">\n<defs>{d}</defs>\n{b}\n</svg>\n'
        )

    def save(self, path):
        with open(path, "w") as fh:
            fh.write(self.svg())


def f(v):
    """Short number formatting for path data."""
    s = f"{v:.1f}"
    return s[:-2] if s.endswith(".0") else s


def shaded(doc, shape, fill, shade=None, hi=None, sw=0, shade_el=None, hi_el=None):
    """A shape filled, with one shade and one highlight element clipped inside
    it, then outlined. shape is an element string with {a} where the fill and
    stroke attributes go; shade_el and hi_el use {c} for their colour."""
    out = [shape.format(a=f'fill="{fill}"')]
    if shade_el or hi_el:
        k = doc.clip(shape.format(a=""))
        g = []
        if shade_el:
            g.append(shade_el.format(c=shade))
        if hi_el:
            g.append(hi_el.format(c=hi))
        out.append(f'<g clip-path="url(#{k})">{"".join(g)}</g>')
    if sw:
        out.append(
            shape.format(
                a=f'fill="none" stroke="{OUT}" stroke-width="{f(sw)}" '
                'stroke-linejoin="round" stroke-linecap="round"'
            )
        )
    return "".join(out)


def path(d, extra=""):
    return f'<path d="{d}" {extra} {{a}}/>'


def ell(cx, cy, rx, ry, extra=""):
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" {extra} {{a}}/>'


def circ(cx, cy, r):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" {{a}}/>'


def stroke(d, col=OUT, w=3, extra=""):
    return (
        f'<path d="{d}" fill="none" stroke="{col}" stroke-width="{f(w)}" '
        f'stroke-linecap="round" stroke-linejoin="round" {extra}/>'
    )


def tooth_d(x0, x1, y0, y1, up=True):
    """Tooth outline: a flat root end hidden under the gum, a rounded biting
    end (at y1 for an upper tooth, at y0 for a lower one)."""
    w = x1 - x0
    r = min(w * 0.38, abs(y1 - y0) * 0.45)
    m = (x0 + x1) / 2
    if up:
        return (
            f"M{f(x0)},{f(y0)} L{f(x1)},{f(y0)} L{f(x1)},{f(y1 - r)} "
            f"Q{f(x1)},{f(y1)} {f(x1 - r)},{f(y1)} Q{f(m)},{f(y1 + r * 0.25)} {f(x0 + r)},{f(y1)} "
            f"Q{f(x0)},{f(y1)} {f(x0)},{f(y1 - r)} Z"
        )
    return (
        f"M{f(x0)},{f(y1)} L{f(x1)},{f(y1)} L{f(x1)},{f(y0 + r)} "
        f"Q{f(x1)},{f(y0)} {f(x1 - r)},{f(y0)} Q{f(m)},{f(y0 - r * 0.25)} {f(x0 + r)},{f(y0)} "
        f"Q{f(x0)},{f(y0)} {f(x0)},{f(y0 + r)} Z"
    )


def blob_d(cx, cy, r, n=7, wob=0.18, seed=1, sx=1.0, sy=1.0):
    """A smooth wobbly closed blob (dirt, cavities, germs)."""
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        k = 1 + wob * math.sin(seed * 1.7 + i * 2.39) * math.cos(seed + i * 1.31)
        pts.append((cx + math.cos(a) * r * k * sx, cy + math.sin(a) * r * k * sy))
    # Catmull-Rom through the points, as cubic Beziers
    d = f"M{f(pts[0][0])},{f(pts[0][1])}"
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += f" C{f(c1[0])},{f(c1[1])} {f(c2[0])},{f(c2[1])} {f(p2[0])},{f(p2[1])}"
    return d + " Z"


def star(x, y, r, fill="#FFFFFF", sw=1.8):
    """A four-pointed sparkle."""
    p = []
    for i in range(8):
        a = math.pi / 4 * i - math.pi / 2
        rr = r if i % 2 == 0 else r * 0.35
        p.append(f"{f(x + math.cos(a) * rr)},{f(y + math.sin(a) * rr)}")
    return (
        f'<polygon points="{" ".join(p)}" fill="{fill}" stroke="{OUT}" '
        f'stroke-width="{f(sw)}" stroke-linejoin="round"/>'
    )
