# shellcheck shell=bash
# Runs the script that sources this file, and so every Wine process it
# starts, without address-space randomization, and makes new Wine prefixes:
#
#   source tests/wine/wine_prefix.sh   (at the top, before anything runs)
#   wine_prefix_make                   (with WINEPREFIX set)
#
# Wine maps the page that it shares with its server at one fixed address,
# 0x7ffe0000. Debian's Wine comes without the preloader that keeps that
# address free before the process starts: its loader (wine64) lies at
# 0x7d000000, and the kernel puts the start of a process's heap anywhere in
# the gigabyte after it. A heap of half a megabyte covers the address in about
# one process start in two thousand, which then ends with "failed to map the
# shared user data: c0000018". A new prefix starts some twenty processes; when the one that
# copies the system's DLLs into it ends so, every later program of the prefix
# fails. Without randomization the heap starts right after the loader, always.
# The script is started again (exec) with that setting, which its children
# inherit; nothing else changes.
# The personality's flag ADDR_NO_RANDOMIZE is 0x0040000.
if (((0x$(cat /proc/self/personality) & 0x0040000) == 0)) && command -v setarch >/dev/null; then
  exec setarch "$(uname -m)" --addr-no-randomize "$BASH" "$0" "$@"
fi

# Makes the prefix WINEPREFIX (without the Mono and Gecko installers when
# WINEDLLOVERRIDES says so, as the tests' scripts do), and
# returns once it is whole: wineboot can return while processes that set it
# up still run, and the server ends once they all have (its registry is then
# on the disk). A prefix without the system's DLLs is reported, not used.
wine_prefix_make() {
  wineboot -i || return
  wineserver -w
  if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
    echo "wine_prefix_make: the new prefix $WINEPREFIX has no kernel32.dll" >&2
    return 1
  fi
}
