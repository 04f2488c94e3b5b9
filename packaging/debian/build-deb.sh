#!/usr/bin/env bash
# Builds the Debian package quarvis_<version>_<arch>.deb of the service program (make package).
#
# dpkg-deb rather than CPack: the package is one program with a unit, a conffile and maintainer
# scripts, and each of them is plain to see here in the form dpkg reads it. CPack's DEB
# generator would hide the same control files behind CMake variables and still need most of
# them written by hand for a lintian-clean result (scripts, conffiles, changelog, copyright).
#
# The program comes from a release build (the native-release preset, with Debian's hardening
# flags) in a build folder of its own, stripped as dh_strip strips. The version is the one the
# build carries ("QuarvisService --version"), so the package, the program and the Windows
# resources never disagree.
#
# Usage: build-deb.sh [BUILD_FOLDER]   (default build/package); prints the package's path.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
build=$(mkdir -p "${1:-$source_root/build/package}" && cd "${1:-$source_root/build/package}" && pwd)
release="$build/release"
stage="$build/stage"
program_path=/usr/sbin/QuarvisService

cd "$source_root"
# Debian's hardening flags, all of them (format checks, fortify, stack protector, PIE, relro and
# immediate binding: a daemon with a capability of root's that talks to a mail server), on top of
# the preset's; --as-needed keeps libraries that only other programs use out of this one.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset native-release -B "$release" -DQUARVIS_TESTS=OFF -DQUARVIS_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed" >/dev/null
source scripts/jobs.sh
cmake --build "$release" --target QuarvisService >/dev/null

version=$("$release/service/QuarvisService" --version | sed -n 's/^QuarvisService //p')
[ -n "$version" ] || { echo "build-deb.sh: the program shows no version" >&2; exit 1; }
architecture=$(dpkg --print-architecture)
# Timestamps of the commit, so that a rebuild of the same tree gives the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# The one unit template (QuarvisService /install fills in the same one): the program where the
# package puts it, and no environment (the installation key is the default one).
template="$source_root/packaging/ServiceQuarvis.service.in"
unit="$build/ServiceQuarvis.service"
sed -e "s|^ExecStart=@PROGRAM@\$|ExecStart=$program_path|" -e '/^@ENVIRONMENT@$/d' "$template" >"$unit"
if ! grep -qx "ExecStart=$program_path" "$unit" || grep -qE "@(PROGRAM|ENVIRONMENT)@" "$unit"; then
  echo "build-deb.sh: $template is no unit template (ExecStart=@PROGRAM@, @ENVIRONMENT@)" >&2
  exit 1
fi

rm -rf "$stage"
install -d -m 0755 "$stage/DEBIAN" "$stage/usr/sbin" "$stage/lib/systemd/system" \
  "$stage/etc/quarvis" "$stage/usr/share/quarvis" "$stage/usr/share/doc/quarvis" \
  "$stage/usr/share/man/man8" "$stage/usr/share/lintian/overrides"
install -m 0755 "$release/service/QuarvisService" "$stage$program_path"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage$program_path"
install -m 0644 "$unit" "$stage/lib/systemd/system/ServiceQuarvis.service"
install -m 0644 "$here/hklm.reg" "$stage/etc/quarvis/hklm.reg"
install -m 0644 "$here/ServiceQuarvis.ini" "$stage/usr/share/quarvis/ServiceQuarvis.ini"
install -m 0644 "$here/copyright" "$stage/usr/share/doc/quarvis/copyright"
install -m 0644 "$here/lintian-overrides" "$stage/usr/share/lintian/overrides/quarvis"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -R -d "@$SOURCE_DATE_EPOCH")/" \
  "$here/changelog.in" | gzip -9n >"$stage/usr/share/doc/quarvis/changelog.gz"
gzip -9n <"$here/QuarvisService.8" >"$stage/usr/share/man/man8/QuarvisService.8.gz"
chmod 0644 "$stage/usr/share/doc/quarvis/changelog.gz" "$stage/usr/share/man/man8/QuarvisService.8.gz"

# The libraries the program needs, as dpkg-shlibdeps finds them; it wants a source package's
# control file to read, so it gets a minimal one.
shlibs="$build/shlibs"
rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
printf 'Source: quarvis\n\nPackage: quarvis\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "-e$stage$program_path" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')

install -m 0644 "$here/conffiles" "$stage/DEBIAN/conffiles"
install -m 0755 "$here/postinst" "$here/prerm" "$here/postrm" "$stage/DEBIAN/"
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\n' | LC_ALL=C sort |
  xargs md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
installed_size=$(du -s -k --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$architecture/" \
  -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
  "$here/control.in" >"$stage/DEBIAN/control"
chmod 0644 "$stage/DEBIAN/control"

package="$build/quarvis_${version}_${architecture}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
