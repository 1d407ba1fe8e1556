#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh Wine prefix on its own
# X server, in both of its scopes:
# - per machine ("msiexec /i PACKAGE /qn"): mmmil.exe in Program Files, the
#   registry value under HKEY_LOCAL_MACHINE;
# - per user ("msiexec /i PACKAGE MSIINSTALLPERUSER=1 /qn", with ALLUSERS=""
#   too, since Wine's installer does not read MSIINSTALLPERUSER and installs
#   per machine whenever ALLUSERS is set): mmmil.exe in the user's
#   AppData\Local\Programs, the registry value under HKEY_CURRENT_USER.
# In each: one Start-menu shortcut and one entry in the installed programs
# (version, publisher, the install location); the installed program starts,
# shows its window and ends on Escape with exit code 0; installing the same
# package again keeps one entry; a newer installer (the same program, the
# patch number one higher) replaces the installed version in place; "msiexec
# /x /qn" removes the program, its folder, the shortcut, the entry and every
# other file or registry key named after mmmil.
# Checks the portable zip too: mmmil.exe and mmmil.com (the same programs),
# README.txt with CRLF line ends, and LICENSE.txt. In the installed folder,
# "mmmil --mm 5" from cmd.exe runs mmmil.com and prints 196.85.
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
  "./mmmil-$version/LICENSE.txt ./mmmil-$version/README.txt ./mmmil-$version/mmmil.com ./mmmil-$version/mmmil.exe "
cmp -s "$work/zip/mmmil-$version/mmmil.exe" "$exe" || fail "the zip's mmmil.exe is not the built one"
ok "the zip's mmmil.exe is the built program"
cmp -s "$work/zip/mmmil-$version/mmmil.com" "${exe%.exe}.com" ||
  fail "the zip's mmmil.com is not the built one"
ok "the zip's mmmil.com is the built program"
for text in README.txt LICENSE.txt; do
  lines=$(wc -l <"$work/zip/mmmil-$version/$text")
  crlf=$(grep -c $'\r$' "$work/zip/mmmil-$version/$text" || true)
  expect_equal "$text lines ending in CRLF" "$crlf" "$lines"
done
grep -q 'mm hiba!' "$work/zip/mmmil-$version/README.txt" || fail "README.txt names no error text"
grep -q "Get-FileHash mmmil-$version-x64.zip" "$work/zip/mmmil-$version/README.txt" ||
  fail "README.txt does not say how to check the zip's checksum"

# --- The installer -----------------------------------------------------------------
x_session_start window-manager
wine wineboot --init >/dev/null 2>&1
user=$(id -un)
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))
bash "$repository/packaging/windows/make_msi.sh" "$newer" "the mmmil authors" "https://example.invalid" \
  "$work/newer.msi" "$exe" "${exe%.exe}.com"

# Wine puts the shortcuts of per-machine packages into the common Start menu
# or, in some versions, into the user's: either is the Start menu.
shortcuts=(
  "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/mmmil.lnk"
  "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/mmmil.lnk"
)
shortcut_count() {
  local count=0 path
  for path in "${shortcuts[@]}"; do [ -e "$path" ] && count=$((count + 1)); done
  echo "$count"
}

# The installed programs' entries for mmmil, under both roots (Wine 8 writes
# those of per-user installations under HKEY_LOCAL_MACHINE too):
# "DisplayVersion Publisher | InstallLocation" lines.
installed_entries() {
  local root
  for root in HKLM HKCU; do
    wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null |
      tr -d '\r' | awk '
        function flush() {
          if (name == "mmmil") print version, publisher, "|", location
          name = version = publisher = location = ""
        }
        /^HKEY/ { flush() }
        $1 == "DisplayName" { name = $3 }
        $1 == "DisplayVersion" { version = $3 }
        $1 == "Publisher" { publisher = substr($0, index($0, "REG_SZ") + 10) }
        $1 == "InstallLocation" { location = substr($0, index($0, "REG_SZ") + 10) }
        END { flush() }'
  done
}

