#!/usr/bin/env bash
# Tool switching in the real program under Xvfb (see tool-switch.measure.ts).
#   bench/tool-switch/run.sh                 9 starts
#   TOLLEN_STARTS=5 TOLLEN_NO_WAIT=1 bench/tool-switch/run.sh
# Needs the built program (build/tollen) and web/node_modules. Prints the medians over the starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"
export TOLLEN_STARTS="${TOLLEN_STARTS:-9}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config ../bench/tool-switch/vitest.config.ts
