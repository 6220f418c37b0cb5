#!/usr/bin/env bash
# The host's peak memory and a 2-byte write's answer time while the page sends hand-made photos to
# convert_photo (see photoLoad.bench.ts).
#   bench/photo-load/run.sh                 every case, 3 rounds
#   PHOTO_BENCH_ROUNDS=5 PHOTO_BENCH_CASES=scans-2000,grey-bmp bench/photo-load/run.sh
# Needs the built program (build/tollen) and web/node_modules. Prints a Markdown table.
# shellcheck source=bench/common.sh
. "$(dirname "$0")/../common.sh"
run_under_xvfb photo-load
