#!/usr/bin/env bash
# The host's peak memory while the page sends large bodies that the host refuses, Tollen beside a bare
# WebKitGTK program receiving the same bodies on a custom scheme (see bridgeMemory.bench.ts).
#   bench/bridge-memory/run.sh              every scenario, 3 rounds
#   BRIDGE_BENCH_ROUNDS=5 BRIDGE_BENCH_SCENARIOS=raw-300 bench/bridge-memory/run.sh
# Needs the built program (build/tollen, build/bench/bridge-memory/bare_scheme) and web/node_modules.
# Prints a Markdown table.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"
export BARE_SCHEME_BINARY="${BARE_SCHEME_BINARY:-$root/build/bench/bridge-memory/bare_scheme}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config ../bench/bridge-memory/vitest.config.ts
