#!/usr/bin/env bash
# Tests the page's zip as a user gets it: unpacked, it holds one folder
# mmmil-<version>-web with the page's files and nothing else, and the page
# from that folder works opened from file:// and served, also offline
# (tests/web/test_page.py).
#
# Usage: web_zip_test.sh ZIP VERSION SITE_DIR MMMIL_PROGRAM
#   SITE_DIR: the page as built (build/web/site), whose files the zip holds.
set -euo pipefail
zip=$1 version=$2 site=$3 mmmil=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
expected=$( (cd "$site" && ls -1 | sed "s|^|mmmil-$version-web/|"; echo "mmmil-$version-web/") | LC_ALL=C sort)
actual=$(cd "$work" && find . -mindepth 1 | sed -e 's|^\./||' -e 's|^\(mmmil-[^/]*-web\)$|\1/|' | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
  echo "FAIL: $zip holds" >&2
  echo "$actual" >&2
  echo "instead of" >&2
  echo "$expected" >&2
  exit 1
fi
for file in "$site"/*; do
  cmp "$file" "$work/mmmil-$version-web/$(basename "$file")"
done
/usr/bin/python3 tests/web/test_page.py "$work/mmmil-$version-web" "$mmmil" FromFolder Offline
echo "ok: $zip"
