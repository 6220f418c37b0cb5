#!/bin/sh
# Fails when a C++ source of the project is not laid out as .clang-format says, naming each place.
#   clang_format.sh <source dir> <clang-format>
set -eu
root=$1
tool=$2
cd "$root"
find assets bench context packaging shell src support tests \( -name '*.cpp' -o -name '*.hpp' \) -print |
  sort | xargs "$tool" --dry-run --Werror
echo "clang-format: every C++ source is formatted"
