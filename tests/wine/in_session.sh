#!/usr/bin/env bash
# Runs a Windows program in a fresh Wine prefix on a display of its own, which
# the X server picks:
#   in_session.sh PROGRAM [ARGS...]
# and returns the program's exit code.
set -euo pipefail
source "$(dirname "$0")/wine_session.sh"
wine_session_start display
status=0
wine "$@" || status=$?
exit "$status"
