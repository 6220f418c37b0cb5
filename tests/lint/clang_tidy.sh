#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over the program's C++ sources, all files at once in parallel. Fails on a
# finding that tests/lint/clang_tidy_baseline.txt does not list (the findings the tree had when the check
# came in, each a line "<file>: <message> [<check>]"; a fixed one is taken off the list). A file is not
# checked again while its text, every project header, the settings, the
# list and the tool are as they were at its last clean check (a cache in the build tree).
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

# Findings without their line and column, so that the list survives edits above them.
findings() {
  sed -n -E "s|^$root/([^:]+):[0-9]+:[0-9]+: (warning\|error): (.*\])$|\1: \3|p" "$@" | sort -u
}
status=0
for source in "${pending[@]}"; do
  log="$out/$(echo "$source" | tr / _).log"
  new=$(findings "$log" | grep -vxF -f "$baseline" || true)
  if [ -n "$new" ]; then
    echo "$new"
    status=1
  else
    key_of "$source" >"$(stamp_of "$source")"
  fi
done
if [ $status -ne 0 ]; then
  echo "clang-tidy: findings above are new; fix them (or, for a check that does not fit, switch it off in .clang-tidy with the reason)"
  exit 1
fi
echo "clang-tidy: no new finding"
