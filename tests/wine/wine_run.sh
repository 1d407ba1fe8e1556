#!/usr/bin/env bash
# Runs a Windows program under Wine: wine_run.sh PREFIX PROGRAM [ARGS...]
#
# CTest's launcher for the cross-built tests. PREFIX is a Wine prefix of the
# build's own; it is made on first use (one process makes it, the others wait;
# wine_prefix.sh). The program's exit code is returned.
set -euo pipefail
source "$(dirname "$0")/wine_prefix.sh"

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
{
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    # A prefix that could not be made is removed: the next test makes it anew.
    wine_prefix_make >/dev/null 2>&1 || {
      rm -rf "$prefix"
      echo "wine_run: the prefix $prefix could not be made" >&2
      exit 1
    }
  fi
} 9>"$prefix.lock"

exec wine "$@"
