#!/usr/bin/env bash
# Tests the packages that scripts/package.sh wrote into build/packages: the
# Debian package (deb_test.sh) and, at the same time on an X server of its
# own, the Windows installer and the zip under Wine (msi_test.sh); then the
# page's zip in headless Chromium (web_zip_test.sh). Writes the window's
# screenshot to build/packages/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=/dev/null
source build/windows/package.env
version=$MMMIL_VERSION
packages=build/packages
deb=$packages/mmmil_$version-1_$(dpkg --print-architecture).deb

bash tests/packaging/msi_test.sh "$packages/mmmil-$version-x64.msi" "$packages/mmmil-$version-x64.zip" \
  "$version" build/windows/src/main_window/mmmil.exe >"$packages/msi_test.log" 2>&1 &
msi_pid=$!
deb_code=0
bash tests/packaging/deb_test.sh "$deb" "$packages/mmmil_$version-1.dsc" "$version-1" \
  "$packages/screenshot.png" || deb_code=$?
msi_code=0
wait "$msi_pid" || msi_code=$?
cat "$packages/msi_test.log"
web_code=0
bash tests/packaging/web_zip_test.sh "$packages/mmmil-$version-web.zip" "$version" build/web/site \
  build/release/bin/mmmil || web_code=$?
if [ "$deb_code" -ne 0 ] || [ "$msi_code" -ne 0 ] || [ "$web_code" -ne 0 ]; then
  echo "The package tests failed (Debian package: $deb_code, installer: $msi_code, page: $web_code)." >&2
  exit 1
fi
echo "The packages pass their tests."
