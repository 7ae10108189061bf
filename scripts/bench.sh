#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints every figure of the game with its
# budget: screen changes, start-up, allocations at rest, memory, the idle window,
# drawing, the headless engine, the store. Takes several minutes; not part of CI.
#   scripts/bench.sh [--quick] [--repeats N]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLARIX_BUILD_BENCH=ON \
  -DMOLARIX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target molarix_bench >/dev/null
exec build-bench/molarix_bench "$@"
