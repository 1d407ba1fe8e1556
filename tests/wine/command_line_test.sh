#!/usr/bin/env bash
# The console program mmmil.com as a user runs it from cmd.exe, in a fresh
# Wine prefix: "mmmil" in its folder runs mmmil.com (.com comes before .exe),
# which prints the conversion and its exit code reaches the prompt.
#
#   command_line_test.sh MMMIL_COM VERSION             (no display)
#   command_line_test.sh MMMIL_COM VERSION MMMIL_EXE   (on an X server)
#
# With MMMIL_EXE beside it, "mmmil" alone starts the window and the prompt
# returns while the window stays open.
set -euo pipefail
program=$1
version=$2
window_program=${3-}
source "$(dirname "$0")/wine_session.sh"

if [ -n "$window_program" ]; then
  wine_session_start display
  folder=$WINEPREFIX/drive_c/mmmil
  mkdir -p "$folder"
  cp "$program" "$folder/mmmil.com"
  cp "$window_program" "$folder/mmmil.exe"
  cd "$folder"
  code=0
  timeout 120 wine cmd /c "mmmil" >"$WINE_SESSION_DIR/stdout" 2>&1 || code=$?
  [ "$code" -eq 0 ] || { echo "FAIL: cmd /c mmmil: exit code $code: $(cat "$WINE_SESSION_DIR/stdout")"; exit 1; }
  echo "ok: cmd /c mmmil returned with exit code 0"
  window_shown() { xdotool search --onlyvisible --name 'mm <-> mil' >/dev/null 2>&1; }
  x_session_wait_for window_shown || { echo "FAIL: no window after cmd /c mmmil"; exit 1; }
  echo "ok: the window is open after the prompt returned"
  exit 0
fi

wine_session_start
folder=$WINEPREFIX/drive_c/mmmil
mkdir -p "$folder"
cp "$program" "$folder/mmmil.com"
printf '100\r\n1\r\nx' >"$folder/lines.txt"
# ("nul.txt" would name the NUL device.)
printf '5\0\063\r\n5\r\n' >"$folder/with_zero.txt"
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
check "a NUL makes a line no number" "mm hiba!\r\n196.85\r\n" "" 1 "mmmil --mm < with_zero.txt"
check "-- ends the options" "-196.85\r\n" "" 0 "mmmil --mm -- -5"
check "after --, --help is a text" "mil hiba!\r\n" "" 1 "mmmil --mil -- --help"
check "--mm=- is a text, not standard input" "mm hiba!\r\n" "" 1 "mmmil --mm=- < lines.txt"
check "a control character in an option is quoted" "" \
  "mmmil: unknown option '--bogus\\\\033[31mX'; see 'mmmil --help'\r\n" 2 \
  "$(printf 'mmmil --bogus\033[31mX')"

# An output that cannot be written is reported with the system's reason
# (in Wine's words, which follow its language).
for output in full closed; do
  code=0
  if [ "$output" = full ]; then
    wine mmmil.com --mm 5 >/dev/full 2>"$WINE_SESSION_DIR/stderr" || code=$?
  else
    wine mmmil.com --mm 5 >&- 2>"$WINE_SESSION_DIR/stderr" || code=$?
  fi
  message=$(cat "$WINE_SESSION_DIR/stderr")
  if [[ $code -eq 2 && $message =~ ^"mmmil: standard output cannot be written: "[^[:cntrl:]]+$'\r'$ ]]; then
    echo "ok: a $output output is reported with a reason: ${message%$'\r'}"
  else
    echo "FAIL: a $output output: exit code $code, standard error $(printf '%q' "$message")"
    failures=$((failures + 1))
  fi
done

# The user's regional settings give the separator.
wine_reg_set 'HKCU\Control Panel\International' sDecimal ","
check "a decimal comma from the regional settings" "59,06\r\n" "" 0 "mmmil --mm 1,5"
check "--separator=. over the regional settings" "59.06\r\n" "" 0 "mmmil --mm 1.5 --separator=."

[ "$failures" -eq 0 ]
