#!/usr/bin/env bash
# Runs one command inside a throwaway 32-bit Wine prefix with its own headless X server:
#   scripts/wine/session.sh ctest --test-dir build/win32 -L wine
# Exports WINEPREFIX, DISPLAY, WINEDEBUG, WINEDLLOVERRIDES to the command; the prefix, the X
# server and Wine's socket folder are removed afterwards, whatever the command did.
set -euo pipefail

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
session_dir=$(mktemp -d /tmp/quarvis-wine.XXXXXX)
export WINEPREFIX="$session_dir/pfx"

display_number=$((70 + RANDOM % 200))
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
  display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"

cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
  local socket_dir
  socket_dir=$(ls -d "/tmp/wine-$(id -u)" 2>/dev/null || true)
  rm -rf "$session_dir"
  [ -n "$socket_dir" ] && find "$socket_dir" -maxdepth 1 -name 'server-*' -mmin +0 -empty -delete 2>/dev/null || true
}
trap cleanup EXIT

echo "wine session: creating prefix $WINEPREFIX on $DISPLAY" >&2
timeout 180 wineboot -u >"$session_dir/wineboot.log" 2>&1
timeout 120 wineserver -w
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
wineserver -p
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

"$@"
