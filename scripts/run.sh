#!/usr/bin/env bash
# Builds Tollen and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/tollen"
