#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Molarix need.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libspng-dev
  libpugixml-dev libjansson-dev libcurl4-openssl-dev libsqlite3-dev sqlite3
  librsvg2-bin lame fonts-dejavu-core python3 dpkg-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  nginx-light
  clang libclang-rt-14-dev
)
# The browser build's own set: emscripten, the tools that build SQLite's single-file
# source, the stb headers, and Chromium with its driver for the browser test.
if [ "${1:-}" = "--web" ]; then
  packages=(emscripten tcl libstb-dev chromium nodejs)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# nginx is only for a test, which starts its own: no package may start a service here.
guard=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  guard=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$guard" >/dev/null
  $SUDO chmod 755 "$guard"
  trap '$SUDO rm -f "$guard"' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
