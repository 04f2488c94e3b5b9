#!/usr/bin/env bash
# Prints the CMake preset whose Windows programs Wine can run on this machine: "win32" where the
# kernel runs 32-bit code (the product build), "win64" where it does not (64-bit Wine only).
#   cmake --preset "$(scripts/wine/preset.sh)"
# scripts/wine/session.sh uses it to choose the Wine loader.
set -euo pipefail
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo win32
elif [ -x /usr/lib/wine/wine64 ]; then
  echo win64
else
  echo "preset.sh: no runnable Wine loader (install wine32:i386, or wine64 where 32-bit code cannot run)" >&2
  exit 1
fi
