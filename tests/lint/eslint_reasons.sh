#!/usr/bin/env bash
# Fails when the ESLint configuration switches a rule off ('off' or 0) without a reason: the comment lines
# right above the rule must name it (in full, or its name after the plugin's "/").
#
#   eslint_reasons.sh <eslint.config.js>
set -euo pipefail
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
}' "$1"
