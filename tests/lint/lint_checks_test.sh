#!/usr/bin/env bash
# The lint checks themselves, fed small inputs: each must pass the good one and fail each bad one.
#
#   lint_checks_test.sh <source dir>
set -euo pipefail
root=$1
lint=$root/tests/lint
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect <pass|fail> <what> <command...>: runs the command and checks its outcome (and, for a failure,
# that it said why on its output).
expect() {
  local want=$1 what=$2
  shift 2
  local output status=0
  output=$("$@" 2>&1) || status=$?
  if [ "$want" = pass ] && [ $status -ne 0 ]; then
    echo "FAILED: $what: the check failed on a good input:"; echo "$output"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $status -eq 0 ] || [ -z "$output" ]; }; then
    echo "FAILED: $what: the check passed a bad input"; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

# --- the clang-tidy baseline ---------------------------------------------------------------------------
mkdir -p "$work/tree/lib"
cat >"$work/tree/lib/a.cpp" <<'CPP'
int one(int value) { return value; }
void swap_one() { for (;;) {} }
int two(int value) { return value; }
CPP
finding() {  # <line> <check>
  echo "$work/tree/lib/a.cpp:$1:5: warning: something to say about it [$2]"
}
finding 1 readability-x >"$work/one.log"
{ finding 1 readability-x; finding 3 readability-x; } >"$work/two.log"
# The same header finding seen from two files counts once.
cp "$work/one.log" "$work/one-again.log"
entry='lib/a.cpp | readability-x | int one(int value) | the reason'
echo "$entry" >"$work/baseline.txt"
expect pass "a finding the baseline admits" "$lint/tidy_baseline.sh" "$work/tree" "$work/baseline.txt" complete "$work/one.log"
expect pass "one finding reported by two files" "$lint/tidy_baseline.sh" "$work/tree" "$work/baseline.txt" complete "$work/one.log" "$work/one-again.log"
expect fail "a second finding of a baselined kind in the same file" "$lint/tidy_baseline.sh" "$work/tree" "$work/baseline.txt" partial "$work/two.log"
finding 2 readability-y >"$work/new.log"
expect fail "a new finding" "$lint/tidy_baseline.sh" "$work/tree" "$work/baseline.txt" partial "$work/new.log"
echo 'lib/a.cpp | readability-x | int one(int value) |   ' >"$work/no-reason.txt"
expect fail "an entry without its reason" "$lint/tidy_baseline.sh" "$work/tree" "$work/no-reason.txt" partial "$work/one.log"
echo 'lib/a.cpp: something to say about it [readability-x]' >"$work/no-place.txt"
expect fail "an entry without its place (the old form)" "$lint/tidy_baseline.sh" "$work/tree" "$work/no-place.txt" partial "$work/one.log"
{ echo "$entry"; echo 'lib/a.cpp | readability-x | int two(int value) | the reason'; } >"$work/stale.txt"
expect fail "an entry that admits nothing on a full run" "$lint/tidy_baseline.sh" "$work/tree" "$work/stale.txt" complete "$work/one.log"
expect pass "an entry that admits nothing on a partial run" "$lint/tidy_baseline.sh" "$work/tree" "$work/stale.txt" partial "$work/one.log"
sed -i 's/int one(int value)/int one(int changed)/' "$work/tree/lib/a.cpp"
expect fail "a finding on a line changed since its entry" "$lint/tidy_baseline.sh" "$work/tree" "$work/baseline.txt" partial "$work/one.log"

# --- checks switched off in .clang-tidy -----------------------------------------------------------------
cat >"$work/clang-tidy" <<'YAML'
Checks: >
  bugprone-*,
  -bugprone-easily-swappable-parameters,
  -cppcoreguidelines-avoid-magic-numbers,
  -readability-magic-numbers
# bugprone-easily-swappable-parameters: callbacks have fixed signatures.
# *-magic-numbers: the tables are full of fixed values.
YAML
expect pass "checks switched off with their reasons" "$lint/tidy_reasons.sh" "$work/clang-tidy"
sed 's/^  -readability-magic-numbers$/  -readability-magic-numbers,\n  -cert-err58-cpp/' "$work/clang-tidy" >"$work/clang-tidy-bad"
expect fail "a check switched off without a reason" "$lint/tidy_reasons.sh" "$work/clang-tidy-bad"
expect pass "the project's .clang-tidy" "$lint/tidy_reasons.sh" "$root/.clang-tidy"

