"""Small helpers for writing the game's flat cartoon SVGs by hand.

Every shape is drawn the same way: a flat fill, one soft shade (the shape
itself in a darker tone, uncovered where the lit copy is shifted away), one
optional highlight, and a thick dark rounded outline on top.
"""

import math
import os

OUT = "#2B2D42"

PAL = {
    "white": "#FFFFFF",
    "tooth_shade": "#DDE7F2",
    "gum": "#F26D7D",
    "gum_dark": "#D94F63",
    "mint": "#7FD1B9",
    "sky": "#8EC5FF",
    "sunny": "#FFD166",
    "coral": "#FF8A80",
    "lilac": "#C3A6FF",
    "skin": "#F9D7B8",
    "skin_dark": "#C98E63",
    "green": "#8DB84A",
    "green_dark": "#5E8C2A",
    "brown": "#8A5A44",
    "steel": "#CFD8E6",
    "cream": "#FFF8E7",
}


def shade(color, f=0.82):
    """A darker tone of a #RRGGBB colour."""
    c = color.lstrip("#")
    r, g, b = (int(c[i : i + 2], 16) for i in (0, 2, 4))
    return "#%02X%02X%02X" % (int(r * f), int(g * f), int(b * f))


def tint(color, f=0.5):
    """A lighter tone of a #RRGGBB colour (mixed towards white)."""
    c = color.lstrip("#")
    r, g, b = (int(c[i : i + 2], 16) for i in (0, 2, 4))
    return "#%02X%02X%02X" % tuple(int(v + (255 - v) * f) for v in (r, g, b))


class Svg:
    """Collects the body of one picture and writes it with its pixel size."""

    def __init__(self, w, h, sw=None):
        self.w, self.h = w, h
        self.sw = sw if sw is not None else max(3.0, min(w, h) / 60.0)
        self.defs = []
        self.body = []
        self._n = 0

    def uid(self, p="i"):
        self._n += 1
        return "%s%d" % (p, self._n)

    def add(self, s):
        self.body.append(s)

    def text(self):
        return (
            '<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d">\n'
            "<defs>\n%s\n</defs>\n%s\n</svg>\n"
            % (self.w, self.h, self.w, self.h, "\n".join(self.defs), "\n".join(self.body))
        )

    def save(self, name, outdir):
        with open(os.path.join(outdir, name + ".svg"), "w") as f:
            f.write(self.text())

    # ---- drawing -------------------------------------------------------

    def part(self, d, fill, off=(6, 6), hl=None, sw=None, shade_f=0.82, outline=True, opacity=None):
        """A shape with fill, soft shade towards the lower right, highlight and outline."""
        sw = self.sw if sw is None else sw
        cid = self.uid("c")
        self.defs.append('<clipPath id="%s"><path d="%s"/></clipPath>' % (cid, d))
        op = ' opacity="%.2f"' % opacity if opacity is not None else ""
        g = ['<g%s>' % op, '<g clip-path="url(#%s)">' % cid]
        g.append('<path d="%s" fill="%s"/>' % (d, shade(fill, shade_f)))
        if off != (0, 0):
            g.append(
                '<path d="%s" fill="%s" transform="translate(%.2f %.2f)"/>' % (d, fill, -off[0], -off[1])
            )
        if hl:
            g.append(hl)
        g.append("</g>")
        if outline and sw > 0:
            g.append(
                '<path d="%s" fill="none" stroke="%s" stroke-width="%.2f" '
                'stroke-linejoin="round" stroke-linecap="round"/>' % (d, OUT, sw)
            )
        g.append("</g>")
        self.add("\n".join(g))

    def flat(self, d, fill, sw=None, opacity=None, extra=""):
        sw = self.sw if sw is None else sw
        op = ' opacity="%.2f"' % opacity if opacity is not None else ""
        st = (
            ' stroke="%s" stroke-width="%.2f" stroke-linejoin="round" stroke-linecap="round"' % (OUT, sw)
            if sw > 0
            else ""
        )
        self.add('<path d="%s" fill="%s"%s%s %s/>' % (d, fill, st, op, extra))

    def line(self, d, color=OUT, w=None, opacity=None):
        w = self.sw if w is None else w
        op = ' opacity="%.2f"' % opacity if opacity is not None else ""
        self.add(
            '<path d="%s" fill="none" stroke="%s" stroke-width="%.2f" '
            'stroke-linejoin="round" stroke-linecap="round"%s/>' % (d, color, w, op)
        )

    def stroke_shape(self, d, color, w, outline_w=None, shade_off=None):
        """A thick coloured stroke with a dark outline (for tubes, wires, letters)."""
        ow = self.sw if outline_w is None else outline_w
        self.line(d, OUT, w + 2 * ow)
        if shade_off:
            self.line(d, shade(color), w)
            self.add(
                '<path d="%s" fill="none" stroke="%s" stroke-width="%.2f" stroke-linecap="round" '
                'stroke-linejoin="round" transform="translate(%.2f %.2f)"/>'
                % (d, color, w * 0.7, -shade_off[0], -shade_off[1])
            )
        else:
            self.line(d, color, w)

    def highlight(self, d, w=None, opacity=0.6):
        w = self.sw * 1.2 if w is None else w
        return (
            '<path d="%s" fill="none" stroke="#FFFFFF" stroke-width="%.2f" stroke-linecap="round" '
            'opacity="%.2f"/>' % (d, w, opacity)
        )

    def hl_blob(self, cx, cy, rx, ry, rot=-30, opacity=0.55):
        return '<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="#FFFFFF" opacity="%.2f" transform="rotate(%.1f %.1f %.1f)"/>' % (
            cx, cy, rx, ry, opacity, rot, cx, cy)


