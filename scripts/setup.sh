#!/usr/bin/env bash
# Installs every Debian package the project needs to build and test, and the German locale of
# the tests (Debian 12):
#   scripts/setup.sh [native] [windows]     (no argument: both)
#   native   the Linux build, its tests, the demo, the benchmarks and the Debian package
#   windows  the Windows cross builds and Wine (32-bit, through qemu-user where needed, and 64-bit)
# Non-interactive and idempotent: it first checks, as any user, what is missing; with nothing
# missing it ends there without root and without the package manager. Otherwise it goes on as
# root (through sudo).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(native windows)
want_native=no
want_windows=no
for group in "${groups[@]}"; do
  case $group in
    native) want_native=yes ;;
    windows) want_windows=yes ;;
    *)
      echo "setup.sh: unknown part $group (native, windows)" >&2
      exit 2
      ;;
  esac
done

native_packages=(
  g++ cmake ninja-build make pkg-config libgtest-dev libbenchmark-dev libssl-dev libicu-dev
  libjpeg-dev python3-aiosmtpd openssl locales xvfb xauth x11-apps x11-utils imagemagick
  dpkg-dev lintian debootstrap systemd-container libcurl4-openssl-dev nlohmann-json3-dev
)
# The product is 32-bit Windows: mingw-w64 with the posix thread model (GoogleTest needs
# std::mutex), 32-bit Wine and 32-bit OpenGL for the splash window (without libgl1:i386
# ChoosePixelFormat fails; without libxcomposite1:i386 Wine draws the splash's child-window GL
# through a GLX pixmap, and no frame of it can be read from outside the program).
windows_packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools
  wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libxcomposite1:i386
  fonts-wine fonts-crosextra-carlito mesa-utils nsis nlohmann-json3-dev
)
# The second Wine target: the same sources built for 64-bit Windows under 64-bit Wine.
win64_packages=(wine64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)

# The packages of the list that are not installed; one query for all of them. A package of the
# machine's own architecture may be listed with it ("libgl1:amd64").
missing() {
  [ $# -gt 0 ] || return 0
  dpkg-query -W -f='${binary:Package} ${Status}\n' "$@" 2>/dev/null |
    awk -v wanted="$*" -v own=":$(dpkg --print-architecture)" '
      / install ok installed$/ { name = $1; sub(own "$", "", name); installed[name] = 1 }
      END {
        n = split(wanted, names, " ")
        for (i = 1; i <= n; i++) if (!(names[i] in installed)) print names[i]
      }'
}

wanted_packages() {
  [ $want_native = no ] || echo "${native_packages[@]}"
  [ $want_windows = no ] || echo "${windows_packages[@]}" "${win64_packages[@]}"
}

# The test locale; the tests only check for it (tests/CMakeLists.txt).
test_locale=de_DE.UTF-8
locale_missing() { ! locale -a 2>/dev/null | grep -qix "${test_locale/UTF-8/utf8}"; }

# Wine's 32-bit loader is a 32-bit Linux program. On a kernel without IA-32 emulation it runs
# through qemu-user, and only qemu 10 (bookworm-backports) gets a Wine prefix made: Debian 12's
# own 7.2 traps during the boot. scripts/wine/wine32.sh registers it for the test session alone.
# QUARVIS_WINE32=qemu takes that route on a kernel that runs 32-bit code too (to try it out).
qemu_user_is_new_enough() {
  local version
  version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || return 1
  dpkg --compare-versions "$version" ge 1:10
}
qemu_needed() {
  [ $want_windows = yes ] && {
    [ "${QUARVIS_WINE32:-}" = qemu ] || ! /usr/lib/wine/wine --version >/dev/null 2>&1
  } && ! qemu_user_is_new_enough
}
i386_missing() {
  [ $want_windows = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386
}

# The quick check of a second run: nothing to do, so neither root nor the package manager.
# shellcheck disable=SC2046  # the package lists are meant to split
if [ -z "$(missing $(wanted_packages))" ] && ! i386_missing && ! qemu_needed && ! locale_missing
then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_FRONTEND,QUARVIS_WINE32 "$0" "$@"
fi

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

if i386_missing; then
  dpkg --add-architecture i386
  updated=no  # the i386 package lists are not there yet
fi

# shellcheck disable=SC2046
mapfile -t wanted < <(missing $(wanted_packages))
install "${wanted[@]}"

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

if qemu_needed; then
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

# Date and collation tests run under German regional settings.
if locale_missing; then
  localedef -i de_DE -f UTF-8 "$test_locale"
fi
