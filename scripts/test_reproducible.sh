#!/usr/bin/env bash
# Checks that the packages are reproducible: two clones of the last commit in
# two directories of different names and depths, each built from nothing with
# scripts/package.sh one after the other, must give the same SHA256SUMS, and
# no program in them may name its clone's directory. A difference fails with
# the names of the files that differ. Then the Debian source package,
# unpacked with dpkg-source -x and built with dpkg-buildpackage -b without a
# network (as root: unshare -n), must give the same .deb. Takes three full
# builds (the Windows program and the Debian package with its tests twice,
# the Debian package once more): minutes, not seconds, which is why
# scripts/test.sh does not run it. Prints its time.
#
# Usage: scripts/test_reproducible.sh [SCRATCH_DIR]   (default: build/reproducible)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
scratch=${1:-build/reproducible}
rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
first=$scratch/first/mmmil
second=$scratch/second-clone/a/longer/path/mmmil

for clone in "$first" "$second"; do
  git clone -q --no-hardlinks "$PWD" "$clone"
  echo "=== building in $clone"
  # A different umask and locale in each build, as two machines would have.
  if [ "$clone" = "$first" ]; then
    (umask 022 && LC_ALL=C.UTF-8 bash "$clone/scripts/package.sh") >"$clone.log" 2>&1 ||
      { tail -n 40 "$clone.log" >&2; echo "FAIL: the build in $clone failed" >&2; exit 1; }
  else
    (umask 002 && LC_ALL=C bash "$clone/scripts/package.sh") >"$clone.log" 2>&1 ||
      { tail -n 40 "$clone.log" >&2; echo "FAIL: the build in $clone failed" >&2; exit 1; }
  fi
done

status=0
differing=$({ diff "$first/build/packages/SHA256SUMS" "$second/build/packages/SHA256SUMS" || true; } |
  sed -n 's/^[<>] [0-9a-f]*  //p' | sort -u)
if [ -n "$differing" ]; then
  echo "FAIL: the two builds differ in:" >&2
  sed 's/^/  /' <<<"$differing" >&2
  status=1
else
  echo "ok: both builds give the same SHA256SUMS:"
  sed 's/^/  /' "$first/build/packages/SHA256SUMS"
fi

# The programs as built: the Windows program, and the Debian package's
# program unpacked.
for clone in "$first" "$second"; do
  unpacked=$scratch/unpacked-$(basename "$(dirname "$clone")")
  dpkg-deb -x "$clone"/build/packages/mmmil_*.deb "$unpacked"
  for program in "$clone/build/windows/src/main_window/mmmil.exe" "$unpacked/usr/bin/mmmil"; do
    if grep -q -a -F -e "$clone" -e "$scratch" "$program"; then
      echo "FAIL: $program names its build directory" >&2
      status=1
    fi
  done
done
if cmp -s "$first/build/windows/src/main_window/mmmil.exe" "$second/build/windows/src/main_window/mmmil.exe"; then
  echo "ok: mmmil.exe is the same in both builds"
else
  echo "FAIL: mmmil.exe differs between the builds" >&2
  status=1
fi
# The source package, built as Debian would build it.
unpacked_source=$scratch/from-source/mmmil
mkdir -p "$(dirname "$unpacked_source")"
dpkg-source -x "$first"/build/packages/mmmil_*.dsc "$unpacked_source" >/dev/null 2>&1
offline=()
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
  offline=(unshare -n)
else
  echo "note: not root, the source package builds with the network reachable"
fi
echo "=== building the source package in $unpacked_source"
(cd "$unpacked_source" && "${offline[@]}" dpkg-buildpackage -us -uc -b) >"$unpacked_source.log" 2>&1 ||
  { tail -n 40 "$unpacked_source.log" >&2; echo "FAIL: the source package does not build" >&2; exit 1; }
deb_name=$(basename "$first"/build/packages/mmmil_*.deb)
if cmp -s "$first/build/packages/$deb_name" "$(dirname "$unpacked_source")/$deb_name"; then
  echo "ok: the source package builds the same $deb_name"
else
  echo "FAIL: the source package builds a different $deb_name" >&2
  status=1
fi
echo "test_reproducible: $((SECONDS - start)) s"
exit "$status"
