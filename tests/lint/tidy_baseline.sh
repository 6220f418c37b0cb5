#!/usr/bin/env bash
# Compares clang-tidy's findings with the baseline of findings that are let stand. Fails on:
#   - a finding that no entry admits: a new finding, or a second one of a kind that an entry admits once;
#   - an entry without its place or its reason, or of another form;
#   - with "complete" (every file was checked in this run), an entry that admits no finding any more.
#
#   tidy_baseline.sh <source dir> <baseline> complete|partial <clang-tidy log>...
#
# An entry is one line, fields parted by " | ":
#   <file> | <check> | <text of the flagged line> | <reason>
# It admits one finding of <check> in <file> whose line holds <text> (blanks at either end ignored).
# A place is the file, the check and a short text of the flagged line, not a line number: it survives
# edits elsewhere in the file, yet is one place, so that the same check firing elsewhere in the file
# fails; when the flagged line itself changes the entry admits nothing and must be looked at again.
# Lines that are empty or begin with "#" are comments.
set -euo pipefail
root=$1
baseline=$2
mode=$3
shift 3

# The findings, one a line "<file>\t<line>\t<check>\t<message>", each once (a header's finding comes
# from every file that includes it).
findings=$(cat "$@" /dev/null |
  sed -n -E "s|^$root/([^:]+):([0-9]+):[0-9]+: (warning\|error): (.*) \[([^]]+)\]$|\1\t\2\t\5\t\4|p" |
  sort -u)

printf '%s\n' "$findings" | awk -v root="$root" -v mode="$mode" -v baseline="$baseline" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function line_of(file, number,   text, n) {
  if (!((file, 0) in source)) {
    n = 0
    while ((getline text < (root "/" file)) > 0) source[file, ++n] = text
    close(root "/" file)
    source[file, 0] = n
  }
  return source[file, number]
}
BEGIN {
  FS = "\t"
  bad = 0
  entries = 0
  while ((getline raw < baseline) > 0) {
    ++number
    if (raw ~ /^[ \t]*(#|$)/) continue
    count = split(raw, field, / \| /)
    if (count < 4 || trim(field[1]) == "" || trim(field[2]) == "" || trim(field[3]) == "") {
      printf "%s:%d: an entry needs \"<file> | <check> | <text of the flagged line> | <reason>\": %s\n", baseline, number, raw
      bad = 1
      continue
    }
    reason = field[4]
    for (i = 5; i <= count; ++i) reason = reason " | " field[i]
    if (trim(reason) == "") {
      printf "%s:%d: an entry without its reason: %s\n", baseline, number, raw
      bad = 1
      continue
    }
    ++entries
    entry_file[entries] = trim(field[1])
    entry_check[entries] = trim(field[2])
    entry_text[entries] = trim(field[3])
    entry_line[entries] = number
  }
}
NF >= 4 {
  text = trim(line_of($1, $2))
  admitted = 0
  for (i = 1; i <= entries; ++i) {
    if (!used[i] && entry_file[i] == $1 && entry_check[i] == $3 && index(text, entry_text[i]) > 0) {
      used[i] = 1
      admitted = 1
      break
    }
  }
  if (!admitted) {
    printf "%s:%s: %s [%s]\n    %s\n", $1, $2, $4, $3, text
    bad = 1
  }
}
END {
  if (mode == "complete") {
    for (i = 1; i <= entries; ++i) {
      if (!used[i]) {
        printf "%s:%d: admits no finding any more (take it off): %s | %s | %s\n", baseline, entry_line[i], entry_file[i], entry_check[i], entry_text[i]
        bad = 1
      }
    }
  }
  exit bad
}'
