#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks: the Debian packages the build and the tests use, and the
# front end's npm packages from the committed lock file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libbrotli-dev nlohmann-json3-dev libjpeg62-turbo-dev liblcms2-dev libwebp-dev libpng-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip x11-utils imagemagick dbus-x11 libxtst-dev
  chromium fonts-noto-cjk
  desktop-file-utils appstream dpkg-dev lintian
  clang-format-14 clang-tidy-16
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The front end's build and test tools (vite, jsdom, eslint) need Node.js 20.19 or later on the 20 line,
# 22.13 or later on the 22 line, or 24 and later; Debian 12's own nodejs is 18.
node_version=$(node --version 2>/dev/null || echo "none")
IFS=. read -r node_major node_minor _ <<<"${node_version#v}"
if ! [[ $node_major =~ ^[0-9]+$ && $node_minor =~ ^[0-9]+$ ]] ||
  ! { ((node_major == 20 && node_minor >= 19)) || ((node_major == 22 && node_minor >= 13)) || ((node_major >= 24)); }; then
  cat >&2 <<EOF
setup: Node.js $node_version cannot build the front end: it needs 20.19 or later (20.19+, 22.13+ or 24+).
Debian 12's own nodejs is 18. Install a newer one from the npm registry with Debian's npm, which puts it
in /usr/local/bin, ahead of /usr/bin on the PATH, then run this again:

    sudo apt-get install nodejs npm
    sudo npm install -g node@20
EOF
  exit 1
fi

# npm packages: reinstalled whenever the lock file changed since the last install.
stamp="$root/web/node_modules/.tollen-lock.sha256"
want=$(sha256sum "$root/web/package-lock.json" | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$want" >"$stamp"
fi
