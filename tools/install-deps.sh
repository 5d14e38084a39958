#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 and is quick when nothing is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ccache pkg-config git ca-certificates curl
  libwebkit2gtk-4.1-dev libgtk-3-dev libsecret-1-dev libsodium-dev libbrotli-dev
  libkeybinder-3.0-dev libayatana-appindicator3-dev libx11-dev libxtst-dev
  nlohmann-json3-dev libasio-dev libcurl4-openssl-dev libgtest-dev libgmock-dev googletest
  clang libclang-rt-dev
  nodejs npm
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools openbox xdotool x11-utils x11-apps
  python3 python3-dbusmock chromium webkit2gtk-driver xclip
  fonts-dejavu-core fonts-noto-color-emoji
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  # Node may come from elsewhere than Debian (a newer build already on the machine): keep it.
  if [ "$p" = nodejs ] || [ "$p" = npm ]; then
    command -v "$p" >/dev/null 2>&1 || missing+=("$p")
    continue
  fi
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree does not match the lock file.
stamp=node_modules/.corvanith-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi
