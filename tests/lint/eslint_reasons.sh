#!/usr/bin/env bash
# Fails when a rule is switched off without a reason: in the ESLint configuration ('off' or 0), the comment
# lines right above the rule must name it (in full, or its name after the plugin's "/"); in the sources
# under the given folders, each `eslint-disable…` comment must be for one line (`-next-line` or `-line`),
# name its rules and give its reason after " -- " (`// eslint-disable-next-line react-hooks/refs -- why`);
# a comment that switches a rule off for a whole file (`/* eslint react-hooks/refs: "off" */`) fails.
#
#   eslint_reasons.sh <eslint.config.js> [<source folder>...]
set -euo pipefail
config=$1
shift
status=0
awk '
/^[ \t]*\/\// { comment = comment " " $0; next }
match($0, /["'\''][^"'\'']+["'\''][ \t]*:[ \t]*(["'\'']off["'\'']|0)[ \t]*,?[ \t]*$/) {
  rule = $0
  sub(/^[ \t]*["'\'']/, "", rule)
  sub(/["'\''].*$/, "", rule)
  short = rule
  sub(/^.*\//, "", short)
  if (index(comment, rule) == 0 && index(comment, " " short ":") == 0 && index(comment, " " short " ") == 0) {
    printf "%s:%d: %s is switched off without a reason (a comment right above it that names it)\n", FILENAME, FNR, rule
    bad = 1
  }
  ++off
}
{ comment = "" }
END {
  if (!bad) printf "%s: %d rules switched off, each with its reason\n", FILENAME, off
  exit bad
}' "$config" || status=1

if [ $# -gt 0 ]; then
  rule='[@a-z0-9/_-]+'
  sources=(--include='*.ts' --include='*.tsx' --include='*.js' --include='*.mjs' --include='*.cjs'
    --exclude-dir=node_modules --exclude-dir=dist)
  bare=$(grep -rnE "${sources[@]}" '(//|/\*)[ \t]*eslint-disable' "$@" |
    grep -vE "eslint-disable-(next-line|line)[ \t]+$rule([ \t]*,[ \t]*$rule)*[ \t]+--[ \t]+[^ \t*]" || true)
  whole=$(grep -rnE "${sources[@]}" "/\*[ \t]*eslint[ \t]+$rule[ \t]*:[ \t]*(\[[ \t]*)?([\"']off[\"']|0)" "$@" || true)
  if [ -n "$bare" ] || [ -n "$whole" ]; then
    [ -z "$bare" ] || echo "$bare" | sed 's/$/  <- switched off without its rule named, its reason after " -- ", or for more than its line/'
    [ -z "$whole" ] || echo "$whole" | sed 's/$/  <- switched off for the whole file: switch it off at its line, with its reason/'
    status=1
  else
    echo "every rule switched off under $* is switched off at its line, named, with its reason"
  fi
fi
exit $status
