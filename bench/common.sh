# shellcheck shell=bash
# The opening the benchmarks' run scripts share, for those that drive the built program through Vitest
# under Xvfb. Sourced, after which the script exports its own settings and calls run_under_xvfb:
#   . "$(dirname "$0")/../common.sh"
#   run_under_xvfb tool-switch            # bench/tool-switch/vitest.config.ts
# Sets the shell's strict mode, `root` (the project's root), works in web/ and points TOLLEN_BINARY at the
# built program unless it is set.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/web"
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"

# Runs the benchmark's Vitest configuration, bench/<folder>/vitest.config.ts, on a screen of its own.
run_under_xvfb() {
  exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config "../bench/$1/vitest.config.ts"
}
