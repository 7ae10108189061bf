#!/usr/bin/env bash
# Records the picture plan (content/pictures.plan): the pictures each screen asks for
# while it runs, from the bot playing whole treatments headless. The game loads the
# next screen's pictures ahead from it. Run it after a screen changes its pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLARIX_BUILD_BENCH=ON \
  -DMOLARIX_BUILD_TESTS=OFF >/dev/null
# The plan being recorded must not steer the run that records it.
: > content/pictures.plan
cmake --build build-bench --target molarix_bench >/dev/null
build-bench/molarix_bench --record-plan > content/pictures.plan.new
mv content/pictures.plan.new content/pictures.plan
wc -l content/pictures.plan