# ---- path builders ------------------------------------------------------


def circle(cx, cy, r):
    return "M%.2f %.2f a%.2f %.2f 0 1 0 %.2f 0 a%.2f %.2f 0 1 0 %.2f 0 Z" % (
        cx - r, cy, r, r, 2 * r, r, r, -2 * r)


def ellipse(cx, cy, rx, ry):
    return "M%.2f %.2f a%.2f %.2f 0 1 0 %.2f 0 a%.2f %.2f 0 1 0 %.2f 0 Z" % (
        cx - rx, cy, rx, ry, 2 * rx, rx, ry, -2 * rx)


def rrect(x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    return (
        "M%.2f %.2f H%.2f A%.2f %.2f 0 0 1 %.2f %.2f V%.2f A%.2f %.2f 0 0 1 %.2f %.2f "
        "H%.2f A%.2f %.2f 0 0 1 %.2f %.2f V%.2f A%.2f %.2f 0 0 1 %.2f %.2f Z"
        % (x + r, y, x + w - r, r, r, x + w, y + r, y + h - r, r, r, x + w - r, y + h,
           x + r, r, r, x, y + h - r, y + r, r, r, x + r, y)
    )


def poly(pts, close=True):
    s = "M" + " L".join("%.2f %.2f" % p for p in pts)
    return s + (" Z" if close else "")


def rot_pts(pts, ang, cx, cy):
    a = math.radians(ang)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in pts]


def star(cx, cy, r1, r2, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def tooth(cx, top, w, h, notch=0.66):
    """A friendly molar: round crown, two short roots (notch: where they part)."""
    x0, x1 = cx - w / 2, cx + w / 2
    y1 = top + h
    return (
        "M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f "
        "C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f "
        "C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Z"
        % (
            cx, top + h * 0.12,
            cx - w * 0.2, top - h * 0.04, x0 - w * 0.02, top - h * 0.02, x0, top + h * 0.3,
            x0 + w * 0.02, top + h * 0.6, x0 + w * 0.15, y1, x0 + w * 0.3, y1,
            x0 + w * 0.42, y1, x0 + w * 0.38, top + h * notch, cx, top + h * notch,
            cx + w * 0.12, top + h * notch, x1 - w * 0.42, y1, x1 - w * 0.3, y1,
            x1 - w * 0.15, y1, x1 - w * 0.02, top + h * 0.6, x1, top + h * 0.3,
            x1 + w * 0.02, top - h * 0.02, cx + w * 0.2, top - h * 0.04, cx, top + h * 0.12,
        )
    )


def face(svg, cx, cy, s, smile=True, blush=True):
    """Two dot eyes with sparkles and a smile, s = face width."""
    e = s * 0.09
    for dx in (-s * 0.22, s * 0.22):
        svg.add('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="%s"/>' % (cx + dx, cy, e, e * 1.25, OUT))
        svg.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF"/>' % (cx + dx + e * 0.35, cy - e * 0.45, e * 0.38))
    if blush:
        for dx in (-s * 0.36, s * 0.36):
            svg.add('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="%s" opacity="0.55"/>' % (
                cx + dx, cy + s * 0.17, s * 0.1, s * 0.06, PAL["coral"]))
    if smile:
        svg.line("M%.1f %.1f Q%.1f %.1f %.1f %.1f" % (cx - s * 0.13, cy + s * 0.15, cx, cy + s * 0.3, cx + s * 0.13, cy + s * 0.15),
                 OUT, max(2.0, s * 0.05))
