#!/usr/bin/env bash
# A file dropped on an image tool, in the real program under Xvfb (see drop.bench.ts).
#   bench/drop/run.sh                  a 60 MiB and a small picture, 5 rounds
#   DROP_BENCH_ROUNDS=3 bench/drop/run.sh
# Needs the built program (build/tollen, build/tests/tollen_drag_source) and web/node_modules. Prints a
# Markdown table.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"
export TOLLEN_DRAG_SOURCE="${TOLLEN_DRAG_SOURCE:-$root/build/tests/tollen_drag_source}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config ../bench/drop/vitest.config.ts
