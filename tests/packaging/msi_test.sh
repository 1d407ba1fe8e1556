#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh Wine prefix on its own
# X server: "msiexec /i /qn" installs mmmil.exe into Program Files, its
# Start-menu shortcut and its entry in the installed programs (version,
# publisher); the installed program starts, shows its window and ends on
# Escape with exit code 0; a newer installer (the same program, the patch
# number one higher) replaces the installed version in place; "msiexec /x
# /qn" removes the program, its folder, the shortcut, the entry and every
# other file or registry key named after mmmil.
# Checks the portable zip too: mmmil.exe and mmmil.com (the same programs),
# README and LICENSE. In the installed folder, "mmmil --mm 5" from cmd.exe
# runs mmmil.com and prints 196.85.
#
# Usage: msi_test.sh PACKAGE.msi PACKAGE.zip VERSION MMMIL_EXE
set -euo pipefail

msi=$1
zip=$2
version=$3
exe=$4
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
program_pid=''

# shellcheck source=tests/x_session.sh
source "$here/../x_session.sh"

export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs in the fresh prefix.
export WINEDLLOVERRIDES='mscoree,mshtml='

cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  x_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
ok() { echo "ok: $*"; }

expect_equal() {
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
  ok "$1 = '$3'"
}

# --- The portable zip ------------------------------------------------------------
unzip -q "$zip" -d "$work/zip"
listing=$(cd "$work/zip" && find . -type f | sort | tr '\n' ' ')
expect_equal "zip contents" "$listing" \
  "./mmmil-$version/LICENSE.txt ./mmmil-$version/README.md ./mmmil-$version/mmmil.com ./mmmil-$version/mmmil.exe "
cmp -s "$work/zip/mmmil-$version/mmmil.exe" "$exe" || fail "the zip's mmmil.exe is not the built one"
ok "the zip's mmmil.exe is the built program"
cmp -s "$work/zip/mmmil-$version/mmmil.com" "${exe%.exe}.com" ||
  fail "the zip's mmmil.com is not the built one"
ok "the zip's mmmil.com is the built program"

# --- The installer -----------------------------------------------------------------
x_session_start window-manager
wine wineboot --init >/dev/null 2>&1
windows_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
install_dir=$WINEPREFIX/drive_c/Program\ Files/mmmil
installed_exe=$install_dir/mmmil.exe
# Wine puts the shortcuts of per-machine packages into the common Start menu
# or, in some versions, into the user's: either is the Start menu.
shortcuts=(
  "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/mmmil.lnk"
  "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/mmmil.lnk"
)
shortcut_count() {
  local count=0 path
  for path in "${shortcuts[@]}"; do [ -e "$path" ] && count=$((count + 1)); done
  echo "$count"
}

# The installed programs' entries for mmmil: "DisplayVersion Publisher" lines.
installed_entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '
      /^HKEY/ { if (name == "mmmil") print version, publisher; name = version = publisher = "" }
      $1 == "DisplayName" { name = $3 }
      $1 == "DisplayVersion" { version = $3 }
      $1 == "Publisher" { publisher = substr($0, index($0, "REG_SZ") + 10) }
      END { if (name == "mmmil") print version, publisher }'
}

msiexec() {
  local code=0
  timeout 120 wine msiexec "$@" /qn >/dev/null 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "msiexec $*: exit code $code"
}

msiexec /i "$(wine winepath -w "$msi" 2>/dev/null | tr -d '\r')"
[ -f "$installed_exe" ] || fail "no $installed_exe"
cmp -s "$installed_exe" "$exe" || fail "the installed mmmil.exe is not the built one"
[ -f "$install_dir/LICENSE.txt" ] || fail "no LICENSE.txt beside the program"
ok "installed into Program Files/mmmil"
cmp -s "$install_dir/mmmil.com" "${exe%.exe}.com" || fail "the installed mmmil.com is not the built one"
expect_equal "mmmil --mm 5 from cmd in the installed folder" \
  "$(cd "$install_dir" && wine cmd /c "mmmil --mm 5" 2>/dev/null | tr -d '\r')" "196.85"
expect_equal "Start-menu shortcuts" "$(shortcut_count)" 1
expect_equal "installed programs" "$(installed_entries)" "$version the mmmil authors"
wine reg query 'HKLM\Software\mmmil' >/dev/null 2>&1 || fail "no registry key HKLM\Software\mmmil"

# The installed program, started as the shortcut starts it.
wine 'C:\Program Files\mmmil\mmmil.exe' >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout "$MMMIL_WAIT_SECONDS" xdotool search --sync --onlyvisible --name 'mm <-> mil' |
  head -n 1) || fail "the installed program shows no window"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
window_focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
x_session_wait_for window_focused || fail "the window has no focus"
ok "the installed program shows its window"
xdotool key Escape
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
x_session_wait_for program_ended || fail "Escape did not end the installed program"
code=0
wait "$program_pid" || code=$?
program_pid=''
expect_equal "exit code after Escape" "$code" 0

# A newer installer upgrades in place: one entry, the newer version.
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))
bash "$repository/packaging/windows/make_msi.sh" "$newer" "the mmmil authors" "https://example.invalid" \
  "$exe" "$work/newer.msi"
msiexec /i "$(wine winepath -w "$work/newer.msi" 2>/dev/null | tr -d '\r')"
expect_equal "installed programs after the upgrade" "$(installed_entries)" "$newer the mmmil authors"
[ -f "$installed_exe" ] || fail "the upgrade lost mmmil.exe"
expect_equal "Start-menu shortcuts after the upgrade" "$(shortcut_count)" 1

msiexec /x "$(wine winepath -w "$work/newer.msi" 2>/dev/null | tr -d '\r')"
[ -e "$install_dir" ] && fail "the uninstall left $(find "$install_dir")"
expect_equal "Start-menu shortcuts after the uninstall" "$(shortcut_count)" 0
expect_equal "installed programs after the uninstall" "$(installed_entries)" ""
wine reg query 'HKLM\Software\mmmil' >/dev/null 2>&1 && fail "the uninstall left HKLM\Software\mmmil"
left=$(find "$WINEPREFIX/drive_c" -iname '*mmmil*')
[ -z "$left" ] || fail "the uninstall left: $left"
ok "the uninstall removed the program, its folder, the shortcut, the entry and the registry key"
