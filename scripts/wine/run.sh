#!/usr/bin/env bash
# Emulator for cross-built test programs (CMAKE_CROSSCOMPILING_EMULATOR): runs one Windows
# program under the session's Wine prefix, bounded in time. Needs scripts/wine/session.sh around it.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "run.sh: no WINEPREFIX; run the Wine tests through scripts/wine/session.sh" >&2
  exit 2
fi
exec timeout "${QUARVIS_WINE_TIMEOUT:-300}" wine "$@"
