#!/usr/bin/env bash
# Builds the packages of mmmil into build/packages/:
#   mmmil_<version>-1_<arch>.deb     the Debian package, built by
#                                    dpkg-buildpackage from debian/
#   mmmil_<version>.orig.tar.gz      the Debian source package: the sources,
#   mmmil_<version>-1.debian.tar.xz  debian/ and the description that names
#   mmmil_<version>-1.dsc            both
#   mmmil-<version>-x64.msi          the Windows installer, from the mingw-w64
#                                    cross build, made with wixl
#   mmmil-<version>-x64.zip          the Windows program without an installer,
#                                    with README.txt and LICENSE.txt
#   mmmil-<version>-web.zip          the page for web browsers (preset web),
#                                    in a folder to open or to serve
#   SHA256SUMS                       the checksums of all of the above
# The version is the one in CMakeLists.txt. Every file is the same, byte for
# byte, on every build of one commit: the times in the packages are the
# commit's (SOURCE_DATE_EPOCH), the archives' members are sorted and owned by
# root, and no build path reaches a program. Installs any missing Debian
# packages first (as root or through sudo). Reuses build/windows (preset
# ci-windows), which scripts/test.sh builds too, and builds only the program
# there; the Debian package builds from a fresh copy of the sources in
# build/package-work and runs the plain tests (not with
# DEB_BUILD_OPTIONS=nocheck in the environment, which builds no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${CORE_PACKAGES[@]}" "${GUI_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
  "${PACKAGING_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

jobs=$(nproc)
out=build/packages
work=$PWD/build/package-work
rm -rf "$out" "$work"
mkdir -p "$out" "$work"

# The sources are those of the last commit, with the changes to tracked files
# that are not committed yet; their time is the last commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
tree=$(git stash create)
tree=${tree:-HEAD}

cmake --preset ci-windows --log-level=WARNING
# shellcheck source=/dev/null
source build/windows/package.env
version=$MMMIL_VERSION
debian_version=$version-1

# A tar archive with the same bytes for the same files: sorted members, the
# commit's time, root as owner, modes as git has them.
reproducible_tar() {
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode='u+rw,go+r,go-w' --format=gnu "$@"
}

# --- The Debian source package and the Debian package -----------------------
source_dir=$work/mmmil-$version
mkdir -p "$source_dir"
git archive --format=tar "$tree" | tar -x -C "$source_dir"
(cd "$work" && reproducible_tar --exclude="mmmil-$version/debian" -c "mmmil-$version") |
  gzip -9n >"$work/mmmil_$version.orig.tar.gz"

# debian/control, changelog and copyright take the project's names from
# CMakeLists.txt, through package.env.
debian=$source_dir/debian
fill() {
  sed -e "s|@MAINTAINER@|$MMMIL_MAINTAINER|g" -e "s|@HOMEPAGE@|$MMMIL_HOMEPAGE|g" \
    -e "s|@AUTHORS@|$MMMIL_AUTHORS|g" -e "s|@VERSION@|$version|g" \
    -e "s|@DEBIAN_VERSION@|$debian_version|g" \
    -e "s|@DATE@|$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")|g" \
    -e "s|@YEAR@|$(date -u -d "$MMMIL_RELEASE_DATE" +%Y)|g" "$debian/$1.in" >"$debian/$1"
  rm "$debian/$1.in"
}
fill control
fill changelog
# The licence text after its title and copyright line, indented, with empty
# lines as " .".
fill copyright
tail -n +5 LICENSE | sed -e 's/^$/./' -e 's/^/ /' >"$work/license"
sed -i -e "/^@LICENSE@\$/{r $work/license" -e 'd}' "$debian/copyright"

# The modes of debian/ go into the source package as they are: the same
# on every machine, whatever its umask.
chmod -R u+rwX,go+rX,go-w "$debian"
(cd "$work" && dpkg-source --build "mmmil-$version" >/dev/null)
(cd "$source_dir" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
  tail -n 60 "$work/build.log" >&2
  echo "dpkg-buildpackage failed; its log is $work/build.log" >&2
  exit 1
}
architecture=$(dpkg --print-architecture)
deb=mmmil_${debian_version}_$architecture.deb
cp "$work/$deb" "$work/mmmil_$version.orig.tar.gz" "$work/mmmil_$debian_version.debian.tar.xz" \
  "$work/mmmil_$debian_version.dsc" "$out/"
echo "Wrote $out/$deb and the source package mmmil_$debian_version.dsc"

# --- The Windows installer and the portable zip ------------------------------
# The programs of the Windows packages, in the installation folder and in the
# zip alike.
# mmmil.com is the command line, which cmd.exe and PowerShell find before
# mmmil.exe.
windows_programs=(build/windows/src/main_window/mmmil.exe build/windows/src/main_window/mmmil.com)
cmake --build build/windows -j"$jobs" --target mmmil mmmil_command

msi=$out/mmmil-${version}-x64.msi
bash packaging/windows/make_msi.sh "$version" "$MMMIL_AUTHORS" "$MMMIL_HOMEPAGE" "$msi" \
  "${windows_programs[@]}"
echo "Wrote $msi"

zip=$PWD/$out/mmmil-${version}-x64.zip
portable=$work/zip-root/mmmil-$version
mkdir -p "$portable"
cp "${windows_programs[@]}" "$portable/"
# Text files with CRLF ends, which every Windows editor shows as lines.
sed -e "s|@VERSION@|$version|g" -e "s|@HOMEPAGE@|$MMMIL_HOMEPAGE|g" -e 's/$/\r/' \
  packaging/windows/README.txt >"$portable/README.txt"
sed 's/$/\r/' LICENSE >"$portable/LICENSE.txt"
chmod 0755 "$portable"
chmod 0644 "$portable"/*
touch -d "@$SOURCE_DATE_EPOCH" "$portable" "$portable"/*
# Sorted members; -X leaves out the owners and the extra times.
(cd "$work/zip-root" && find "mmmil-$version" | LC_ALL=C sort | zip -q -X -D "$zip" -@)
echo "Wrote $out/mmmil-${version}-x64.zip"

# --- The page for web browsers -----------------------------------------------
# Built anew into an empty site folder, so that only the page's own files
# go into the zip.
rm -rf build/web/site
cmake --preset web --log-level=WARNING
cmake --build --preset web -j"$jobs"
web_zip=$PWD/$out/mmmil-${version}-web.zip
web_root=$work/web-root/mmmil-$version-web
mkdir -p "$web_root"
cp build/web/site/* "$web_root/"
chmod 0755 "$web_root"
chmod 0644 "$web_root"/*
touch -d "@$SOURCE_DATE_EPOCH" "$web_root" "$web_root"/*
(cd "$work/web-root" && find "mmmil-$version-web" | LC_ALL=C sort | zip -q -X -D "$web_zip" -@)
echo "Wrote $out/mmmil-${version}-web.zip"

(cd "$out" && sha256sum -- * >SHA256SUMS)
echo "Wrote $out/SHA256SUMS"
