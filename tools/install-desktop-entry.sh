#!/usr/bin/env bash
# Installs the desktop entry and the program icon into the user's XDG data folder, so the
# application menu and the window list show Corvanith with its icon. The entry starts the program
# given as the first argument (an absolute path); StartupWMClass is the application identifier,
# which the program sets as its windows' WM_CLASS.
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "$1")
id=org.corvanith.desktop
data="${XDG_DATA_HOME:-$HOME/.local/share}"

for size in 16 32 48 128; do
  install -D -m 0644 "web/icons/icon-$size.png" "$data/icons/hicolor/${size}x${size}/apps/$id.png"
done

# Exec quoting of the desktop entry format: the path in double quotes, with \ " ` $ escaped, and
# % doubled (field codes).
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
# Inside the key file itself a backslash is written twice.
quoted=${quoted//\\/\\\\}

entry="$data/applications/$id.desktop"
mkdir -p "$(dirname "$entry")"
tmp=$(mktemp "$entry.XXXXXX")
cat > "$tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Corvanith
GenericName=Password manager
Comment=Your end-to-end encrypted vault
Exec="$quoted"
Icon=$id
Terminal=false
Categories=Utility;Security;
StartupNotify=true
StartupWMClass=$id
DESKTOP
chmod 0644 "$tmp"
mv -f "$tmp" "$entry"

# Refresh the caches where the tools exist; a missing tool only delays the menu's update.
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data/applications" || true
command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$data/icons/hicolor" 2>/dev/null || true
