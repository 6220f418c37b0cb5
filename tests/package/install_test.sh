#!/usr/bin/env bash
# The installed program: validates the desktop entry and the AppStream metadata, makes the Debian package,
# checks it with lintian, installs it into an empty folder with its own package database, starts the
# installed program under the X display this script runs in, sees its window, and removes the package
# again, leaving nothing behind.
#
#   install_test.sh <build folder> <application identifier>
set -euo pipefail
build=$1
app_id=$2
# shellcheck source=tests/package/installed_program.sh
source "$(dirname "$0")/installed_program.sh"

# lintian warnings the package is allowed to carry, each with its reason. None at present.
accepted_warnings=()

desktop-file-validate "$build/packaging/$app_id.desktop"
appstreamcli validate --no-net --explain "$build/packaging/$app_id.metainfo.xml"

work=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/tollen_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libbrotli1 libc6; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
done

# The long description is plain wrapped text: no line shown verbatim (two leading blanks), no paragraph
# mark and none starting with a list separator.
dpkg-deb -f "$deb" Description | tail -n +2 | grep -qvE '^ [^ .;]' &&
  fail "the package's long description has lines that are not plain text: $(dpkg-deb -f "$deb" Description)"

suppress=()
((${#accepted_warnings[@]})) && suppress=(--suppress-tags "$(IFS=,; echo "${accepted_warnings[*]}")")
lintian --fail-on error,warning --display-info "${suppress[@]}" "$deb" ||
  fail "lintian reports errors or warnings for $(basename "$deb")"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
files=$("${dpkg_root[@]}" -L tollen | sort)
for want in $(installed_files "$app_id"); do
  grep -qxF "/usr/$want" <<<"$files" || fail "the package lacks /usr/$want"
  [ -e "$root/usr/$want" ] || fail "/usr/$want was not installed"
done
require_stripped "$root/usr/bin/tollen"

# The changelog's latest entry is this version, signed by the package's maintainer, who is also the
# copyright file's contact.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
zcat "$root/usr/share/doc/tollen/changelog.gz" >"$work/changelog"
for field in Version Maintainer; do
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S "$field")" = "$(dpkg-deb -f "$deb" "$field")" ] ||
    fail "the changelog's latest $field is not the package's: $(dpkg-parsechangelog -l "$work/changelog" -S "$field")"
done
grep -qxF "Upstream-Contact: $maintainer" "$root/usr/share/doc/tollen/copyright" ||
  fail "the copyright file names another contact than $maintainer"
for size in 32 128; do
  [ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")" = "${size}x$size" ] ||
    fail "the ${size}px icon has another size"
done

# The installed program shows its window, found by the class the desktop entry names.
home=$work/home
mkdir -p "$home"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  "$root/usr/bin/tollen" >"$work/out.log" 2>&1 &
program_pid=$!
window=
for _ in $(seq 1 600); do
  window=$(xdotool search --classname "^$app_id\$" 2>/dev/null | head -n1 || true)
  if [ -n "$window" ] && [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "Tollen" ]; then
    break
  fi
  window=
  kill -0 "$program_pid" 2>/dev/null || fail "the installed program ended early: $(cat "$work/out.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window of class $app_id titled Tollen appeared"
grep -q "^StartupWMClass=$app_id\$" "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry names another class"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

"${dpkg_root[@]}" --purge tollen >/dev/null
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path './var/lib' -not -path './var' | sort)
[ -z "$left" ] || fail "removing the package left: $left"
echo "install, start and removal of $(basename "$deb"): ok"
