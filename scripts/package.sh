#!/usr/bin/env bash
# Builds the Debian package liveapi_<version>_<arch>.deb: the server, its systemd unit, the settings
# file, the schema, the monitoring files and the docs (packaging/ holds everything but the binary).
#   scripts/package.sh                      optimized build with Debian's hardening flags in
#                                           ${PACKAGE_BUILD_DIR:-build-package}, package into dist/
#   scripts/package.sh --binary PATH        package this server binary instead (no build)
#   scripts/package.sh --out DIR            write the .deb into DIR
# A native package: the packaging is part of this source. PACKAGE_VERSION overrides the version (default 0.1.0+git<commit date>.<commit>). Prints the path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

binary=
out=dist
while (($#)); do
  case "$1" in
    --binary) binary=$(realpath "$2") && shift 2 ;;
    --out) out=$2 && shift 2 ;;
    *)
      echo "usage: $0 [--binary PATH] [--out DIR]" >&2
      exit 2
      ;;
  esac
done

if [ -z "$binary" ]; then
  scripts/setup.sh --packages-only
  build=${PACKAGE_BUILD_DIR:-build-package}
  # Debian's flags: stack protector, fortified functions, format checks, full RELRO (PIE is the default).
  export CXXFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export LDFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DBUILD_BENCHMARKS=OFF >/dev/null
  nice -n 10 cmake --build "$build" --target server >&2
  binary=$root/$build/server
fi

if [ -z "${PACKAGE_VERSION:-}" ]; then
  PACKAGE_VERSION=0.1.0
  if git rev-parse --git-dir >/dev/null 2>&1; then
    PACKAGE_VERSION+="+git$(git log -1 --format=%cd --date=format:%Y%m%d).$(git rev-parse --short=7 HEAD)"
  fi
fi
arch=$(dpkg --print-architecture)

work=$(mktemp -d /tmp/liveapi-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps expects the tree at debian/<package> beside a debian/control.
stage=$work/debian/liveapi
mkdir -p "$work/debian"
printf 'Source: liveapi\n\nPackage: liveapi\nArchitecture: any\n' >"$work/debian/control"

umask 022
install -d "$stage/DEBIAN" "$stage/usr/sbin" "$stage/lib/systemd/system" "$stage/etc/default" \
  "$stage/usr/share/doc/liveapi" "$stage/usr/share/man/man8" "$stage/usr/share/liveapi/monitoring" \
  "$stage/usr/share/lintian/overrides"
install -m 755 "$binary" "$stage/usr/sbin/liveapi-server"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/sbin/liveapi-server"
install -m 644 packaging/liveapi.service "$stage/lib/systemd/system/liveapi.service"
install -m 600 packaging/liveapi.default "$stage/etc/default/liveapi"
install -m 644 sql/schema.sql "$stage/usr/share/liveapi/schema.sql"
install -m 755 scripts/backup.sh "$stage/usr/share/liveapi/backup.sh"
install -m 644 monitoring/liveapi.rules.yml monitoring/liveapi-dashboard.json "$stage/usr/share/liveapi/monitoring/"
install -m 644 README.md docs/OPERATIONS.md docs/openapi.json "$stage/usr/share/doc/liveapi/"
install -m 644 packaging/debian/copyright "$stage/usr/share/doc/liveapi/copyright"
install -m 644 packaging/lintian-overrides "$stage/usr/share/lintian/overrides/liveapi"
gzip -9n <packaging/liveapi-server.8 >"$stage/usr/share/man/man8/liveapi-server.8.gz"
{
  echo "liveapi ($PACKAGE_VERSION) unstable; urgency=medium"
  echo
  echo "  * Built from commit $(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)."
  echo
  echo " -- Live API maintainers <ops@liveapi.invalid>  $(date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")"
} | gzip -9n >"$stage/usr/share/doc/liveapi/changelog.gz"
chmod 644 "$stage/usr/share/man/man8/liveapi-server.8.gz" "$stage/usr/share/doc/liveapi/changelog.gz"

depends=$(cd "$work" && dpkg-shlibdeps -O -e "debian/liveapi/usr/sbin/liveapi-server" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -k -s --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$PACKAGE_VERSION/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  packaging/debian/control.in >"$stage/DEBIAN/control"
install -m 644 packaging/debian/conffiles "$stage/DEBIAN/conffiles"
install -m 755 packaging/debian/postinst packaging/debian/prerm packaging/debian/postrm "$stage/DEBIAN/"
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f ! -path './etc/*' -printf '%P\0' | sort -z |
  xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$stage/DEBIAN/md5sums"

mkdir -p "$out"
deb=$(realpath "$out")/liveapi_${PACKAGE_VERSION}_${arch}.deb
# PACKAGE_FAST=1: quick gzip instead of xz (the test's package of the large sanitizer build).
compress=(-Zxz)
[ "${PACKAGE_FAST:-0}" = 1 ] && compress=(-Zgzip -z1)
dpkg-deb --root-owner-group "${compress[@]}" --build "$stage" "$deb" >/dev/null
echo "$deb"
