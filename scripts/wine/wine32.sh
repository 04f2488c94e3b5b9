#!/usr/bin/env bash
# Runs a command where Wine's 32-bit loader (a 32-bit Linux program) can start:
#   scripts/wine/wine32.sh CMD...     CMD runs there; QUARVIS_WINE32_ROUTE tells it how
#   scripts/wine/wine32.sh --check    prints the route, or why there is none (exit status 1)
#
# On a kernel that runs 32-bit code, CMD runs as it is (route "native"). On one without IA-32
# emulation, i386 programs go to qemu-user 10 (scripts/setup.sh installs it) through binfmt_misc.
# A registration there is kernel state and machine-wide, and would change how every 32-bit
# program runs (binfmt_misc even takes precedence over a kernel's own IA-32 support), so it is
# made in a binfmt_misc instance private to a new user and mount namespace: only CMD and its
# children see it, and it goes away with them (route "qemu"). Network, /tmp and the X sockets
# stay shared, so Xvfb and the SMTP test servers work as outside.
# QUARVIS_WINE32=qemu takes the qemu route also where the kernel runs 32-bit code (to try it).
set -euo pipefail

loader=/usr/lib/wine/wine
qemu=/usr/bin/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
script=$(realpath "$0")

fail() {
  echo "wine32: the 32-bit programs cannot run here: $*" >&2
  exit 1
}

loader_runs() { "$loader" --version >/dev/null 2>&1; }

# ELF header of an i386 executable (class 32, little endian, machine 3), as qemu's own
# binfmt configuration matches it. F: qemu is opened now, so the namespace's later view of the
# file system does not matter.
register_qemu() {
  if ! grep -qs '^enabled' "$binfmt/status"; then
    mount -t binfmt_misc binfmt_misc "$binfmt" ||
      fail "binfmt_misc cannot be mounted in the private namespace (kernel older than 6.7?)"
  fi
  if [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
      >"$binfmt/register" || fail "qemu-i386 cannot be registered in binfmt_misc"
  fi
}

if [ "${1:-}" = --inside ]; then
  shift
  register_qemu
  loader_runs || fail "Wine's 32-bit loader does not start through $qemu"
  export QUARVIS_WINE32_ROUTE=qemu
  [ "${1:-}" = --check ] && { echo "qemu ($("$qemu" --version | head -n 1))"; exit 0; }
  exec "$@"
fi

[ $# -gt 0 ] || { echo "usage: wine32.sh CMD... | --check" >&2; exit 2; }
[ -x "$loader" ] || fail "$loader is missing (wine32:i386; run scripts/setup.sh)"

if [ "${QUARVIS_WINE32:-}" != qemu ] && loader_runs; then
  export QUARVIS_WINE32_ROUTE=native
  [ "$1" = --check ] && { echo native; exit 0; }
  exec "$@"
fi

[ -x "$qemu" ] || fail "$qemu is missing (qemu-user 10 from bookworm-backports; run scripts/setup.sh)"
qemu_version=$("$qemu" --version | sed -n '1s/^qemu-i386 version \([0-9]*\).*/\1/p')
# Debian 12's own qemu 7.2 starts Wine but traps while Wine makes its prefix.
[ "${qemu_version:-0}" -ge 10 ] ||
  fail "$qemu is version ${qemu_version:-unknown}; Wine needs qemu-user 10 (run scripts/setup.sh)"
unshare --user --map-root-user --mount true ||
  fail "no private user and mount namespace for binfmt_misc (unshare --user --mount refused)"
exec unshare --user --map-root-user --mount "$script" --inside "$@"
