#!/usr/bin/env bash
# Runs a Windows program under Wine: wine_run.sh PREFIX PROGRAM [ARGS...]
#
# CTest's launcher for the cross-built tests. PREFIX is a Wine prefix of the
# build's own; it is made on first use (one process makes it, the others wait)
# without the Mono and Gecko installers. The program's exit code is returned.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
{
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    # The registry reaches the disk when the server ends.
    wineserver -w
  fi
} 9>"$prefix.lock"

exec wine "$@"
