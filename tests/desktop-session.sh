#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb, a session D-Bus of its own, an unlocked
# gnome-keyring, and HOME plus the XDG folders in a fresh temporary folder that is removed afterwards.
# Usage: tests/desktop-session.sh [--wm] COMMAND [ARGS...]
#   --wm   also run a window manager (openbox), for tests that need focus and EWMH.
set -euo pipefail

with_wm=0
if [ "${1:-}" = "--wm" ]; then with_wm=1; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [--wm] COMMAND [ARGS...]" >&2; exit 2; }

session=$(mktemp -d /tmp/corvanith-session.XXXXXX)
chmod 700 "$session"
mkdir -p "$session/home" "$session/config" "$session/data" "$session/cache" "$session/runtime"
chmod 700 "$session/runtime"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

# Xvfb picks a free display and tells us its number.
exec 3<> "$session/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$session/display" ] && break
  sleep 0.05
done
display=$(head -n1 "$session/display" | tr -d '[:space:]')
[ -n "$display" ] || { echo "desktop-session: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }

export HOME="$session/home"
export XDG_CONFIG_HOME="$session/config"
export XDG_DATA_HOME="$session/data"
export XDG_CACHE_HOME="$session/cache"
export XDG_RUNTIME_DIR="$session/runtime"
export DISPLAY=":$display"
export GDK_BACKEND=x11
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export NO_AT_BRIDGE=1
export CORVANITH_DESKTOP_SESSION=1
export CORVANITH_WITH_WM=$with_wm
unset DBUS_SESSION_BUS_ADDRESS

# Inside the private bus: unlock a keyring, optionally start a window manager, then run the command.
dbus-run-session -- bash -c '
  set -e
  eval "$(printf "test-session\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL
  if [ "$CORVANITH_WITH_WM" = 1 ]; then
    openbox >/dev/null 2>&1 &
    sleep 0.3
  fi
  "$@"
' desktop-session "$@"
