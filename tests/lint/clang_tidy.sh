#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over the program's C++ sources, all files at once in parallel. Fails on a check
# switched off in .clang-tidy without its reason (tidy_reasons.sh) and on a finding that
# tests/lint/clang_tidy_baseline.txt does not admit (tidy_baseline.sh: each entry admits one finding, at
# its place and with its reason; on a run that checks every file, an entry that admits nothing fails too).
# A file is not checked again while its text, every project header, the settings, the list and the tool
# are as they were at its last clean check (a cache in the build tree).
#
#   clang_tidy.sh <source dir> <build dir with compile_commands.json> <clang-tidy> [<parallel jobs>]
set -euo pipefail
root=$1
build=$2
tool=$3
jobs=${4:-$(nproc)}
baseline=$root/tests/lint/clang_tidy_baseline.txt
cache=$build/lint/clang-tidy
mkdir -p "$cache"
cd "$root"

# clang-tidy 16 knows C++23 as c++2b, and libstdc++ 12 shows std::expected only to a compiler that says
# it has the C++20 form of concepts, which clang 16 implements but does not yet announce. Drop the
# defines once the tool is clang-tidy 19 or later.
extra=(--extra-arg=-std=c++2b --extra-arg=-Wno-unknown-warning-option --extra-arg=-D__cpp_concepts=202002L
       --extra-arg=-Wno-builtin-macro-redefined --extra-arg=-Wno-macro-redefined)

mapfile -t sources < <(find src shell context assets support -name '*.cpp' | sort)
shared=$({ "$tool" --version; cat .clang-tidy "$baseline";
           find src shell context assets support -name '*.hpp' | sort | xargs cat; } | sha256sum | cut -d' ' -f1)
key_of() { echo "$shared $(sha256sum "$1" | cut -d' ' -f1)"; }
stamp_of() { echo "$cache/$(echo "$1" | tr / _).ok"; }

pending=()
for source in "${sources[@]}"; do
  stamp=$(stamp_of "$source")
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$(key_of "$source")" ]; then
    pending+=("$source")
  fi
done
echo "clang-tidy: ${#pending[@]} of ${#sources[@]} files to check"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ((${#pending[@]})); then
  export TIDY_TOOL=$tool TIDY_BUILD=$build TIDY_OUT=$out TIDY_EXTRA="${extra[*]}"
  # shellcheck disable=SC2016 # the script is bash's own, run once a file
  printf '%s\n' "${pending[@]}" | xargs -P "$jobs" -n 1 bash -c '
    # shellcheck disable=SC2086 # the extra arguments hold no blanks
    "$TIDY_TOOL" -p "$TIDY_BUILD" --quiet $TIDY_EXTRA "$0" >"$TIDY_OUT/$(echo "$0" | tr / _).log" 2>/dev/null || true'
fi

"$root/tests/lint/tidy_reasons.sh" .clang-tidy
mode=partial
if ((${#pending[@]} == ${#sources[@]})); then
  mode=complete
fi
logs=()
for source in "${pending[@]}"; do
  logs+=("$out/$(echo "$source" | tr / _).log")
done
if ! "$root/tests/lint/tidy_baseline.sh" "$root" "$baseline" "$mode" "${logs[@]}"; then
  echo "clang-tidy: fix the findings above; an entry of the baseline needs its place and its reason (or, for"
  echo "a check that does not fit the project, switch it off in .clang-tidy with the reason)"
  exit 1
fi
for source in "${pending[@]}"; do
  key_of "$source" >"$(stamp_of "$source")"
done
echo "clang-tidy: no finding beyond the baseline"
