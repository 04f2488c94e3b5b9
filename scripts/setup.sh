#!/usr/bin/env bash
# Installs every Debian package the project needs to build and test, natively and for Windows
# under Wine. Non-interactive and idempotent: with everything installed it only checks (about a
# second). Run as root (or through sudo) on Debian 12.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

native_packages=(
  g++ cmake ninja-build make pkg-config libgtest-dev libbenchmark-dev libssl-dev libicu-dev
  libjpeg-dev python3-aiosmtpd openssl locales xvfb xauth x11-apps x11-utils imagemagick
  dpkg-dev lintian debootstrap
)
# The product is 32-bit Windows: mingw-w64 with the posix thread model (GoogleTest needs
# std::mutex), 32-bit Wine and 32-bit OpenGL for the splash window (without libgl1:i386
# ChoosePixelFormat fails; without libxcomposite1:i386 Wine draws the splash's child-window GL
# through a GLX pixmap, and no frame of it can be read from outside the program).
windows_packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools
  wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libxcomposite1:i386
  fonts-wine fonts-crosextra-carlito mesa-utils nsis
)
# The second Wine target: the same sources built for 64-bit Windows under 64-bit Wine.
win64_packages=(wine64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_FRONTEND,QUARVIS_WINE32 "$0" "$@"
fi

missing() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}

updated=no
update_once() {
  if [ "$updated" = no ]; then
    apt-get update -qq
    updated=yes
  fi
}

install() {
  [ $# -gt 0 ] || return 0
  echo "setup: installing $*" >&2
  update_once
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  updated=no  # the i386 package lists are not there yet
fi

mapfile -t wanted < <(missing "${native_packages[@]}" "${windows_packages[@]}" \
  "${win64_packages[@]}")
install "${wanted[@]}"

# Wine's 32-bit loader is a 32-bit Linux program. On a kernel without IA-32 emulation it runs
# through qemu-user, and only qemu 10 (bookworm-backports) gets a Wine prefix made: Debian 12's
# own 7.2 traps during the boot. scripts/wine/wine32.sh registers it for the test session alone.
# QUARVIS_WINE32=qemu takes that route on a kernel that runs 32-bit code too (to try it out).
backports_list=/etc/apt/sources.list.d/quarvis-bookworm-backports.sources
backports_pin=/etc/apt/preferences.d/quarvis-bookworm-backports

# URIs and Signed-By of the machine's own Debian source (deb822 or one-line format), so that
# the suite comes from the mirror this machine already uses.
debian_source() {
  local file=/etc/apt/sources.list.d/debian.sources
  if [ -f "$file" ]; then
    awk -v RS= '/(^|\n)Suites:[^\n]*[[:space:]]bookworm([[:space:]]|$)/ {
        for (i = 1; i <= split($0, lines, "\n"); i++)
          if (lines[i] ~ /^(URIs|Signed-By):/) print lines[i]
        exit
      }' "$file"
    return
  fi
  file=/etc/apt/sources.list
  [ -f "$file" ] || return 0
  awk '$1 == "deb" && / bookworm / {
      signed = ""
      if (match($0, /signed-by=[^] ]+/)) signed = substr($0, RSTART + 10, RLENGTH - 10)
      for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print "URIs: " $i; break }
      if (signed != "") print "Signed-By: " signed
      exit
    }' "$file"
}

add_backports_suite() {
  [ -f "$backports_list" ] && [ -f "$backports_pin" ] && return 0
  local source
  source=$(debian_source)
  if ! grep -q '^URIs:' <<<"$source"; then
    echo "setup: no Debian bookworm source in /etc/apt/sources.list.d/debian.sources or" \
      "/etc/apt/sources.list; cannot add bookworm-backports for qemu-user" >&2
    return 1
  fi
  printf 'Types: deb\n%s\nSuites: bookworm-backports\nComponents: main\n' \
    "$source" >"$backports_list"
  # Nothing comes from the suite unless asked for by name, and nothing installed from bookworm is
  # ever upgraded from it; qemu-user alone follows it.
  cat >"$backports_pin" <<'PIN'
Package: *
Pin: release n=bookworm-backports
Pin-Priority: 1

Package: qemu-user
Pin: release n=bookworm-backports
Pin-Priority: 500
PIN
  updated=no
}

qemu_user_is_new_enough() {
  local version
  version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || return 1
  dpkg --compare-versions "$version" ge 1:10
}

if [ "${QUARVIS_WINE32:-}" = qemu ] || ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  if ! qemu_user_is_new_enough || [ -n "$(missing qemu-user)" ]; then
    # No exit on failure: the 64-bit Wine run does not need it, and the test run reports the
    # product build as not run.
    echo "setup: installing qemu-user from bookworm-backports" >&2
    if ! { add_backports_suite && update_once &&
      apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user >/dev/null; }
    then
      echo "setup: qemu-user 10 could not be installed from bookworm-backports; the 32-bit" \
        "programs cannot run on this kernel" >&2
    fi
  fi
fi

# Date and collation tests run under German regional settings.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
