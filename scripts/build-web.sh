#!/usr/bin/env bash
# Builds the browser version of the game into build-web/web/ (molarix.html, .js, .wasm,
# the content package, the manifest and the service worker), ready to be served as
# static files. Installs what it needs from Debian: emscripten, and the sources of the
# libraries that must be built for the browser (SQLite, jansson, pugixml).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
src=$out/deps-src
prefix=$out/deps
jobs=$(nproc)
# Debian's emscripten finds its JavaScript modules (acorn) among Debian's node packages.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

bash scripts/install-deps.sh
bash scripts/install-deps.sh --web

# The sources of Debian's packages, once.
if [ ! -d "$src/done" ]; then
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO tee /etc/apt/sources.list.d/molarix-deb-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO apt-get update -qq
  fi
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -qq sqlite3 jansson pugixml >/dev/null 2>&1 ||
     { echo "apt-get source failed" >&2; exit 1; })
  mkdir -p "$src/done"
fi

# SQLite: the amalgamation, made by its own build, compiled for the browser. The store
# holds the database in memory-backed files, so WAL keeps its index in the heap.
if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
  mkdir -p "$out/sqlite" "$prefix/lib" "$prefix/include"
  (cd "$out/sqlite" && "$(ls -d "$src"/sqlite3-*/)configure" --disable-tcl >/dev/null &&
     make -j"$jobs" sqlite3.c >/dev/null)
  emcc -O2 -c "$out/sqlite/sqlite3.c" -o "$out/sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_OMIT_LOAD_EXTENSION
  emar rcs "$prefix/lib/libsqlite3.a" "$out/sqlite/sqlite3.o"
  cp "$out/sqlite/sqlite3.h" "$out/sqlite/sqlite3ext.h" "$prefix/include/"
fi

# jansson and pugixml with their own CMake builds.
build_cmake_dep() {  # name, source dir, extra args...
  local name=$1 dir=$2; shift 2
  emcmake cmake -S "$dir" -B "$out/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$out/$name" >/dev/null
  cmake --install "$out/$name" >/dev/null
}
[ -f "$prefix/lib/libjansson.a" ] || build_cmake_dep jansson "$(ls -d "$src"/jansson-*/)" \
  -DJANSSON_BUILD_DOCS=OFF -DJANSSON_EXAMPLES=OFF -DJANSSON_WITHOUT_TESTS=ON
[ -f "$prefix/lib/libpugixml.a" ] || build_cmake_dep pugixml "$(ls -d "$src"/pugixml-*/)" \
  -DPUGIXML_BUILD_TESTS=OFF

# The content folder comes from the native build (SVG to PNG, synthesised MP3s).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target content >/dev/null

emcmake cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMOLARIX_WEB_DEPS="$prefix" -DMOLARIX_WEB_CONTENT="$root/build/content" \
  -DMOLARIX_WEB_OUT="$out/web" >/dev/null
cmake --build "$out/cmake"
echo "web build: $out/web" >&2
