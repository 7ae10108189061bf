#!/usr/bin/env bash
# Contact sheet: a screenshot of every screen, of the tools at work and of each screen's moment
# of success, at every phone and tablet shape the game is checked at (or at the sizes given),
# for looking the layout over. Builds the game first if needed.
#   scripts/contact-sheet.sh [OUTDIR] [WxH ...]
#   scripts/contact-sheet.sh --docs     # also rewrites the README's gallery in docs/gallery
#   scripts/contact-sheet.sh --patient 2 [OUTDIR] [WxH ...]   # the second patient's visit
# OUTDIR defaults to ./contact-sheet; MOLARIX_BUILD_DIR picks the build folder (./build).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
docs=()
patient=()
while [ $# -gt 0 ]; do
  case "$1" in
    --docs) docs=(--docs "$repo/docs/gallery"); shift ;;
    --patient) patient=(--patient "${2:-}"); shift 2 || shift ;;
    *) break ;;
  esac
done
outdir=${1:-contact-sheet}
shift || true
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  sizes=(768x1024 1536x2048 1080x1920 1170x2532 640x1136)
fi
build=${MOLARIX_BUILD_DIR:-$repo/build}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$repo" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target molarix content >/dev/null

mkdir -p "$outdir"
exec python3 "$repo/scripts/contact-sheet.py" "$build/molarix" "$outdir" "${sizes[@]}" "${docs[@]}" "${patient[@]}"
