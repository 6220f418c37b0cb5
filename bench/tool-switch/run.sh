#!/usr/bin/env bash
# Tool switching in the real program under Xvfb (see tool-switch.measure.ts).
#   bench/tool-switch/run.sh                 9 starts
#   TOLLEN_STARTS=5 TOLLEN_NO_WAIT=1 bench/tool-switch/run.sh
#   TOLLEN_FIRST_CLICK=1 TOLLEN_TOOLS=文字拼音,格式转换 bench/tool-switch/run.sh
# Needs the built program (build/tollen) and web/node_modules. Prints the medians over the starts.
# shellcheck source=bench/common.sh
. "$(dirname "$0")/../common.sh"
export TOLLEN_STARTS="${TOLLEN_STARTS:-9}"
run_under_xvfb tool-switch
