#!/usr/bin/env bash
# The entry points in scripts/, run from a copy of them against stand-ins for node, npm, dpkg-query, apt-get,
# cmake, ctest and the built program that record how they were called: the set-up refuses a Node.js too old
# for the front end's build and says what to do; the run builds the program alone, the test run everything.
#
#   entry_points_test.sh <source dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

root=$work/root
mkdir -p "$root/web/node_modules" "$work/bin"
cp -r "$source_dir/scripts" "$root/scripts"
echo '{"lockfileVersion": 3}' >"$root/web/package-lock.json"
log=$work/calls.log

stand_in() {  # <name> <body>: a program on the PATH that records its call, then runs the body
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in node 'echo "$STAND_IN_NODE_VERSION"'
stand_in npm ''
stand_in dpkg-query 'echo "install ok installed"'
stand_in apt-get ''
stand_in sudo '"$@"'
stand_in ctest ''
# The build of the program leaves a program that records its start.
stand_in cmake "if [ \"\$1\" = --build ]; then mkdir -p '$root/build'; printf '#!/bin/sh\necho \"tollen started\" >>\"%s\"\n' '$log' >'$root/build/tollen'; chmod +x '$root/build/tollen'; fi"
export PATH="$work/bin:$PATH"

# --- the set-up's Node.js check -------------------------------------------------------------------------
# <version> <pass|fail>
while read -r version want; do
  : >"$log"
  status=0
  output=$(STAND_IN_NODE_VERSION=$version "$root/scripts/setup.sh" 2>&1) || status=$?
  if [ "$want" = pass ]; then
    [ $status -eq 0 ] || fail "setup refused Node.js $version: $output"
    grep -q "^npm ci" "$log" || fail "setup with Node.js $version did not install the npm packages"
    # Installed once, the packages are not installed again for the same lock file.
    : >"$log"
    STAND_IN_NODE_VERSION=$version "$root/scripts/setup.sh" >/dev/null 2>&1 || fail "second setup with $version"
    ! grep -q "^npm" "$log" || fail "setup installed the npm packages again for an unchanged lock file"
    rm -f "$root/web/node_modules/.tollen-lock.sha256"
  else
    [ $status -ne 0 ] || fail "setup took Node.js $version"
    grep -q "needs 20.19 or later" <<<"$output" || fail "setup did not say which Node.js $version lacks: $output"
    grep -q "npm install -g node@20" <<<"$output" || fail "setup did not say how to get a newer Node.js"
    ! grep -q "^npm" "$log" || fail "setup went on to npm with Node.js $version"
  fi
done <<'VERSIONS'
v18.20.4 fail
v20.18.1 fail
v20.19.0 pass
v21.7.3 fail
v22.12.0 fail
v22.13.0 pass
v23.11.0 fail
v24.0.0 pass
v100.1.2 pass
garbled fail
VERSIONS
echo "ok: the set-up's Node.js check"

# --- run and test: what each builds -----------------------------------------------------------------------
export STAND_IN_NODE_VERSION=v20.20.2
: >"$log"
"$root/scripts/run.sh" >/dev/null 2>&1 || fail "run.sh failed: $(cat "$log")"
builds=$(grep "^cmake --build" "$log" || true)
[ "$(wc -l <<<"$builds")" -eq 1 ] && grep -q -- "--target tollen$" <<<"$builds" ||
  fail "run.sh did not build the program alone: $builds"
tail -n 1 "$log" | grep -q "^tollen started" || fail "run.sh did not start the program after its build"
echo "ok: run.sh builds the program alone and starts it"

: >"$log"
"$root/scripts/test.sh" -L unit >/dev/null 2>&1 || fail "test.sh failed: $(cat "$log")"
builds=$(grep "^cmake --build" "$log" || true)
[ "$(wc -l <<<"$builds")" -eq 1 ] && ! grep -q -- "--target" <<<"$builds" ||
  fail "test.sh did not build everything: $builds"
grep -q "^ctest .*-L unit$" "$log" || fail "test.sh did not hand its arguments to ctest"
echo "ok: test.sh builds everything and hands its arguments to ctest"

[ $failures -eq 0 ]
