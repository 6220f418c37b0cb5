#!/usr/bin/env bash
# Fails when a check that .clang-tidy switches off ("-<check>" in Checks) has no reason: a comment line
# "# <names>: <reason>" whose names (parted by commas; "*" stands for any beginning, and a name may be
# the end of the check's, such as "avoid-c-arrays") cover the check, with a reason after the colon.
#
#   tidy_reasons.sh <.clang-tidy>
set -euo pipefail
config=$1

mapfile -t off < <(sed -n -E 's/^[[:space:]]+-([a-zA-Z0-9.*-]+),?[[:space:]]*$/\1/p' "$config")
mapfile -t reasoned < <(sed -n -E 's/^# ([a-zA-Z*][^:]*):[[:space:]]*[^[:space:]].*$/\1/p' "$config" |
  tr ',' '\n' | sed -E 's/\([^)]*\)//g; s/^[[:space:]]+//; s/[[:space:]]+$//' | grep -v '^$')

status=0
for check in "${off[@]}"; do
  found=0
  for name in "${reasoned[@]}"; do
    # shellcheck disable=SC2053 # the name is a pattern on purpose: "*" stands for any beginning
    if [[ $check == $name || $check == *-$name ]]; then
      found=1
      break
    fi
  done
  if ((!found)); then
    echo "$config: $check is switched off without a reason (a line \"# $check: <why>\")"
    status=1
  fi
done
((status == 0)) && echo "$config: ${#off[@]} checks switched off, each with its reason"
exit $status