msiexec() {
  local code=0
  timeout 120 wine msiexec "$@" /qn >/dev/null 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "msiexec $*: exit code $code"
}
windows_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The installed program, started as the shortcut starts it, shows its window
# and ends on Escape with exit code 0.
check_program() {
  wine "$1" >"$work/program.log" 2>&1 &
  program_pid=$!
  local window
  window=$(timeout "$MMMIL_WAIT_SECONDS" xdotool search --sync --onlyvisible --name 'mm <-> mil' |
    head -n 1) || fail "the installed program shows no window"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  window_focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
  x_session_wait_for window_focused || fail "the window has no focus"
  ok "the installed program shows its window"
  xdotool key Escape
  program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
  x_session_wait_for program_ended || fail "Escape did not end the installed program"
  local code=0
  wait "$program_pid" || code=$?
  program_pid=''
  expect_equal "exit code after Escape" "$code" 0
}

# check_scope NAME INSTALL_DIR WINDOWS_INSTALL_DIR REGISTRY_ROOT OTHER_ROOT MSIEXEC_ARGUMENT...
# installs, checks, reinstalls, upgrades and uninstalls in one scope.
check_scope() {
  local scope=$1 install_dir=$2 windows_dir=$3 root=$4 other_root=$5
  shift 5
  echo "--- $scope"
  msiexec /i "$(windows_path "$msi")" "$@"
  [ -f "$install_dir/mmmil.exe" ] || fail "no $install_dir/mmmil.exe"
  cmp -s "$install_dir/mmmil.exe" "$exe" || fail "the installed mmmil.exe is not the built one"
  [ -f "$install_dir/LICENSE.txt" ] || fail "no LICENSE.txt beside the program"
  ok "$scope: installed into $windows_dir"
  cmp -s "$install_dir/mmmil.com" "${exe%.exe}.com" || fail "the installed mmmil.com is not the built one"
  expect_equal "$scope: mmmil --mm 5 from cmd in the installed folder" \
    "$(cd "$install_dir" && wine cmd /c "mmmil --mm 5" 2>/dev/null | tr -d '\r')" "196.85"
  expect_equal "$scope: Start-menu shortcuts" "$(shortcut_count)" 1
  expect_equal "$scope: installed programs" "$(installed_entries)" \
    "$version the mmmil authors | $windows_dir\\"
  wine reg query "$root\\Software\\mmmil" >/dev/null 2>&1 || fail "no registry key $root\\Software\\mmmil"
  wine reg query "$other_root\\Software\\mmmil" >/dev/null 2>&1 &&
    fail "a registry key $other_root\\Software\\mmmil"
  ok "$scope: the registry value under $root"

  check_program "$windows_dir\\mmmil.exe"

  # The same package again: it is the product already installed.
  msiexec /i "$(windows_path "$msi")" "$@"
  expect_equal "$scope: installed programs after installing again" "$(installed_entries)" \
    "$version the mmmil authors | $windows_dir\\"

  # A newer installer upgrades in place: one entry, the newer version.
  msiexec /i "$(windows_path "$work/newer.msi")" "$@"
  expect_equal "$scope: installed programs after the upgrade" "$(installed_entries)" \
    "$newer the mmmil authors | $windows_dir\\"
  [ -f "$install_dir/mmmil.exe" ] || fail "the upgrade lost mmmil.exe"
  expect_equal "$scope: Start-menu shortcuts after the upgrade" "$(shortcut_count)" 1

  msiexec /x "$(windows_path "$work/newer.msi")" "$@"
  [ -e "$install_dir" ] && fail "the uninstall left $(find "$install_dir")"
  expect_equal "$scope: Start-menu shortcuts after the uninstall" "$(shortcut_count)" 0
  expect_equal "$scope: installed programs after the uninstall" "$(installed_entries)" ""
  wine reg query "$root\\Software\\mmmil" >/dev/null 2>&1 && fail "the uninstall left $root\\Software\\mmmil"
  local left
  left=$(find "$WINEPREFIX/drive_c" -iname '*mmmil*')
  [ -z "$left" ] || fail "the uninstall left: $left"
  ok "$scope: the uninstall removed the program, its folder, the shortcut, the entry and the registry key"
}

check_scope "per machine" "$WINEPREFIX/drive_c/Program Files/mmmil" 'C:\Program Files\mmmil' HKLM HKCU
check_scope "per user" "$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/mmmil" \
  "C:\\users\\$user\\AppData\\Local\\Programs\\mmmil" HKCU HKLM MSIINSTALLPERUSER=1 ALLUSERS=
