# shellcheck shell=bash
# What an install of Tollen holds, for the package test and the prefix-install test (sourced by both).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The installed files, relative to the install prefix.
installed_files() {
  local app_id=$1
  printf '%s\n' "bin/tollen" "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
    "share/icons/hicolor/32x32/apps/$app_id.png" "share/icons/hicolor/128x128/apps/$app_id.png" \
    "share/icons/hicolor/128x128@2/apps/$app_id.png" "share/man/man1/tollen.1.gz" \
    "share/doc/tollen/copyright" "share/doc/tollen/changelog.gz"
}

# Fails unless the program carries neither debug information nor a symbol table.
require_stripped() {
  local program=$1 sections
  sections=$(readelf -S --wide "$program") || fail "readelf cannot read $program"
  if grep -qE '\.(debug_[a-z_]+|symtab)( |$)' <<<"$sections"; then
    fail "$program keeps debug information or symbols: $(grep -oE '\.(debug_[a-z_]+|symtab)' <<<"$sections" | tr '\n' ' ')"
  fi
  local description
  description=$(file -b "$program")
  [[ $description == *", stripped"* ]] || fail "file does not call $program stripped: $description"
}
