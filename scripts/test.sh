#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
# Whole treatments played by the autoplay bot, headless, from a first launch until
# both patients have finished a treatment and started anew; any screen it cannot
# finish fails the run.
if ! ./build/molarix --headless --autoplay --seed 1 >build/autoplay.txt 2>build/autoplay.err; then
  cat build/autoplay.txt
  grep 'autoplay:' build/autoplay.err >&2 || tail -n 20 build/autoplay.err >&2
  exit 1
fi
echo "autoplay: $(wc -l <build/autoplay.txt) screens finished, $(grep -c FinalBrace build/autoplay.txt) visits"
# The reliability proofs' short forms, side by side: the monkey under ASan+UBSan
# (4 seeds x 5,000 events), every fuzzer for 30 s, and the tests that cross threads
# under ThreadSanitizer. (The kill test and the power cuts run in ctest below.)
bash scripts/reliability.sh ci
# The browser build, played in headless Chromium.
bash scripts/test-web.sh
# The HTTP client on the browser's fetch against a loopback server (built by the above).
node tests/webhttp/http-test.mjs
# The Debian package, unpacked outside the build and played from there (the full
# install into a clean Debian root is scripts/test-package.sh without --quick).
bash scripts/test-package.sh --quick build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
