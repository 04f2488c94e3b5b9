#!/usr/bin/env bash
# Prints the CMake preset whose Windows programs Wine can run on this machine: "win32" (the
# product build) where Wine's 32-bit loader runs, natively or through qemu-user
# (scripts/wine/wine32.sh), "win64" where only 64-bit Wine does.
#   cmake --preset "$(scripts/wine/preset.sh)"
# scripts/wine/session.sh uses it to choose the Wine loader.
set -euo pipefail
# The first probe answers at once natively and inside a session.
if /usr/lib/wine/wine --version >/dev/null 2>&1 ||
  "$(dirname "$0")/wine32.sh" --check >/dev/null 2>&1; then
  echo win32
elif [ -x /usr/lib/wine/wine64 ]; then
  echo win64
else
  echo "preset.sh: no runnable Wine loader (run scripts/setup.sh)" >&2
  exit 1
fi
