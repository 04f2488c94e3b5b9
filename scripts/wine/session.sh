#!/usr/bin/env bash
# Runs one command inside a throwaway Wine prefix with its own headless X server:
#   scripts/wine/session.sh [--arch win32|win64] ctest --preset win32 -L wine
# --arch picks the Wine: win32 (the product; 32-bit prefix) or win64 (64-bit Wine, for the
# 64-bit build of the same sources); without it, what scripts/wine/preset.sh names.
# Exports WINEPREFIX, DISPLAY, WINEDEBUG, WINEDLLOVERRIDES and QUARVIS_WINE_ARCH (win32 or
# win64) to the command; the prefix, the X server and Wine's socket folder are removed
# afterwards, whatever the command did. The command's exit status is the script's.
#
# Wine's 32-bit loader is itself a 32-bit Linux program. On a kernel without IA-32 emulation a
# win32 session runs through scripts/wine/wine32.sh, which sends i386 programs to qemu-user in a
# namespace of their own; everything below then happens inside that namespace.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
arch=""
if [ "${1:-}" = --arch ]; then
  arch=${2:?--arch needs win32 or win64}
  shift 2
fi
[ -n "$arch" ] || arch=$("$script_dir/preset.sh")
case $arch in
  win32)
    if [ -z "${QUARVIS_WINE32_ROUTE:-}" ]; then
      exec "$script_dir/wine32.sh" "$script_dir/session.sh" --arch win32 "$@"
    fi ;;
  win64) ;;
  *) echo "wine session: unknown --arch $arch (win32 or win64)" >&2; exit 2 ;;
esac

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
session_dir=$(mktemp -d /tmp/quarvis-wine.XXXXXX)
export WINEPREFIX="$session_dir/pfx"

xvfb_pid=""
cleanup() {
  local status=$?
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  # Wine keys its server socket folder by the prefix's device and inode.
  if [ -d "$WINEPREFIX" ]; then
    local key
    key=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for socket_dir in /tmp/wine-*/"$key" "/tmp/.wine-$(id -u)/$key"; do
      [ -d "$socket_dir" ] || continue
      rm -rf "$socket_dir"
      rmdir "$(dirname "$socket_dir")" 2>/dev/null || true
    done
  fi
  rm -rf "$session_dir"
  # Server folders of sessions that were killed before their clean-up: a server that has been
  # gone for a while leaves its lock file but no socket. Young ones may be starting right now.
  find /tmp -maxdepth 2 -path '/tmp/wine-*/server-*' -type d -mmin +10 \
    ! -exec test -e '{}/socket' ';' -exec rm -rf '{}' ';' -prune 2>/dev/null || true
  find /tmp -maxdepth 1 -name 'wine-*' -type d -empty -mmin +10 -delete 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$arch" = win64 ]; then
  # The "wine" front script picks the 32-bit loader whenever it is installed, runnable or not:
  # put a "wine" first on PATH that goes to the 64-bit loader.
  mkdir -p "$session_dir/bin"
  printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$session_dir/bin/wine"
  chmod +x "$session_dir/bin/wine"
  export PATH="$session_dir/bin:$PATH"
  export WINELOADER=/usr/lib/wine/wine64
fi
# With both loaders installed, a new prefix would follow the loader that makes it.
export WINEARCH=$arch
export QUARVIS_WINE_ARCH="$arch"

# A display nobody uses; a lock or socket left behind by a killed X server counts as used.
# Xvfb may still lose a race for the number with another session: then take the next one.
display_number=$((70 + RANDOM % 200))
for attempt in 1 2 3 4 5; do
  while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
  done
  Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display_number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$display_number" ]; then
    break
  fi
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  display_number=$((display_number + 1))
done
if [ -z "$xvfb_pid" ]; then
  echo "wine session: Xvfb did not start:" >&2
  cat "$session_dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display_number"

echo "wine session: creating $arch prefix $WINEPREFIX on $DISPLAY" \
  "(32-bit code: ${QUARVIS_WINE32_ROUTE:-not used})" >&2
# A fresh 32-bit prefix through qemu takes 25 to 45 s on an idle machine, minutes on a busy one.
boot_seconds=180
[ "${QUARVIS_WINE32_ROUTE:-}" != qemu ] || boot_seconds=600
if ! timeout $boot_seconds wine wineboot -u >"$session_dir/wineboot.log" 2>&1; then
  echo "wine session: wineboot failed:" >&2
  cat "$session_dir/wineboot.log" >&2
  exit 1
fi
timeout $boot_seconds wineserver -w
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
# Debian's wineserver leaves with its last process, services included: keep it up until the
# cleanup. Only after the prefix has settled, or a second services.exe appears.
wineserver -p
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Windows draws the splash's product list in Calibri. Carlito (fonts-crosextra-carlito) has
# Calibri's metrics, so under that name the pictures here are laid out as on Windows.
timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Calibri /d Carlito /f \
  >/dev/null 2>&1

"$@"
