#!/usr/bin/env bash
# Emulator for cross-built test programs (CMAKE_CROSSCOMPILING_EMULATOR): runs one Windows
# program under the session's Wine prefix, bounded in time (QUARVIS_WINE_TIMEOUT seconds,
# default 300). Needs scripts/wine/session.sh around it.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "run.sh: no WINEPREFIX; run the Wine tests through scripts/wine/session.sh" >&2
  exit 2
fi
# A 32-bit program in a 64-bit Wine session fails inside Wine with a cryptic loader message;
# say what is wrong instead. The PE machine field sits 4 bytes after the offset at 0x3C.
if [ "${QUARVIS_WINE_ARCH:-}" = win64 ] && [ -f "$1" ]; then
  pe_offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ')
  if [ "$machine" = 014c ]; then
    echo "run.sh: $1 is a 32-bit program, but this session runs 64-bit Wine;" \
      "run it in a win32 session (scripts/wine/session.sh --arch win32)" >&2
    exit 2
  fi
fi
exec timeout --kill-after=10 "${QUARVIS_WINE_TIMEOUT:-300}" wine "$@"
