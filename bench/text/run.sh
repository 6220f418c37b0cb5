#!/usr/bin/env bash
# Large texts in the text tools, in the real program under Xvfb (see textTools.bench.ts).
#   bench/text/run.sh                        all tools at 10 KB, 100 KB, 1 MB and 5 MB
#   TEXT_BENCH_TOOLS=text-pinyin,word-count TEXT_BENCH_SIZES=1000000 bench/text/run.sh
# Needs the built program (build/tollen) and web/node_modules. Prints a Markdown table.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config ../bench/text/vitest.config.ts
