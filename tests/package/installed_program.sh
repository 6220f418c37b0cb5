# What an install of Tollen holds, for the package test (sourced by it).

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
