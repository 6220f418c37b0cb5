#!/usr/bin/env bash
# The host's peak memory while the page sends large bodies, and small calls meanwhile, Tollen beside a bare
# WebKitGTK program receiving the same bodies on a custom scheme (see bridgeMemory.bench.ts).
#   bench/bridge-memory/run.sh              every scenario, 3 rounds
#   BRIDGE_BENCH_ROUNDS=5 BRIDGE_BENCH_SCENARIOS=raw-300 bench/bridge-memory/run.sh
# Needs the built program (build/tollen, build/bench/bridge-memory/bare_scheme) and web/node_modules.
# Prints a Markdown table.
# shellcheck source=bench/common.sh
. "$(dirname "$0")/../common.sh"
export BARE_SCHEME_BINARY="${BARE_SCHEME_BINARY:-$root/build/bench/bridge-memory/bare_scheme}"
run_under_xvfb bridge-memory