# --- rules switched off in the ESLint configuration -----------------------------------------------------
cat >"$work/eslint.config.js" <<'JS'
export default [{
  rules: {
    // - refs: a ref written during render on purpose.
    'react-hooks/refs': 'off',
    'no-console': 'error',
  },
}];
JS
expect pass "rules switched off with their reasons" "$lint/eslint_reasons.sh" "$work/eslint.config.js"
sed "s|    'no-console': 'error',|    'no-empty': 'off',|" "$work/eslint.config.js" >"$work/eslint-bad.js"
expect fail "a rule switched off without a reason" "$lint/eslint_reasons.sh" "$work/eslint-bad.js"
mkdir -p "$work/src/tool"
cat >"$work/src/tool/view.tsx" <<'TSX'
// eslint-disable-next-line no-control-regex -- control characters are what this replaces
const controls = /[\x00-\x1f]/g;
/* eslint-disable-next-line react-hooks/refs, react-hooks/immutability -- both, for a reason */
TSX
expect pass "exemptions at their sites with their rules and reasons" "$lint/eslint_reasons.sh" "$work/eslint.config.js" "$work/src"
for bad in '// eslint-disable-next-line react-hooks/refs' '// eslint-disable-next-line react-hooks/refs --' \
  '// eslint-disable-next-line -- no rule named' '/* eslint-disable */' \
  '/* eslint-disable react-hooks/refs -- for the rest of the file */' '/* eslint react-hooks/refs: "off" -- a reason */' \
  "/* eslint react-hooks/refs: ['off'] */"; do
  cp "$work/src/tool/view.tsx" "$work/src/tool/bad.tsx"
  echo "$bad" >>"$work/src/tool/bad.tsx"
  expect fail "an exemption without its rule or reason, or beyond its line: $bad" "$lint/eslint_reasons.sh" "$work/eslint.config.js" "$work/src"
  rm "$work/src/tool/bad.tsx"
done
expect pass "the project's ESLint configuration and exemptions" "$lint/eslint_reasons.sh" "$root/web/eslint.config.js" \
  "$root/web" "$root/bench" "$root/shell"

# --- the React hooks rules are on for the front end: a new violation fails the lint -------------------
eslint=$root/web/node_modules/.bin/eslint
cat >"$work/Good.tsx" <<'TSX'
import { useLatest } from '../common/useLatest';

