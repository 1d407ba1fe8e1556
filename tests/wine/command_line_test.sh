#!/usr/bin/env bash
# The console program mmmil.com as a user runs it from cmd.exe, in a fresh
# Wine prefix: "mmmil" in its folder runs mmmil.com (.com comes before .exe),
# which prints the conversion and its exit code reaches the prompt.
#
#   command_line_test.sh MMMIL_COM VERSION
set -euo pipefail
program=$1
version=$2
source "$(dirname "$0")/wine_session.sh"
wine_session_start

folder=$WINEPREFIX/drive_c/mmmil
mkdir -p "$folder"
cp "$program" "$folder/mmmil.com"
printf '100\r\n1\r\nx' >"$folder/lines.txt"
cd "$folder"

failures=0
# check REASON EXPECTED_STDOUT EXPECTED_STDERR EXPECTED_CODE CMD_LINE
check() {
  local reason=$1 stdout=$2 stderr=$3 code=$4 line=$5 seen_code=0
  wine cmd /c "$line" >"$WINE_SESSION_DIR/stdout" 2>"$WINE_SESSION_DIR/stderr" || seen_code=$?
  local seen_stdout seen_stderr
  seen_stdout=$(od -An -c "$WINE_SESSION_DIR/stdout" | tr -s ' \n' ' ')
  seen_stderr=$(od -An -c "$WINE_SESSION_DIR/stderr" | tr -s ' \n' ' ')
  local want_stdout want_stderr
  want_stdout=$(printf '%b' "$stdout" | od -An -c | tr -s ' \n' ' ')
  want_stderr=$(printf '%b' "$stderr" | od -An -c | tr -s ' \n' ' ')
  if [ "$seen_stdout" = "$want_stdout" ] && [ "$seen_stderr" = "$want_stderr" ] &&
    [ "$seen_code" = "$code" ]; then
    echo "ok: $reason"
  else
    echo "FAIL: $reason: cmd /c \"$line\""
    echo "  stdout $seen_stdout, want $want_stdout"
    echo "  stderr $seen_stderr, want $want_stderr"
    echo "  exit code $seen_code, want $code"
    failures=$((failures + 1))
  fi
}

check "--version" "mmmil $version\r\n" "" 0 "mmmil --version"
check "--mm 5" "196.85\r\n" "" 0 "mmmil --mm 5"
check "a filter of three lines, the last without a line end" "2.54\r\n.03\r\nmil hiba!\r\n" "" 1 \
  "mmmil --mil < lines.txt"
check "a filter on a pipe" "196.85\r\n" "" 0 "echo 5| mmmil --mm"
check "an error text" "mm hiba!\r\n" "" 1 "mmmil --mm 12a"
check "a usage error" "" "mmmil: unknown option '--bogus'; see 'mmmil --help'\r\n" 2 \
  "mmmil --bogus"
check "no window program beside it" "" "mmmil: cannot start mmmil.exe beside mmmil.com\r\n" 127 \
  "mmmil"

# The user's regional settings give the separator.
wine_reg_set 'HKCU\Control Panel\International' sDecimal ","
check "a decimal comma from the regional settings" "59,06\r\n" "" 0 "mmmil --mm 1,5"
check "--separator=. over the regional settings" "59.06\r\n" "" 0 "mmmil --mm 1.5 --separator=."

[ "$failures" -eq 0 ]
