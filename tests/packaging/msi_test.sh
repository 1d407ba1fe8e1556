#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh Wine prefix on its own
# X server, in both of its scopes:
# - per machine ("msiexec /i PACKAGE /qn"): mmmil.exe in Program Files, the
#   registry values under HKEY_LOCAL_MACHINE, the folder on the system PATH;
# - per user ("msiexec /i PACKAGE MSIINSTALLPERUSER=1 /qn", with ALLUSERS=""
#   too, since Wine's installer does not read MSIINSTALLPERUSER and installs
#   per machine whenever ALLUSERS is set): mmmil.exe in the user's
#   AppData\Local\Programs, the registry values under HKEY_CURRENT_USER, the
#   folder on the user's PATH (which holds a folder of its own before).
# In each: one Start-menu shortcut and one entry in the installed programs
# (version, publisher, the install location); "mmmil --mm 5" in a new cmd.exe
# started in C:\ prints 196.85; the installed program starts, shows its
# window and ends on Escape with exit code 0; installing the same package
# again keeps one entry; a newer installer (the same program, the patch
# number one higher) given no properties replaces the installed version in
# its scope and folder, and so does its repair. Then each way of
# uninstalling, after an install of its own: the entry's uninstall command
# and "msiexec /x PACKAGE", both with no properties, and "msiexec /x PACKAGE"
# with the install's properties. Each removes the program, its folder, the
# shortcut, the entry, every other file or registry key named after mmmil,
# and its folder from PATH, which is then as it was before the install.
# Checks the portable zip too: mmmil.exe and mmmil.com (the same programs),
# README.txt with CRLF line ends, and LICENSE.txt.
#
# Usage: msi_test.sh PACKAGE.msi PACKAGE.zip VERSION MMMIL_EXE
set -euo pipefail
# shellcheck source=tests/wine/wine_prefix.sh
source "$(dirname "$0")/../wine/wine_prefix.sh"

msi=$1
zip=$2
version=$3
exe=$4
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
program_pid=''

# shellcheck source=tests/session_helpers.sh
source "$here/../session_helpers.sh"

export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs in the fresh prefix.
export WINEDLLOVERRIDES='mscoree,mshtml='

cleanup() {
  stop_program
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  session_cleanup
}
trap cleanup EXIT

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
wine_prefix_make >"$work/wineboot.log" 2>&1 || fail "the prefix could not be made: $(cat "$work/wineboot.log")"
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
# those of per-user installations under HKEY_LOCAL_MACHINE too): lines of
# FIELDS (DisplayVersion, Publisher, InstallLocation, UninstallString), or
# "DisplayVersion Publisher | InstallLocation" without.
installed_entries() {
  local root
  for root in HKLM HKCU; do
    wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null |
      tr -d '\r' | awk -v fields="${1-}" '
        function flush() {
          if (name == "mmmil") {
            if (fields == "") print value["DisplayVersion"], value["Publisher"], "|", value["InstallLocation"]
            else print value[fields]
          }
          name = ""
          delete value
        }
        /^HKEY/ { flush() }
        $1 == "DisplayName" { name = $3 }
        $2 ~ /^REG_/ { value[$1] = substr($0, index($0, $2) + length($2) + 4) }
        END { flush() }'
  done
}

msiexec() {
  local code=0
  timeout 120 wine msiexec "$@" /qn >/dev/null 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "msiexec $*: exit code $code"
}
windows_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The PATH of the user and the system's, as their registry values hold them
# ("none" for a value that does not exist).
user_environment='HKCU\Environment'
system_environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
path_of() {
  wine reg query "$1" /v PATH 2>/dev/null | tr -d '\r' |
    awk '$1 == "PATH" { print substr($0, index($0, $2) + length($2) + 4); found = 1 }
         END { if (!found) print "none" }'
}
paths() { echo "user: $(path_of "$user_environment") system: $(path_of "$system_environment")"; }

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
  x_session_wait_for program_ended || fail "Escape did not end the installed program"
  local code=0
  wait "$program_pid" || code=$?
  program_pid=''
  expect_equal "exit code after Escape" "$code" 0
}

# A user's PATH of its own, which the per-user installation adds to and
# the uninstall must keep.
wine reg add "$user_environment" /v PATH /t REG_SZ /d 'C:\tools' /f >/dev/null 2>&1 ||
  fail "could not set the user's PATH"
user_path_before=$(path_of "$user_environment")
system_path_before=$(path_of "$system_environment")
paths_before=$(paths)