export function Good({ value, onPick }: { value: number; onPick: (value: number) => void }) {
  const latest = useLatest(onPick);
  return <button type="button" onClick={() => latest.current(value)}>{value}</button>;
}
TSX
# lint_view <fixture> [<rule>]: ESLint with the project's configuration on the fixture, as one of a tool's
# files; with a rule, it fails only when that rule reports.
lint_view() {
  local output status=0
  output=$(cd "$root" && "$eslint" --config web/eslint.config.js --max-warnings 0 \
    --stdin --stdin-filename web/tools/image/Fixture.tsx <"$1") || status=$?
  echo "$output"
  [ $status -eq 0 ] || { [ $# -gt 1 ] && ! grep -qE "[[:space:]]$2\$" <<<"$output"; }
}
expect pass "a view that keeps the hooks rules" lint_view "$work/Good.tsx"
sed 's|  const latest = useLatest(onPick);|  const latest = useRef(onPick);\n  latest.current = onPick;|; s|^import .*|import { useRef } from '"'"'react'"'"';|' \
  "$work/Good.tsx" >"$work/RefInRender.tsx"
expect fail "a ref written during render (react-hooks/refs)" lint_view "$work/RefInRender.tsx" react-hooks/refs
cat >"$work/StateInEffect.tsx" <<'TSX'
import { useEffect, useState } from 'react';

export function Doubled({ value }: { value: number }) {
  const [doubled, setDoubled] = useState(0);
  useEffect(() => {
    setDoubled(value * 2);
  }, [value]);
  return <span>{doubled}</span>;
}
TSX
expect fail "state set in an effect (react-hooks/set-state-in-effect)" lint_view "$work/StateInEffect.tsx" react-hooks/set-state-in-effect
cat >"$work/UsedBeforeDeclared.tsx" <<'TSX'
import { useState } from 'react';

export function Early() {
  const [count, setCount] = useState(0);
  const show = useState(() => () => later.toFixed())[0];
  const later = count * 2;
  return <button type="button" onClick={() => { setCount(count + 1); show(); }}>{count}</button>;
}
TSX
expect fail "a value named before it is declared (react-hooks/immutability)" lint_view "$work/UsedBeforeDeclared.tsx" react-hooks/immutability

# --- unit tests set no time limit of their own -----------------------------------------------------------
# One unit test, one statement a line, through ESLint with the project's configuration: the rule against
# time limits must report each line of the second list and none of the first.
good=("await vi.waitFor(ready);" "await vi.waitFor(ready, { interval: 10 });" "await waitFor(ready);"
  "await screen.findByText('a');" "await expect.poll(ready).toBe(true);" "it.each([1])('%s', async () => {});")
bad=("await vi.waitFor(ready, 1000);" "await vi.waitFor(ready, { timeout: 1000 });" "await vi.waitUntil(ready, 1000);"
  "await waitFor(ready, { timeout: 1000 });" "await screen.findByText('a', {}, { timeout: 1000 });"
  "await expect.poll(ready, { timeout: 1000 }).toBe(true);" "vi.setConfig({ testTimeout: 1000 });"
  "it('x', async () => {}, 20_000);" "it('x', { timeout: 100 }, async () => {});"
  "it.concurrent('x', async () => {}, 100);" "it.each([1])('%s', async () => {}, 100);"
  "describe('x', () => {}, 100);")
head=("import { screen, waitFor } from '@testing-library/react';" "import { describe, expect, it, vi } from 'vitest';"
  "const ready = () => true;" "it('does its work', async () => {")
printf '%s\n' "${head[@]}" "${good[@]}" "${bad[@]}" "});" >"$work/Waits.test.tsx"
reported=$(cd "$root" && "$eslint" --config web/eslint.config.js --no-warn-ignored \
  --stdin --stdin-filename web/tools/image/Fixture.test.tsx <"$work/Waits.test.tsx" |
  awk '$NF == "no-restricted-syntax" { split($1, at, ":"); print at[1] }' || true)
unreported() {  # <line>: fails, saying so, when the rule reported the line
  ! grep -qx "$1" <<<"$reported" || { echo "line $1: no-restricted-syntax"; return 1; }
}
for i in "${!good[@]}"; do
  expect pass "a unit test without a time limit: ${good[$i]}" unreported $((${#head[@]} + i + 1))
done
for i in "${!bad[@]}"; do
  expect fail "a unit test with a time limit of its own: ${bad[$i]}" unreported $((${#head[@]} + ${#good[@]} + i + 1))
done

# --- the version ----------------------------------------------------------------------------------------
mkdir -p "$work/version/web" "$work/version/packaging"
printf '{ "name": "tollen", "version": "2.3.4" }\n' >"$work/version/web/package.json"
printf '{ "name": "tollen", "version": "2.3.4", "packages": {} }\n' >"$work/version/web/package-lock.json"
printf 'tollen (2.3.4) unstable; urgency=medium\n' >"$work/version/packaging/changelog"
expect pass "copies that agree" cmake -DVERSION=2.3.4 -DSOURCE_DIR="$work/version" -P "$lint/version_agrees.cmake"
printf '{ "name": "tollen", "version": "2.3.5" }\n' >"$work/version/web/package.json"
expect fail "a page package of another version" cmake -DVERSION=2.3.4 -DSOURCE_DIR="$work/version" -P "$lint/version_agrees.cmake"

if [ $failures -ne 0 ]; then
  echo "$failures lint check(s) misjudged their input"
  exit 1
fi
echo "every lint check judged its inputs rightly"
