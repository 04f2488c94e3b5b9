#!/usr/bin/env bash
# Installs every Debian package the project needs to build and test, natively and for Windows
# under Wine. Non-interactive and idempotent: with everything installed it only checks (about a
# second). Run as root (or through sudo) on Debian 12.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

native_packages=(
  g++ cmake ninja-build make pkg-config libgtest-dev libbenchmark-dev libssl-dev libicu-dev
  libjpeg-dev python3-aiosmtpd openssl locales xvfb xauth x11-apps imagemagick
)
# The product is 32-bit Windows: mingw-w64 with the posix thread model (GoogleTest needs
# std::mutex), 32-bit Wine and 32-bit OpenGL for the splash window (without libgl1:i386
# ChoosePixelFormat fails).
windows_packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools
  wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 fonts-wine mesa-utils
)
# Where the kernel cannot run 32-bit code, Wine's 32-bit loader cannot start; the tests then
# run a 64-bit build under 64-bit Wine (scripts/wine/preset.sh decides).
win64_packages=(wine64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_FRONTEND "$0" "$@"
fi

missing() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}

updated=no
install() {
  [ $# -gt 0 ] || return 0
  echo "setup: installing $*" >&2
  if [ "$updated" = no ]; then
    apt-get update -qq
    updated=yes
  fi
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  updated=no  # the i386 package lists are not there yet
fi

mapfile -t wanted < <(missing "${native_packages[@]}" "${windows_packages[@]}")
install "${wanted[@]}"

if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  mapfile -t wanted < <(missing "${win64_packages[@]}")
  install "${wanted[@]}"
fi

# Date and collation tests run under German regional settings.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
