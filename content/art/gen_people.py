#!/usr/bin/env python3
"""Writes the people and teeth pictures of the game as SVG files into
content/pictures. Run from anywhere: python3 content/art/gen_people.py"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import people_mouths  # noqa: E402

OUTDIR = os.path.join(HERE, "..", "pictures")


def main():
    names = []
    names += people_mouths.build(OUTDIR)
    for mod in ("people_portraits", "people_closeups", "people_extras"):
        if os.path.exists(os.path.join(HERE, mod + ".py")):
            names += __import__(mod).build(OUTDIR)
    print(f"wrote {len(names)} pictures")


if __name__ == "__main__":
    main()
