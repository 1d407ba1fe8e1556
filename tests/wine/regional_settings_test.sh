#!/usr/bin/env bash
# The decimal separator follows the decimal symbol of the user's regional
# settings, in a fresh Wine prefix: regional_settings_test.sh USER_SEPARATOR_EXE
set -euo pipefail
probe=$1
source "$(dirname "$0")/wine_session.sh"
wine_session_start

international='HKCU\Control Panel\International'
failures=0
check() {
  local symbol=$1 expected=$2 reason=$3
  wine_reg_set "$international" sDecimal "$symbol"
  local got
  got=$(wine "$probe" | tr -d '\r')
  if [ "$got" = "[$expected]" ]; then
    echo "ok: sDecimal '$symbol' gives '$expected' ($reason)"
  else
    echo "FAIL: sDecimal '$symbol' gives $got, want [$expected] ($reason)"
    failures=$((failures + 1))
  fi
}

check "." "." "the prefix's own setting"
check "," "," "a comma"
check "'" "'" "any one character"
check ",," "." "two characters fall back to the point"
check "" "." "an empty symbol falls back to the point"
check "," "," "a comma again after the fall-backs"

[ "$failures" -eq 0 ]
