#!/usr/bin/env bash
# Builds the packages of mmmil into build/packages/:
#   mmmil_<version>_amd64.deb   the Debian package, from the release build
#   mmmil-<version>-x64.msi     the Windows installer, from the mingw-w64
#                               cross build, made with wixl
#   mmmil-<version>-x64.zip     the Windows program without an installer,
#                               with README and LICENSE
# The version is the one in CMakeLists.txt. Installs any missing Debian
# packages first (as root or through sudo). Reuses build/release and
# build/windows, which scripts/test.sh builds too, and builds only the program
# in each.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
  "${PACKAGING_PACKAGES[@]}"

jobs=$(nproc)
out=build/packages
mkdir -p "$out"

# --- The Debian package -----------------------------------------------------
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs" --target mmmil mmmil_command
# shellcheck source=/dev/null
source build/release/package.env
version=$MMMIL_VERSION

# The package's tree lies where dpkg's tools expect it, under debian/.
work=$PWD/$out/deb
root=$work/debian/mmmil
rm -rf "$work"
mkdir -p "$root/DEBIAN"
DESTDIR=$root cmake --install build/release --prefix /usr --strip >/dev/null
# The compiler's notes and comment are of no use in the installed program.
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/mmmil" \
  "$root/usr/libexec/mmmil/mmmil"
gzip -9n "$root/usr/share/man/man1/mmmil.1"

doc=$root/usr/share/doc/mmmil
mkdir -p "$doc"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: mmmil"
  echo "Source: $MMMIL_HOMEPAGE"
  echo
  echo "Files: *"
  echo "Copyright: $(date -u -d "$MMMIL_RELEASE_DATE" +%Y) $MMMIL_AUTHORS"
  echo "License: Expat"
  # The licence text after its title and copyright line, indented, with
  # empty lines as " .".
  tail -n +5 LICENSE | sed -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"
changelog_date=$(LC_ALL=C date -u -R -d "$MMMIL_RELEASE_DATE")
cat >"$work/debian/changelog" <<EOF
mmmil ($version) unstable; urgency=medium

  * Release $version.

 -- $MMMIL_MAINTAINER  $changelog_date
EOF
gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"
sed -e "s|@MAINTAINER@|$MMMIL_MAINTAINER|" -e "s|@HOMEPAGE@|$MMMIL_HOMEPAGE|" \
  packaging/debian/control >"$work/debian/control"

# Every file and directory readable by all, owned by root in the package.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f ! -path '*/bin/*' ! -path '*/libexec/*' -exec chmod 0644 {} +
(
  cd "$work"
  # The dependencies are those of the shared libraries the program links.
  dpkg-shlibdeps -Tdebian/substvars "$root/usr/bin/mmmil" "$root/usr/libexec/mmmil/mmmil"
  dpkg-gencontrol -pmmmil -P"$root" -Tdebian/substvars
)
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
deb=$out/mmmil_${version}_amd64.deb
SOURCE_DATE_EPOCH=$(date -u -d "$MMMIL_RELEASE_DATE" +%s) \
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Wrote $deb"

# --- The Windows installer and the portable zip ------------------------------
cmake --preset windows >/dev/null
cmake --build build/windows -j"$jobs" --target mmmil mmmil_command
exe=build/windows/src/main_window/mmmil.exe
# shellcheck source=/dev/null
source build/windows/package.env
[ "$MMMIL_VERSION" = "$version" ] || {
  echo "build/windows is at version $MMMIL_VERSION, build/release at $version" >&2
  exit 1
}

msi=$out/mmmil-${version}-x64.msi
bash packaging/windows/make_msi.sh "$version" "$MMMIL_AUTHORS" "$MMMIL_HOMEPAGE" "$exe" "$msi"
echo "Wrote $msi"

zip=$PWD/$out/mmmil-${version}-x64.zip
portable=$PWD/$out/zip-root/mmmil-$version
rm -rf "$out/zip-root" "$zip"
mkdir -p "$portable"
cp "$exe" "$portable/mmmil.exe"
# The command line for cmd.exe and PowerShell, which find it before mmmil.exe.
cp "${exe%.exe}.com" "$portable/mmmil.com"
# Text files with CRLF ends, which every Windows editor shows as lines.
sed 's/$/\r/' README.md >"$portable/README.md"
sed 's/$/\r/' LICENSE >"$portable/LICENSE.txt"
touch -d "$MMMIL_RELEASE_DATE" "$portable" "$portable"/*
(cd "$out/zip-root" && zip -q -X -r "$zip" "mmmil-$version")
echo "Wrote $out/mmmil-${version}-x64.zip"
