#!/usr/bin/env bash
# Builds the program alone (front end, packer and host; no test or benchmark) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" tollen
exec "$root/build/tollen"
