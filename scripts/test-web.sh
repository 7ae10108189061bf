#!/usr/bin/env bash
# Builds the browser version and plays it in Debian's Chromium, headless: budgets, the
# desktop renderer's pictures of the same moments, a cleaning visit by mouse, the
# parental gate and the progress kept across a reload (tests/web/web-test.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
cmake --build build --target molarix >/dev/null  # the desktop build the pictures are compared with
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/web/web-test.mjs
