#!/usr/bin/env python3
"""Writes the tool, UI and background SVGs into content/pictures.

Usage: python3 content/art/gen_ui.py [OUTDIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import ui_buttons  # noqa: E402
import ui_scenes  # noqa: E402
import ui_tools  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "pictures")
    os.makedirs(out, exist_ok=True)
    ui_buttons.make_all(out)
    ui_scenes.make_all(out)
    ui_tools.make_all(out)


if __name__ == "__main__":
    main()
