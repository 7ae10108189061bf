#!/usr/bin/env bash
# Installs what is missing, builds the game and plays it: in a window where there is
# a display, as a headless run that prints what the game does where there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/molarix "$@"
else
  exec ./build/molarix --headless --autoplay "$@"
fi
