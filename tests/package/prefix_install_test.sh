#!/usr/bin/env bash
# The install into a prefix of the user's choice, as the README gives it: every file lands under the
# prefix, and the program comes stripped.
#
#   prefix_install_test.sh <build folder> <application identifier>
set -euo pipefail
build=$1
app_id=$2
# shellcheck source=tests/package/installed_program.sh
source "$(dirname "$0")/installed_program.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
for want in $(installed_files "$app_id"); do
  [ -e "$prefix/$want" ] || fail "the install lacks $want"
done
require_stripped "$prefix/bin/tollen"
echo "install into a prefix, stripped program: ok"
