#!/usr/bin/env bash
# Contact sheet: a screenshot of every screen, at 768x1024 and at each extra size given,
# for looking the layout over. Builds the game first if needed.
#   scripts/contact-sheet.sh [OUTDIR] [WxH ...]
# OUTDIR defaults to ./contact-sheet; MOLARIX_BUILD_DIR picks the build folder (./build).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
outdir=${1:-contact-sheet}
shift || true
build=${MOLARIX_BUILD_DIR:-$repo/build}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$repo" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target molarix content >/dev/null

mkdir -p "$outdir"
exec python3 "$repo/scripts/contact-sheet.py" "$build/molarix" "$outdir" 768x1024 "$@"
