#!/usr/bin/env bash
# Runs a Windows program in a fresh Wine prefix on a display of its own:
#   in_session.sh DISPLAY_NUMBER PROGRAM [ARGS...]
# and returns the program's exit code.
set -euo pipefail
display_number=$1
shift
source "$(dirname "$0")/wine_session.sh"
wine_session_start "$display_number"
status=0
wine "$@" || status=$?
exit "$status"
