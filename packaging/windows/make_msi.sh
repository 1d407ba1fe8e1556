#!/usr/bin/env bash
# Builds the Windows installer of mmmil with wixl.
# Usage: make_msi.sh VERSION MANUFACTURER HOMEPAGE MMMIL_EXE OUTPUT_MSI
# The console program mmmil.com lies beside MMMIL_EXE.
set -euo pipefail
version=$1 manufacturer=$2 homepage=$3 exe=$4 output=$5
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# wixl finds the files by names relative to the source: all of them go into
# one scratch directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/mmmil.wxs" "$work/"
cp "$exe" "$work/mmmil.exe"
cp "${exe%.exe}.com" "$work/mmmil.com"
cp "$root/src/main_window/mmmil.ico" "$work/mmmil.ico"
# Windows users open the licence with a double click: a .txt with CRLF ends.
sed 's/$/\r/' "$root/LICENSE" >"$work/LICENSE.txt"
case $output in /*) ;; *) output="$PWD/$output" ;; esac
(cd "$work" && wixl --arch x64 -o "$output" \
  -D Version="$version" -D Manufacturer="$manufacturer" -D Homepage="$homepage" \
  -D Exe=mmmil.exe -D Com=mmmil.com -D Icon=mmmil.ico -D License=LICENSE.txt mmmil.wxs)
