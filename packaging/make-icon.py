#!/usr/bin/env python3
"""Writes the program's icon as one SVG: the title screen's tooth (a picture of the
game's content) standing on a rounded square of the title screen's sky and hills.

    make-icon.py CHARACTER_SVG OUTPUT_SVG
"""
import re
import sys

SIZE = 512


def inner(svg_text):
    """The character picture's viewBox and its content without the outer <svg> tag."""
    opening = re.search(r"<svg\b[^>]*>", svg_text)
    box = re.search(r'viewBox="([^"]+)"', opening.group(0)).group(1)
    body = svg_text[opening.end():svg_text.rindex("</svg>")]
    return box, body


def icon(character):
    box, body = inner(character)
    _, _, w, h = (float(v) for v in box.split())
    # The tooth fills most of the square's height, centred, standing on the hill.
    height = SIZE * 0.80
    width = height * w / h
    x = (SIZE - width) / 2
    y = SIZE * 0.12
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
<defs>
<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#7DB9FF"/><stop offset="1" stop-color="#CFE6FF"/>
</linearGradient>
<clipPath id="tile"><rect x="16" y="16" width="480" height="480" rx="108"/></clipPath>
</defs>
<g clip-path="url(#tile)">
<rect x="0" y="0" width="{SIZE}" height="{SIZE}" fill="url(#sky)"/>
<path d="M0,400 Q128,350 256,388 T512,372 L512,512 L0,512 Z" fill="#A8E6CF" stroke="#2B2D42" stroke-width="8"/>
<path d="M0,452 Q160,420 300,446 T512,440 L512,512 L0,512 Z" fill="#7FD1B9"/>
<svg x="{x:.1f}" y="{y:.1f}" width="{width:.1f}" height="{height:.1f}" viewBox="{box}">{body}</svg>
</g>
<rect x="16" y="16" width="480" height="480" rx="108" fill="none" stroke="#2B2D42" stroke-width="14"/>
</svg>
"""


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        character = f.read()
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(icon(character))


if __name__ == "__main__":
    main()
