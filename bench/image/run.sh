#!/bin/sh
# Image encoding benchmark: the same production page in the real window (the built program, under Xvfb)
# and in headless Chromium; a 4000 x 3000 photo compressed to JPEG at 0.8 and converted to WebP.
# Prints the pick-to-result medians, their ratios and the longest task on the page's thread.
#
#   bench/image/run.sh [rounds]        (after a build into build/)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"
export TOLLEN_WEB_DIST="${TOLLEN_WEB_DIST:-$root/build/web-dist}"
export TOLLEN_BENCH_ROUNDS="${1:-3}"
cd "$root/web"
exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config vitest.bench.config.ts
