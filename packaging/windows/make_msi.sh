#!/usr/bin/env bash
# Builds the Windows installer of mmmil with wixl, the same bytes on every
# build of one version from one commit.
# Usage: make_msi.sh VERSION MANUFACTURER HOMEPAGE OUTPUT_MSI PROGRAM...
# The programs (mmmil.exe first, which the Start-menu entry starts) go into
# the installation folder beside LICENSE.txt. SOURCE_DATE_EPOCH, when set, is
# the time of every file in the package; it defaults to the last commit's.
set -euo pipefail
version=$1 manufacturer=$2 homepage=$3 output=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct)}"
upgrade_code=51dc65e7-5422-4da9-b56f-52a7c6c6d80c

# Name-based (SHA-1) identifiers in the namespace of the upgrade code: the
# product code and the package code of one version are the same on every
# build, and differ from those of every other version.
code_of() {
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$upgrade_code" "$1"
}
product_code=$(code_of "mmmil product $version")
package_code=$(code_of "mmmil package $version")

# wixl finds the files by names relative to the source: all of them go into
# one scratch directory. The programs come in through an include file, so
# that one more program is one more argument.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/mmmil.wxs" "$work/"
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Include>'
  for program in "$@"; do
    name=$(basename "$program")
    cp "$program" "$work/$name"
    key=''
    [ "$name" = mmmil.exe ] && key=' KeyPath="yes"'
    echo "  <File Id=\"$name\" Name=\"$name\" Source=\"$name\"$key/>"
  done
  echo '</Include>'
} >"$work/programs.wxi"
cp "$root/src/main_window/mmmil.ico" "$work/mmmil.ico"
# Windows users open the licence with a double click: a .txt with CRLF ends.
sed 's/$/\r/' "$root/LICENSE" >"$work/LICENSE.txt"
# The cabinet stores each file's modification time.
touch -d "@$SOURCE_DATE_EPOCH" "$work"/*
case $output in /*) ;; *) output="$PWD/$output" ;; esac
rm -f "$output"
# wixl and msibuild write the time of the build into the summary
# information (created, last saved): both run at SOURCE_DATE_EPOCH, with the
# clock stopped. wixl's package code (the summary's revision number) is
# random: msibuild sets the one derived from the version.
stopped_clock=(env TZ=UTC faketime "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')")
(cd "$work" && "${stopped_clock[@]}" wixl --arch x64 -o "$output" \
  -D Version="$version" -D Manufacturer="$manufacturer" -D Homepage="$homepage" \
  -D ProductCode="$product_code" mmmil.wxs)
# wixl writes 4 as the root of an HKMU registry value, which is no root;
# Windows Installer's number for HKMU is -1.
"${stopped_clock[@]}" msibuild "$output" -q 'UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4'
# wixl writes neither component conditions nor the Environment table. Each
# scope's component is installed in its own scope; it adds the folder at the
# end of that scope's PATH ("*" the system's) and takes it out again on the
# uninstall ("-"), and nothing else of PATH.
"${stopped_clock[@]}" msibuild "$output" \
  -q "UPDATE \`Component\` SET \`Condition\` = 'NOT ALLUSERS' WHERE \`Component\` = 'PerUserScope'" \
  -q "UPDATE \`Component\` SET \`Condition\` = 'ALLUSERS' WHERE \`Component\` = 'PerMachineScope'" \
  -q 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)' \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('UserPath', '=-PATH', '[INSTALLDIR];[~]', 'PerUserScope')" \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('SystemPath', '=-*PATH', '[INSTALLDIR];[~]', 'PerMachineScope')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
# Its -s takes the subject first: wixl's own, the version's description.
"${stopped_clock[@]}" msibuild "$output" -s "mmmil $version: millimetre and mil converter" \
  "$manufacturer" "x64;1033" "{$package_code}"
