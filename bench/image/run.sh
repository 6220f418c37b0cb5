#!/bin/sh
# Image benchmarks, after a build into build/:
# - encoding: a 4000 x 3000 photo, a JPEG and a PNG, compressed at 80 % and converted to JPEG, PNG, WebP
#   and BMP in the real window (the built program, under Xvfb) and by a plain page in headless Chromium
#   with Chromium's own canvas encoders (a plain BMP writer of the page's own, Chromium has none), each
#   timed from the pick to the saved file, window and Chromium interleaved. Prints the medians and their
#   ratios; TOLLEN_BENCH_HEARTBEAT=1 adds the longest task on the window's page thread and names any run
#   whose longest task reached 200 ms. Five rounds, as its figures are taken: run.sh 5 imageEncode
# - editing: keys typed into the watermark and slider steps of a nine-photo collage on 12-megapixel
#   photos in the real window at 800 x 600: key to preview, the longest task, and save press to dialog.
# - picking: a 12-megapixel phone photo (JPEG with EXIF orientation, and PNG) picked in each tool in the
#   real window: the longest task until it is taken in, save press to dialog and the longest task until
#   the file is written; a file cut short and a fake one, the time to their refusal and the longest
#   task until the page is quiet again; the collage's memory over five rounds of nine photos added and
#   removed.
#
# - the crop saved: a 12-megapixel phone photo cropped in the real window and by the plain Chromium page,
#   each timed from the save press to the PNG complete on disk, window and Chromium alternating.
#
#   bench/image/run.sh [rounds] [encode|edit|pick|cropSave ...]
#
# TOLLEN_BENCH_REPORT, TOLLEN_BENCH_REPORT_EDIT, TOLLEN_BENCH_REPORT_PICK and TOLLEN_BENCH_REPORT_CROP name
# files the four tables are written to as well.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
export TOLLEN_BINARY="${TOLLEN_BINARY:-$root/build/tollen}"
export TOLLEN_WEB_DIST="${TOLLEN_WEB_DIST:-$root/build/web-dist}"
export TOLLEN_BENCH_ROUNDS="${1:-3}"
[ $# -gt 0 ] && shift
cd "$root/web"
exec xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config ../bench/image/vitest.config.ts "$@"