# check_installed SCOPE VERSION INSTALL_DIR WINDOWS_INSTALL_DIR ROOT OTHER_ROOT
# checks an installation in one scope.
check_installed() {
  local scope=$1 installed_version=$2 install_dir=$3 windows_dir=$4 root=$5 other_root=$6
  [ -f "$install_dir/mmmil.exe" ] || fail "no $install_dir/mmmil.exe"
  cmp -s "$install_dir/mmmil.exe" "$exe" || fail "the installed mmmil.exe is not the built one"
  cmp -s "$install_dir/mmmil.com" "${exe%.exe}.com" || fail "the installed mmmil.com is not the built one"
  [ -f "$install_dir/LICENSE.txt" ] || fail "no LICENSE.txt beside the program"
  ok "$scope: installed into $windows_dir"
  expect_equal "$scope: Start-menu shortcuts" "$(shortcut_count)" 1
  expect_equal "$scope: installed programs" "$(installed_entries)" \
    "$installed_version the mmmil authors | $windows_dir\\"
  wine reg query "$root\\Software\\mmmil" >/dev/null 2>&1 || fail "no registry key $root\\Software\\mmmil"
  wine reg query "$other_root\\Software\\mmmil" >/dev/null 2>&1 &&
    fail "a registry key $other_root\\Software\\mmmil"
  ok "$scope: the registry values under $root"
  # The folder first on the scope's PATH, the rest of it as it was.
  local environment=$user_environment before=$user_path_before
  [ "$root" = HKCU ] || environment=$system_environment before=$system_path_before
  expect_equal "$scope: PATH" "$(path_of "$environment")" "$windows_dir\\;$before"
  expect_equal "$scope: mmmil --mm 5 from a new cmd.exe in C:\\" \
    "$(wine cmd /c 'cd /d C:\ && mmmil --mm 5' 2>/dev/null | tr -d '\r')" "196.85"
}

# check_removed SCOPE HOW: nothing of mmmil is left after the uninstall HOW.
check_removed() {
  local scope=$1 how=$2 left
  expect_equal "$scope, $how: Start-menu shortcuts" "$(shortcut_count)" 0
  expect_equal "$scope, $how: installed programs" "$(installed_entries)" ""
  for root in HKCU HKLM; do
    wine reg query "$root\\Software\\mmmil" >/dev/null 2>&1 && fail "$how left $root\\Software\\mmmil"
  done
  left=$(find "$WINEPREFIX/drive_c" -iname '*mmmil*')
  [ -z "$left" ] || fail "$how left: $left"
  expect_equal "$scope, $how: PATH" "$(paths)" "$paths_before"
  ok "$scope, $how: removed the program, its folder, the shortcut, the entry, the registry key and the PATH entry"
}

# check_scope NAME INSTALL_DIR WINDOWS_INSTALL_DIR REGISTRY_ROOT OTHER_ROOT MSIEXEC_ARGUMENT...
# installs, checks, reinstalls, upgrades, repairs and uninstalls in one
# scope, then installs and uninstalls through each other way of
# uninstalling.
check_scope() {
  local scope=$1 install_dir=$2 windows_dir=$3 root=$4 other_root=$5
  shift 5
  local installed=("$scope" "$version" "$install_dir" "$windows_dir" "$root" "$other_root")
  echo "--- $scope"
  msiexec /i "$(windows_path "$msi")" "$@"
  check_installed "${installed[@]}"
  check_program "$windows_dir\\mmmil.exe"

  # The same package again: it is the product already installed.
  msiexec /i "$(windows_path "$msi")" "$@"
  expect_equal "$scope: installed programs after installing again" "$(installed_entries)" \
    "$version the mmmil authors | $windows_dir\\"

  # A newer installer given no properties upgrades in the scope and the
  # folder it finds: one entry, the newer version.
  installed[1]=$newer
  msiexec /i "$(windows_path "$work/newer.msi")"
  check_installed "${installed[@]}"
  # Its repair, given no scope either, puts a lost file back there. Wine's
  # msiexec has no /f: the repair is the reinstall that /f asks for.
  rm "$install_dir/mmmil.com"
  msiexec /i "$(windows_path "$work/newer.msi")" REINSTALL=ALL REINSTALLMODE=omus
  check_installed "${installed[@]}"

  # The entry's own uninstall command, with no properties, as the installed
  # programs' list runs it.
  local command
  # (reg query fails for a root without the entries' key.)
  command=$(installed_entries UninstallString || true)
  [ -n "$command" ] || fail "$scope: the entry has no uninstall command"
  local code=0
  # shellcheck disable=SC2086 # The command's words, as Windows splits them.
  timeout 120 wine $command /qn >/dev/null 2>&1 || code=$?
  expect_equal "$scope: exit code of the entry's uninstall command ($command)" "$code" 0
  check_removed "$scope" "the entry's uninstall command"

  msiexec /i "$(windows_path "$msi")" "$@"
  installed[1]=$version
  check_installed "${installed[@]}"
  msiexec /x "$(windows_path "$msi")"
  check_removed "$scope" "msiexec /x PACKAGE with no properties"

  msiexec /i "$(windows_path "$msi")" "$@"
  msiexec /x "$(windows_path "$msi")" "$@"
  check_removed "$scope" "msiexec /x PACKAGE with the install's properties"
}

check_scope "per machine" "$WINEPREFIX/drive_c/Program Files/mmmil" 'C:\Program Files\mmmil' HKLM HKCU
check_scope "per user" "$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/mmmil" \
  "C:\\users\\$user\\AppData\\Local\\Programs\\mmmil" HKCU HKLM MSIINSTALLPERUSER=1 ALLUSERS=
