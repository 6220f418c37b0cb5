#!/usr/bin/env bash
# Builds everything and runs every test: C++ units, real-window tests under Xvfb, the front end's Vitest
# units, page tests in headless Chromium and the real program driven through WebDriver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"
